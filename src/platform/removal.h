#pragma once
// Removing files and folders, for the uninstaller. Each call says what
// happened, so that a file already gone or a folder still in use by someone
// else is told apart from a refusal.
#include <string>
#include <string_view>
#include <vector>

#include "platform/win.h"

namespace qx::platform {

enum class RemoveOutcome {
  Removed,
  Absent,    // nothing there
  NotEmpty,  // a folder that still holds something
  Failed,    // the system refused; `error` says why
};

struct RemoveResult {
  RemoveOutcome outcome = RemoveOutcome::Failed;
  DWORD error = 0;
};

// The full form of a path: "/" turned into "\", "." and ".." resolved against
// the path itself (never the current folder: a relative path comes back
// empty), a "\\?\" prefix dropped, 8.3 names replaced by long ones where the
// path exists, no trailing backslash except after a drive ("C:\").
std::wstring fullPathName(std::wstring_view path);

// Deletes a file, clearing a read-only attribute that would refuse it. A
// folder at the path is not touched (Failed with ERROR_DIRECTORY).
RemoveResult removeFile(std::wstring_view path);

// Removes a folder only when it is empty.
RemoveResult removeEmptyFolder(std::wstring_view path);

// Removes a folder with everything in it. Links (junctions, symbolic links)
// inside are removed as links: what they point to is never entered. Paths that
// could not be removed are added to `failed`.
RemoveResult removeFolderTree(std::wstring_view path, std::vector<std::wstring>& failed);

// Asks Windows to delete a file, or an empty folder, at the next restart. Needs
// administrator rights; false when refused.
bool deleteAtRestart(std::wstring_view path);

}  // namespace qx::platform
