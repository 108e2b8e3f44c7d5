/*
 * Supplies the placeholder expander with this session's values. SessionSource answers each
 * callback from the session, the script's [Setup] section, the registry, shell folders and system
 * queries. The generic expandPlaceholders, formatAndExpand and builtInValue overloads that take a
 * PlaceholderSource do the expansion itself. The three free functions at the end wrap a Session in
 * a short-lived SessionSource and forward to those overloads. Built-in numbers are looked up in
 * two tables first, then in a switch.
 */
#include "script/placeholders_engine.h"

#include "core/text.h"
#include "core/versions.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/shell_folders.h"
#include "platform/system_values.h"
#include "script/file_versions.h"
#include "script/language.h"

namespace qx {

namespace {

using platform::RegView;

// Read under HKLM, in the registry view view() picks for the package's bitness.
constexpr std::wstring_view kCurrentVersionKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
// Read under HKCU or HKLM, as each kShellFoldersValues entry says.
constexpr std::wstring_view kShellFoldersKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Pairs a built-in number with the CSIDL of the shell folder that answers it.
struct ShellFolder {
  int number;
  int csidl;
};
// This table is scanned before the switch, so a number listed here never reaches the switch.
constexpr ShellFolder kShellFolders[] = {
    {builtin::kFontsDir, CSIDL_FONTS},
    {builtin::kSentTo, CSIDL_SENDTO},
    {builtin::kFavorites, CSIDL_FAVORITES},
    {builtin::kCommonFavorites, CSIDL_COMMON_FAVORITES},
    {builtin::kTemplates, CSIDL_TEMPLATES},
    {builtin::kDesktop, CSIDL_DESKTOP},
    {builtin::kStartMenu, CSIDL_STARTMENU},
    {builtin::kProgramsMenu, CSIDL_PROGRAMS},
    {builtin::kStartup, CSIDL_STARTUP},
    {builtin::kCommonDesktop, CSIDL_COMMON_DESKTOPDIRECTORY},
    {builtin::kCommonStartMenu, CSIDL_COMMON_STARTMENU},
    {builtin::kCommonProgramsMenu, CSIDL_COMMON_PROGRAMS},
    {builtin::kCommonStartup, CSIDL_COMMON_STARTUP},
    {builtin::kLocalAppData, CSIDL_LOCAL_APPDATA},
    {builtin::kCommonAppData, CSIDL_COMMON_APPDATA},
};

// Values of the Explorer's "Shell Folders" key, of HKCU or of HKLM.
struct ShellFoldersValue {
  int number;
  // True reads the value from HKLM, false from HKCU.
  bool machine;
  std::wstring_view name;
};
// Two numbers read the same "Common Documents" value. A value absent from the registry gives an
// empty string rather than nothing, so the number still counts as known.
constexpr ShellFoldersValue kShellFoldersValues[] = {
    {builtin::kCommonMyDocuments, true, L"Common Documents"},
    {builtin::kCommonTemplates, true, L"Common Templates"},
    {builtin::kMyPictures, false, L"My Pictures"},
    {builtin::kMyMusic, false, L"My Music"},
    {builtin::kCommonPictures, true, L"CommonPictures"},
    {builtin::kCommonMusic, true, L"CommonMusic"},
    {builtin::kCommonDocuments, true, L"Common Documents"},
};

// Pads to two digits for the date placeholder: 7 becomes "07" and 12 stays "12".
std::wstring twoDigits(int n) { return (n < 10 ? L"0" : L"") + text::fromInt(n); }

// Answers PlaceholderSource callbacks from one session, which it only reads.
class SessionSource final : public PlaceholderSource {
 public:
  explicit SessionSource(const Session& s) : s_(s) {}

