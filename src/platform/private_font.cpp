/*
 * Loads and unloads a file's fonts for this process alone, with FR_PRIVATE on both calls; the two
 * pair up by path.
 */
#include "platform/private_font.h"

#include <string>

#include "platform/win.h"

namespace qx::platform {

bool addPrivateFont(std::wstring_view path) {
  const std::wstring p(path);
  return AddFontResourceExW(p.c_str(), FR_PRIVATE, nullptr) > 0;
}

void removePrivateFont(std::wstring_view path) {
  const std::wstring p(path);
  RemoveFontResourceExW(p.c_str(), FR_PRIVATE, nullptr);
}

}  // namespace qx::platform
