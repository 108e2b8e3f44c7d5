#pragma once
// Pictures for the wizard: BMP and PNG files decoded into bitmaps.
#include <string_view>

#include "platform/win.h"

namespace qx::platform {

// Decodes a BMP or PNG file (through the Windows imaging component) into a
// 32-bit bitmap the caller owns; null when the file cannot be read.
HBITMAP loadPicture(std::wstring_view path);

}  // namespace qx::platform