  bool customComponents() override { return s_.script.readBool(L"Setup", L"CustomComponents", false); }
  int componentCount() override { return static_cast<int>(s_.choices.components.size()); }
  // Component numbers are 1-based; 0 or numbers past the list read as unticked instead of indexing
  // outside the vector.
  bool componentTicked(int n) override {
    return n >= 1 && n <= componentCount() && s_.choices.components[static_cast<size_t>(n - 1)].checked;
  }
  std::wstring lastExitCode() override { return s_.lastExitCode; }
  const std::vector<std::wstring>& variables() override { return s_.variables; }
  std::wstring environmentValue(std::wstring_view name) override { return platform::environmentValue(name); }
  // Parses with the version rules the setup parameters currently set, then formats back, so a
  // version comes out in its normalized form.
  std::wstring versionForm(std::wstring_view v) override { return formatVersion(parseVersion(v, versionRules(s_))); }

  // Unknown numbers give nothing (the switch's default), while known numbers whose value is
  // unavailable give an empty string.
  std::optional<std::wstring> builtInValue(int number) override {
    for (const auto& f : kShellFolders)
      if (f.number == number) return platform::shellFolderPath(f.csidl);
    for (const auto& v : kShellFoldersValues)
      if (v.number == number) return shellFoldersValue(v.machine, v.name).value_or(L"");

    using namespace builtin;
    switch (number) {
      // ProgramFilesDir comes from the registry view of the package's bitness, so a 32-bit package
      // on 64-bit Windows sees the x86 folder.
      case kProgramFiles: return currentVersion(L"ProgramFilesDir").value_or(L"");
      case kCommonFiles: return currentVersion(L"CommonFilesDir").value_or(L"");
      case kWindowsDir: return platform::windowsFolder();
      case kSystemDir: return systemDir();
      case kTempDir: return platform::tempFolder();
      case kMyDocuments: return userFolder(CSIDL_COMMON_DOCUMENTS, CSIDL_PERSONAL);
      // The first two characters of the Windows folder: "C:\Windows" gives "C:".
      case kSystemDrive: return platform::windowsFolder().substr(0, 2);
      // The folder part of this setup program's own path.
      case kCurrentDir: return pathFolderPart(s_.programPath);
      case kInstallDir: return s_.choices.installDir;
      case kAppData: return userFolder(CSIDL_COMMON_APPDATA, CSIDL_APPDATA);
      case kLocalSettings: {
        // "Local Settings" is preferred; "Local AppData" under HKCU is the fallback, and the
        // result is empty when neither exists.
        auto v = shellFoldersValue(false, L"Local Settings");
        return v ? *v : shellFoldersValue(false, L"Local AppData").value_or(L"");
      }
      // The folder part of the desktop path once its trailing backslash is removed, so the profile
      // follows wherever the desktop resolves.
      case kUserProfile: return pathFolderPart(finished(kDesktop));
      case kProgramGroup: return s_.programGroupPath;
      // Built on the AppData answer, so it inherits the all-users and starting-user rules of
      // userFolder.
      case kQuickLaunch: return finished(kAppData) + L"\\Microsoft\\Internet Explorer\\Quick Launch";
      case kAppName: return setupText(L"AppName");
      case kAppVersion: return setupText(L"AppVersion");  // expanded by the caller, without itself
      case kCompanyName: return setupText(L"CompanyName");
      case kWebSite: return setupText(L"WebSite");
      case kSupportLink: return setupText(L"SupportLink");
      case kQueryText: return s_.choices.queryText;
      case kQueryCustom:
      // Both numbers insert the same custom query text.
      case kCustomUserInfo: return s_.choices.queryCustom;
      case kDate: return platform::shortDateText();
      case kAllUserProfile: return pathFolderPart(finished(kCommonDesktop));
      case kLanguage: return s_.language.selectedName();
      case kLng: return s_.language.table.readString(L"Info", L"lng");
      case kLngId: return s_.language.table.readString(L"Info", L"id");
      case kSetupTempDir: return s_.setupTempFolder;
      case kSystemLngId: {
        // Unlike chooseLanguage, this does not clamp the method, so an unsupported LangIDMethod
        // gives an empty string.
        const auto id = systemLanguageId(s_.script.readInteger(L"Setup", L"LangIDMethod", 0));
        return id ? text::fromUInt(*id) : std::wstring();
      }
      case kBuildDate: return s_.script.readString(L"Setup", L"BDID");
      case kSetupExe: return s_.programPath;
      // Uses ProgramW6432Dir when that value exists, else ProgramFilesDir, in the package's
      // registry view.
      case kProgramFiles64: return currentVersionOr(L"ProgramW6432Dir", L"ProgramFilesDir");
      case kInstallDrive: return installDrive();
      case kSystemDir64: return platform::systemFolder();
      // Uses "ProgramFilesDir (x86)" when that value exists, else ProgramFilesDir.
      case kProgramFiles86: return currentVersionOr(L"ProgramFilesDir (x86)", L"ProgramFilesDir");
      case kUserProfileName: return profileFolderName();
      case kGuid: return s_.script.readString(L"Setup", L"GUID");
      case kFormatDate: {
        const platform::LocalDate d = platform::today();
        // Example: the 5th of March of 2024 gives "20240305".
        return text::fromInt(d.year) + twoDigits(d.month) + twoDigits(d.day);
      }
      case kSetupFile: return pathNamePart(s_.programPath);
      case kMainExecutable: return s_.mainExecutable;
      case kWindows: return s_.windows.name;
      case kWindowsVersion: return s_.windows.versionText;
      case kAppNameVersion:
        // Composed when a language is applied; before that, the bare name.
        return s_.language.appNameVersion.empty() ? setupText(L"AppName") : s_.language.appNameVersion;
      case kRegAsmExe: return s_.regAsmExe;
      case kNewGuid: return platform::newGuidText();
      case kExtraVar: return s_.extraValue;
      case kCustomCheckBox:
      case kCheckBox: return std::wstring(flagText(s_.choices.customCheckBox));
      case kWin64Bit: return std::wstring(flagText(s_.windows.is64));
      // The item text is returned only when the index lies inside the item list. Otherwise the
      // text is empty and the index is reported as -1.
      case kComboBox: return comboSelected() ? s_.choices.comboItems[static_cast<size_t>(s_.choices.comboIndex)] : L"";
      case kComboBoxIndex: return text::fromInt(comboSelected() ? s_.choices.comboIndex : -1);
      case kAdmin: return std::wstring(flagText(s_.windows.admin));
      case kAllUsers: return std::wstring(flagText(s_.choices.allUsers));
      case kWinVerMaj: return text::fromUInt(s_.windows.major);
      case kWinVerMin: return text::fromUInt(s_.windows.minor);
      case kWinVerBuild: return text::fromUInt(s_.windows.build);
      case kWinVerServer: return std::wstring(flagText(s_.windows.server));
      case kUpgrade: return std::wstring(flagText(s_.updateMode));
      // "86" rather than "32" for 32-bit Windows.
      case kBitness: return std::wstring(s_.windows.is64 ? L"64" : L"86");
      case kWin: return s_.windows.shortName;
      default: return std::nullopt;
    }
  }

