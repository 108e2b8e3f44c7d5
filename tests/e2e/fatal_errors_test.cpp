// Damaged and incomplete packages end with the fatal error of their kind: the
// message box (answered here by the UI driver), the exit code, the log line,
// and no setup temp folder left behind.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/text.h"
#include "e2e/harness.h"
#include "support/ui_driver.h"

namespace qx::test {
namespace {

const std::string kScript = "[Setup]\r\nAppName=Broken\r\nAppVersion=1\r\n";
const std::string kLanguage = "\xEF\xBB\xBF[Info]\r\nid=1033\r\n";

const wchar_t kCorrupted[] =
    L"The setup file is corrupted.\r\n\r\nError code: 1\r\n\r\nPlease obtain a new copy of the file.";
const wchar_t kUnableToExtract[] = L"Unable to extract files. Please try again.";
const wchar_t kNoLanguage[] = L"Language file was not found.";

// Runs the package, answers the one message box it must show with OK, and
// returns its message.
struct Outcome {
  DWORD exitCode;
  std::wstring caption;
  std::wstring message;
};
Outcome runAndAnswer(SetupRunner& runner, const std::wstring& package, std::wstring_view args) {
  RunningSetup setup = runner.start(package, args);
  UiDriver ui(setup.processId());
  Outcome o{};
  if (auto box = ui.waitForMessageBox(30000)) {
    o.caption = box->caption;
    o.message = box->message;
    EXPECT_TRUE(ui.click(box->hwnd, IDOK));
  } else {
    ADD_FAILURE() << "no message box appeared";
  }
  o.exitCode = setup.wait().exitCode;
  return o;
}

struct FatalErrorTest : ::testing::Test {
  ScratchFolder folder{L"fatal"};
  SetupRunner runner;
  std::wstring packagePath() const { return folder / L"broken-setup.exe"; }
};

TEST_F(FatalErrorTest, PackageWithoutTrailerShowsErrorOneEvenWhenSilent) {
  const std::wstring package = assemblePackage(packagePath(), {{L"qxsetup.ini", kScript}, {L"Englishqx.lng", kLanguage}});
  auto bytes = readFile(package);
  ASSERT_TRUE(bytes);
  bytes->resize(bytes->size() - 13);  // cut the trailer off
  writeFile(package, *bytes);

  const Outcome o = runAndAnswer(runner, package, L"/S /L");
  EXPECT_EQ(o.exitCode, 1u);
  EXPECT_EQ(o.caption, L"broken-setup.exe");
  EXPECT_EQ(o.message, kCorrupted);
  EXPECT_TRUE(runner.leftoverTempFolders().empty());
}

TEST_F(FatalErrorTest, DamagedOrIncompleteSetupArchiveShowsErrorSix) {
  struct Case {
    const char* what;
    std::vector<ArchiveEntry> entries;
    bool damage;
  };
  const Case cases[] = {
      {"no setup script", {{L"Englishqx.lng", kLanguage}}, false},
      {"an entry leaving the folder", {{L"qxsetup.ini", kScript}, {L"..\\escaped.txt", "x"}}, false},
      {"an absolute entry name", {{L"qxsetup.ini", kScript}, {L"C:\\escaped.txt", "x"}}, false},
      {"an alternate data stream", {{L"qxsetup.ini", kScript}, {L"qxsetup.ini:hidden", "x"}}, false},
      {"a damaged entry", {{L"qxsetup.ini", kScript + std::string(4000, 'x')}, {L"Englishqx.lng", kLanguage}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring package = assemblePackage(packagePath(), c.entries);
    if (c.damage) {
      // Flip a byte inside the first entry's compressed data: its CRC no longer matches.
      auto bytes = readFile(package);
      const size_t at = bytes->rfind("qxsetup.ini");  // the central directory's copy of the name
      const size_t local = bytes->find("qxsetup.ini");
      ASSERT_NE(local, at);
      (*bytes)[local + 11 + 5] ^= 0x55;
      writeFile(package, *bytes);
    }
    const Outcome o = runAndAnswer(runner, package, L"/S");
    EXPECT_EQ(o.exitCode, 6u);
    EXPECT_EQ(o.message, kUnableToExtract);
    EXPECT_TRUE(runner.leftoverTempFolders().empty());
    EXPECT_FALSE(fileExists(runner.tempFolder() + L"\\escaped.txt"));
    EXPECT_FALSE(fileExists(L"C:\\escaped.txt"));
  }
}

TEST_F(FatalErrorTest, NoLanguageFileShowsErrorFourUnlessSilent) {
  const std::wstring package = assemblePackage(packagePath(), {{L"qxsetup.ini", kScript}});
  const Outcome o = runAndAnswer(runner, package, L"");
  EXPECT_EQ(o.exitCode, 4u);
  EXPECT_EQ(o.message, kNoLanguage);

  // Silent mode is known by then: no message box, the exit code and the log line tell.
  const RunResult r = runner.run(package, L"/S /L");
  EXPECT_EQ(r.exitCode, 4u);
  const auto lines = runner.logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), std::wstring(L"Halt=4-") + kNoLanguage), lines.end());
  EXPECT_TRUE(runner.leftoverTempFolders().empty());
}

}  // namespace
}  // namespace qx::test
