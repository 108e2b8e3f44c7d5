#pragma once
// Registrations the installation made for its files, taken back before the
// files go: ActiveX libraries (regsvr32 /u), .NET assemblies (RegAsm /u),
// type libraries, fonts added for the session, and the screen saver choice.
#include "uninstall/context.h"

namespace qx::uninstall {

// Each section last first: `ActiveX`, `.NET-Assembly`, `TypeLibrary`,
// `Fonts`, `ScreenSaver`.
void unregisterItems(const RemovalContext& ctx, RemovalState& state);

}  // namespace qx::uninstall
