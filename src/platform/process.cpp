#include "platform/process.h"

#include <string>

#include "platform/syscalls.h"
#include <shellapi.h>

namespace qx::platform {

bool runHidden(std::wstring_view file, std::wstring_view parameters) {
  const std::wstring f(file), p(parameters);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpFile = f.c_str();
  info.lpParameters = p.c_str();
  info.nShow = SW_HIDE;
  return sys().ShellExecuteExW(&info) != 0;
}

ShellStart shellStart(HWND owner, std::wstring_view file, std::wstring_view parameters, int showState,
                      bool wantProcess, bool elevate) {
  const std::wstring f(file), p(parameters);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.hwnd = owner;
  // NOASYNC: the setup may end right after starting a program, before a
  // shell that works in the background would have started it.
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC | (wantProcess ? SEE_MASK_NOCLOSEPROCESS : 0);
  info.lpVerb = elevate ? L"runas" : nullptr;
  info.lpFile = f.c_str();
  info.lpParameters = p.c_str();
  info.nShow = showState;
  ShellStart result;
  result.started = sys().ShellExecuteExW(&info) != 0;
  if (!result.started) {
    result.error = GetLastError();
  } else if (wantProcess) {
    result.process.reset(info.hProcess);
  }
  return result;
}

bool shellOpen(HWND owner, std::wstring_view file, int showState) { return shellVerb(owner, {}, file, showState); }

bool shellVerb(HWND owner, std::wstring_view verb, std::wstring_view file, int showState) {
  // The request ShellExecuteW makes, sent through the replaceable table so
  // that tests can see it and keep the shell from opening anything.
  const std::wstring v(verb), f(file);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.hwnd = owner;
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = v.empty() ? nullptr : v.c_str();
  info.lpFile = f.c_str();
  info.nShow = showState;
  return sys().ShellExecuteExW(&info) != 0;
}

std::optional<uint32_t> exitCodeIfEnded(HANDLE process) {
  if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  // An ended process whose code cannot be read must not pass for a success.
  if (!GetExitCodeProcess(process, &code)) code = 0xFFFFFFFFu;
  return static_cast<uint32_t>(code);
}

bool quitRequested() {
  // Looking without removing leaves the request for the main loop.
  MSG msg;
  return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

}  // namespace qx::platform
