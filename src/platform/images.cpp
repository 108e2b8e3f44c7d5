/*
 * Turns picture files into 32-bit bitmaps and moves their pixels in and out. loadPicture decodes a
 * file through the Windows Imaging Component into a top-down DIB section. readPixels and
 * writePixels copy pixels between a bitmap and a top-down 0xAARRGGBB array through the screen
 * device context. The isOpaque overloads test the alpha byte of every pixel, one in such an array
 * and one directly in a section's memory.
 */
#include "platform/images.h"

#include <algorithm>

#include <objbase.h>
#include <wincodec.h>

#include "platform/com.h"

#include <string>

namespace qx::platform {


HBITMAP loadPicture(std::wstring_view path) {
  ComApartment com;
  HBITMAP result = nullptr;
  {
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    const std::wstring file(path);
    UINT width = 0, height = 0;
    // Only the first frame is used, converted to premultiplied 32-bit BGRA. Sides over 8192 are
    // refused, which keeps width * height * 4 within a UINT (8192 * 8192 * 4 = 268,435,456).
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   factory.putVoid())) &&
        SUCCEEDED(factory->CreateDecoderFromFilename(file.c_str(), nullptr, GENERIC_READ,
                                                     WICDecodeMetadataCacheOnDemand, decoder.put())) &&
        SUCCEEDED(decoder->GetFrame(0, frame.put())) && SUCCEEDED(factory->CreateFormatConverter(converter.put())) &&
        SUCCEEDED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                        WICBitmapPaletteTypeCustom)) &&
        SUCCEEDED(converter->GetSize(&width, &height)) && width > 0 && height > 0 && width <= 8192 &&
        height <= 8192) {
      BITMAPINFO bi{};
      bi.bmiHeader.biSize = sizeof bi.bmiHeader;
      bi.bmiHeader.biWidth = static_cast<LONG>(width);
      bi.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 32;
      bi.bmiHeader.biCompression = BI_RGB;
      void* bits = nullptr;
      HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
      // Rows are four bytes per pixel with no padding. If the copy fails, the new bitmap is
      // deleted so the caller never gets a half-filled one.
      if (bitmap && SUCCEEDED(converter->CopyPixels(nullptr, width * 4, width * height * 4,
                                                    static_cast<BYTE*>(bits)))) {
        result = bitmap;
      } else if (bitmap) {
        DeleteObject(bitmap);
      }
    }
  }
  return result;
}

namespace {

// The pixels of a 32-bit picture are read and written in one layout, top
// row first: what the picture keeps in memory does not say which way up it
// lies (the system reports every height as positive).
BITMAPINFO topDownLayout(int width, int height) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

}  // namespace

std::vector<uint32_t> readPixels(HBITMAP picture, int& width, int& height) {
  BITMAP bm{};
  // A failed check returns an empty vector and leaves width and height untouched.
  if (!GetObjectW(picture, sizeof bm, &bm) || bm.bmBitsPixel != 32 || bm.bmWidth <= 0 || bm.bmHeight <= 0) return {};
  width = bm.bmWidth;
  height = bm.bmHeight;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  BITMAPINFO bi = topDownLayout(width, height);
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, picture, 0, static_cast<UINT>(height), pixels.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  // A row count short of the height is treated as a failed read, and the result is emptied.
  if (rows != height) pixels.clear();
  return pixels;
}

void writePixels(HBITMAP picture, const std::vector<uint32_t>& pixels, int width, int height) {
  BITMAPINFO bi = topDownLayout(width, height);
  HDC screen = GetDC(nullptr);
  SetDIBits(screen, picture, 0, static_cast<UINT>(height), pixels.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
}

bool isOpaque(const std::vector<uint32_t>& pixels) {
  for (uint32_t p : pixels)
    if ((p >> 24) != 0xFF) return false;
  return true;
}

// Looks at the pixels where they lie: which way up does not matter here.
bool isOpaque(HBITMAP picture) {
  DIBSECTION ds{};
  // GetObjectW fills a whole DIBSECTION only for a DIB section, so another bitmap, or one that is
  // not 32-bit, counts as opaque.
  if (GetObjectW(picture, sizeof ds, &ds) != sizeof ds || !ds.dsBm.bmBits || ds.dsBm.bmBitsPixel != 32) return true;
  const auto* p = static_cast<const uint32_t*>(ds.dsBm.bmBits);
  const size_t count = static_cast<size_t>(ds.dsBm.bmWidth) * static_cast<size_t>(ds.dsBm.bmHeight);
  return std::all_of(p, p + count, [](uint32_t pixel) { return (pixel >> 24) == 0xFF; });
}


}  // namespace qx::platform
