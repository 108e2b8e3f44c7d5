#pragma once
// How the uninstaller removes itself, its data file and the install folder.
//
// A running program cannot delete its own file, nor the folder it lies in. So
// the installed uninstaller (the original) copies itself, under its own file
// name, into a new folder "qxun<n>" of the user's temporary folder and starts
// the copy with /QXCOPY (invocation.h), handing it an inherited pipe and an
// inherited handle to itself. The copy does the whole removal and writes its
// exit code into the pipe; the original, which waited on the pipe, ends with
// that code. The copy then waits for the original to end, deletes it (trying
// for a while, since an elevated relaunch ends a moment later than the process
// it started), deletes the data file, removes the folders that held the
// uninstaller and the install folder when empty, and shows the report. The
// copy's own file and folder are left to the next restart
// (MoveFileEx with MOVEFILE_DELAY_UNTIL_REBOOT, which needs administrator
// rights; without them the copy stays in the temporary folder for the
// system's clean-up). The setup, which waits while any process with the
// uninstaller's file name runs, also waits for the copy.
//
// When no copy can be made or started, the original works in place and asks
// Windows to delete itself and the emptied folders at the next restart.
//
// A rollback (/T) runs in place, in the setup temp folder, and deletes none
// of this: the setup removes that folder itself.
#include <optional>
#include <string>

#include "uninstall/context.h"

namespace qx::uninstall {

// In the original: the copy's exit code, or nothing when no copy could be
// made or started (then the caller works in place).
std::optional<int> handOffToCopy(const std::wstring& exe, const Invocation& inv, RemovalLog& log);

// In the copy: tells the original how it went (it then ends). Call it once.
void reportToOriginal(const Invocation& inv, int exitCode);

// After the removal: the installed uninstaller, its data file, the deferred
// folders and the install folder.
void removeUninstaller(const RemovalContext& ctx, RemovalState& state, const Invocation& inv,
                       const std::wstring& dataFile);

// In the copy: its own file and folder, at the next restart.
void leaveCopyForRestart(const std::wstring& copyExe, RemovalLog& log);

}  // namespace qx::uninstall
