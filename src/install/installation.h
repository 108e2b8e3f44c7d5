#pragma once
#include "app/session.h"

namespace qx {

// The installation run: payload, shortcuts, registry and the rest, then the
// uninstall registration and data. Returns when the product is installed;
// ends the process with 1 when the data archive cannot be read and with 9
// after a rollback.
void runInstallation(Session& s);

// The rollback of a failed or cancelled installation: the uninstaller removes
// what was recorded so far (not in update mode); ends with exit code 9.
[[noreturn]] void abortInstallation(Session& s);

// The text after the last "/" of an address (the whole text without one).
std::wstring urlFileName(std::wstring_view url);

}  // namespace qx
