#pragma once
// Folders the uninstaller never removes, whatever the data file says: drive
// and share roots, the Windows and system folders, Program Files, the user
// profiles and the shell's own folders (Desktop, Start menu, AppData, ...),
// the temporary folder, and every folder that holds one of them.
#include <string>
#include <string_view>
#include <vector>

namespace qx::uninstall {

// "C:\" or "\\server\share" (full path names).
bool isDriveOrShareRoot(std::wstring_view fullPath);

// True when the folder is a root, one of `protectedFolders` or holds one of
// them. Both sides are full path names (platform::fullPathName); names
// compare without case.
bool isProtectedFolder(std::wstring_view fullPath, const std::vector<std::wstring>& protectedFolders);

// Whether `path` lies inside `folder` (not equal to it).
bool isInside(std::wstring_view path, std::wstring_view folder);

// The system's protected folders, as full path names.
std::vector<std::wstring> systemProtectedFolders();

}  // namespace qx::uninstall
