#include "system/processes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "core/text.h"
#include "platform/files.h"

namespace qx {
namespace {

TEST(ProcessNames, MatchFileNamePartWithoutCase) {
  const struct {
    const wchar_t* wanted;
    const wchar_t* exeFile;
    bool matches;
  } cases[] = {
      {L"C:\\Apps\\Viewer.EXE", L"viewer.exe", true},
      {L"viewer.exe", L"VIEWER.EXE", true},
      {L"C:/Apps/viewer.exe", L"viewer.exe", true},
      {L"C:viewer.exe", L"viewer.exe", true},
      {L"\\\\server\\share\\Tool.exe", L"tool.exe", true},
      {L"\xC4PFEL.EXE", L"\xE4pfel.exe", true},  // letters beyond ASCII fold too
      {L"Viewer", L"viewer.exe", false},
      {L"iewer.exe", L"viewer.exe", false},
      {L"viewer.exe.old", L"viewer.exe", false},
      {L"C:\\Apps\\", L"viewer.exe", false},
      {L"", L"viewer.exe", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(processNameMatches(c.wanted, c.exeFile), c.matches)
        << text::toUtf8(c.wanted) << " / " << text::toUtf8(c.exeFile);
  }
}

// A process of a name no other process has: a copy of ping.exe under a name
// of its own, pinging for half a minute. Ended and deleted when the test ends.
class SleepingChild {
 public:
  SleepingChild() {
    static int counter = 0;
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    name_ = L"QxProc" + text::fromUInt(GetCurrentProcessId()) + L"_" + text::fromInt(++counter) + L".exe";
    path_ = platform::tempFolder() + L"\\" + name_;
    if (!CopyFileW((std::wstring(system) + L"\\ping.exe").c_str(), path_.c_str(), FALSE)) return;
    std::wstring commandLine = L"\"" + path_ + L"\" -n 30 127.0.0.1";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                       &info_)) {
      CloseHandle(info_.hThread);
    } else {
      info_ = {};
    }
  }
  ~SleepingChild() {
    if (info_.hProcess) {
      TerminateProcess(info_.hProcess, 1);
      WaitForSingleObject(info_.hProcess, 5000);
      CloseHandle(info_.hProcess);
    }
    for (int i = 0; i < 20 && !DeleteFileW(path_.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND; ++i) Sleep(50);
  }
  SleepingChild(const SleepingChild&) = delete;
  SleepingChild& operator=(const SleepingChild&) = delete;

  bool started() const { return info_.hProcess != nullptr; }
  long id() const { return static_cast<long>(info_.dwProcessId); }
  const std::wstring& name() const { return name_; }
  // The exit code once the process has ended, else nothing.
  std::optional<DWORD> exitCode(DWORD waitMs) const {
    if (WaitForSingleObject(info_.hProcess, waitMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }

 private:
  std::wstring name_, path_;
  PROCESS_INFORMATION info_{};
};

TEST(Processes, FindsRunningProgramByPathAndTerminatesIt) {
  SleepingChild child;
  ASSERT_TRUE(child.started());

  WindowsFacts facts;
  // Any folder and any case: only the file name counts.
  EXPECT_TRUE(isProcessRunning(facts, L"C:\\Apps\\" + text::toUpper(child.name())));
  EXPECT_EQ(facts.lastFoundProcessId, child.id());
  EXPECT_EQ(findProcessByName(child.name()), child.id());

  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(terminateProcessById(facts.lastFoundProcessId));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(child.exitCode(5000), std::optional<DWORD>(0));

  EXPECT_FALSE(isProcessRunning(facts, child.name()));
  EXPECT_EQ(facts.lastFoundProcessId, -1);
}

TEST(Processes, NotRunningNamesGiveMinusOne) {
  WindowsFacts facts;
  facts.lastFoundProcessId = 4321;
  EXPECT_FALSE(isProcessRunning(facts, L"QxNoSuchProgram" + text::fromUInt(GetCurrentProcessId()) + L".exe"));
  EXPECT_EQ(facts.lastFoundProcessId, -1);
  EXPECT_EQ(findProcessByName(L""), -1);
  EXPECT_EQ(findProcessByName(L"C:\\Apps\\"), -1);
}

// A product file named like the setup package must not make the setup find,
// and then terminate, itself.
TEST(Processes, OwnProcessIsNeverFound) {
  const std::wstring self = platform::fileName(platform::moduleFileName());
  ASSERT_FALSE(self.empty());
  EXPECT_NE(findProcessByName(self), static_cast<long>(GetCurrentProcessId()));
}

TEST(Processes, UnknownIdIsNotTerminatedButStillPauses) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(terminateProcessById(-1));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

}  // namespace
}  // namespace qx
