#pragma once
// Pictures for the wizard: BMP and PNG files decoded into bitmaps.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/win.h"

namespace qx::platform {

// Decodes a BMP or PNG file (through the Windows imaging component) into a
// 32-bit bitmap the caller owns; null when the file cannot be read.
HBITMAP loadPicture(std::wstring_view path);

// The pixels of a 32-bit picture, top row first, as 0xAARRGGBB; empty for a
// picture that is not 32-bit or cannot be read.
std::vector<uint32_t> readPixels(HBITMAP picture, int& width, int& height);
// Writes pixels read by readPixels back into the picture.
void writePixels(HBITMAP picture, const std::vector<uint32_t>& pixels, int width, int height);
// Whether every pixel is fully opaque; a picture that is not a 32-bit
// section counts as opaque.
bool isOpaque(const std::vector<uint32_t>& pixels);
bool isOpaque(HBITMAP picture);

}  // namespace qx::platform
