#pragma once
// The default destination folder, the main executable and the program group,
// computed into the choices model.
#include "app/session.h"

namespace qx {

// `InstallDir` (or the /D folder) into the destination; `MainExe` into the main executable.
void computeInstallDir(Session& s);

// `ProgramGroup` (or the product name) as a full path under the Start menu's
// programs folder of the chosen scope.
void computeProgramGroup(Session& s);

}  // namespace qx
