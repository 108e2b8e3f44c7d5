// [Shortcuts]: one shell link per entry, honouring the task choices and the
// install scope, optionally routed through the updater or run as administrator.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/list_entry.h"
#include "core/placeholders.h"
#include "core/text.h"
#include "install/items.h"
#include "install/payload.h"
#include "install/folders.h"
#include "install/item_failure.h"
#include "install/uninstall_data.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/shell_links.h"
#include "script/language.h"
#include "script/placeholders_engine.h"

namespace qx {

namespace {

constexpr size_t kFieldCount = 10;

// Per-user and all-users forms of the shell folders a shortcut may go to.
constexpr std::array<std::pair<std::wstring_view, std::wstring_view>, 4> kScopeForms{{
    {L"<CommonDesktop>", L"<Desktop>"},
    {L"<CommonStartMenu>", L"<StartMenu>"},
    {L"<CommonProgramsMenu>", L"<ProgramsMenu>"},
    {L"<CommonStartUp>", L"<StartUp>"},
}};

void reportFailure(Session& s, std::wstring_view logText, int message, const std::wstring& object) {
  reportItemFailure(s, std::wstring(logText) + object, formatAndExpand(s, languageText(s, L"Messages", message), object));
}

// The whole entry is tested, so a desktop shortcut whose target lies in the
// Start menu goes with the Start-menu box too.
bool leftOutByTasks(const Session& s, std::wstring_view entry) {
  if (!s.choices.startMenuShortcuts &&
      (text::containsNoCase(entry, L"<PROGRAMGROUP>") || text::containsNoCase(entry, L"PROGRAMSMENU>") ||
       text::containsNoCase(entry, L"STARTMENU>")))
    return true;
  return !s.choices.desktopShortcut && text::containsNoCase(entry, L"DESKTOP>");
}

// A user without administrator rights cannot write the all-users folders; an
// administrator installing for everyone puts per-user shortcuts there instead.
std::wstring applyScope(const Session& s, std::wstring folder) {
  if (!s.choices.allUsers && !s.windows.admin) {
    for (const auto& [common, own] : kScopeForms) folder = text::replaceFirstNoCase(folder, common, own);
  } else if (s.choices.allUsers && s.windows.admin && !s.parameter(L"-shortcutcu")) {
    for (const auto& [common, own] : kScopeForms) folder = text::replaceFirstNoCase(folder, own, common);
  }
  return folder;
}

// A second copy installed beside the first gets its own folder, named with the
// version, instead of overwriting the first copy's shortcut.
std::wstring sideBySideFolder(const Session& s, std::wstring folder, const std::wstring& name) {
  if (s.script.readInteger(L"Setup", L"IfInstalled", 0) != 3 || s.parameter(L"-shortcutnomulti") ||
      !text::equalsNoCase(name, L"<AppName>"))
    return folder;
  const std::wstring existing = expandPlaceholders(s, folder) + L"\\" + expandPlaceholders(s, name) + L".lnk";
  if (!platform::fileExists(existing)) return folder;
  return text::replaceFirstNoCase(folder, L"<AppName>",
                                  builtInValue(s, builtin::kAppNameVersion).value_or(std::wstring()));
}

int showCommand(std::wstring_view window) {
  if (text::equalsNoCase(window, L"MAXIMIZED")) return platform::kShowMaximized;
  if (text::equalsNoCase(window, L"MINIMIZED")) return platform::kShowMinimizedNoActive;
  return platform::kShowNormal;
}

// Creates the missing folders above `file`, recording each one it creates
// (parents before children). False, reported, when one cannot be created.
bool createFolders(Session& s, const std::wstring& file) {
  const auto failed = createMissingFolders(s, file, true);
  if (!failed) return true;
  reportFailure(s, L"Error creating directory: ", 13, *failed);
  return false;
}

void runAsAdministrator(Session& s, const std::wstring& file, const std::wstring& target) {
  const std::wstring layer =
      L"HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers*?" + target +
      L"*?REG_SZ*?RUNASADMIN*?Yes*?Yes*?Default";
  if (s.parameter(L"-shortcutadminreg")) {
    applyRegistryEntry(s, layer);
    return;
  }
  // The compatibility layer is keyed by the target's path, so it is only of
  // use for a target that is there.
  if (!platform::setRunAsFlag(file) && platform::fileExists(target)) applyRegistryEntry(s, layer);
}

}  // namespace

void createShortcut(Session& s, std::wstring_view entry) {
  if (leftOutByTasks(s, entry)) return;
  std::vector<std::wstring> f = splitListEntry(entry);
  if (f.size() != kFieldCount) return;
  for (size_t i = 0; i <= 7; ++i) f[i] = languageVariant(s, f[i]);

  f[0] = sideBySideFolder(s, applyScope(s, f[0]), f[1]);
  auto expand = [&](size_t i) { return expandPlaceholders(s, f[i]); };
  const std::wstring file = expand(0) + L"\\" + expand(1) + L".lnk";
  platform::ShellLink link;
  link.target = expand(2);
  link.description = expand(3);
  link.arguments = expand(4);
  link.workingFolder = expand(5);
  link.iconFile = expand(6);
  link.iconIndex = text::parseInt32(f[7]).value_or(0);
  link.showCommand = showCommand(f[8]);
  const bool runAs = text::equalsNoCase(f[9], L"YES");

  // The updater checks for a newer version, then starts the program named after /L.
  if (s.script.readBool(L"Setup", L"CheckUpdateOnLaunch", false) && !s.mainExecutable.empty() &&
      text::equalsNoCase(link.target, s.mainExecutable)) {
    link.iconFile = s.mainExecutable;
    link.arguments = L"/L \"" + s.mainExecutable + L"\"";
    link.target = s.choices.installDir + L"\\Updater.exe";
  }
  if (link.workingFolder.empty() && platform::fileExists(link.target))
    link.workingFolder = platform::parentPath(link.target);

  if (!s.hideFileNames) s.view->setFileText(shortDisplayPath(file));
  if (!createFolders(s, file)) return;
  // A link object the system cannot give is reported like a link that cannot be saved.
  if (platform::saveShellLink(link, file) != platform::ShellLinkSave::Saved) {
    reportFailure(s, L"Error creating shortcut: ", 16, file);
    return;
  }
  recordUninstallItem(s, uninstall_section::kFiles, file);
  if (runAs) runAsAdministrator(s, file, link.target);
  platform::pumpMessages();
}

}  // namespace qx
