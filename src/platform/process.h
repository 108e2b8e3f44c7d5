#pragma once
// Starting other programs through the shell and reading how they ended. The
// only place that calls the shell's execute functions and reads exit codes.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/handle.h"

namespace qx::platform {

// Starts a program hidden, without waiting for it. False when it could not start.
bool runHidden(std::wstring_view file, std::wstring_view parameters);

struct ShellStart {
  bool started = false;
  // The started process, when one was asked for and the shell had one (a
  // document handed to a program that is already running has none).
  UniqueHandle process;
  DWORD error = 0;  // the system's error when not started
};

// ShellExecuteExW with the shell's error dialogs suppressed: the default verb,
// or "runas" to start elevated; no working directory.
ShellStart shellStart(HWND owner, std::wstring_view file, std::wstring_view parameters, int showState,
                      bool wantProcess, bool elevate);

// Hands a file, document or address to the shell's default verb, alone (no
// parameters, no working directory), without waiting. True when the shell
// accepted it.
bool shellOpen(HWND owner, std::wstring_view file, int showState);
// The same with a verb of the file's type ("print", "edit", ...).
bool shellVerb(HWND owner, std::wstring_view verb, std::wstring_view file, int showState);

// The exit code once the process has ended, read as the unsigned number it is;
// nothing while it runs. Whether it ended comes from the handle, not from the
// code: a program may itself end with 259, the code that means "still active".
std::optional<uint32_t> exitCodeIfEnded(HANDLE process);

// A quit request is queued for this thread: the application is ending.
bool quitRequested();

}  // namespace qx::platform
