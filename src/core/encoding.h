#pragma once
// Turning the bytes of a text file into text, and back.
#include <functional>
#include <string>
#include <string_view>

namespace qx::encoding {

enum class Kind { Utf8, Utf16LE, Utf16BE, Ansi };

// Decodes text in the system's ANSI code page. The Windows programs pass one
// that calls the system; the portable default is Windows-1252.
using AnsiDecoder = std::function<std::wstring(std::string_view)>;

std::wstring decodeWindows1252(std::string_view bytes);

struct Decoded {
  std::wstring text;
  Kind kind = Kind::Utf8;
};

// Byte-order-mark detection: UTF-8, UTF-16 LE and BE carry a mark; text
// without one is read with `ansi` (Windows-1252 when none is given).
Decoded decodeWithBom(std::string_view bytes, const AnsiDecoder& ansi = {});

// UTF-8 text, a leading byte-order mark skipped.
std::wstring decodeUtf8(std::string_view bytes);

// UTF-8 with a byte-order mark, as the uninstall data file and the builder's
// language files are written.
std::string encodeUtf8WithBom(std::wstring_view text);

}  // namespace qx::encoding
