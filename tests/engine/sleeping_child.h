#pragma once
// A process of a name no other process has: a copy of ping.exe under a name
// of its own, pinging for half a minute. Ended and deleted when the test ends.
#include <optional>
#include <string>

#include "core/text.h"
#include "platform/files.h"
#include "platform/win.h"

namespace qx::test {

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

}  // namespace qx::test
