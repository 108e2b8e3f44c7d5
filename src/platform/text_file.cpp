#include "platform/text_file.h"

#include <cstdint>

#include "platform/files.h"

namespace qx::platform {

namespace {

std::string utf16Bytes(std::wstring_view text, bool bigEndian) {
  std::string out(bigEndian ? "\xFE\xFF" : "\xFF\xFE");
  out.reserve(2 + text.size() * 2);
  for (wchar_t c : text) {
    const auto unit = static_cast<uint16_t>(c);
    const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

}  // namespace

std::optional<TextFile> readTextFile(std::wstring_view path) {
  const auto bytes = readFileBytes(path);
  if (!bytes) return std::nullopt;
  auto decoded = encoding::decodeWithBom(*bytes, [](std::string_view b) { return fromAnsi(b); });
  return TextFile{std::move(decoded.text), decoded.kind};
}

std::string encodeText(std::wstring_view text, encoding::Kind kind) {
  switch (kind) {
    case encoding::Kind::Utf8: return encoding::encodeUtf8WithBom(text);
    case encoding::Kind::Utf16LE: return utf16Bytes(text, false);
    case encoding::Kind::Utf16BE: return utf16Bytes(text, true);
    case encoding::Kind::Ansi: break;
  }
  return toAnsi(text);
}

bool writeTextFile(std::wstring_view path, const TextFile& file) {
  const std::string bytes = encodeText(file.text, file.kind);
  // Replacing a hidden or system file (desktop.ini is both) is refused unless
  // the new file carries the same attributes, so they are taken off for the
  // write and put back after it. A read-only file stays refused.
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  const auto attributes = fileAttributes(path);
  if (!attributes || (*attributes & kKept) == 0 || (*attributes & FILE_ATTRIBUTE_READONLY) != 0)
    return writeFileBytes(path, bytes);
  const DWORD plain = *attributes & ~kKept;
  if (!setFileAttributes(path, plain == 0 ? FILE_ATTRIBUTE_NORMAL : plain)) return false;
  const bool written = writeFileBytes(path, bytes);
  setFileAttributes(path, *attributes);
  return written;
}

}  // namespace qx::platform
