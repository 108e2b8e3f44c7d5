#pragma once
// Registrations the installation made for its files, taken back before the
// files go: ActiveX libraries (regsvr32 /u), .NET assemblies (RegAsm /u),
// type libraries, fonts added for the session, and the screen saver choice.
#include <optional>
#include <string>

#include "uninstall/context.h"

namespace qx::uninstall {

// Whether the setup registered the type libraries in the current user's
// classes: a current-user installation without administrator rights cannot
// write the machine's.
bool typeLibrariesPerUser(const GeneralOptions& general);

// The regsvr32 of the package's bitness, by full path so that no other file
// of that name is started: SysWOW64's for a 32-bit package on 64-bit Windows
// (`wow64Folder` is nothing on 32-bit Windows), the system folder's otherwise.
std::wstring regsvr32Path(bool x64Package, const std::wstring& systemFolder,
                          const std::optional<std::wstring>& wow64Folder);

// Each section last first: `ActiveX`, `.NET-Assembly`, `TypeLibrary`,
// `Fonts`, `ScreenSaver`.
void unregisterItems(const RemovalContext& ctx, RemovalState& state);

}  // namespace qx::uninstall
