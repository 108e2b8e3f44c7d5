#pragma once
// The file phase of the installation run: the data archive is copied out of
// the package and opened, and every [Files] entry is extracted to its
// destination under the overwrite rules, recorded for removal.
#include <string>
#include <string_view>

#include "app/session.h"
#include "install/install_run.h"

namespace qx {

// Copies the data archive region of the package to qxdatafile.zip and opens it
// (progress 0 to 30). Ends the run with exit code 1 when that fails.
void copyAndOpenDataArchive(Session& s, InstallRun& run);

// Reads the file-phase options, builds the component filter and extracts the
// [Files] entries (progress 30 to 99). May roll the installation back.
void extractPayload(Session& s, InstallRun& run);

// The text shown for a file being copied: whole up to 50 characters, else
// its beginning to the third backslash, "..\" and the file name.
std::wstring shortDisplayPath(std::wstring_view path);

// Empties the [Others] entries that name a file that was not installed.
void dropOthersEntriesForFile(Session& s, std::wstring_view path);

}  // namespace qx
