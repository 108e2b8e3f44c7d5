// The product's entry in the system's list of installed programs.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "core/command_line.h"
#include "core/placeholders.h"
#include "core/text.h"
#include "core/versions.h"
#include "install/items.h"
#include "install/uninstall_data.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/registry_write.h"
#include "platform/system_values.h"
#include "script/file_versions.h"
#include "script/language.h"
#include "script/placeholders_engine.h"

namespace qx {

namespace {

using platform::RegView;

constexpr std::wstring_view kUninstallKeys = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr int kSideBySide = 3;  // [Setup] IfInstalled: install beside an existing version

std::wstring twoDigits(int n) { return (n < 10 ? L"0" : L"") + text::fromInt(n); }

std::wstring todayText() {
  const platform::LocalDate d = platform::today();
  return text::fromInt(d.year) + twoDigits(d.month) + twoDigits(d.day);
}

std::wstring builtIn(const Session& s, int number) { return builtInValue(s, number).value_or(L""); }

// A second copy beside the first takes the first free numbered key; when
// all nine are taken the plain key is reused.
std::wstring keyName(const Session& s, HKEY root, const std::wstring& guid, RegView view) {
  if (s.script.readInteger(L"Setup", L"IfInstalled", 0) != kSideBySide) return guid;
  const std::wstring plain = std::wstring(kUninstallKeys) + guid;
  if (!platform::regKeyExists(root, plain, view)) return guid;
  for (int n = 1; n <= 9; ++n) {
    const std::wstring numbered = guid + L"_qx" + text::fromInt(n);
    if (!platform::regKeyExists(root, std::wstring(kUninstallKeys) + numbered, view)) return numbered;
  }
  return guid;
}

// ProductIcon.ico in the install folder, or the main executable, by
// [Setup] ProductIcon; nothing when the chosen file is missing.
std::optional<std::wstring> displayIcon(const Session& s) {
  const bool noPrefix = s.parameter(L"-noprefix");
  auto exists = [&](const std::wstring& path) { return platform::fileExists(longPathForm(path, noPrefix)); };
  const int productIcon = s.script.readInteger(L"Setup", L"ProductIcon", 0);
  std::wstring icon = s.choices.installDir + L"\\ProductIcon.ico";
  if (productIcon == 0 && !s.mainExecutable.empty() && exists(s.mainExecutable)) icon = s.mainExecutable;
  if (productIcon > 0 && !exists(icon)) icon = s.mainExecutable;
  if (icon.empty() || !exists(icon)) return std::nullopt;
  return icon;
}

// Writes the values in their fixed order; false at the first refused write.
bool writeValues(const Session& s, HKEY key) {
  const IniDocument& script = s.script;
  auto str = [key](std::wstring_view name, std::wstring_view value) {
    return platform::setRegString(key, name, value);
  };
  auto num = [key](std::wstring_view name, uint32_t value) { return platform::setRegDword(key, name, value); };

  if (!(script.readBool(L"Setup", L"UpgradeMode", false) && script.readBool(L"Setup", L"CheckNoUpdate", false))) {
    const bool withVersion =
        script.readInteger(L"Setup", L"IfInstalled", 0) == kSideBySide || s.parameter(L"-useappver");
    const std::wstring version = builtIn(s, builtin::kAppVersion);
    const VersionParts parts = parseVersion(version, versionRules(s));
    if (!str(L"DisplayName", builtIn(s, withVersion ? builtin::kAppNameVersion : builtin::kAppName)) ||
        !str(L"DisplayVersion", version) || !num(L"VersionMajor", parts[0]) || !num(L"VersionMinor", parts[1]))
      return false;
  }
  if (const auto icon = displayIcon(s); icon && !str(L"DisplayIcon", *icon)) return false;

  const uint64_t kilobytes = static_cast<uint64_t>(std::max<int64_t>(s.sizes.requiredSpace, 0)) / 1024;
  if (script.readBool(L"Setup", L"UpgradeMode", false)) {
    // An upgrade adds its size to what the installed product registered;
    // when nothing was registered there is nothing to add to.
    if (const auto old = platform::readRegDword(key, L"EstimatedSize"))
      num(L"EstimatedSize", static_cast<uint32_t>(std::min<uint64_t>(*old + kilobytes, UINT32_MAX)));
  } else if (!num(L"EstimatedSize", static_cast<uint32_t>(std::min<uint64_t>(kilobytes, UINT32_MAX)))) {
    return false;
  }

  return str(L"InstallLocation", s.choices.installDir) &&
         str(L"UninstallString", s.choices.installDir + L"\\" + s.uninstallFileName) &&
         str(L"InstallDate", todayText()) && str(L"HelpLink", builtIn(s, builtin::kSupportLink)) &&
         str(L"Publisher", builtIn(s, builtin::kCompanyName)) && str(L"URLInfoAbout", builtIn(s, builtin::kWebSite)) &&
         num(L"NoModify", 1) && num(L"NoRepair", 1) && num(L"NoRemove", 0);
}

}  // namespace

void writeUninstallRegistration(Session& s) {
  const HKEY root = s.choices.allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  const std::wstring rootName = s.choices.allUsers ? L"HKEY_LOCAL_MACHINE" : L"HKEY_CURRENT_USER";
  const RegView view = s.package64 ? RegView::Wow64 : RegView::Wow32;
  // The installed-copy search reads a missing GUID as "0", so it is registered under that name.
  const std::wstring guid = s.script.readString(L"Setup", L"GUID", L"0");
  const std::wstring path = std::wstring(kUninstallKeys) + (guid.empty() ? guid : keyName(s, root, guid, view));

  // An empty GUID would name the list of all installed programs itself, and
  // its removal record would make the uninstaller delete every registration.
  platform::UniqueRegKey key;
  if (!guid.empty()) key = platform::createRegKey(root, path, view);
  if (!key || !writeValues(s, key.get())) {
    const std::wstring object = rootName + L"\\" + path;
    s.log.add(L"Error creating registry key: " + object);
    if (!s.silent) {
      platform::showMessage(static_cast<HWND>(s.view->ownerWindow()),
                            formatAndExpand(s, languageText(s, L"Messages", 15), object), L"Setup",
                            MB_OK | MB_ICONERROR);
    }
    s.completedWithError = true;
    return;
  }
  key.reset();
  if (!s.updateMode) recordUninstallItem(s, uninstall_section::kRegistryKeys, L"D" + rootName + L"\\" + path);
}

}  // namespace qx
