#pragma once
// Programs that must not run while their files are removed: [General]
// CloseApp (shown as CloseAppName) and, with CloseMainExe, the main program.
#include "uninstall/context.h"

namespace qx::uninstall {

// Ends them (ForceCloseApp, or silent) or asks the user to close them with
// Retry and Cancel. False when the user cancelled.
bool closePrograms(const RemovalContext& ctx, RemovalState& state);

}  // namespace qx::uninstall
