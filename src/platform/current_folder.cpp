/*
 * Sets and reads the process's current folder.
 */
#include "platform/current_folder.h"

#include "platform/win.h"

namespace qx::platform {

bool setCurrentFolder(std::wstring_view path) {
  const std::wstring p(path);
  return SetCurrentDirectoryW(p.c_str()) != 0;
}

std::wstring currentFolder() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring out(size, L'\0');
  const DWORD written = GetCurrentDirectoryW(size, out.data());
  // A successful read returns one less than the size because of the null; any other count gives an
  // empty string.
  out.resize(written < size ? written : 0);
  return out;
}

}  // namespace qx::platform
