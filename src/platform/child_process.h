#pragma once
// Starting a program of our own directly, with chosen handles inherited, and
// passing a small result back to the starter through an anonymous pipe. The
// uninstaller hands its work to a copy of itself this way.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/handle.h"

namespace qx::platform {

struct StartedProcess {
  UniqueHandle process;
  uint32_t id = 0;
  DWORD error = 0;  // the system's error when it did not start
  bool started() const { return static_cast<bool>(process); }
};

// CreateProcessW with the inheritable handles of this process passed on and
// no window of its own asked for. `commandLine` is the whole line, the
// program's quoted path first.
StartedProcess startProcessInheriting(std::wstring_view program, std::wstring_view commandLine);

// An anonymous pipe whose write end a child inherits.
struct ResultPipe {
  UniqueHandle read;
  UniqueHandle write;
};
std::optional<ResultPipe> createResultPipe();

// A handle to this process that a child inherits and can wait on.
UniqueHandle inheritableSelfHandle();

// Handle values travel on the command line as decimal text. Reading one back
// borrows the handle; adopting it closes it when the owner goes.
std::wstring handleToText(HANDLE h);
HANDLE handleFromText(std::wstring_view text);
UniqueHandle adoptHandleText(std::wstring_view text);

// Four bytes through a pipe. Reading blocks until they come; nothing when
// the writer went away first.
bool writeResult(HANDLE pipe, uint32_t value);
std::optional<uint32_t> readResult(HANDLE pipe);

// Waits for a process (or any waitable handle); false on time-out.
bool waitFor(HANDLE h, uint32_t timeoutMs);
// The exit code of an ended process, nothing while it runs or when it cannot be read.
std::optional<uint32_t> exitCodeOf(HANDLE process);
// The identifier of a process handle; 0 when it cannot be read.
uint32_t processIdOf(HANDLE process);

}  // namespace qx::platform
