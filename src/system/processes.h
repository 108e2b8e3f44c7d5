#pragma once
// Finding running programs by their file name, and ending them.
#include <string_view>

#include "app/session.h"

namespace qx {

// Whether a process's executable file name is the file-name part of `wanted`
// (a name or a path), without regard to case.
bool processNameMatches(std::wstring_view wanted, std::wstring_view exeFile);

// Id of the first running process whose executable file name matches the
// file-name part of `fileOrPath`, or -1. The setup's own process is never
// the answer: a product file that shares the package's name is not the setup.
long findProcessByName(std::wstring_view fileOrPath);

// findProcessByName, keeping the id (or -1) in `facts.lastFoundProcessId` for
// a later terminateProcessById.
bool isProcessRunning(WindowsFacts& facts, std::wstring_view fileOrPath);

// Ends a process with exit code 0. Always pauses 500 ms afterwards, so that
// the process's files are released before the caller goes on.
bool terminateProcessById(long processId);

// Ends every running process whose executable file name matches, and every
// process started by one of them, as "taskkill /F /IM name /T" does (but
// without depending on that tool). The setup's own process is spared.
// Returns how many processes were ended.
int endProcessTreesByName(std::wstring_view fileOrPath);

}  // namespace qx
