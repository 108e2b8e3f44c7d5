// Install a real product silently, remove it with its own uninstaller, and
// find the machine as it was before: files, folders, both registry views,
// INI values, environment variables, a file association and the list of
// installed programs.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/text.h"
#include "e2e/harness.h"

namespace qx::test {
namespace {

// The [Registry] section writes the same value name in both views, so the checks and the clean-up
// cover both.
constexpr REGSAM k32 = KEY_WOW64_32KEY;
constexpr REGSAM k64 = KEY_WOW64_64KEY;

// A view of 0 means the test process's default view. The size counts the terminating null in
// bytes: "before" is 7 wide characters, which is 14 bytes. An ASSERT failure here returns only
// from this helper.
void setRegString(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& value,
                  REGSAM view) {
  HKEY h;
  ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(h);
}

// Waits until no process of this image name runs (the uninstaller finishes
// from a copy of itself in the temp folder).
void waitForNoProcess(const std::wstring& image) {
  // Polls tasklist every 200 ms for up to 60 s. The match is a case-insensitive substring of the
  // whole output, so any process whose line contains the image name keeps the wait going.
  const ULONGLONG end = GetTickCount64() + 60000;
  while (GetTickCount64() < end) {
    const CapturedRun list = runAndCapture(L"tasklist.exe");
    if (!text::containsNoCase(text::fromUtf8(list.output), image)) return;
    Sleep(200);
  }
  ADD_FAILURE() << "the uninstaller still runs";
}

struct RemovalTest : ::testing::Test {
  // The destructor clears everything the test could have left in either view, plus the association
  // keys and both environment variables, even after an early ASSERT.
  ~RemovalTest() override {
    for (REGSAM view : {k32, k64}) {
      regDeleteTree(HKEY_LOCAL_MACHINE, base, view);
      regDeleteTree(HKEY_LOCAL_MACHINE, uninstallKey(guid), view);
    }
    regDeleteTree(HKEY_CURRENT_USER, base, k32);
    for (const auto& key : {extKey, progIdKey}) regDeleteTree(HKEY_LOCAL_MACHINE, key, k32);
    for (const auto& name : {created, existing})
      regDeleteValue(HKEY_CURRENT_USER, L"Environment", name);
  }
  static void regDeleteValue(HKEY root, const std::wstring& key, const std::wstring& name) {
    HKEY h;
    // Returns quietly when the key cannot be opened, so clean-up never fails a test.
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_ALL_ACCESS, &h) != ERROR_SUCCESS) return;
    RegDeleteValueW(h, name.c_str());
    RegCloseKey(h);
  }
  std::wstring guid = uniqueGuid();
  // Takes characters 1 to 8 of the GUID and strips any "-" or "}" among them. This gives a short
  // part, different per test, for variable, extension and ProgID names.
  std::wstring tag = text::replaceAll(text::replaceAll(guid.substr(1, 8), L"-", L""), L"}", L"");
  std::wstring base = L"Software\\QX Tests\\" + guid;
  std::wstring created = L"QX_E2E_NEW_" + tag;
  std::wstring existing = L"QX_E2E_OLD_" + tag;
  // An all-users installation associates below HKEY_LOCAL_MACHINE, in the 32-bit view.
  std::wstring extension = L".qx" + tag;
  std::wstring extKey = L"SOFTWARE\\Classes\\" + extension;
  std::wstring progIdKey = L"SOFTWARE\\Classes\\QxRemoval.File" + tag;
  TestProject project;
  SetupRunner runner;
};

