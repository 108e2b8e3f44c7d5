// A real package installed silently: files with their attributes and times,
// a shortcut, registry values in their view, the uninstall registration, and
// the uninstall data that lists exactly what was made.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/encoding.h"
#include "core/ini.h"
#include "core/text.h"
#include "e2e/harness.h"
#include "support/ui_driver.h"
#include "wizard/control_ids.h"

namespace qx::test {
namespace {

// The test packages are 32-bit, so their registry values and their registration are expected in
// the 32-bit view, and the clean-up below deletes from that view.
constexpr REGSAM k32 = KEY_WOW64_32KEY;
constexpr REGSAM k64 = KEY_WOW64_64KEY;

struct InstallTest : ::testing::Test {
  // Clean-up runs in the destructor, so it also runs after an ASSERT has ended a test early. Both
  // roots are cleared because the scope test registers below HKEY_CURRENT_USER and the others
  // below HKEY_LOCAL_MACHINE.
  ~InstallTest() override {
    regDeleteTree(HKEY_LOCAL_MACHINE, L"Software\\QX Tests\\" + guid, k32);
    regDeleteTree(HKEY_LOCAL_MACHINE, uninstallKey(guid), k32);
    regDeleteTree(HKEY_CURRENT_USER, uninstallKey(guid), k32);
  }
  // The install folder sits inside the runner's own temporary folder, so every test installs
  // somewhere of its own.
  std::wstring dir() const { return runner.tempFolder() + L"\\app"; }
  // Shared script: only the version and the extra [Setup] keys change between tests. `extra` goes
  // before [Files], so it may only hold [Setup] keys. The [Registry] line stores <AppVersion>, so
  // script(L"2.5") leaves Version=2.5, which the test reads back.
  std::wstring script(const std::wstring& version, const std::wstring& extra = L"") const {
    return L"[Setup]\nAppName=Install Test\nAppVersion=" + version + L"\nCompanyName=QX Tests\nGUID=" + guid +
           L"\nInstallDir=" + dir() + L"\nUninstall=1\nShowAddRemove=1\nWindows 10=1\n" + extra +
           L"\n[Files]\npayload\\ = <InstallDir>\\?11\n"
           L"[Shortcuts]\nreadme=<InstallDir>*?Readme*?<InstallDir>\\a.txt*?The readme*?--flag*?*?*?0*?NORMAL*?NO\n"
           L"[Registry]\nversion=HKLM\\Software\\QX Tests\\" + guid + L"*?Version*?REG_SZ*?<AppVersion>*?Yes*?Yes*?DEFAULT\n";
  }
  // A missing Uninstall.ini records a failure without stopping the test, and an empty document is
  // parsed. The checks that follow then fail one by one instead of reading a missing value.
  IniDocument installedData() const {
    auto bytes = readFile(dir() + L"\\Uninstall.ini");
    EXPECT_TRUE(bytes.has_value());
    return IniDocument::parse(encoding::decodeUtf8(bytes.value_or("")));
  }
  std::wstring guid = uniqueGuid();
  TestProject project;
  SetupRunner runner;
};

// Takes local clock fields and turns them into a UTC FILETIME, which is what SetFileTime stores.
// The day-of-week slot (third field) is left 0 because SystemTimeToFileTime does not read it.
void setTime(const std::wstring& path, WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME local{year, month, 0, day, hour, minute, second, 0};
  FILETIME lt, utc;
  SystemTimeToFileTime(&local, &lt);
  LocalFileTimeToFileTime(&lt, &utc);
  HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  SetFileTime(h, nullptr, nullptr, &utc);
  CloseHandle(h);
}

// The reverse of setTime: the stored UTC write time comes back as local fields. The values set on
// the project file can then be compared field by field with the installed copy.
SYSTEMTIME localWriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
  FILETIME local;
  FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
  SYSTEMTIME st{};
  FileTimeToSystemTime(&local, &st);
  return st;
}

TEST_F(InstallTest, FreshSilentInstallLaysOutTheProductAndRecordsIt) {
  project.script(script(L"2.5"));
  project.file(L"payload\\a.txt", "alpha");
  project.file(L"payload\\b.dat", std::string(300000, 'b'));
  project.file(L"payload\\c.txt", "read only");
  // The time is set on the project's copy only. The check further down expects the installed a.txt
  // to carry the same time, so the builder and installer must both keep the source write time.
  setTime(project.folder() + L"\\payload\\a.txt", 2020, 1, 2, 3, 4, 6);
  SetFileAttributesW((project.folder() + L"\\payload\\c.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  const std::wstring package = project.build();
  ASSERT_FALSE(package.empty());

  // /S runs silently and /L asks for QXSETUPLOG.TXT in the runner's temporary folder.
  const RunResult r = runner.run(package, L"/S /L");
  ASSERT_EQ(r.exitCode, 0u);
  const auto lines = runner.logLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), L"CompletedWithError=0");

  // Files, with their bytes, attributes and times.
  EXPECT_EQ(readFile(dir() + L"\\a.txt"), std::optional<std::string>("alpha"));
  // Only the size of the 300000-byte file is compared, not its bytes.
  EXPECT_EQ(readFile(dir() + L"\\b.dat")->size(), 300000u);
  EXPECT_TRUE(GetFileAttributesW((dir() + L"\\c.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
  const SYSTEMTIME t = localWriteTime(dir() + L"\\a.txt");
  EXPECT_EQ(std::vector<int>({t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond}),
            std::vector<int>({2020, 1, 2, 3, 4, 6}));
  EXPECT_TRUE(fileExists(dir() + L"\\Uninstall.exe"));

  // The shortcut resolves to its target.
  auto link = readShortcut(dir() + L"\\Readme.lnk");
  ASSERT_TRUE(link.has_value());
  EXPECT_TRUE(text::equalsNoCase(link->target, dir() + L"\\a.txt")) << text::toUtf8(link->target);
  EXPECT_EQ(link->arguments, L"--flag");
  EXPECT_EQ(link->description, L"The readme");
  EXPECT_TRUE(text::equalsNoCase(link->workingFolder, dir()));

  // A 32-bit package writes the 32-bit registry view.
  EXPECT_EQ(regString(HKEY_LOCAL_MACHINE, L"Software\\QX Tests\\" + guid, L"Version", k32), L"2.5");
  // The value must not appear in the 64-bit view. This shows it was written to one view only.
  EXPECT_FALSE(regKeyExists(HKEY_LOCAL_MACHINE, L"Software\\QX Tests\\" + guid, k64));

  // The registration, in the list of installed programs.
  EXPECT_EQ(regString(HKEY_LOCAL_MACHINE, uninstallKey(guid), L"DisplayName", k32), L"Install Test");
  EXPECT_EQ(regString(HKEY_LOCAL_MACHINE, uninstallKey(guid), L"UninstallString", k32), dir() + L"\\Uninstall.exe");
  // `uninstaller.exe --list` prints the installed programs. Finding the display name in its output
  // shows the registration is visible outside the registry readers.
  const CapturedRun list = runAndCapture(L"uninstaller.exe --list");
  EXPECT_NE(list.output.find("Install Test"), std::string::npos) << list.output;

  // The uninstall data lists what was made, in the order it was made.
  const IniDocument data = installedData();
  EXPECT_EQ(data.readString(L"General", L"GUID"), guid);
  EXPECT_EQ(data.readString(L"General", L"InstallDir"), dir());
  // AllUsers=1 matches the registration found under HKEY_LOCAL_MACHINE when no scope switch is
  // given.
  EXPECT_EQ(data.readString(L"General", L"AllUsers"), L"1");
  EXPECT_EQ(data.keys(L"Folders"), std::vector<std::wstring>{L"0"});
  EXPECT_EQ(data.readString(L"Folders", L"0"), dir());
  // Expected order of creation: the three payload files, then the shortcut, then Uninstall.ini
  // itself. Uninstall.exe is not in this list, although it exists.
  const std::vector<std::wstring> files = {dir() + L"\\a.txt", dir() + L"\\b.dat", dir() + L"\\c.txt",
                                           dir() + L"\\Readme.lnk", dir() + L"\\Uninstall.ini"};
  // The keys must be exactly "0" to "4". ASSERT stops the test before the loop could read indexes
  // that are not there.
  ASSERT_EQ(data.keys(L"Files"), (std::vector<std::wstring>{L"0", L"1", L"2", L"3", L"4"}));
  for (size_t i = 0; i < files.size(); ++i)
    EXPECT_TRUE(text::equalsNoCase(data.readString(L"Files", text::fromUInt(i)), files[i])) << i;
  // The recorded form is the letter D, the full root name, the key path, then "*?" and the value
  // name.
  EXPECT_EQ(data.readString(L"RegistryValues", L"0"),
            L"DHKEY_LOCAL_MACHINE\\Software\\QX Tests\\" + guid + L"*?Version");
  // The order of the RegistryKeys entries is not fixed here, so every entry is scanned for both
  // the settings key and the registration key.
  bool keyRecorded = false, registrationRecorded = false;
  for (const auto& e : data.entries(L"RegistryKeys")) {
    keyRecorded = keyRecorded || e.value == L"DHKEY_LOCAL_MACHINE\\Software\\QX Tests\\" + guid;
    registrationRecorded = registrationRecorded || e.value == L"DHKEY_LOCAL_MACHINE\\" + uninstallKey(guid);
  }
  EXPECT_TRUE(keyRecorded);
  EXPECT_TRUE(registrationRecorded);
  EXPECT_EQ(data.readString(L"Messages", L"0").empty(), false);
  EXPECT_TRUE(runner.leftoverTempFolders().empty());
}

// The same runner, and so the same temporary folder and dir(), is used for both packages. The
// second package therefore installs over the first with the same GUID.
TEST_F(InstallTest, UpdateModeAppendsWithoutDuplicates) {
  project.script(script(L"1.0"));
  project.file(L"payload\\a.txt", "one");
  ASSERT_EQ(runner.run(project.build(L"v1.exe"), L"/S").exitCode, 0u);

  TestProject update;
  update.script(script(L"1.1", L"UpgradeMode=1"));
  update.file(L"payload\\a.txt", "one, updated");
  update.file(L"payload\\new.txt", "new");
  ASSERT_EQ(runner.run(update.build(L"v2.exe"), L"/S /L").exitCode, 0u);
  const auto lines = runner.logLines();
  // A log line reading exactly "UpdateMode" shows the second run took the update path.
  EXPECT_NE(std::find(lines.begin(), lines.end(), L"UpdateMode"), lines.end());
  EXPECT_EQ(readFile(dir() + L"\\a.txt"), std::optional<std::string>("one, updated"));

  const IniDocument data = installedData();
  std::vector<std::wstring> values;
  // The values are lower-cased so the count below compares paths without regard to case.
  for (const auto& e : data.entries(L"Files")) values.push_back(text::toLower(e.value));
  const auto count = [&](const std::wstring& path) { return std::count(values.begin(), values.end(), text::toLower(path)); };
  // Each path appears exactly once. The update added new.txt without recording a.txt, Readme.lnk
  // or Uninstall.ini a second time.
  EXPECT_EQ(count(dir() + L"\\a.txt"), 1);
  EXPECT_EQ(count(dir() + L"\\new.txt"), 1);
  EXPECT_EQ(count(dir() + L"\\Readme.lnk"), 1);
  EXPECT_EQ(count(dir() + L"\\Uninstall.ini"), 1);
  EXPECT_EQ(data.readString(L"General", L"AppVersion"), L"1.1");
  EXPECT_EQ(regString(HKEY_LOCAL_MACHINE, uninstallKey(guid), L"DisplayVersion", k32), L"1.1");
}

TEST_F(InstallTest, FailedExtractionRollsBackAndExitsWithNine) {
  // The second file cannot be created ("|" is not allowed in names): the
  // first one, its folder and everything else made so far are removed.
  project.script(L"[Setup]\nAppName=Rollback\nAppVersion=1\nGUID=" + guid + L"\nInstallDir=" + dir() +
                 L"\nUninstall=1\nWindows 10=1\n[Files]\nfirst.txt = <InstallDir>\\first.txt?11\n"
                 L"second.txt = <InstallDir>\\bad|name.txt?11\n");
  project.file(L"first.txt", "first");
  project.file(L"second.txt", "second");
  const RunResult r = runner.run(project.build(), L"/S /L");
  // Exit code 9 is what a rolled-back run ends with, here and after a cancel.
  EXPECT_EQ(r.exitCode, 9u);
  const auto lines = runner.logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), L"ExitCode=9"), lines.end());
  // The whole install folder is gone, not just first.txt.
  EXPECT_FALSE(folderExists(dir()));
  EXPECT_TRUE(runner.leftoverTempFolders().empty());
}

TEST_F(InstallTest, CancelInTheFilePhaseRollsBack) {
  project.script(L"[Setup]\nAppName=Cancel\nAppVersion=1\nGUID=" + guid + L"\nInstallDir=" + dir() +
                 L"\nUninstall=1\nWindows 10=1\n[Files]\npayload\\ = <InstallDir>\\?11\n");
  // Below 50 files each one is paced, which leaves time to cancel.
  for (int i = 0; i < 40; ++i) project.file(L"payload\\f" + std::to_wstring(i) + L".txt", "x");
  // No /S, so the wizard shows and can be driven. /L still writes the log.
  RunningSetup setup = runner.start(project.build(), L"/L");
  UiDriver ui(setup.processId());
  auto w = ui.waitForWindow(L"TForm1", 30000);
  ASSERT_TRUE(w.has_value());
  // Wait until files are being copied, then cancel.
  const ULONGLONG end = GetTickCount64() + 20000;
  while (GetTickCount64() < end && !fileExists(dir() + L"\\f1.txt")) Sleep(20);
  ui.click(w->hwnd, qx::wizard::id::BtnCancel);
  auto question = ui.waitForMessageBox(20000);
  ASSERT_TRUE(question.has_value());
  // IDYES confirms the cancel question, which starts the rollback.
  ui.click(question->hwnd, IDYES);
  EXPECT_EQ(setup.wait(60000).exitCode, 9u);
  EXPECT_FALSE(folderExists(dir()));
}

TEST_F(InstallTest, BothScopeSwitchesGiveTheCurrentUser) {
  project.script(script(L"3.0", L"InstallLevel=2"));
  project.file(L"payload\\a.txt", "a");
  // Both /ALL and /CU are passed. The assertions below expect the current-user scope to win.
  ASSERT_EQ(runner.run(project.build(), L"/S /ALL /CU").exitCode, 0u);
  const IniDocument data = installedData();
  EXPECT_EQ(data.readString(L"General", L"AllUsers"), L"0");
  EXPECT_EQ(data.readString(L"General", L"CurrentUser"), L"1");
  // The registration must be under HKEY_CURRENT_USER and nowhere under HKEY_LOCAL_MACHINE.
  EXPECT_TRUE(regKeyExists(HKEY_CURRENT_USER, uninstallKey(guid), k32));
  EXPECT_FALSE(regKeyExists(HKEY_LOCAL_MACHINE, uninstallKey(guid), k32));
}

}  // namespace
}  // namespace qx::test
