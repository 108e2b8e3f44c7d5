#pragma once
// Text files of the target system (INI files) read and written back in the
// encoding they came in: a UTF-8 or UTF-16 byte-order mark selects that
// encoding, anything else is the system's ANSI code page.
#include <optional>
#include <string>
#include <string_view>

#include "core/encoding.h"

namespace qx::platform {

struct TextFile {
  std::wstring text;
  encoding::Kind kind = encoding::Kind::Ansi;
};

// Nothing when the file cannot be read.
std::optional<TextFile> readTextFile(std::wstring_view path);

// The bytes of `text` in an encoding, with its byte-order mark (none for ANSI).
std::string encodeText(std::wstring_view text, encoding::Kind kind);

// Creates or replaces the file, keeping its hidden and system attributes;
// false when it cannot be written.
bool writeTextFile(std::wstring_view path, const TextFile& file);

}  // namespace qx::platform
