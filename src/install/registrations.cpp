// [Others]: registering installed files with the system: ActiveX libraries
// through regsvr32, .NET assemblies through RegAsm, type libraries in
// process, fonts until Windows restarts, and screen savers through the
// display control panel.
#include "install/registrations.h"

#include <cstdint>
#include <string>
#include <vector>

#include "commands/launch.h"
#include "core/list_entry.h"
#include "core/placeholders.h"
#include "core/text.h"
#include "install/item_failure.h"
#include "install/items.h"
#include "install/uninstall_data.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/shell_folders.h"
#include "platform/system_registration.h"
#include "script/language.h"
#include "script/placeholders_engine.h"

namespace qx {

namespace {

namespace us = uninstall_section;

constexpr size_t kFieldCount = 3;
constexpr uint16_t kShowNormal = 1;  // SW_SHOWNORMAL

void setTask(Session& s, int number) {
  s.view->setTaskText(languageText(s, L"Install", number));
  platform::pumpMessages();
}

std::wstring quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// Reports a missing file; true when it is missing.
bool reportIfMissing(Session& s, std::wstring_view logText, const std::wstring& path) {
  if (platform::fileExists(path)) return false;
  reportItemFailure(s, std::wstring(logText) + path, formatAndExpand(s, L"File not found:<#>%s", path));
  return true;
}

// A tool of the system folder the package's programs use: SysWOW64 for a
// 32-bit package on 64-bit Windows, so that a 32-bit library is registered by
// the 32-bit tool. The full path keeps a file of that name elsewhere from
// being started instead.
std::wstring systemTool(const Session& s, std::wstring_view name) {
  return builtInValue(s, builtin::kSystemDir).value_or(platform::systemFolder()) + L"\\" + std::wstring(name);
}

// Starts a registration tool and waits for it. A tool that could not be
// started, or that ended with an error, registered nothing.
bool runTool(Session& s, const std::wstring& tool, const std::wstring& parameters) {
  return launchFile(s, s.view->ownerWindow(), tool, parameters, kShowNormal, true, false) && s.lastExitCode == L"0";
}

// Started with /T, the tools show their own result instead of running silently.
bool showToolResults(const Session& s) { return s.commandLine.has(L"/T"); }

void registerActiveX(Session& s, const std::wstring& path, bool record) {
  if (reportIfMissing(s, L"ActiveX file not found: ", path)) return;
  const std::wstring parameters = quoted(path) + (showToolResults(s) ? L"" : L" /s");
  if (!runTool(s, systemTool(s, L"regsvr32.exe"), parameters)) {
    reportItemFailure(s, L"Error ActiveX: " + path, formatAndExpand(s, languageText(s, L"Messages", 22), path));
    return;
  }
  if (record) recordUninstallItem(s, us::kActiveX, path);
  platform::pumpMessages();
}

void registerAssembly(Session& s, const std::wstring& path, bool record) {
  if (reportIfMissing(s, L".NET Assembly file not found: ", path)) return;
  const std::wstring tool = findRegAsm(s);
  if (tool.empty()) {
    reportItemFailure(s, L"RegAsm.exe file not found: " + path, L"File RegAsm.exe not found.");
    return;
  }
  const std::wstring parameters = quoted(path) + (showToolResults(s) ? L" /codebase" : L" /codebase /s");
  if (!runTool(s, tool, parameters)) {
    reportItemFailure(s, L"Error .NET Assembly: " + path,
                      formatAndExpand(s, languageText(s, L"Messages", 22), path));
    return;
  }
  if (record) recordUninstallItem(s, us::kAssemblies, path);
  platform::pumpMessages();
}

void registerTypeLibrary(Session& s, const std::wstring& path, bool record) {
  if (reportIfMissing(s, L"TypeLibrary file not found: ", path)) return;
  // A user without rights installing for himself cannot write the machine's
  // classes; his own carry the same registration.
  const bool forUser = !s.choices.allUsers && !s.windows.admin;
  switch (platform::registerTypeLibrary(path, platform::parentPath(path), forUser).outcome) {
    case platform::TypeLibOutcome::NotLoaded: return;
    case platform::TypeLibOutcome::Failed:
      reportItemFailure(s, L"Error registering Type Library: " + path,
                        formatAndExpand(s, languageText(s, L"Messages", 23), path));
      return;
    case platform::TypeLibOutcome::Registered: break;
  }
  if (record) recordUninstallItem(s, us::kTypeLibraries, path);
  platform::pumpMessages();
}

// A file the system finds no font in is still recorded: removing a font
// resource that was never added does no harm.
void registerFont(Session& s, const std::wstring& path, bool record) {
  if (reportIfMissing(s, L"Font file not found: ", path)) return;
  platform::addFontResource(path);
  if (record) recordUninstallItem(s, us::kFonts, path);
}

// The display control panel asks the user about the screen saver; the setup
// does not wait for that. The uninstaller only clears the choice when it
// still names this file, so the record is made in any case.
void installScreenSaver(Session& s, const std::wstring& path) {
  if (reportIfMissing(s, L"ScreenSaver file not found: ", path)) return;
  launchFile(s, s.view->ownerWindow(), systemTool(s, L"rundll32.exe"), L"desk.cpl,InstallScreenSaver " + path,
             kShowNormal, false, false);
  recordUninstallItem(s, us::kScreenSavers, path);
}

}  // namespace

std::wstring chooseRegAsm(std::wstring_view registryPath, std::wstring_view windowsFolder, bool package64,
                          const std::function<bool(const std::wstring&)>& exists) {
  if (!registryPath.empty()) {
    std::wstring path(registryPath);
    if (package64) {
      const std::wstring wide = text::replaceAllNoCase(path, L".NET\\Framework\\", L".NET\\Framework64\\");
      if (exists(wide)) path = wide;
    }
    if (exists(path)) return path;
  }
  std::vector<std::wstring_view> candidates = {L"\\Microsoft.NET\\Framework\\v2.0.50727\\RegAsm.exe",
                                               L"\\Microsoft.NET\\Framework\\v4.0.30319\\RegAsm.exe"};
  if (package64) {
    candidates.push_back(L"\\Microsoft.NET\\Framework64\\v2.0.50727\\RegAsm.exe");
    candidates.push_back(L"\\Microsoft.NET\\Framework64\\v4.0.30319\\RegAsm.exe");
  }
  std::wstring found;
  for (std::wstring_view c : candidates) {
    std::wstring path = std::wstring(windowsFolder) + std::wstring(c);
    if (exists(path)) found = std::move(path);
  }
  return found;
}

std::wstring findRegAsm(Session& s) {
  if (!s.regAsmExe.empty() && platform::fileExists(s.regAsmExe)) return s.regAsmExe;
  std::wstring fromRegistry;
  const auto folder =
      platform::readRegString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full",
                              L"InstallPath", s.package64 ? platform::RegView::Wow64 : platform::RegView::Wow32);
  if (folder && !folder->empty()) {
    fromRegistry = *folder;
    if (fromRegistry.back() != L'\\') fromRegistry += L'\\';
    fromRegistry += L"RegAsm.exe";
  }
  s.regAsmExe = chooseRegAsm(fromRegistry, platform::windowsFolder(), s.package64,
                             [](const std::wstring& p) { return platform::fileExists(p); });
  return s.regAsmExe;
}

void applyInstallItem(Session& s, std::wstring_view entry) {
  if (entry.empty()) return;
  const std::vector<std::wstring> f = splitListEntry(entry);
  if (f.size() != kFieldCount) return;
  const std::wstring type = text::toUpper(f[0]);
  const std::wstring path = expandPlaceholders(s, f[1]);
  const bool record = text::equalsNoCase(f[2], L"YES");
  if (type == L"DLL/ACTIVEX") {
    setTask(s, 8);
    registerActiveX(s, path, record);
  } else if (type == L".NET ASSEMBLY") {
    setTask(s, 8);
    registerAssembly(s, path, record);
    if (s.uninstall) s.uninstall->document().writeString(L"General", L"RegAsmExe", s.regAsmExe);
  } else if (type == L"TYPE LIBRARY") {
    setTask(s, 9);
    registerTypeLibrary(s, path, record);
  } else if (type == L"FONT") {
    setTask(s, 7);
    registerFont(s, path, record);
  } else if (type == L"SCREENSAVER") {
    installScreenSaver(s, path);
  } else {
    return;
  }
  platform::pumpMessages();
}

}  // namespace qx
