// A built package runs: it finds its setup archive, unpacks it into a setup
// temp folder, writes its log when asked and leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/text.h"
#include "e2e/harness.h"
#include "support/ui_driver.h"

namespace qx::test {
namespace {

// Minimal package: one payload folder copied below <ProgramFiles>. The startup tests check only
// the log, the exit code and the temp folders, never the installed files.
std::wstring minimalScript(const std::wstring& guid) {
  return L"[Setup]\n"
         L"AppName=Start Test\n"
         L"AppVersion=1.2.3\n"
         L"Windows 10=1\n"
         L"GUID=" + guid + L"\n"
         L"InstallDir=<ProgramFiles>\\QX Tests\\" + guid + L"\n"
         L"[Files]\n"
         L"payload\\ = <InstallDir>\\?11\n";
}

struct StartupTest : ::testing::Test {
  // Each test gets a freshly built package. A failed ASSERT in SetUp keeps the test body from
  // running.
  void SetUp() override {
    project.script(minimalScript(uniqueGuid()));
    project.file(L"payload\\readme.txt", "hello\r\n");
    package = project.build();
    ASSERT_FALSE(package.empty());
  }
  // Matches whole log lines only, never substrings.
  bool logHas(const std::wstring& line) {
    const auto lines = runner.logLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  TestProject project;
  SetupRunner runner;
  std::wstring package;
};

TEST_F(StartupTest, SilentRunWithLogSwitchWritesTheLogAndCleansUp) {
  const RunResult r = runner.run(package, L"/S /L");
  EXPECT_EQ(r.exitCode, 0u);
  const auto lines = runner.logLines();
  // At least six lines: the four fixed header lines checked below, plus the last two.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], L"[Setup]");
  EXPECT_TRUE(lines[1].starts_with(L"Date="));
  EXPECT_TRUE(lines[2].starts_with(L"File=")) << text::toUtf8(lines[2]);
  // The File= line carries the command line, switches included.
  EXPECT_NE(lines[2].find(L"/S /L"), std::wstring::npos);
  // With nothing in the way, the first temp folder is QXTMP0 under the runner's TEMP.
  EXPECT_EQ(lines[3], L"SetupTempDir=" + runner.tempFolder() + L"\\QXTMP0");
  EXPECT_TRUE(logHas(L"Mode=Silent Installation"));
  EXPECT_EQ(lines[lines.size() - 2], L"InstallationCompleted=1");
  EXPECT_EQ(lines.back(), L"CompletedWithError=0");
  EXPECT_TRUE(runner.leftoverTempFolders().empty());
}

// An old log is planted first. A clean run without /L is expected to delete it, not leave it.
TEST_F(StartupTest, CleanRunWithoutLogSwitchDeletesAnOldLog) {
  writeFile(runner.tempFolder() + L"\\QXSETUPLOG.TXT", "old log\r\n");
  const RunResult r = runner.run(package, L"/S");
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_FALSE(runner.log().has_value());
  EXPECT_TRUE(runner.leftoverTempFolders().empty());
}

TEST_F(StartupTest, TakenTempFolderNameMovesOnToTheNextNumber) {
  // QXTMP0 is taken beforehand, so setup has to move on to QXTMP1.
  CreateDirectoryW((runner.tempFolder() + L"\\QXTMP0").c_str(), nullptr);
  const RunResult r = runner.run(package, L"/S /L");
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_TRUE(logHas(L"SetupTempDir=" + runner.tempFolder() + L"\\QXTMP1"));
  // A folder left by someone else is never reused or cleaned.
  EXPECT_EQ(runner.leftoverTempFolders(), std::vector<std::wstring>{L"QXTMP0"});
}

}  // namespace
}  // namespace qx::test

namespace qx::test {
namespace {

// Each call rewrites qxsetup.ini with a new GUID and only the given [Setup] keys, with no [Files],
// and builds again from the same project folder.
struct ScriptedStartup : ::testing::Test {
  std::wstring package(const std::wstring& setupKeys) {
    project.script(L"[Setup]\nAppName=Checks\nAppVersion=1.0\nGUID=" + uniqueGuid() + L"\n" + setupKeys);
    return project.build();
  }
  bool logHas(const std::wstring& line) {
    const auto lines = runner.logLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  TestProject project;
  SetupRunner runner;
};

// SetupParameters=-nosilent refuses /S. The error line must come right after the Mode line, and
// the run ends with 5.
TEST_F(ScriptedStartup, SilentModeRefusedWritesTheLogAndEndsWithFive) {
  const std::wstring p = package(L"Windows 10=1\nSetupParameters=-nosilent\n");
  EXPECT_EQ(runner.run(p, L"/S").exitCode, 5u);
  const auto lines = runner.logLines();
  const auto mode = std::find(lines.begin(), lines.end(), L"Mode=Silent Installation");
  ASSERT_NE(mode, lines.end());
  // Checked before dereferencing `mode + 1`, so a Mode line that ends the log fails cleanly.
  ASSERT_NE(mode + 1, lines.end());
  EXPECT_EQ(*(mode + 1), L"Error=Silent Installation Not Allowed");
  EXPECT_EQ(lines.back(), L"CompletedWithError=1");
  EXPECT_TRUE(runner.leftoverTempFolders().empty());
}

// -nosavelog keeps an error run from leaving a log. An explicit /L overrides it on the second run.
TEST_F(ScriptedStartup, NoSaveLogKeepsAnErrorRunFromWritingTheLog) {
  const std::wstring p = package(L"Windows 10=1\nSetupParameters=-nosilent -nosavelog\n");
  EXPECT_EQ(runner.run(p, L"/S").exitCode, 5u);
  EXPECT_FALSE(runner.log().has_value());
  EXPECT_EQ(runner.run(p, L"/S /L").exitCode, 5u);  // /L still asks for it
  EXPECT_TRUE(logHas(L"Error=Silent Installation Not Allowed"));
}

// Only Windows 7 is allowed, while the machine is expected to be Windows 10 64-bit (see the
// Windows= log line). The box's caption is the AppName.
TEST_F(ScriptedStartup, WindowsNotAllowedEndsWithFiveNamingIt) {
  const std::wstring p = package(L"Windows 7=1\n");
  RunningSetup setup = runner.start(p, L"/L");
  UiDriver ui(setup.processId());
  auto box = ui.waitForMessageBox(30000);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->caption, L"Checks");
  EXPECT_EQ(box->message, L"Checks cannot run on Windows 10.\r\n\r\nInstallation cannot continue.");
  ui.click(box->hwnd, IDOK);
  EXPECT_EQ(setup.wait().exitCode, 5u);
  const auto lines = runner.logLines();
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::wstring& l) {
                           // Only the start and end of the line are matched, so any build number
                           // between "10.0." and ")" is accepted.
                           return l.starts_with(L"Windows=Windows 10 (10.0.") && l.ends_with(L") 64-bit");
                         }),
            lines.end());
  // /N skips the checks.
  EXPECT_EQ(runner.run(p, L"/S /N").exitCode, 0u);
}

