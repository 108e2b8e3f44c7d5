#pragma once
// Stands in for the shell (ShellExecuteExW) in engine tests: records each
// request and reports the outcome set, without starting anything. A request
// that succeeds has no process, which the launcher counts as a program that
// ended well: what the shell reports for a document handed to a program that
// was already running.
#include <optional>
#include <string>
#include <vector>

#include "platform/syscalls.h"
#include "platform/win.h"

namespace qx::test {

struct ShellCall {
  HWND owner = nullptr;
  ULONG mask = 0;
  std::optional<std::wstring> verb, file, parameters;
  int show = -1;

  // The caller asked for the process, to wait for it.
  bool wantsProcess() const { return (mask & SEE_MASK_NOCLOSEPROCESS) != 0; }
};

class FakeShell {
 public:
  explicit FakeShell(BOOL result = TRUE, DWORD error = ERROR_FILE_NOT_FOUND) {
    calls().clear();
    result_() = result;
    error_() = error;
    platform::sys().ShellExecuteExW = &fake;
  }
  static std::vector<ShellCall>& calls() {
    static std::vector<ShellCall> c;
    return c;
  }

 private:
  static BOOL& result_() {
    static BOOL r = TRUE;
    return r;
  }
  static DWORD& error_() {
    static DWORD e = 0;
    return e;
  }
  static std::optional<std::wstring> text(const wchar_t* p) {
    return p ? std::optional<std::wstring>(p) : std::nullopt;
  }
  static BOOL WINAPI fake(SHELLEXECUTEINFOW* info) {
    calls().push_back({info->hwnd, info->fMask, text(info->lpVerb), text(info->lpFile), text(info->lpParameters),
                       info->nShow});
    info->hProcess = nullptr;
    if (!result_()) SetLastError(error_());
    return result_();
  }

  platform::SystemCallsOverride restore_;
};

}  // namespace qx::test