 private:
  // A 32-bit package sees what a 32-bit program sees: the 32-bit view, where
  // ProgramFilesDir is "C:\Program Files (x86)" on 64-bit Windows.
  RegView view() const { return s_.package64 ? RegView::Wow64 : RegView::Wow32; }

  // Nothing when the value is absent, which lets callers choose their own fallback.
  std::optional<std::wstring> currentVersion(std::wstring_view name) const {
    return platform::readRegString(HKEY_LOCAL_MACHINE, kCurrentVersionKey, name, view());
  }
  // Tries the named value first, then the fallback value, and ends with an empty string.
  std::wstring currentVersionOr(std::wstring_view name, std::wstring_view fallback) const {
    auto v = currentVersion(name);
    return v ? *v : currentVersion(fallback).value_or(L"");
  }
  std::optional<std::wstring> shellFoldersValue(bool machine, std::wstring_view name) const {
    return platform::readRegString(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, kShellFoldersKey, name, view());
  }

  // The [Setup] value is reduced to the current language's variant; placeholders inside it are
  // left for the caller to expand.
  std::wstring setupText(std::wstring_view key) const {
    return languageVariant(s_, s_.script.readString(L"Setup", key));
  }

  // Another built-in as an expansion would insert it.
  std::wstring finished(int number) { return withoutTrailingBackslash(builtInValue(number).value_or(L"")); }

