// The script's commands in a real silent installation: a before-installation
// condition that halts the setup, a program run and waited for after the
// installation, and an uninstall-time command left for the uninstaller.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/encoding.h"
#include "core/ini.h"
#include "core/text.h"
#include "e2e/harness.h"

namespace qx::test {
namespace {

// A 64-bit package: its commands run the system's own 64-bit programs.
constexpr REGSAM k64 = KEY_WOW64_64KEY;

struct CommandsTest : ::testing::Test {
  ~CommandsTest() override {
    regDeleteTree(HKEY_CURRENT_USER, settingsKey(), 0);
    regDeleteTree(HKEY_LOCAL_MACHINE, uninstallKey(guid), k64);
    regDeleteTree(HKEY_CURRENT_USER, uninstallKey(guid), k64);
  }
  std::wstring dir() const { return runner.tempFolder() + L"\\app"; }
  std::wstring settingsKey() const { return L"Software\\QX Tests\\" + guid; }
  // The package reads whether to halt from this value; without it, it goes on.
  void setHalt(const wchar_t* value) {
    const std::wstring v(value);
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, settingsKey().c_str(), L"Halt", REG_SZ, v.c_str(),
                              static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  bool logHas(const std::wstring& line) const {
    const auto lines = runner.logLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  std::wstring script() const {
    return L"[Setup]\nAppName=Command Test\nAppVersion=1.0\nSystemType=1\nWindows 10=1\nGUID=" + guid + L"\nInstallDir=" + dir() +
           L"\nUninstall=1\nShowAddRemove=1\n"
           L"[Files]\npayload\\ = <InstallDir>\\?11\n"
           L"[Variables]\n0=<Halt>*?HKCU\\" + settingsKey() + L"*?Halt*?STRING*?0*?DEFAULT\n"
           L"[Commands]\n"
           L"0=IF <Halt>=1*?HALT(Stopped by the test)*?Hide*?Before Installation*?No*?Any*?No\n"
           L"1=<SystemDir>\\cmd.exe*?/c echo done> \"<InstallDir>\\after.txt\"*?Hide*?After Installation*?Yes*?Any*?No\n"
           L"2=<InstallDir>\\cleanup.exe*?/code <ExitCode>*?Hide*?After Uninstallation*?Yes*?Any*?No\n"
           L"3=IF <Halt>=2*?HALT()*?Hide*?After Installation*?No*?Any*?No\n";
  }

  std::wstring guid = uniqueGuid();
  TestProject project;
  SetupRunner runner;
};

TEST_F(CommandsTest, HaltBeforeInstallationThenCommandsRunAndAreRecorded) {
  project.script(script());
  project.file(L"payload\\a.txt", "alpha");
  const std::wstring package = project.build();
  ASSERT_FALSE(package.empty());

  // A variable says halt: the setup ends before installing anything.
  setHalt(L"1");
  RunResult r = runner.run(package, L"/S /L");
  EXPECT_EQ(r.exitCode, 1u);
  EXPECT_TRUE(logHas(L"ExitCode=1"));
  EXPECT_FALSE(folderExists(dir()));

  // It says go on: the installation runs, with the after-installation command.
  setHalt(L"0");
  r = runner.run(package, L"/S /L");
  ASSERT_EQ(r.exitCode, 0u);
  EXPECT_TRUE(logHas(L"CompletedWithError=0"));
  EXPECT_EQ(readFile(dir() + L"\\a.txt"), std::optional<std::string>("alpha"));
  EXPECT_EQ(readFile(dir() + L"\\after.txt"), std::optional<std::string>("done\r\n"));

  // The uninstall-time command waits in the installed uninstall data, its
  // <ExitCode> left for the uninstaller to fill in.
  const auto bytes = readFile(dir() + L"\\Uninstall.ini");
  ASSERT_TRUE(bytes.has_value());
  const IniDocument data = IniDocument::parse(encoding::decodeUtf8(*bytes));
  EXPECT_EQ(data.keys(L"ExecAfterUninstall"), std::vector<std::wstring>{L"0"});
  EXPECT_EQ(data.readString(L"ExecAfterUninstall", L"0"), dir() + L"\\cleanup.exe*?/code <ExitCode>*?Hide*?Yes*?No");
  EXPECT_FALSE(data.sectionExists(L"ExecBeforeUninstall"));
  EXPECT_FALSE(data.sectionExists(L"ExecAtUninstallStart"));
}

TEST_F(CommandsTest, HaltAfterInstallationRollsBack) {
  project.script(script());
  project.file(L"payload\\a.txt", "alpha");
  const std::wstring package = project.build();
  ASSERT_FALSE(package.empty());

  setHalt(L"2");
  const RunResult r = runner.run(package, L"/S /L");
  EXPECT_EQ(r.exitCode, 9u);
  // What was installed is gone again, and the product is not registered.
  EXPECT_FALSE(fileExists(dir() + L"\\a.txt"));
  EXPECT_FALSE(fileExists(dir() + L"\\Uninstall.ini"));
  EXPECT_FALSE(regKeyExists(HKEY_LOCAL_MACHINE, uninstallKey(guid), k64));
  EXPECT_TRUE(runner.leftoverTempFolders().empty());
}

}  // namespace
}  // namespace qx::test
