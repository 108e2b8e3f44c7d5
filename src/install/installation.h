#pragma once
#include "app/session.h"

namespace qx {

// The installation run: payload, shortcuts, registry and the rest, then the
// uninstall data and registration. Returns when the product is installed;
// a rollback ends the process.
void runInstallation(Session& s);

}  // namespace qx
