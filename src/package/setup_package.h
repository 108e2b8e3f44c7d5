#pragma once
// The setup package of the running program: the setup temp folder, the setup
// archive found through the trailer and unpacked there, the setup script.
#include <string>

#include "app/session.h"

namespace qx {

// QXTMP0, or the first of QXTMP1..QXTMP100 that does not exist yet, in the
// user's temp folder; logs "SetupTempDir=". The folder is not created here.
std::wstring chooseSetupTempFolder(Session& s);

// Finds the trailer, creates the setup temp folder, copies the setup archive
// to qxsetup.zip and unpacks it. Ends the process on any failure (100, 1, 6).
void unpackSetupArchive(Session& s);

// Loads qxsetup.ini from the setup temp folder (error 6 when it is missing).
void loadSetupScript(Session& s);

// Reads EngineSize, QXDataFileSize, TotalSize, SourceSize and AddonSize.
// False when one of the text values is not a number.
bool readPackageSizes(Session& s);

}  // namespace qx
