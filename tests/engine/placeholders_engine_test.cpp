/*
 * Tests placeholder expansion for a setup session. The fixture builds one Session from a parsed
 * setup script, a program path, language lists and Windows facts, and x runs expandPlaceholders
 * against it. Tests change fields of s between calls, so the order of assignments decides what
 * each expectation sees. Expected values are fixed strings or values read from Windows directly
 * through env, csidl, registry views and date functions. ThirtyTwoBitView seeds the 32-bit
 * registry view for one test and removes what it added when it goes out of scope.
 */
#include "script/placeholders_engine.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/files.h"
#include "platform/win.h"
#include <shlobj.h>

namespace qx {
namespace {

// Key under HKEY_LOCAL_MACHINE that ThirtyTwoBitView opens in the 32-bit view.
constexpr wchar_t kCurrentVersion[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// Returns empty when the variable is unset, empty or needs 4096 or more characters. When the
// buffer is too small, GetEnvironmentVariableW returns the required size, so n < 4096 rejects that
// case instead of reading a truncated value.
std::wstring env(const wchar_t* name) {
  wchar_t buf[4096];
  const DWORD n = GetEnvironmentVariableW(name, buf, 4096);
  return n > 0 && n < 4096 ? std::wstring(buf, n) : std::wstring();
}

// Gives an empty string for any result other than S_OK, so a failed lookup makes the comparison
// fail rather than crash.
std::wstring csidl(int id) {
  wchar_t path[MAX_PATH] = {};
  return SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK ? path : L"";
}

// Text after the final backslash, e.g. "C:\\Users\\bob" gives "bob". With no backslash,
// find_last_of returns npos, npos + 1 wraps to 0, and the whole string comes back.
std::wstring lastComponent(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

// 64-bit Windows keeps the program files folders of 32-bit programs in the
// 32-bit view of CurrentVersion. A Wine prefix without 32-bit support lacks
// them; they are added as Windows has them and removed again afterwards.
class ThirtyTwoBitView {
 public:
  // If the key cannot be opened or created, key_ stays null and every ensure call returns at once,
  // so the test runs against the registry as it is.
  ThirtyTwoBitView() {
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kCurrentVersion, 0, nullptr, 0,
                        KEY_READ | KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key_, nullptr) != ERROR_SUCCESS)
      key_ = nullptr;
    // Values that already exist are left untouched; only missing ones are written and recorded in
    // added_.
    ensure(L"ProgramFilesDir", L"C:\\Program Files (x86)");
    ensure(L"ProgramFilesDir (x86)", L"C:\\Program Files (x86)");
    ensure(L"CommonFilesDir", L"C:\\Program Files (x86)\\Common Files");
  }
  // Only values recorded in added_ are deleted, so a registry that already had them keeps them.
  // added_ is empty whenever key_ is null, so RegDeleteValueW never gets a null key.
  ~ThirtyTwoBitView() {
    for (const auto& name : added_) RegDeleteValueW(key_, name.c_str());
    if (key_) RegCloseKey(key_);
  }

 private:
  // RegQueryValueExW with null buffers only tests whether the value exists. The byte size counts
  // the terminating null: the 22 characters of "C:\\Program Files (x86)" become 23 × 2 = 46 bytes.
  void ensure(const wchar_t* name, const std::wstring& value) {
    if (!key_ || RegQueryValueExW(key_, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) return;
    if (RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS)
      added_.push_back(name);
  }
  // Null when opening failed.
  HKEY key_ = nullptr;
  // Names written by ensure, deleted again in the destructor.
  std::vector<std::wstring> added_;
};

// Each test gets a fresh Session. AppVersion contains <Win> and ends with a backslash, AppName
// carries a language-qualified form, and SetupParameters starts empty so setParameters can fill
// it.
class PlaceholdersEngine : public testing::Test {
 protected:
  // Selects language index 0 (English) and describes 64-bit Windows 10, build 19045.
  PlaceholdersEngine() {
    s.script = IniDocument::parse(
        L"[Setup]\n"
        L"AppName=Demo#German[Vorführung]\n"
        L"AppVersion=2.1 (<Win>)\\\n"
        L"CompanyName=Example Ltd\n"
        L"GUID={6A1E4D1B-0000-4000-8000-000000000001}\n"
        L"BDID=240917\n"
        L"SetupParameters=\n");
    s.programPath = L"C:\\Downloads\\demo_setup.exe";
    s.language.names = {L"English", L"German"};
    s.language.selected = 0;
    s.windows.is64 = true;
    s.windows.name = L"Windows 10";
    s.windows.shortName = L"10";
    s.windows.versionText = L"10.0";
    s.windows.major = 10;
    s.windows.build = 19045;
  }

  // Reads s on every call, so changes made between calls take effect in the next expansion.
  std::wstring x(std::wstring_view text) const { return expandPlaceholders(s, text); }
  // Replaces the whole value, so each call drops the switches set by the previous one.
  void setParameters(std::wstring_view parameters) {
    s.script.writeString(L"Setup", L"SetupParameters", parameters);
  }

  Session s;
};

// The plain <ProgramFiles> and <CommonFiles> follow package64, while the 86 and 64 forms give the
// same folder for either bitness. Results are compared without regard to case.
TEST_F(PlaceholdersEngine, ProgramFilesFollowPackageBitness) {
  ThirtyTwoBitView view;
  struct Case {
    bool package64;
    const wchar_t* text;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {false, L"<ProgramFiles>", L"C:\\Program Files (x86)"},
      {true, L"<ProgramFiles>", L"C:\\Program Files"},
      {false, L"<CommonFiles>", L"C:\\Program Files (x86)\\Common Files"},
      {true, L"<CommonFiles>", L"C:\\Program Files\\Common Files"},
      {false, L"<ProgramFiles86>", L"C:\\Program Files (x86)"},
      {true, L"<ProgramFiles86>", L"C:\\Program Files (x86)"},
      {true, L"<ProgramFiles64>", L"C:\\Program Files"},
  };
  for (const auto& c : cases) {
    // Labels a failure with the placeholder and bitness, e.g. "<ProgramFiles> 32".
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text) + (c.package64 ? L" 64" : L" 32")));
    s.package64 = c.package64;
    EXPECT_TRUE(text::equalsNoCase(x(c.text), c.expected)) << testing::PrintToString(x(c.text));
  }
}

