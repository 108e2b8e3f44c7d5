/*
 * Turns file bytes into wide text by looking for a byte-order mark. UTF-8 goes through the text
 * helpers, UTF-16 is assembled here with surrogate pairs joined, and text without a mark goes to
 * the caller's ANSI decoder or to the built-in Windows-1252 table. Text is only ever encoded back
 * as UTF-8 with a mark.
 */
#include "core/encoding.h"

#include "core/text.h"

namespace qx::encoding {

namespace {

// Windows-1252 code points of the bytes 0x80..0x9F; the five unassigned bytes
// map to the C1 control of the same number, as the system's converter does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::wstring decodeUtf16(std::string_view bytes, bool bigEndian) {
  std::wstring out;
  out.reserve(bytes.size() / 2);
  // An odd trailing byte is dropped, since each step needs two bytes.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    const char32_t unit = bigEndian ? (a << 8 | b) : (b << 8 | a);
    // A high surrogate is joined only when a whole second unit follows and is a low surrogate;
    // otherwise the lone unit is appended as it is.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      const auto c = static_cast<unsigned char>(bytes[i + 2]);
      const auto d = static_cast<unsigned char>(bytes[i + 3]);
      const char32_t lo = bigEndian ? (c << 8 | d) : (d << 8 | c);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // Example: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        text::appendCodePoint(out, 0x10000 + ((unit - 0xD800) << 10) + (lo - 0xDC00));
        i += 2;
        continue;
      }
    }
    text::appendCodePoint(out, unit);
  }
  return out;
}

}  // namespace

std::wstring decodeWindows1252(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    // Only bytes 0x80 to 0x9F differ from Latin-1; every other byte becomes the code point of the
    // same value.
    if (b >= 0x80 && b < 0xA0) out.push_back(static_cast<wchar_t>(kCp1252High[b - 0x80]));
    else out.push_back(static_cast<wchar_t>(b));
  }
  return out;
}

Decoded decodeWithBom(std::string_view bytes, const AnsiDecoder& ansi) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
    return {text::fromUtf8(bytes.substr(3)), Kind::Utf8};
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE")
    return {decodeUtf16(bytes.substr(2), false), Kind::Utf16LE};
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF")
    return {decodeUtf16(bytes.substr(2), true), Kind::Utf16BE};
  // An empty std::function means no decoder was passed, so the Windows-1252 table is used.
  return {ansi ? ansi(bytes) : decodeWindows1252(bytes), Kind::Ansi};
}

std::wstring decodeUtf8(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return text::fromUtf8(bytes);
}

std::string encodeUtf8WithBom(std::wstring_view t) { return "\xEF\xBB\xBF" + text::toUtf8(t); }

}  // namespace qx::encoding
