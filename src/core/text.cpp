/*
 * Text primitives that do not depend on a locale: case folding by a fixed code-point table,
 * no-case compare and search built on it, replace, trim and split, strict integer parsing, and
 * UTF-8 conversion. toUpperChar is the single fold behind equalsNoCase, compareNoCase, findNoCase
 * and the no-case replacements, so they all agree on which characters match. The conversions read
 * kWide16 to decide whether a wide string holds UTF-16 surrogate pairs or whole code points. The
 * functions keep no state and work on views, returning new strings or subviews of their input.
 */
#include "core/text.h"

#include <algorithm>

namespace qx::text {

namespace {

// True where wchar_t is 16 bits; then code points above 0xFFFF are written and read as surrogate
// pairs, while with a 32-bit wchar_t each one is a single unit.
constexpr bool kWide16 = sizeof(wchar_t) == 2;

}  // namespace

// Raises a lower-case letter by arithmetic over code-point ranges; anything outside those ranges
// comes back unchanged.
wchar_t toUpperChar(wchar_t c) {
  const auto u = static_cast<uint32_t>(c);
  if (u < 0x80) return (u >= 'a' && u <= 'z') ? static_cast<wchar_t>(u - 32) : c;
  // 0xF7 is skipped because it is the division sign, not a letter.
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<wchar_t>(u - 32);
  // 0xFF has its capital outside Latin-1, at 0x178, so it needs its own case.
  if (u == 0xFF) return static_cast<wchar_t>(0x178);
  if (u >= 0x100 && u <= 0x17E) {
    // Latin Extended-A alternates upper/lower, with the parity flipped in two runs.
    const bool oddUpper = (u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E);
    // These four code points have no simple one-off partner and stay as they are.
    if (u == 0x130 || u == 0x131 || u == 0x138 || u == 0x149) return c;
    // Example: 0x101 is odd outside the flipped runs, so it is lower case and gives 0x100; 0x13A
    // is even inside a flipped run, so it is lower case and gives 0x139.
    const bool isLower = oddUpper ? (u % 2 == 0) : (u % 2 == 1);
    return isLower ? static_cast<wchar_t>(u - 1) : c;
  }
  // Final sigma 0x3C2 has no capital of its own and maps to the capital sigma 0x3A3.
  if (u >= 0x3B1 && u <= 0x3C9) return static_cast<wchar_t>(u == 0x3C2 ? 0x3A3 : u - 32);
  if (u == 0x3AC) return static_cast<wchar_t>(0x386);
  if (u >= 0x3AD && u <= 0x3AF) return static_cast<wchar_t>(u - 37);
  if (u == 0x3CC) return static_cast<wchar_t>(0x38C);
  if (u == 0x3CD || u == 0x3CE) return static_cast<wchar_t>(u - 63);
  if (u >= 0x430 && u <= 0x44F) return static_cast<wchar_t>(u - 32);
  // The 0x450 row of Cyrillic lies 80 above its capitals at 0x400, unlike the basic row's gap of
  // 32.
  if (u >= 0x450 && u <= 0x45F) return static_cast<wchar_t>(u - 80);
  return c;
}

// Inverse of toUpperChar over the same ranges, except that 0x3A3 lowers to 0x3C3 and never to
// final sigma.
wchar_t toLowerChar(wchar_t c) {
  const auto u = static_cast<uint32_t>(c);
  if (u < 0x80) return (u >= 'A' && u <= 'Z') ? static_cast<wchar_t>(u + 32) : c;
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<wchar_t>(u + 32);
  if (u == 0x178) return static_cast<wchar_t>(0xFF);
  if (u >= 0x100 && u <= 0x17E) {
    const bool oddUpper = (u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E);
    if (u == 0x130 || u == 0x131 || u == 0x138 || u == 0x149) return c;
    const bool isUpper = oddUpper ? (u % 2 == 1) : (u % 2 == 0);
    return isUpper ? static_cast<wchar_t>(u + 1) : c;
  }
  // 0x3A2 is excluded because no letter sits there.
  if (u >= 0x391 && u <= 0x3A9 && u != 0x3A2) return static_cast<wchar_t>(u + 32);
  if (u == 0x386) return static_cast<wchar_t>(0x3AC);
  if (u >= 0x388 && u <= 0x38A) return static_cast<wchar_t>(u + 37);
  if (u == 0x38C) return static_cast<wchar_t>(0x3CC);
  if (u == 0x38E || u == 0x38F) return static_cast<wchar_t>(u + 63);
  if (u >= 0x410 && u <= 0x42F) return static_cast<wchar_t>(u + 32);
  if (u >= 0x400 && u <= 0x40F) return static_cast<wchar_t>(u + 80);
  return c;
}

std::wstring toUpper(std::wstring_view s) {
  std::wstring r(s);
  for (auto& c : r) c = toUpperChar(c);
  return r;
}

std::wstring toLower(std::wstring_view s) {
  std::wstring r(s);
  for (auto& c : r) c = toLowerChar(c);
  return r;
}

bool equalsNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  // The plain comparison comes first, so identical units skip the fold.
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && toUpperChar(a[i]) != toUpperChar(b[i])) return false;
  return true;
}