  // A 32-bit program's file operations on the system folder land in SysWOW64
  // on 64-bit Windows; this 64-bit process names that folder outright so a
  // 32-bit package gets the same files. A 64-bit package (and 32-bit Windows,
  // where there is no SysWOW64) gets System32.
  std::wstring systemDir() const {
    // The nested if has no else, so the final return covers both a 64-bit package and the absence
    // of a SysWOW64 folder.
    if (!s_.package64)
      if (auto wow = platform::systemWow64Folder()) return *wow;
    return platform::systemFolder();
  }

  std::wstring profileFolderName() const {
    // Example: a profile path "C:\Users\Ann\" loses its trailing backslash and gives "Ann".
    return pathNamePart(withoutTrailingBackslash(platform::shellFolderPath(CSIDL_PROFILE)));
  }

  // Common folder for an all-users install with -cudir; else the user's own,
  // moved to the user who started a relaunched (elevated) setup unless -defdir.
  std::wstring userFolder(int commonCsidl, int personalCsidl) const {
    // All three are needed: InstallLevel above 1 (default 1), an all-users install, and the -cudir
    // parameter.
    if (s_.script.readInteger(L"Setup", L"InstallLevel", 1) > 1 && s_.choices.allUsers && s_.parameter(L"-cudir"))
      return platform::shellFolderPath(commonCsidl);
    const std::wstring personal = platform::shellFolderPath(personalCsidl);
    // Without a recorded starting user, or with -defdir, the folder is this process's own.
    if (s_.startingUser.empty() || s_.parameter(L"-defdir")) return personal;
    // Passes the personal folder and this process's profile, both without trailing backslashes,
    // along with the starting user's name.
    return mapToStartingUser(withoutTrailingBackslash(personal),
                             withoutTrailingBackslash(platform::shellFolderPath(CSIDL_PROFILE)), s_.startingUser);
  }

  // Up to and including the first backslash ("C:\" becomes "C:" when finished).
  std::wstring installDrive() const {
    const std::wstring& dir = s_.choices.installDir;
    if (dir.empty()) return L"C:";
    // Example: "D:\Apps\Tool" gives "D:\". A directory with no backslash comes back whole, and an
    // empty one gives "C:".
    const size_t slash = dir.find(L'\\');
    return slash == std::wstring::npos ? dir : dir.substr(0, slash + 1);
  }

  bool comboSelected() const {
    // A negative index or one past the end counts as no selection.
    return s_.choices.comboIndex >= 0 && static_cast<size_t>(s_.choices.comboIndex) < s_.choices.comboItems.size();
  }

  // Held by reference, so the session must outlive the source; each free function below keeps it
  // within one call.
  const Session& s_;
};

}  // namespace

std::wstring expandPlaceholders(const Session& s, std::wstring_view text) {
  // A fresh source per call, so no state carries over between expansions.
  SessionSource source(s);
  return expandPlaceholders(source, text);
}

std::wstring formatAndExpand(const Session& s, std::wstring_view format, std::wstring_view argument) {
  SessionSource source(s);
  // The format text and its argument are handed on unchanged; formatting and expansion happen in
  // the source-based overload.
  return formatAndExpand(source, format, argument);
}

std::optional<std::wstring> builtInValue(const Session& s, int number) {
  // Exposes single built-in lookups, such as the name and version applyLanguage composes, without
  // a caller building a source.
  SessionSource source(s);
  return builtInValue(source, number);
}

}  // namespace qx