TEST_F(PlaceholdersEngine, SystemFolderFollowsPackageBitness) {
  s.package64 = true;
  const std::wstring system64 = x(L"<SystemDir>");
  EXPECT_TRUE(text::endsWithNoCase(system64, L"\\system32")) << testing::PrintToString(system64);
  // <SystemDir64> stays the 64-bit folder whatever package64 is.
  EXPECT_EQ(x(L"<SystemDir64>"), system64);
  s.package64 = false;
  // What a 32-bit program's file operations on its system folder reach.
  EXPECT_TRUE(text::endsWithNoCase(x(L"<SystemDir>"), L"\\syswow64")) << testing::PrintToString(x(L"<SystemDir>"));
  EXPECT_EQ(x(L"<SystemDir64>"), system64);

  const std::wstring windows = x(L"<WindowsDir>");
  // <WindowsDir> must equal %SystemRoot%, contain system32 directly under it, and start with
  // <SystemDrive>, its first two characters, such as "C:".
  EXPECT_TRUE(text::equalsNoCase(windows, env(L"SystemRoot")));
  EXPECT_TRUE(text::startsWithNoCase(system64, windows + L"\\"));
  EXPECT_EQ(x(L"<SystemDrive>"), windows.substr(0, 2));
}

TEST_F(PlaceholdersEngine, SetupProgramAndTemporaryFolders) {
  s.setupTempFolder = L"C:\\Temp\\QXTMP1";
  EXPECT_EQ(x(L"<SetupExe>"), L"C:\\Downloads\\demo_setup.exe");
  EXPECT_EQ(x(L"<SetupFile>"), L"demo_setup.exe");
  EXPECT_EQ(x(L"<CurrentDir>"), L"C:\\Downloads");
  EXPECT_EQ(x(L"GETDIRX[<SetupExe>]|GETNAMEX[<SetupExe>]"), L"C:\\Downloads|demo_setup.exe");
  EXPECT_EQ(x(L"GETVERX[3.4]"), L"3.4.0.0");
  EXPECT_EQ(x(L"GETVERX[v1_2_3-beta]"), L"1.2.3.0");
  EXPECT_EQ(x(L"<SetupTempDir>"), L"C:\\Temp\\QXTMP1");
  s.programPath = L"C:\\setup.exe";
  // For a program in a drive root, <CurrentDir> drops the backslash and gives "C:".
  EXPECT_EQ(x(L"<CurrentDir>"), L"C:");

  const std::wstring temp = x(L"<TempDir>");
  EXPECT_EQ(temp, platform::tempFolder());
  EXPECT_FALSE(temp.empty());
  // The temporary folder must exist, be non-empty and have no trailing backslash.
  EXPECT_NE(temp.back(), L'\\');
  EXPECT_TRUE(platform::folderExists(temp));
}