// SystemType=2 refuses to run here, even silently, with exit code 5. SystemType=1 installs
// normally.
TEST_F(ScriptedStartup, PackageBitnessMustMatchWindows) {
  // A package for 32-bit Windows only, on 64-bit Windows: message 29, silently.
  const std::wstring p = package(L"Windows 10=1\nSystemType=2\n");
  EXPECT_EQ(runner.run(p, L"/S /L").exitCode, 5u);
  EXPECT_TRUE(runner.leftoverTempFolders().empty());
  const std::wstring p64 = package(L"Windows 10=1\nSystemType=1\n");
  EXPECT_EQ(runner.run(p64, L"/S").exitCode, 0u);
}

}  // namespace
}  // namespace qx::test

namespace qx::test {
namespace {

TEST_F(ScriptedStartup, RunAsByAnAdministratorGoesOnNormally) {
  const std::wstring p = package(L"Windows 10=1\n");
  // /RUNAS from a process that already has admin rights does not stop the run, and the log shows
  // AdminRights=1.
  EXPECT_EQ(runner.run(p, L"/RUNAS /S /L").exitCode, 0u);
  EXPECT_TRUE(logHas(L"AdminRights=1"));
  EXPECT_TRUE(logHas(L"Mode=Silent Installation"));
}

// The variable reads a value under a key that the test never creates. Its HALT default then ends
// the setup with 5, and the temp folders are still removed.
TEST_F(ScriptedStartup, HaltDefaultOfAFailedVariableEndsWithFive) {
  const std::wstring p = package(
      L"Windows 10=1\n[Variables]\nv=<Missing>*?HKCU\\Software\\QX Tests\\none*?Value*?STRING*?HALT(Stop here)*?DEFAULT\n");
  EXPECT_EQ(runner.run(p, L"/S /L").exitCode, 5u);
  EXPECT_TRUE(logHas(L"ExitCode=5"));
  EXPECT_TRUE(runner.leftoverTempFolders().empty());
}

}  // namespace
}  // namespace qx::test
