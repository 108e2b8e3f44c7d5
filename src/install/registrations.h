#pragma once
// [Others] registrations: besides applyInstallItem (items.h), finding the
// .NET assembly registration tool.
#include <functional>
#include <string>
#include <string_view>

#include "app/session.h"

namespace qx {

// The assembly registration tool (RegAsm.exe) for the package's bitness,
// remembered in the session once found; empty when the machine has none.
std::wstring findRegAsm(Session& s);

// The choice findRegAsm makes: the tool named by the .NET Framework 4 setup
// key (`registryPath`, empty when none), preferring its Framework64 twin for a
// 64-bit package; else the last existing one of the known framework folders
// under the Windows folder (the 64-bit ones only for a 64-bit package).
std::wstring chooseRegAsm(std::wstring_view registryPath, std::wstring_view windowsFolder, bool package64,
                          const std::function<bool(const std::wstring&)>& exists);

}  // namespace qx