TEST_F(RemovalTest, UninstallLeavesTheMachineAsItWasBefore) {
  const std::wstring dir = runner.tempFolder() + L"\\product";
  const std::wstring settingsIni = runner.tempFolder() + L"\\settings.ini";
  // What was there before the installation.
  writeFile(settingsIni, "[Keep]\r\nOwner=user\r\n");
  // The Shared key exists beforehand with a value that is not ours. The uninstall must delete only
  // Ours and keep the key with Other.
  setRegString(HKEY_CURRENT_USER, base + L"\\Shared", L"Other", L"not ours", 0);
  // The existing variable holds "before" and the install overwrites it with "after". The uninstall
  // is expected to put "before" back.
  setRegString(HKEY_CURRENT_USER, L"Environment", existing, L"before", 0);

  // "- = ...\\Data\\Cache\\" makes an empty folder, and lines a and b write Config\\Name to the
  // 32-bit and 64-bit views with different data. The extension maps to a ProgID whose open command
  // is checked below.
  project.script(
      L"[Setup]\nAppName=Removal Test\nAppVersion=1.0\nCompanyName=QX Tests\nGUID=" + guid + L"\nInstallDir=" + dir +
      L"\nUninstall=1\nShowAddRemove=1\nWindows 10=1\n"
      L"[Files]\npayload\\ = <InstallDir>\\?11\n- = <InstallDir>\\Data\\Cache\\?11\n"
      L"[Shortcuts]\nlink=<InstallDir>\\Links*?Tool*?<InstallDir>\\bin\\tool.txt*?*?*?*?*?0*?NORMAL*?NO\n"
      L"[Registry]\n"
      L"a=HKLM\\" + base + L"\\Config*?Name*?REG_SZ*?32*?Yes*?Yes*?32-BIT\n"
      L"b=HKLM\\" + base + L"\\Config*?Name*?REG_SZ*?64*?Yes*?Yes*?64-BIT\n"
      L"c=HKCU\\" + base + L"\\Shared*?Ours*?REG_DWORD*?7*?Yes*?Yes*?DEFAULT\n"
      L"[INI]\n"
      L"0=" + settingsIni + L"*?Product*?Path*?<InstallDir>*?Yes*?Yes*?No\n"
      L"1=<InstallDir>\\conf\\app.ini*?Main*?Mode*?fast*?Yes*?Yes*?No\n"
      L"[Environments]\n"
      L"n=" + created + L"*?<InstallDir>*?OVERWRITE*?Yes*?USER\n"
      L"o=" + existing + L"*?after*?OVERWRITE*?Yes*?USER\n"
      L"[Extensions]\n"
      L"0=" + extension + L"*?<InstallDir>\\bin\\tool.txt*?Removal test file*?QxRemoval.File" + tag +
      L"*?text/plain*?*?*?0\n");
  project.file(L"payload\\bin\\tool.txt", "tool");
  project.file(L"payload\\readme.txt", "readme");

  ASSERT_EQ(runner.run(project.build(), L"/S /L").exitCode, 0u);
  // Installed as asked.
  ASSERT_TRUE(fileExists(dir + L"\\bin\\tool.txt"));
  ASSERT_TRUE(folderExists(dir + L"\\Data\\Cache"));
  ASSERT_TRUE(fileExists(dir + L"\\Links\\Tool.lnk"));
  ASSERT_EQ(regString(HKEY_LOCAL_MACHINE, base + L"\\Config", L"Name", k32), L"32");
  ASSERT_EQ(regString(HKEY_LOCAL_MACHINE, base + L"\\Config", L"Name", k64), L"64");
  ASSERT_EQ(regDword(HKEY_CURRENT_USER, base + L"\\Shared", L"Ours", k32), 7u);
  ASSERT_EQ(regString(HKEY_CURRENT_USER, L"Environment", created, 0), dir);
  ASSERT_EQ(regString(HKEY_CURRENT_USER, L"Environment", existing, 0), L"after");
  ASSERT_NE(readFile(settingsIni)->find("Path="), std::string::npos);
  ASSERT_TRUE(fileExists(dir + L"\\conf\\app.ini"));
  ASSERT_EQ(regString(HKEY_LOCAL_MACHINE, extKey, L"", k32), L"QxRemoval.File" + tag);
  ASSERT_EQ(regString(HKEY_LOCAL_MACHINE, progIdKey + L"\\shell\\open\\command", L"", k32),
            L"\"" + dir + L"\\bin\\tool.txt\" \"%1\"");
  ASSERT_NE(runAndCapture(L"uninstaller.exe --list").output.find("Removal Test"), std::string::npos);

  // Removed.
  const CapturedRun removal = runAndCapture(L"\"" + dir + L"\\Uninstall.exe\" /S");
  EXPECT_EQ(removal.exitCode, 0u);
  waitForNoProcess(L"Uninstall.exe");

  // The whole install folder is gone, including the empty Data\\Cache and the conf\\app.ini the
  // install wrote.
  EXPECT_FALSE(folderExists(dir));
  EXPECT_FALSE(regKeyExists(HKEY_LOCAL_MACHINE, base, k32));
  EXPECT_FALSE(regKeyExists(HKEY_LOCAL_MACHINE, base, k64));
  // A key that held other values before keeps them, and only loses ours.
  EXPECT_EQ(regString(HKEY_CURRENT_USER, base + L"\\Shared", L"Other", k32), L"not ours");
  EXPECT_FALSE(regDword(HKEY_CURRENT_USER, base + L"\\Shared", L"Ours", k32).has_value());
  // The variable created by the install is removed, not just emptied.
  EXPECT_FALSE(regString(HKEY_CURRENT_USER, L"Environment", created, 0).has_value());
  EXPECT_EQ(regString(HKEY_CURRENT_USER, L"Environment", existing, 0), L"before");
  EXPECT_EQ(readFile(settingsIni)->find("Path="), std::string::npos);
  EXPECT_NE(readFile(settingsIni)->find("Owner=user"), std::string::npos);
  // Both the extension key and the ProgID key are removed from the 32-bit view.
  EXPECT_FALSE(regKeyExists(HKEY_LOCAL_MACHINE, extKey, k32));
  EXPECT_FALSE(regKeyExists(HKEY_LOCAL_MACHINE, progIdKey, k32));
  EXPECT_FALSE(regKeyExists(HKEY_LOCAL_MACHINE, uninstallKey(guid), k32));
  EXPECT_EQ(runAndCapture(L"uninstaller.exe --list").output.find("Removal Test"), std::string::npos);
}

}  // namespace
}  // namespace qx::test
