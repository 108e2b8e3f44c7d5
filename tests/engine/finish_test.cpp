// The end of a run: the setup temp folder is deleted with everything in it,
// and the log file is written only when asked for.
#include <gtest/gtest.h>

#include "core/text.h"
#include "engine/test_session.h"
#include "package/finish.h"
#include "platform/files.h"
#include "platform/win.h"

namespace qx::test {
namespace {

struct FinishTest : ::testing::Test {
  void SetUp() override {
    // The log goes to the user's temp folder: give the session one of its own.
    logFolder = t->setupTempFolder + L"_user";
    platform::createFolder(logFolder, true);
    t->userTempFolder = logFolder;
    t->log.add(L"[Setup]");
    t.file(L"file.txt", "x");
    platform::createFolder(t->setupTempFolder + L"\\sub", true);
    platform::writeFileBytes(t->setupTempFolder + L"\\sub\\readonly.txt", "r");
    platform::setFileAttributes(t->setupTempFolder + L"\\sub\\readonly.txt", FILE_ATTRIBUTE_READONLY);
  }
  void TearDown() override {
    platform::deleteFile(logPath());
    platform::removeFolder(logFolder);
  }
  std::wstring logPath() const { return logFolder + L"\\QXSETUPLOG.TXT"; }
  TestSession t;
  std::wstring logFolder;
};

TEST_F(FinishTest, WritesTheLogOnlyWhenAskedFor) {
  struct Case {
    const wchar_t* commandLine;
    bool error;
    bool saveOnError;
    bool written;
  };
  const Case cases[] = {
      {L"setup.exe", false, true, false},
      {L"setup.exe /L", false, true, true},
      {L"setup.exe", true, true, true},
      {L"setup.exe", true, false, false},   // -nosavelog
      {L"setup.exe /l", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text::toUtf8(c.commandLine));
    platform::createFolder(t->setupTempFolder, true);
    platform::writeFileBytes(logPath(), "an older log");
    t->commandLine = CommandLine(splitCommandLine(c.commandLine), c.commandLine);
    t->completedWithError = c.error;
    t->saveLogOnError = c.saveOnError;
    finishSession(*t);
    EXPECT_FALSE(platform::folderExists(t->setupTempFolder));
    // An older log is always gone; a new one is written when asked for.
    const auto log = platform::readFileBytes(logPath());
    EXPECT_EQ(log.has_value(), c.written);
    if (log) {
      EXPECT_NE(log->find("[Setup]\r\n"), std::string::npos);
      EXPECT_NE(log->find(c.error ? "CompletedWithError=1\r\n" : "CompletedWithError=0\r\n"), std::string::npos);
    }
  }
}

TEST_F(FinishTest, SecondCallDoesNothing) {
  t->commandLine = CommandLine(splitCommandLine(L"setup.exe /L"), L"setup.exe /L");
  finishSession(*t);
  ASSERT_TRUE(platform::fileExists(logPath()));
  platform::deleteFile(logPath());
  const size_t lines = t->log.lines().size();
  finishSession(*t);
  EXPECT_FALSE(platform::fileExists(logPath()));
  EXPECT_EQ(t->log.lines().size(), lines);
}

TEST_F(FinishTest, DeleteFolderTreeEndsARunningUpdater) {
  // A running program named Updater.exe holds its file; the clean-up ends it.
  const std::wstring updater = t->setupTempFolder + L"\\Updater.exe";
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  ASSERT_TRUE(platform::copyFile(std::wstring(system) + L"\\ping.exe", updater));
  std::wstring cmd = L"\"" + updater + L"\" -n 60 127.0.0.1";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(updater.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                             nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  deleteFolderTree(*t, t->setupTempFolder);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  CloseHandle(pi.hProcess);
  EXPECT_FALSE(platform::folderExists(t->setupTempFolder));
}

}  // namespace
}  // namespace qx::test
