#include "platform/shell_folders.h"

#include <vector>

namespace qx::platform {

namespace {

// The three folder calls share one contract: the length written, or the
// size needed (terminator included) when the buffer is too small, 0 on failure.
template <typename Call>
std::optional<std::wstring> folderFromCall(Call call) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const UINT n = call(buffer.data(), static_cast<UINT>(buffer.size()));
    if (n == 0) return std::nullopt;
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(n + 1);
  }
  return std::nullopt;
}

}  // namespace

std::wstring shellFolderPath(int csidl) {
  wchar_t path[MAX_PATH + 1] = {};
  if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return {};
  return path;
}

std::wstring windowsFolder() {
  return folderFromCall([](wchar_t* b, UINT n) { return GetWindowsDirectoryW(b, n); }).value_or(L"");
}

std::wstring systemFolder() {
  return folderFromCall([](wchar_t* b, UINT n) { return GetSystemDirectoryW(b, n); }).value_or(L"");
}

std::optional<std::wstring> systemWow64Folder() {
  // Fails with ERROR_CALL_NOT_IMPLEMENTED on 32-bit Windows.
  return folderFromCall([](wchar_t* b, UINT n) { return GetSystemWow64DirectoryW(b, n); });
}

}  // namespace qx::platform
