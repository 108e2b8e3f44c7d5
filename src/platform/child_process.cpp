/*
 * Wraps the Win32 process, pipe and handle calls that let a process start a child with inherited
 * handles and pass it their values as decimal text. The child can then send a four-byte result
 * back through a pipe. The pipe's read end is kept uninheritable, and the self handle only allows
 * waiting, so the child gets just what it needs to report and to wait for its starter.
 */
#include "platform/child_process.h"

#include <cstdint>

#include "core/text.h"
#include "platform/syscalls.h"

namespace qx::platform {

StartedProcess startProcessInheriting(std::wstring_view program, std::wstring_view commandLine) {
  const std::wstring file(program);
  std::wstring line(commandLine);  // CreateProcessW may write into it
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  StartedProcess result;
  // bInheritHandles is TRUE, so every inheritable handle of this process reaches the child.
  if (!sys().CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    result.error = GetLastError();
    return result;
  }
  // Only the process handle is kept; the thread handle is closed at once.
  CloseHandle(pi.hThread);
  result.process.reset(pi.hProcess);
  result.id = pi.dwProcessId;
  return result;
}

std::optional<ResultPipe> createResultPipe() {
  HANDLE read = nullptr, write = nullptr;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  if (!CreatePipe(&read, &write, &sa, 0)) return std::nullopt;
  // Both ends are owned before the next call, so they close if it fails.
  ResultPipe pipe{UniqueHandle(read), UniqueHandle(write)};
  // Only the write end goes to the child.
  if (!SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0)) return std::nullopt;
  return pipe;
}

UniqueHandle inheritableSelfHandle() {
  HANDLE h = nullptr;
  // SYNCHRONIZE access only: enough for a child to wait for this process to end.
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &h, SYNCHRONIZE, TRUE, 0))
    return {};
  return UniqueHandle(h);
}

std::wstring handleToText(HANDLE h) { return std::to_wstring(reinterpret_cast<uintptr_t>(h)); }

HANDLE handleFromText(std::wstring_view value) {
  const auto n = text::parseDecimalU64(text::toUtf8(value));
  // Text that is not a decimal number or exceeds a pointer's range gives a null handle.
  if (!n || *n > UINTPTR_MAX) return nullptr;
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(*n));
}

UniqueHandle adoptHandleText(std::wstring_view text) { return UniqueHandle(handleFromText(text)); }

bool writeResult(HANDLE pipe, uint32_t value) {
  DWORD wrote = 0;
  return WriteFile(pipe, &value, sizeof value, &wrote, nullptr) && wrote == sizeof value;
}

std::optional<uint32_t> readResult(HANDLE pipe) {
  uint32_t value = 0;
  DWORD total = 0;
  while (total < sizeof value) {
    DWORD got = 0;
    // ReadFile may return fewer bytes, so reading continues at the offset; zero bytes means the
    // write end closed.
    if (!ReadFile(pipe, reinterpret_cast<char*>(&value) + total, sizeof value - total, &got, nullptr) || got == 0)
      return std::nullopt;
    total += got;
  }
  return value;
}

bool waitFor(HANDLE h, uint32_t timeoutMs) { return WaitForSingleObject(h, timeoutMs) == WAIT_OBJECT_0; }

std::optional<uint32_t> exitCodeOf(HANDLE process) {
  // A zero wait tests whether the process has ended without blocking.
  if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) return std::nullopt;
  return static_cast<uint32_t>(code);
}

uint32_t processIdOf(HANDLE process) { return static_cast<uint32_t>(GetProcessId(process)); }

}  // namespace qx::platform
