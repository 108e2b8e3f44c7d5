#pragma once
// Placeholder expansion: the one operation that turns "<#>", component flags,
// the GETDIRX[/GETNAMEX[/GETVERX[ forms, "<ExitCode>", script variables,
// built-in placeholders and "<%NAME%>" references into text.
//
// The algorithm is portable and knows nothing about where values come from: a
// PlaceholderSource supplies them (the engine's reads the session and the
// system; the tests and the fuzzer use fakes).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// Built-in placeholders by number. The numbers are the table order in which an
// expansion visits them, and other modules ask for single values by them.
namespace builtin {
enum Number : int {
  kProgramFiles = 1,
  kCommonFiles,
  kWindowsDir,
  kSystemDir,
  kTempDir,
  kFontsDir,
  kMyDocuments,
  kSystemDrive,
  kCurrentDir,
  kInstallDir,  // 10
  kSentTo,
  kFavorites,
  kCommonFavorites,
  kTemplates,
  kAppData,
  kLocalSettings,
  kUserProfile,
  kDesktop,
  kStartMenu,
  kProgramsMenu,  // 20
  kStartup,
  kCommonDesktop,
  kCommonStartMenu,
  kCommonProgramsMenu,
  kCommonStartup,
  kProgramGroup,
  kQuickLaunch,
  kAppName,
  kAppVersion,
  kCompanyName,  // 30
  kWebSite,
  kSupportLink,
  kQueryText,
  kQueryCustom,
  kDate,
  kLocalAppData,
  kCommonAppData,
  kCommonMyDocuments,
  kCommonTemplates,
  kAllUserProfile,  // 40
  kCustomUserInfo,
  kLanguage,
  kLng,
  kLngId,
  kSetupTempDir,
  kSystemLngId,
  kBuildDate,
  kSetupExe,
  kProgramFiles64,
  kInstallDrive,  // 50
  kSystemDir64,
  kProgramFiles86,
  kUserProfileName,
  kGuid,
  kMyPictures,
  kMyMusic,
  kCommonPictures,
  kCommonMusic,
  kCommonDocuments,
  kFormatDate,  // 60
  kSetupFile,
  kMainExecutable,
  kWindows,
  kWindowsVersion,
  kAppNameVersion,
  kRegAsmExe,
  kNewGuid,
  kExtraVar,
  kCustomCheckBox,
  kWin64Bit,  // 70
  kComboBox,
  kComboBoxIndex,
  kAdmin,
  kAllUsers,
  kWinVerMaj,
  kWinVerMin,
  kWinVerBuild,
  kWinVerServer,
  kCheckBox,
  kUpgrade,  // 80
  kBitness,
  kWin,
};
inline constexpr int kCount = 82;
static_assert(kWin == kCount);
}  // namespace builtin

// The name of a built-in placeholder, upper case with its angle brackets
// ("<INSTALLDIR>"); empty for a number outside 1..82.
std::wstring_view builtInName(int number);
// The number of a built-in placeholder name in any letter case; 0 for none.
int builtInNumber(std::wstring_view name);

// Where the values of one expansion come from.
class PlaceholderSource {
 public:
  virtual ~PlaceholderSource() = default;

  // [Setup] CustomComponents: component flags are expanded only then.
  virtual bool customComponents() = 0;
  virtual int componentCount() = 0;
  // Entry n (1-based) of the component list is ticked.
  virtual bool componentTicked(int n) = 0;
  // Exit code of the last program waited for, as text ("-1" before any).
  virtual std::wstring lastExitCode() = 0;
  // "name?value" lines in the order of definition.
  virtual const std::vector<std::wstring>& variables() = 0;
  // The value of a built-in placeholder as the system gives it: before the
  // trailing backslash is removed, and for <APPVERSION> before it is expanded.
  // Nothing when computing it failed; the placeholder then stays in the text.
  virtual std::optional<std::wstring> builtInValue(int number) = 0;
  // An environment variable of the process; empty when it is not set.
  virtual std::wstring environmentValue(std::wstring_view name) = 0;
  // A version text as four decimal numbers joined by "." ("1.2" -> "1.2.0.0").
  virtual std::wstring versionForm(std::wstring_view text) = 0;
};

// A replacement that would make the text longer than this is not made: a few
// variables that insert themselves twice would otherwise double the text at
// every step.
inline constexpr size_t kMaxExpansionLength = size_t{1} << 18;

// Never fails: what cannot be computed stays in the text as it was written.
std::wstring expandPlaceholders(PlaceholderSource& source, std::wstring_view text);

// One built-in value, finished the way every use sees it: <APPVERSION>
// expanded, then one trailing backslash removed ("C:\" gives "C:").
std::optional<std::wstring> builtInValue(PlaceholderSource& source, int number);

// The argument put into the format's "%s", then expanded. When the format does
// not take exactly one text argument, the format text is expanded as it is.
std::wstring formatAndExpand(PlaceholderSource& source, std::wstring_view format, std::wstring_view argument);

// Formats one text argument: "%%" is "%", "%s" (with optional "0:" index, "-",
// width and ".precision") takes the argument. Nothing when the format has
// another directive, a second "%s" or a lone "%".
std::optional<std::wstring> formatOneText(std::wstring_view format, std::wstring_view argument);

inline std::wstring_view flagText(bool flag) { return flag ? L"1" : L"0"; }

// One trailing backslash removed.
std::wstring withoutTrailingBackslash(std::wstring value);

// The path without its last component; a drive root keeps its backslash
// ("C:\a\b" -> "C:\a", "C:\a" -> "C:\", "a" -> "").
std::wstring pathFolderPart(std::wstring_view path);
// The last component of a path: the text after its last "\" or ":".
std::wstring pathNamePart(std::wstring_view path);

// A folder of the user the program runs as, moved to the user who started a
// relaunched setup: the profile folder's name in it becomes `startingUser`.
// The name is replaced where it stands as the profile folder (the path starts
// with `profileFolder`), else at its first occurrence as a whole path
// component; a folder without it is returned unchanged.
std::wstring mapToStartingUser(std::wstring_view folder, std::wstring_view profileFolder,
                               std::wstring_view startingUser);

}  // namespace qx