// Orders by the value of the folded code units, not by any collation; when one text is the start
// of the other, the shorter sorts first ("ab" before "ABC").
int compareNoCase(std::wstring_view a, std::wstring_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<uint32_t>(toUpperChar(a[i]));
    const auto y = static_cast<uint32_t>(toUpperChar(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

size_t findNoCase(std::wstring_view haystack, std::wstring_view needle, size_t from) {
  // An empty needle matches at `from` itself, even at the very end; only a `from` past the end
  // gives npos.
  if (needle.empty()) return from <= haystack.size() ? from : std::wstring_view::npos;
  if (needle.size() > haystack.size()) return std::wstring_view::npos;
  const wchar_t first = toUpperChar(needle[0]);
  for (size_t i = from; i + needle.size() <= haystack.size(); ++i) {
    // Comparing the folded first character rules out most positions before the full no-case
    // comparison.
    if (toUpperChar(haystack[i]) != first) continue;
    if (equalsNoCase(haystack.substr(i, needle.size()), needle)) return i;
  }
  return std::wstring_view::npos;
}

bool containsNoCase(std::wstring_view haystack, std::wstring_view needle) {
  return findNoCase(haystack, needle) != std::wstring_view::npos;
}

bool startsWithNoCase(std::wstring_view s, std::wstring_view prefix) {
  return s.size() >= prefix.size() && equalsNoCase(s.substr(0, prefix.size()), prefix);
}

bool endsWithNoCase(std::wstring_view s, std::wstring_view suffix) {
  return s.size() >= suffix.size() && equalsNoCase(s.substr(s.size() - suffix.size()), suffix);
}

namespace {

template <typename Find>
std::wstring replaceImpl(std::wstring_view s, std::wstring_view from, std::wstring_view to, bool all,
                         Find find) {
  // An empty `from` would be found at the same position forever, so the input is returned
  // unchanged instead.
  if (from.empty()) return std::wstring(s);
  std::wstring out;
  out.reserve(s.size());
  size_t pos = 0;
  while (true) {
    const size_t hit = find(s, from, pos);
    if (hit == std::wstring_view::npos) break;
    out.append(s.substr(pos, hit - pos));
    out.append(to);
    // The search resumes after the match in the input, never in the output, so inserted text is
    // not searched again: replacing "a" by "aa" in "aa" gives "aaaa".
    pos = hit + from.size();
    if (!all) break;
  }
  out.append(s.substr(pos));
  return out;
}

}  // namespace

std::wstring replaceAll(std::wstring_view s, std::wstring_view from, std::wstring_view to) {
  return replaceImpl(s, from, to, true,
                     [](std::wstring_view h, std::wstring_view n, size_t p) { return h.find(n, p); });
}

std::wstring replaceAllNoCase(std::wstring_view s, std::wstring_view from, std::wstring_view to) {
  return replaceImpl(s, from, to, true, findNoCase);
}

std::wstring replaceFirstNoCase(std::wstring_view s, std::wstring_view from, std::wstring_view to) {
  return replaceImpl(s, from, to, false, findNoCase);
}

// Every code unit up to 32 counts, so tabs, newlines and NUL are trimmed like spaces.
bool isBlank(wchar_t c) { return static_cast<uint32_t>(c) <= 32; }

std::wstring_view trimLeft(std::wstring_view s) {
  size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  return s.substr(i);
}

std::wstring_view trimRight(std::wstring_view s) {
  size_t n = s.size();
  while (n > 0 && isBlank(s[n - 1])) --n;
  return s.substr(0, n);
}

// Returns a subview of `s`, so the result must not outlive the text it points into.
std::wstring_view trim(std::wstring_view s) { return trimRight(trimLeft(s)); }

std::vector<std::wstring> split(std::wstring_view s, std::wstring_view separator) {
  std::vector<std::wstring> parts;
  // An empty separator gives the whole text back as a single part.
  if (separator.empty()) {
    parts.emplace_back(s);
    return parts;
  }
  size_t pos = 0;
  while (true) {
    const size_t hit = s.find(separator, pos);
    if (hit == std::wstring_view::npos) break;
    parts.emplace_back(s.substr(pos, hit - pos));
    pos = hit + separator.size();
  }
  // The text after the last separator is always added, so "a,,b" gives "a", "", "b" and an empty
  // input gives one empty part.
  parts.emplace_back(s.substr(pos));
  return parts;
}

namespace {

// Parses sign and digits into a 64-bit bit pattern; `hexBits` tells how wide a
// hexadecimal value may be (it is then sign-extended from that width).
std::optional<int64_t> parseInteger(std::wstring_view s, int hexBits) {
  if (s.empty()) return std::nullopt;
  bool negative = false;
  size_t i = 0;
  if (s[0] == L'-' || s[0] == L'+') {
    negative = s[0] == L'-';
    i = 1;
  }
  bool hex = false;
  // Hexadecimal is marked by "$" or "0x" after the sign; a marker with no digits after it ("0x",
  // "-$") fails at the next check.
  if (i < s.size() && s[i] == L'$') {
    hex = true;
    i += 1;
  } else if (i + 1 < s.size() && s[i] == L'0' && (s[i + 1] == L'x' || s[i + 1] == L'X')) {
    hex = true;
    i += 2;
  }
  if (i >= s.size()) return std::nullopt;
  uint64_t value = 0;
  if (hex) {
    // `limit` is the largest bit pattern that fits in `hexBits` bits.
    const uint64_t limit = hexBits == 64 ? ~0ULL : ((1ULL << hexBits) - 1);
    for (; i < s.size(); ++i) {
      const wchar_t c = s[i];
      unsigned d;
      if (c >= L'0' && c <= L'9') d = static_cast<unsigned>(c - L'0');
      else if (c >= L'a' && c <= L'f') d = static_cast<unsigned>(c - L'a' + 10);
      else if (c >= L'A' && c <= L'F') d = static_cast<unsigned>(c - L'A' + 10);
      else return std::nullopt;
      // Refuses a digit that would push bits past the width: for 32 bits "$FFFFFFFF" is read, but
      // "$100000000" fails at its ninth digit.
      if (value > (limit >> 4)) return std::nullopt;
      value = (value << 4) | d;
    }
    int64_t result;
    // A set top bit of the width makes the pattern negative: for 32 bits 0xFFFFFFFF becomes -1.
    if (hexBits < 64 && (value >> (hexBits - 1)) & 1) {
      result = static_cast<int64_t>(value | ~limit);  // sign-extend
    } else {
      result = static_cast<int64_t>(value);
    }
    if (negative) {
      // INT64_MIN cannot be negated in int64, so that pattern with a minus sign is rejected.
      if (result == INT64_MIN) return std::nullopt;
      result = -result;
    }
    return result;
  }
  // A minus sign allows a magnitude one larger, 2^63, so "-9223372036854775808" parses while the
  // same digits without the sign fail.
  const uint64_t limit = negative ? (1ULL << 63) : static_cast<uint64_t>(INT64_MAX);
  for (; i < s.size(); ++i) {
    const wchar_t c = s[i];
    if (c < L'0' || c > L'9') return std::nullopt;
    const auto d = static_cast<uint64_t>(c - L'0');
    // The check comes before the multiplication, so value * 10 + d never wraps past `limit`.
    if (value > (limit - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  if (negative) return static_cast<int64_t>(0 - value);
  return static_cast<int64_t>(value);
}

}  // namespace

std::optional<int32_t> parseInt32(std::wstring_view s) {
  auto v = parseInteger(s, 32);
  // Hexadecimal was already sign-extended from 32 bits, so only decimal values can fall outside
  // the int32 range here.
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(*v);
}

std::optional<int64_t> parseInt64(std::wstring_view s) { return parseInteger(s, 64); }

std::optional<uint64_t> parseDecimalU64(std::string_view s) {
  if (s.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<uint64_t>(c - '0');
    if (value > (UINT64_MAX - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

std::wstring fromInt(int64_t value) {
  // The magnitude is taken in unsigned arithmetic so that INT64_MIN, whose magnitude no int64 can
  // hold, still prints.
  if (value < 0) return L"-" + fromUInt(0 - static_cast<uint64_t>(value));
  return fromUInt(static_cast<uint64_t>(value));
}

std::wstring fromUInt(uint64_t value) {
  // 24 units hold the 20 digits of the largest uint64.
  wchar_t buf[24];
  size_t n = 0;
  // The do-while writes "0" for zero; digits come out lowest first and are reversed below.
  do {
    buf[n++] = static_cast<wchar_t>(L'0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::wstring r(n, L'0');
  for (size_t i = 0; i < n; ++i) r[i] = buf[n - 1 - i];
  return r;
}

void appendCodePoint(std::wstring& out, char32_t cp) {
  // Values above 0x10FFFF and surrogate code points cannot be stored, so they become U+FFFD.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  // Example: 0x1F600 minus 0x10000 is 0xF600, giving the high unit 0xD800 + 0x3D = 0xD83D and the
  // low unit 0xDC00 + 0x200 = 0xDE00.
  if (kWide16 && cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<wchar_t>(cp));
  }
}

std::string toUtf8(std::wstring_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    auto cp = static_cast<char32_t>(static_cast<uint32_t>(s[i]));
    // A high surrogate joins with a following low one only on 16-bit wchar_t; a lone half falls
    // through to U+FFFD below.
    if (kWide16 && cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size()) {
      const auto lo = static_cast<char32_t>(static_cast<uint32_t>(s[i + 1]));
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      }
    }
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
    // Example: 0xE9 takes the two-byte form, 0xC0 | 3 = 0xC3 and then 0x80 | 0x29 = 0xA9.
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::wstring fromUtf8(std::string_view s) {
  std::wstring out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
      out.push_back(static_cast<wchar_t>(b0));
      ++i;
      continue;
    }
    int len;
    char32_t cp;
    char32_t min;
    // A stray continuation byte or a lead byte from 0xF8 up becomes one U+FFFD and consumes one
    // byte.
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    else { appendCodePoint(out, 0xFFFD); ++i; continue; }
    int k = 1;
    for (; k < len; ++k) {
      // The loop stops at the end of the input or at the first byte that is not a continuation,
      // leaving k as the count of bytes used.
      if (i + static_cast<size_t>(k) >= s.size()) break;
      const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((b & 0xC0) != 0x80) break;
      cp = (cp << 6) | (b & 0x3F);
    }
    // `min` rejects overlong forms such as 0xC0 0x80 for NUL; values above 0x10FFFF or in the
    // surrogate range pass here and become U+FFFD in appendCodePoint.
    if (k < len || cp < min) {
      // Malformed: one replacement for the bytes consumed so far (at least one).
      appendCodePoint(out, 0xFFFD);
      i += static_cast<size_t>(std::max(k, 1));
      continue;
    }
    appendCodePoint(out, cp);
    i += static_cast<size_t>(len);
  }
  return out;
}

// Each byte becomes the code unit of the same value, so bytes above 0x7F turn into Latin-1
// characters rather than being decoded.
std::wstring fromAscii(std::string_view s) {
  std::wstring r;
  r.reserve(s.size());
  for (char c : s) r.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return r;
}

}  // namespace qx::text
