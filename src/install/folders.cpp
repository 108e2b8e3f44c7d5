/*
 * Creates each missing folder above a path, parents first, after skipping its drive or server
 * part, and records the folders it creates for uninstall.
 */
#include "install/folders.h"

#include "install/uninstall_data.h"
#include "platform/files.h"

namespace qx {

size_t folderWalkStart(std::wstring_view path) {
  if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') return 3;
  if (path.starts_with(L"\\\\")) {
    const size_t serverEnd = path.find(L'\\', 2);
    return serverEnd == std::wstring_view::npos ? path.size() : serverEnd + 1;
  }
  return 0;
}

std::optional<std::wstring> createMissingFolders(Session& s, const std::wstring& path, bool record) {
  // For "C:\a\b\f.txt" the walk starts at 3 and stops at the backslashes at 4 and 6, giving "C:\a"
  // and then "C:\a\b"; the name after the last backslash is never created.
  for (size_t at = path.find(L'\\', folderWalkStart(path)); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
    const std::wstring folder = path.substr(0, at);
    if (folder.empty() || platform::folderExists(folder)) continue;
    if (!platform::createFolder(folder, true)) return folder;
    if (record) recordUninstallItem(s, uninstall_section::kFolders, folder);
  }
  return std::nullopt;
}

}  // namespace qx