// Flags expand to 1 or 0. Placeholder names are matched in either case, as <INSTALLDRIVE> and
// <InstallDrive> show.
TEST_F(PlaceholdersEngine, FactsAndChoices) {
  s.choices.installDir = L"D:\\Apps\\Demo";
  s.choices.comboItems = {L"Small", L"Large"};
  s.choices.comboIndex = 1;
  s.choices.customCheckBox = true;
  s.choices.allUsers = true;
  s.choices.queryText = L"Jane";
  s.choices.queryCustom = L"ABC-123";
  s.windows.admin = true;
  s.updateMode = false;
  s.extraValue = L"beta";
  s.programGroupPath = L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Demo";
  s.mainExecutable = L"D:\\Apps\\Demo\\demo.exe";
  struct Case {
    const wchar_t* text;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {L"<InstallDir>|<INSTALLDRIVE>", L"D:\\Apps\\Demo|D:"},
      {L"<Win64Bit>|<Bitness>", L"1|64"},
      {L"<WinVerMaj>.<WinVerMin>.<WinVerBuild>|<WinVerServer>", L"10.0.19045|0"},
      {L"<Windows>|<WindowsVersion>|<Win>", L"Windows 10|10.0|10"},
      {L"<Admin>|<AllUsers>|<Upgrade>", L"1|1|0"},
      {L"<ComboBox>|<ComboBoxIndex>", L"Large|1"},
      {L"<CustomCheckBox>|<CheckBox>", L"1|1"},
      {L"<QueryText>|<QueryCustom>|<CustomUserInfo>", L"Jane|ABC-123|ABC-123"},
      {L"<ExtraVar>|<Guid>|<BuildDate>", L"beta|{6A1E4D1B-0000-4000-8000-000000000001}|240917"},
      {L"<ProgramGroup>", L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Demo"},
      {L"<MainExecutable>", L"D:\\Apps\\Demo\\demo.exe"},
      {L"<CompanyName>", L"Example Ltd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    EXPECT_EQ(x(c.text), c.expected);
  }

  // On 32-bit Windows <Bitness> gives 86. comboIndex -1 selects nothing, and an empty install
  // folder still yields drive "C:".
  s.windows.is64 = false;
  s.choices.comboIndex = -1;
  s.choices.installDir.clear();
  EXPECT_EQ(x(L"<Win64Bit>|<Bitness>|<ComboBox>|<ComboBoxIndex>|<InstallDrive>"), L"0|86||-1|C:");
  s.choices.comboIndex = 5;  // past the list: nothing is selected
  EXPECT_EQ(x(L"<ComboBox>|<ComboBoxIndex>"), L"|-1");
  s.choices.installDir = L"E:";
  EXPECT_EQ(x(L"<InstallDrive>"), L"E:");
}

// <ComponentN> is counted from 1 and expands only when CustomComponents is 1. Otherwise, and for
// an index past the list, the placeholder stays literal.
TEST_F(PlaceholdersEngine, ComponentFlagsFollowTheScript) {
  s.choices.components = {{L"Core", true}, {L"Extras", false}};
  EXPECT_EQ(x(L"<Component1>"), L"<Component1>");
  s.script.writeString(L"Setup", L"CustomComponents", L"1");
  EXPECT_EQ(x(L"<Component1>"), L"1");
  EXPECT_EQ(x(L"<Component2>"), L"0");
  EXPECT_EQ(x(L"<Component3>"), L"<Component3>");
}

TEST_F(PlaceholdersEngine, ProductValuesAndLanguage) {
  EXPECT_EQ(x(L"<AppName>"), L"Demo");
  // Before a language is applied, the bare product name.
  EXPECT_EQ(x(L"<AppNameVersion>"), L"Demo");
  // AppVersion is expanded, then loses its trailing backslash.
  EXPECT_EQ(x(L"<AppVersion>"), L"2.1 (10)");
  // A value that names itself is expanded once, not recursively, so the inner <AppVersion> stays
  // literal.
  s.script.writeString(L"Setup", L"AppVersion", L"3<AppVersion>");
  EXPECT_EQ(x(L"v<AppVersion>"), L"v3<AppVersion>");

  // With German selected and its table loaded, <AppName> takes the bracketed German text, and
  // <Lng> and <LngId> come from the table's [Info] section.
  s.language.selected = 1;
  s.language.table = IniDocument::parse(L"[Info]\nid=1031\nlng=de\n");
  s.language.loaded = true;
  s.language.appNameVersion = L"Vorführung 3";
  EXPECT_EQ(x(L"<AppName>|<Language>|<Lng>|<LngId>"), L"Vorführung|German|de|1031");
  EXPECT_EQ(x(L"<AppNameVersion>"), L"Vorführung 3");
  // -nosublng returns the raw AppName value with its language markup unparsed.
  setParameters(L"-nosublng");
  EXPECT_EQ(x(L"<AppName>"), L"Demo#German[Vorführung]");

  // LangIDMethod 0 gives the user UI language, 1 gives the system default language, and any other
  // value gives an empty result.
  s.script.writeString(L"Setup", L"LangIDMethod", L"0");
  EXPECT_EQ(x(L"<SystemLngId>"), text::fromUInt(GetUserDefaultUILanguage()));
  s.script.writeString(L"Setup", L"LangIDMethod", L"1");
  EXPECT_EQ(x(L"<SystemLngId>"), text::fromUInt(GetSystemDefaultLangID()));
  s.script.writeString(L"Setup", L"LangIDMethod", L"7");
  EXPECT_EQ(x(L"[<SystemLngId>]"), L"[]");
}

TEST_F(PlaceholdersEngine, ShellFoldersAndTheirNeighbours) {
  // HKLM's Shell Folders values are read in the package's view; a Wine prefix
  // without 32-bit support has no 32-bit view of them.
  s.package64 = true;
  // Each folder must expand fully, with no '<' left, be non-empty and have no trailing backslash.
  for (const wchar_t* name : {L"<Desktop>", L"<FontsDir>", L"<StartMenu>", L"<ProgramsMenu>", L"<Startup>",
                              L"<SentTo>", L"<Templates>", L"<LocalAppData>", L"<CommonAppData>",
                              L"<CommonDesktop>", L"<CommonProgramsMenu>", L"<AppData>", L"<MyDocuments>",
                              L"<UserProfile>", L"<UserProfileName>", L"<AllUserProfile>", L"<LocalSettings>",
                              L"<CommonDocuments>", L"<CommonMyDocuments>"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
    const std::wstring value = x(name);
    EXPECT_FALSE(value.empty());
    EXPECT_EQ(value.find(L'<'), std::wstring::npos);
    EXPECT_NE(value.back(), L'\\');
  }
  EXPECT_TRUE(text::equalsNoCase(x(L"<Desktop>"), csidl(CSIDL_DESKTOP)));
  EXPECT_TRUE(text::equalsNoCase(x(L"<CommonAppData>"), csidl(CSIDL_COMMON_APPDATA)));
  EXPECT_TRUE(text::equalsNoCase(x(L"<UserProfile>"), env(L"USERPROFILE")));
  EXPECT_TRUE(text::equalsNoCase(x(L"<UserProfileName>"), lastComponent(env(L"USERPROFILE"))));
  EXPECT_EQ(x(L"<QuickLaunch>"), x(L"<AppData>") + L"\\Microsoft\\Internet Explorer\\Quick Launch");
  EXPECT_EQ(x(L"<CommonMyDocuments>"), x(L"<CommonDocuments>"));
}

TEST_F(PlaceholdersEngine, UserFoldersFollowTheStartingUser) {
  const std::wstring personalDocs = csidl(CSIDL_PERSONAL);
  const std::wstring personalData = csidl(CSIDL_APPDATA);
  const std::wstring profileName = lastComponent(csidl(CSIDL_PROFILE));
  ASSERT_FALSE(profileName.empty());
  // Swaps the profile-name segment for "alice", e.g. "C:\\Users\\bob\\Documents" becomes
  // "C:\\Users\\alice\\Documents". A path without that segment is returned unchanged.
  auto moved = [&](const std::wstring& folder) {
    const size_t at = text::findNoCase(folder, L"\\" + profileName + L"\\");
    return at == std::wstring::npos ? folder : folder.substr(0, at + 1) + L"alice" + folder.substr(at + 1 + profileName.size());
  };

  EXPECT_EQ(x(L"<MyDocuments>|<AppData>"), personalDocs + L"|" + personalData);
  s.startingUser = L"alice";
  EXPECT_EQ(x(L"<MyDocuments>"), moved(personalDocs));
  EXPECT_EQ(x(L"<AppData>"), moved(personalData));
  // Guards against a profile name that never appears, which would make the moved expectations pass
  // trivially.
  EXPECT_NE(x(L"<MyDocuments>"), personalDocs);
  EXPECT_EQ(x(L"<QuickLaunch>"), moved(personalData) + L"\\Microsoft\\Internet Explorer\\Quick Launch");
  // -defdir turns off the redirection to the starting user's folders.
  setParameters(L"-defdir");
  EXPECT_EQ(x(L"<MyDocuments>|<AppData>"), personalDocs + L"|" + personalData);

  // Common folders only for an all-users install with a choice of scope and -cudir.
  setParameters(L"-cudir");
  s.choices.allUsers = true;
  // Only InstallLevel 2 with allUsers and -cudir gives the common folders. Level 1, or level 3
  // without allUsers, goes back to the starting user's folder.
  s.script.writeString(L"Setup", L"InstallLevel", L"2");
  EXPECT_EQ(x(L"<MyDocuments>|<AppData>"), csidl(CSIDL_COMMON_DOCUMENTS) + L"|" + csidl(CSIDL_COMMON_APPDATA));
  s.script.writeString(L"Setup", L"InstallLevel", L"1");
  EXPECT_EQ(x(L"<MyDocuments>"), moved(personalDocs));
  s.script.writeString(L"Setup", L"InstallLevel", L"3");
  s.choices.allUsers = false;
  EXPECT_EQ(x(L"<MyDocuments>"), moved(personalDocs));
}

TEST_F(PlaceholdersEngine, DatesGuidsAndEnvironment) {
  SYSTEMTIME before;
  GetLocalTime(&before);
  const std::wstring formatted = x(L"<FormatDate>");
  const std::wstring shortDate = x(L"<Date>");
  SYSTEMTIME after;
  GetLocalTime(&after);
  ASSERT_EQ(formatted.size(), 8u);
  for (wchar_t c : formatted) EXPECT_TRUE(std::iswdigit(c));
  wchar_t expected[16];
  swprintf(expected, 16, L"%04u%02u%02u", before.wYear, before.wMonth, before.wDay);
  // The date is checked only if the day did not change between the two readings, so a run across
  // midnight does not fail.
  if (before.wDay == after.wDay) {
    EXPECT_EQ(formatted, expected);
    wchar_t local[128];
    ASSERT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &before, nullptr, local, 128), 0);
    EXPECT_EQ(shortDate, local);
  }

  const std::wstring guids = x(L"<NewGuid>|<NewGuid>");
  const std::wstring other = x(L"<NewGuid>");
  // Two braced 38-character GUIDs plus the separator make 77 characters. The same placeholder
  // twice in one expansion shares one value, while a separate expansion gets a new one.
  ASSERT_EQ(guids.size(), 77u);
  EXPECT_EQ(guids.substr(0, 38), guids.substr(39));  // one value per expansion
  EXPECT_EQ(guids.front(), L'{');
  EXPECT_EQ(guids[37], L'}');
  EXPECT_NE(other, guids.substr(0, 38));

  // Longer than the 259 characters the variable was once read with.
  const std::wstring longValue(700, L'v');
  // 700 characters. Once the variable is removed, its placeholder expands to nothing.
  ASSERT_TRUE(SetEnvironmentVariableW(L"QX_PLACEHOLDER_TEST", longValue.c_str()));
  EXPECT_EQ(x(L"<%QX_PLACEHOLDER_TEST%>"), longValue);
  SetEnvironmentVariableW(L"QX_PLACEHOLDER_TEST", nullptr);
  EXPECT_EQ(x(L"[<%QX_PLACEHOLDER_TEST%>]"), L"[]");
  EXPECT_TRUE(text::equalsNoCase(x(L"<%SystemRoot%>"), x(L"<WindowsDir>")));
}

TEST_F(PlaceholdersEngine, VariablesAndSingleValues) {
  // Entries have the form "<name>?value". The user entry overrides <InstallDir> for x, and the
  // value of <Tool> is itself expanded using that override.
  s.variables = {L"<InstallDir>?E:\\Mine", L"<Tool>?<InstallDir>\\tool.exe"};
  s.choices.installDir = L"D:\\Apps";
  EXPECT_EQ(x(L"<Tool>"), L"E:\\Mine\\tool.exe");
  // builtInValue ignores s.variables and returns the session's own value, dropping a trailing
  // backslash: "D:\\" gives "D:". Id 0 gives nullopt.
  EXPECT_EQ(builtInValue(s, builtin::kInstallDir), L"D:\\Apps");
  s.choices.installDir = L"D:\\";
  EXPECT_EQ(builtInValue(s, builtin::kInstallDir), L"D:");
  EXPECT_EQ(builtInValue(s, builtin::kAppVersion), L"2.1 (10)");
  EXPECT_EQ(builtInValue(s, 0), std::nullopt);
  // The argument replaces %s, and both texts are expanded.
  EXPECT_EQ(formatAndExpand(s, L"<AppName> cannot run on %s.", L"<Windows>"), L"Demo cannot run on Windows 10.");
}

}  // namespace
}  // namespace qx
