/*
 * Removes files and folders and reports each result as Removed, Absent, NotEmpty or Failed with
 * the system error. Every removal first reads the item's attributes and tries the delete. On
 * access denied it drops a read-only attribute and tries exactly once more, and failedWith turns
 * the last error into the outcome. removeFolderTree walks depth first through removeTree, deleting
 * the children before the folder itself and adding each path it could not remove to the caller's
 * list. fullPathName stands apart: it normalises an absolute path without ever consulting the
 * current folder.
 */
#include "platform/removal.h"

#include "core/text.h"
#include "platform/files.h"
#include "platform/syscalls.h"

namespace qx::platform {

namespace {

// A missing file and a missing parent folder both count as already gone.
bool isMissing(DWORD e) { return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND; }

// Only Failed keeps the error code; Absent and NotEmpty carry 0, so ERROR_SHARING_VIOLATION
// becomes {Failed, ERROR_SHARING_VIOLATION} while ERROR_PATH_NOT_FOUND becomes {Absent, 0}.
RemoveResult failedWith(DWORD e) {
  if (isMissing(e)) return {RemoveOutcome::Absent, 0};
  if (e == ERROR_DIR_NOT_EMPTY) return {RemoveOutcome::NotEmpty, 0};
  return {RemoveOutcome::Failed, e};
}

// Goes through sys() so a test can make the removal fail.
bool removeDirectoryNow(const std::wstring& path) { return sys().RemoveDirectoryW(extendedPath(path).c_str()) != 0; }

// Read-only files and folders refuse deletion; the attribute is ours to drop
// once the item is to go anyway.
bool clearReadOnly(const std::wstring& path, DWORD attributes) {
  // False when the item was not read-only, so callers skip a retry that would be refused the same
  // way.
  if (!(attributes & FILE_ATTRIBUTE_READONLY)) return false;
  return setFileAttributes(path, attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
}

// A reparse point is never listed, so a junction or symbolic link is removed as the link itself
// and its target is left alone. Past 256 levels the folder is only tried as it stands, which keeps
// the recursion bounded.
RemoveResult removeTree(const std::wstring& path, DWORD attributes, std::vector<std::wstring>& failed, int depth) {
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT) && depth < 256) {
    for (const auto& item : listFolder(path)) {
      const std::wstring child = path + L"\\" + item.name;
      if (item.isFolder()) {
        const RemoveResult r = removeTree(child, item.attributes, failed, depth + 1);
        // An Absent child is not recorded, and a child removed in full is not either. A child left
        // NotEmpty is recorded, and its parent then fails in turn and is recorded one level up.
        if (r.outcome == RemoveOutcome::Failed || r.outcome == RemoveOutcome::NotEmpty) failed.push_back(child);
      } else if (removeFile(child).outcome == RemoveOutcome::Failed) {
        failed.push_back(child);
      }
    }
  }
  // Runs only after the children have been tried, so an emptied folder goes in this first attempt.
  if (removeDirectoryNow(path)) return {RemoveOutcome::Removed, 0};
  DWORD e = GetLastError();
  // The retry happens only for access denied on a folder that actually had the read-only bit.
  if (e == ERROR_ACCESS_DENIED && clearReadOnly(path, attributes)) {
    if (removeDirectoryNow(path)) return {RemoveOutcome::Removed, 0};
    e = GetLastError();
  }
  return failedWith(e);
}

}  // namespace

// Example: "c:/x/../y/" becomes "c:\x\..\y\", GetFullPathNameW resolves it to "c:\y\", and
// trimming gives "c:\y". "C:\" keeps its backslash because trimming stops at three characters.
std::wstring fullPathName(std::wstring_view path) {
  std::wstring p(path);
  for (auto& c : p)
    if (c == L'/') c = L'\\';
  // The "\\?\UNC\" prefix is 8 characters, so "\\?\UNC\srv\share" becomes "\\srv\share".
  if (text::startsWithNoCase(p, L"\\\\?\\UNC\\")) p = L"\\\\" + p.substr(8);
  else if (p.starts_with(L"\\\\?\\")) p = p.substr(4);
  // Only drive-absolute and UNC forms pass. "dir\file" and "C:file" come back empty, which keeps
  // the current folder out of the result.
  const bool drive = p.size() >= 3 && p[1] == L':' && p[2] == L'\\';
  const bool unc = p.starts_with(L"\\\\") && p.size() > 2;
  if (!drive && !unc) return {};
  std::wstring full(32768, L'\0');
  const DWORD n = GetFullPathNameW(p.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // A result of 32768 or more means the buffer was too small, and that is treated like a failure.
  if (n == 0 || n >= full.size()) return {};
  full.resize(n);
  // An empty answer means no long form was found, and the GetFullPathNameW result is kept.
  const std::wstring longer = longPathName(full);
  if (!longer.empty()) full = longer;
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  return full;
}

RemoveResult removeFile(std::wstring_view path) {
  const std::wstring p(path);
  const auto attributes = fileAttributes(p);
  if (!attributes) return failedWith(GetLastError());
  // A folder is reported, not removed.
  if (*attributes & FILE_ATTRIBUTE_DIRECTORY) return {RemoveOutcome::Failed, ERROR_DIRECTORY};
  if (deleteFile(p)) return {RemoveOutcome::Removed, 0};
  DWORD e = GetLastError();
  if (e == ERROR_ACCESS_DENIED && clearReadOnly(p, *attributes)) {
    if (deleteFile(p)) return {RemoveOutcome::Removed, 0};
    e = GetLastError();
  }
  return failedWith(e);
}

RemoveResult removeEmptyFolder(std::wstring_view path) {
  const std::wstring p(path);
  const auto attributes = fileAttributes(p);
  if (!attributes) return failedWith(GetLastError());
  if (!(*attributes & FILE_ATTRIBUTE_DIRECTORY)) return {RemoveOutcome::Failed, ERROR_DIRECTORY};
  if (removeDirectoryNow(p)) return {RemoveOutcome::Removed, 0};
  DWORD e = GetLastError();
  // Some file systems answer a non-empty folder with "access denied": look.
  if (e != ERROR_DIR_NOT_EMPTY && !listFolder(p).empty()) return {RemoveOutcome::NotEmpty, 0};
  if (e == ERROR_ACCESS_DENIED && clearReadOnly(p, *attributes)) {
    if (removeDirectoryNow(p)) return {RemoveOutcome::Removed, 0};
    e = GetLastError();
  }
  return failedWith(e);
}

RemoveResult removeFolderTree(std::wstring_view path, std::vector<std::wstring>& failed) {
  const std::wstring p(path);
  const auto attributes = fileAttributes(p);
  if (!attributes) return failedWith(GetLastError());
  if (!(*attributes & FILE_ATTRIBUTE_DIRECTORY)) return {RemoveOutcome::Failed, ERROR_DIRECTORY};
  // The top folder starts the depth count at 0.
  return removeTree(p, *attributes, failed, 0);
}

bool deleteAtRestart(std::wstring_view path) {
  // A null destination with MOVEFILE_DELAY_UNTIL_REBOOT asks for deletion at the next restart
  // instead of a move.
  return sys().MoveFileExW(extendedPath(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

}  // namespace qx::platform
