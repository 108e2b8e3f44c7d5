/*
 * Applies the destination page's rules to the session's choices without touching any control.
 * validateDestination runs the leave-page checks in a fixed order, and the first one that stops
 * decides the verdict. Each helper either passes, asks the user in a message box owned by the
 * view's window, or stops. The browse and scope helpers only produce strings or rewrite the
 * choices, and the caller copies the results into the window.
 */
#include "wizard/destination_page.h"

#include <algorithm>

#include "app/exits.h"
#include "commands/launch.h"
#include "core/text.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "script/language.h"
#include "script/placeholders_engine.h"
#include "wizard/destination.h"
#include "wizard/space.h"

namespace qx {

namespace {

constexpr size_t npos = std::wstring::npos;

HWND owner(const Session& s) { return static_cast<HWND>(s.view->ownerWindow()); }

int ask(const Session& s, const std::wstring& message, UINT flags) {
  return platform::showMessage(owner(s), message, s.view->caption(), flags);
}

std::wstring destinationText(const Session& s, int number, std::wstring_view size) {
  // The size replaces the first %s, matched in any case, of the numbered DestinationFolder text,
  // and then placeholders are expanded; "Needs %s" with "12 MB" gives "Needs 12 MB".
  return expandPlaceholders(s, text::replaceFirstNoCase(languageText(s, L"DestinationFolder", number), L"%s", size));
}

bool isLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// Installing beside an installed copy into a folder that exists and does not
// name this version: the user confirms. The text is fixed (no language
// file has it).
bool besideInstalledCopyConfirmed(Session& s, const std::wstring& folder) {
  // The question is only asked when UpgradeMode is off and IfInstalled is 3.
  if (s.script.readBool(L"Setup", L"UpgradeMode", false) || s.script.readInteger(L"Setup", L"IfInstalled", 0) != 3)
    return true;
  // A folder that does not exist yet passes without a question, and so does one whose path
  // contains the expanded version; with version "2.1", "C:\App 2.1" passes.
  if (!platform::folderExists(folder) || folder.find(expandPlaceholders(s, L"<AppVersion>")) != npos) return true;
  const std::wstring question = L"Are you sure you want to install \"" + expandPlaceholders(s, L"<AppNameVersion>") +
                                L"\" in folder:\r\n" + folder;
  return ask(s, question, MB_YESNO | MB_ICONWARNING) == IDYES;
}

// All users chosen without the rights for it: offers to start the setup again
// elevated, with the scope and the folder fixed. Ends this setup when the
// elevated copy has started.
void offerElevatedRestart(Session& s, const std::wstring& folder) {
  if (ask(s, expandPlaceholders(s, languageText(s, L"Messages", 31)), MB_YESNO | MB_ICONWARNING) != IDYES) return;
  // The relaunch keeps the original command-line tail and adds /All and the quoted folder. This
  // setup exits as failed only when the launch reports that it started.
  const std::wstring arguments = s.commandLine.tail() + L" /All /D \"" + folder + L"\"";
  if (launchFile(s, owner(s), s.programPath, arguments, 1 /* SW_SHOWNORMAL */, false, true))
    exitSetup(s, exitcode::kFailed);
}

// False when the drive is too small and the user may not (or will not) go on.
bool enoughSpace(Session& s, const std::wstring& folder) {
  // Only a path that begins with a drive letter and a colon is checked for space; relative and
  // network paths pass.
  if (folder.size() < 2 || folder[1] != L':' || !isLetter(folder[0])) return true;
  // A negative required size counts as zero before it is compared with the unsigned free space.
  if (freeDiskSpace(folder) >= static_cast<uint64_t>(std::max<int64_t>(s.sizes.requiredSpace, 0))) return true;
  const std::wstring raw = languageText(s, L"DestinationFolder", 7);
  const std::wstring message = expandPlaceholders(s, text::replaceFirstNoCase(raw, L"%s", folder.substr(0, 2)));
  // A text without a question is a hard stop: the author did not let users override it.
  if (raw.find(L'?') == npos) {
    ask(s, message, MB_OK | MB_ICONWARNING);
    return false;
  }
  // No is the default button, so pressing Enter keeps the user on the page.
  return ask(s, message, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

}  // namespace

std::wstring browseStart(std::wstring_view field) {
  std::wstring folder(text::trim(field));
  if (folder.ends_with(L'\\')) folder.pop_back();
  return folder;
}

std::optional<std::wstring> browsedFolder(std::wstring_view current, std::wstring_view picked, int selectFolderMode) {
  // A cancelled dialog returns the current text, and that gives nothing, as does a pick of one
  // character or less.
  if (picked == current || picked.size() <= 1) return std::nullopt;
  std::wstring folder(picked);
  if (selectFolderMode == 0) {
    // The last name after the final backslash or colon of the current text is appended: current
    // "C:\Programs\App" with pick "D:\Tools" gives "D:\Tools\App".
    const size_t cut = current.find_last_of(L"\\:");
    const std::wstring_view lastName = cut == npos ? current : current.substr(cut + 1);
    if (!folder.ends_with(L'\\')) folder += L'\\';
    folder += lastName;
  } else if (selectFolderMode == 2) {
    const size_t colon = folder.find(L':');
    // "D:\Tools" is cut to "D:", and the bare-drive rule below then turns it into "D:\".
    if (colon != npos) folder.resize(colon + 1);
  }
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
  return folder;
}

void chooseScope(Session& s, bool allUsers) {
  Choices& c = s.choices;
  c.allUsers = allUsers;
  // The scope is stored even when the folder is fixed, and the early return also leaves the
  // program group unchanged. InstallLevel 2 gives all users InstallDir and the current user
  // AltInstallDir, level 3 does the reverse, and any other level keeps the folder.
  if (c.installDirLocked || s.commandLine.has(L"/D")) return;
  const int level = s.script.readInteger(L"Setup", L"InstallLevel", 1);
  const std::wstring main = expandPlaceholders(s, s.script.readString(L"Setup", L"InstallDir"));
  const std::wstring alternative = expandPlaceholders(s, s.script.readString(L"Setup", L"AltInstallDir"));
  if (level == 2) c.installDir = allUsers ? main : alternative;
  if (level == 3) c.installDir = allUsers ? alternative : main;
  computeProgramGroup(s);
}

std::wstring requiredSpaceText(const Session& s) {
  return destinationText(s, 5, formatSize(s.sizes.requiredSpace));
}

std::wstring freeSpaceText(const Session& s) {
  return destinationText(s, 6, formatSize(static_cast<int64_t>(freeDiskSpace(s.choices.installDir))));
}

DestinationVerdict validateDestination(Session& s) {
  Choices& c = s.choices;
  c.installDir = std::wstring(text::trim(c.installDir));
  const std::wstring& folder = c.installDir;
  if (folder.size() <= 1) {
    ask(s, expandPlaceholders(s, languageText(s, L"DestinationFolder", 1)), MB_OK | MB_ICONWARNING);
    return DestinationVerdict::StayOnFolder;
  }
  // Each later check runs only after the earlier ones pass, so a declined folder is never checked
  // for space.
  if (!besideInstalledCopyConfirmed(s, folder)) return DestinationVerdict::Stay;
  if (c.scopeChoiceVisible && c.allUsers && !s.windows.admin) {
    offerElevatedRestart(s, folder);
    return DestinationVerdict::Stay;
  }
  if (!enoughSpace(s, folder)) return DestinationVerdict::Stay;
  // A shown and enabled drop-down list with no selection (index below zero) blocks leaving the
  // page, and its caption serves as the message.
  if (c.comboVisible && c.comboEnabled && c.comboIndex < 0) {
    ask(s, c.comboCaption, MB_OK | MB_ICONWARNING);
    return DestinationVerdict::StayOnCombo;
  }
  if (c.componentsVisible && !checkComponentSelected(s)) return DestinationVerdict::Stay;
  return DestinationVerdict::Valid;
}

bool checkComponentSelected(Session& s) {
  if (!s.script.readBool(L"Setup", L"CompoMustSelect", false)) return true;
  for (const ComponentChoice& item : s.choices.components) {
    if (item.checked) return true;
  }
  // In a silent setup the check fails without showing a message.
  if (!s.silent) ask(s, languageText(s, L"Messages", 34), MB_OK | MB_ICONWARNING);
  return false;
}

}  // namespace qx
