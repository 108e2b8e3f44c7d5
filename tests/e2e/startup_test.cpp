// A built package runs: it finds its setup archive, unpacks it into a setup
// temp folder, writes its log when asked and leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/text.h"
#include "e2e/harness.h"

namespace qx::test {
namespace {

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
  void SetUp() override {
    project.script(minimalScript(uniqueGuid()));
    project.file(L"payload\\readme.txt", "hello\r\n");
    package = project.build();
    ASSERT_FALSE(package.empty());
  }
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
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], L"[Setup]");
  EXPECT_TRUE(lines[1].starts_with(L"Date="));
  EXPECT_TRUE(lines[2].starts_with(L"File=")) << text::toUtf8(lines[2]);
  EXPECT_NE(lines[2].find(L"/S /L"), std::wstring::npos);
  EXPECT_EQ(lines[3], L"SetupTempDir=" + runner.tempFolder() + L"\\QXTMP0");
  EXPECT_TRUE(logHas(L"Mode=Silent Installation"));
  EXPECT_EQ(lines[lines.size() - 2], L"InstallationCompleted=0");
  EXPECT_EQ(lines.back(), L"CompletedWithError=0");
  EXPECT_TRUE(runner.leftoverTempFolders().empty());
}

TEST_F(StartupTest, CleanRunWithoutLogSwitchDeletesAnOldLog) {
  writeFile(runner.tempFolder() + L"\\QXSETUPLOG.TXT", "old log\r\n");
  const RunResult r = runner.run(package, L"/S");
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_FALSE(runner.log().has_value());
  EXPECT_TRUE(runner.leftoverTempFolders().empty());
}

TEST_F(StartupTest, TakenTempFolderNameMovesOnToTheNextNumber) {
  CreateDirectoryW((runner.tempFolder() + L"\\QXTMP0").c_str(), nullptr);
  const RunResult r = runner.run(package, L"/S /L");
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_TRUE(logHas(L"SetupTempDir=" + runner.tempFolder() + L"\\QXTMP1"));
  // A folder left by someone else is never reused or cleaned.
  EXPECT_EQ(runner.leftoverTempFolders(), std::vector<std::wstring>{L"QXTMP0"});
}

}  // namespace
}  // namespace qx::test
