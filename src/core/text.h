#pragma once
// The one place that knows how this program compares, searches, trims, converts
// and parses text. Every other module calls these instead of rolling its own.
//
// Text is std::wstring: UTF-16 on Windows, UTF-32 on Linux (where the core is
// tested). Case-insensitive operations fold with a fixed table (ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic) so that the result does not depend on a
// process locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::text {

wchar_t toUpperChar(wchar_t c);
wchar_t toLowerChar(wchar_t c);
std::wstring toUpper(std::wstring_view s);
std::wstring toLower(std::wstring_view s);

bool equalsNoCase(std::wstring_view a, std::wstring_view b);
// <0, 0, >0 like wcscmp, after folding to upper case.
int compareNoCase(std::wstring_view a, std::wstring_view b);
// Position of the first match at or after `from`, or npos.
size_t findNoCase(std::wstring_view haystack, std::wstring_view needle, size_t from = 0);
bool containsNoCase(std::wstring_view haystack, std::wstring_view needle);
bool startsWithNoCase(std::wstring_view s, std::wstring_view prefix);
bool endsWithNoCase(std::wstring_view s, std::wstring_view suffix);

// Replace every (or only the first) occurrence of `from`; matches do not overlap
// and replaced text is never searched again. An empty `from` changes nothing.
std::wstring replaceAll(std::wstring_view s, std::wstring_view from, std::wstring_view to);
std::wstring replaceAllNoCase(std::wstring_view s, std::wstring_view from, std::wstring_view to);
std::wstring replaceFirstNoCase(std::wstring_view s, std::wstring_view from, std::wstring_view to);

// Blanks are the space and every control character (code below 32).
bool isBlank(wchar_t c);
std::wstring_view trim(std::wstring_view s);
std::wstring_view trimLeft(std::wstring_view s);
std::wstring_view trimRight(std::wstring_view s);

// Split at every occurrence of a (non-empty) separator; always at least one part.
std::vector<std::wstring> split(std::wstring_view s, std::wstring_view separator);

// Integers as the setup script writes them: optional sign, then decimal digits,
// or hexadecimal after "0x"/"0X"/"$". No blanks, no trailing characters.
// Hexadecimal is read as a bit pattern, so "$FFFFFFFF" is -1 as a 32-bit value.
std::optional<int32_t> parseInt32(std::wstring_view s);
std::optional<int64_t> parseInt64(std::wstring_view s);
// Plain unsigned decimal digits only (no sign, no hexadecimal).
std::optional<uint64_t> parseDecimalU64(std::string_view s);

std::wstring fromInt(int64_t value);
std::wstring fromUInt(uint64_t value);

// UTF-8 at file boundaries. Invalid input bytes become U+FFFD; unpaired
// surrogates in wide text are written as U+FFFD.
std::string toUtf8(std::wstring_view s);
std::wstring fromUtf8(std::string_view s);
// ASCII only: for texts known to be ASCII, such as numbers and fixed names.
std::wstring fromAscii(std::string_view s);

// Code points of a wide string, so that UTF-16 surrogate pairs count once.
// Appends one code point to a wide string in the platform's encoding.
void appendCodePoint(std::wstring& out, char32_t cp);

}  // namespace qx::text
