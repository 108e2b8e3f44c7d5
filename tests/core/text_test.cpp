#include "core/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace qx::text {
namespace {

constexpr bool kWide16 = sizeof(wchar_t) == 2;

std::wstring wide(std::initializer_list<uint32_t> codeUnits) {
  std::wstring s;
  for (uint32_t u : codeUnits) s.push_back(static_cast<wchar_t>(u));
  return s;
}

TEST(TextFold, CasePairsOfEveryTableRange) {
  struct Pair {
    uint32_t upper;
    uint32_t lower;
  };
  const Pair pairs[] = {
      {'A', 'a'},     {'Z', 'z'},                                      // ASCII
      {0xC4, 0xE4},   {0xC0, 0xE0},   {0xDE, 0xFE},   {0x178, 0xFF},  // Ä ä, À à, Þ þ, Ÿ ÿ
      {0x100, 0x101}, {0x160, 0x161}, {0x152, 0x153},                  // Ā ā, Š š, Œ œ
      {0x139, 0x13A}, {0x147, 0x148},                                  // Ĺ ĺ, Ň ň (odd run)
      {0x14A, 0x14B}, {0x176, 0x177},                                  // Ŋ ŋ, Ŷ ŷ
      {0x179, 0x17A}, {0x17D, 0x17E},                                  // Ź ź, Ž ž (odd run)
      {0x391, 0x3B1}, {0x3A3, 0x3C3}, {0x3A9, 0x3C9},                  // Α α, Σ σ, Ω ω
      {0x386, 0x3AC}, {0x388, 0x3AD}, {0x38A, 0x3AF},                  // Ά ά, Έ έ, Ί ί
      {0x38C, 0x3CC}, {0x38E, 0x3CD}, {0x38F, 0x3CE},                  // Ό ό, Ύ ύ, Ώ ώ
      {0x410, 0x430}, {0x42F, 0x44F}, {0x416, 0x436},                  // А а, Я я, Ж ж
      {0x400, 0x450}, {0x401, 0x451}, {0x40F, 0x45F},                  // Ѐ ѐ, Ё ё, Џ џ
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(testing::Message() << std::hex << p.upper << "/" << p.lower);
    const auto up = static_cast<wchar_t>(p.upper);
    const auto lo = static_cast<wchar_t>(p.lower);
    EXPECT_EQ(toUpperChar(lo), up);
    EXPECT_EQ(toLowerChar(up), lo);
    EXPECT_EQ(toUpperChar(up), up);
    EXPECT_EQ(toLowerChar(lo), lo);
  }
}

TEST(TextFold, CharactersWithoutASimplePairStay) {
  // ß, ×, ÷, µ, İ, ı, ĸ, ŉ, ſ, digits and punctuation next to the letters, CJK.
  for (uint32_t c : {0xDFu, 0xD7u, 0xF7u, 0xB5u, 0x130u, 0x131u, 0x138u, 0x149u, 0x17Fu, uint32_t{'1'},
                     uint32_t{'@'}, uint32_t{'['}, uint32_t{'`'}, uint32_t{'{'}, 0x3A2u, 0x4E00u}) {
    SCOPED_TRACE(testing::Message() << std::hex << c);
    EXPECT_EQ(toUpperChar(static_cast<wchar_t>(c)), static_cast<wchar_t>(c));
    EXPECT_EQ(toLowerChar(static_cast<wchar_t>(c)), static_cast<wchar_t>(c));
  }
  // Final sigma has an upper case but is not the lower case of Σ.
  EXPECT_EQ(toUpperChar(static_cast<wchar_t>(0x3C2)), static_cast<wchar_t>(0x3A3));
  EXPECT_EQ(toLowerChar(static_cast<wchar_t>(0x3A3)), static_cast<wchar_t>(0x3C3));
}

TEST(TextCompare, EqualsAndCompareFoldCase) {
  EXPECT_TRUE(equalsNoCase(L"InstallDir", L"INSTALLDIR"));
  EXPECT_TRUE(equalsNoCase(L"Größe Ärger", L"GRößE äRGER"));
  EXPECT_TRUE(equalsNoCase(L"Привет Ёж", L"пРИВЕТ ёЖ"));
  EXPECT_TRUE(equalsNoCase(L"ΟΔΌΣ", L"οδός"));
  EXPECT_TRUE(equalsNoCase(L"", L""));
  EXPECT_FALSE(equalsNoCase(L"straße", L"STRASSE"));
  EXPECT_FALSE(equalsNoCase(L"abc", L"abcd"));
  EXPECT_FALSE(equalsNoCase(L"a", L"b"));

  EXPECT_EQ(compareNoCase(L"Apple", L"aPPLE"), 0);
  EXPECT_LT(compareNoCase(L"apple", L"BANANA"), 0);
  EXPECT_GT(compareNoCase(L"BANANA", L"apple"), 0);
  EXPECT_LT(compareNoCase(L"abc", L"ABCD"), 0);
  EXPECT_GT(compareNoCase(L"abcd", L"ABC"), 0);
  // Folding is to upper case: "a" becomes "A" (0x41), which sorts before "_" (0x5F).
  EXPECT_LT(compareNoCase(L"a", L"_"), 0);
  EXPECT_LT(compareNoCase(L"z", L"ä"), 0);
}

TEST(TextFind, FindsWithoutRegardToCase) {
  const std::wstring_view path = L"C:\\Program Files\\ÄPP\\äpp.exe";
  EXPECT_EQ(findNoCase(path, L"äpp"), 17u);
  EXPECT_EQ(findNoCase(path, L"äpp", 18), 21u);
  EXPECT_EQ(findNoCase(path, L"PROGRAM"), 3u);
  EXPECT_EQ(findNoCase(path, L"missing"), std::wstring_view::npos);
  EXPECT_EQ(findNoCase(L"ab", L"abc"), std::wstring_view::npos);
  EXPECT_EQ(findNoCase(L"abc", L"", 2), 2u);
  EXPECT_EQ(findNoCase(L"abc", L"", 4), std::wstring_view::npos);
  EXPECT_EQ(findNoCase(L"abc", L"c", 10), std::wstring_view::npos);
  EXPECT_EQ(findNoCase(L"Мой Документ", L"документ"), 4u);

  EXPECT_TRUE(containsNoCase(L"-NoSaveLog -silent", L"-nosavelog"));
  EXPECT_FALSE(containsNoCase(L"-nosave", L"-nosavelog"));
  EXPECT_TRUE(startsWithNoCase(L"HKEY_LOCAL_MACHINE\\Software", L"hkey_local"));
  EXPECT_FALSE(startsWithNoCase(L"HK", L"HKEY"));
  EXPECT_TRUE(endsWithNoCase(L"Setup.EXE", L".exe"));
  EXPECT_FALSE(endsWithNoCase(L"exe", L".exe"));
}

TEST(TextReplace, ReplacesAllFirstAndCaseSensitive) {
  EXPECT_EQ(replaceAllNoCase(L"<InstallDir>\\bin;<INSTALLDIR>\\lib", L"<installdir>", L"C:\\App"),
            L"C:\\App\\bin;C:\\App\\lib");
  EXPECT_EQ(replaceFirstNoCase(L"<a><A><a>", L"<a>", L"x"), L"x<A><a>");
  EXPECT_EQ(replaceAllNoCase(L"Привет, ПРИВЕТ!", L"привет", L"hi"), L"hi, hi!");
  EXPECT_EQ(replaceAll(L"aA", L"a", L"b"), L"bA");
  // Matches do not overlap, and replaced text is not searched again.
  EXPECT_EQ(replaceAll(L"aaaa", L"aa", L"b"), L"bb");
  EXPECT_EQ(replaceAll(L"aaa", L"aa", L"b"), L"ba");
  EXPECT_EQ(replaceAllNoCase(L"xAx", L"a", L"aa"), L"xaax");
  EXPECT_EQ(replaceAllNoCase(L"<#><#>", L"<#>", L"\r\n"), L"\r\n\r\n");
  // An empty pattern changes nothing (and does not loop).
  EXPECT_EQ(replaceAllNoCase(L"abc", L"", L"x"), L"abc");
  EXPECT_EQ(replaceAll(L"", L"a", L"b"), L"");
  EXPECT_EQ(replaceAllNoCase(L"abc", L"abc", L""), L"");
}

TEST(TextTrim, BlanksAreSpaceAndControlCharacters) {
  EXPECT_EQ(trim(L" \t\r\n x  y \x01\x1F"), L"x  y");
  EXPECT_EQ(trim(L" \t "), L"");
  EXPECT_EQ(trim(L""), L"");
  EXPECT_EQ(trimLeft(L"  a  "), L"a  ");
  EXPECT_EQ(trimRight(L"  a  "), L"  a");
  // The no-break space and other non-ASCII spaces are text, not blanks.
  EXPECT_EQ(trim(wide({0xA0, 'a', 0x3000})), wide({0xA0, 'a', 0x3000}));
  EXPECT_TRUE(isBlank(L' '));
  EXPECT_TRUE(isBlank(L'\0'));
  EXPECT_FALSE(isBlank(L'!'));
}

TEST(TextSplit, KeepsEmptyParts) {
  EXPECT_EQ(split(L"a,b,,c,", L","), (std::vector<std::wstring>{L"a", L"b", L"", L"c", L""}));
  EXPECT_EQ(split(L"", L","), (std::vector<std::wstring>{L""}));
  EXPECT_EQ(split(L"a##b", L"##"), (std::vector<std::wstring>{L"a", L"b"}));
  EXPECT_EQ(split(L"abc", L""), (std::vector<std::wstring>{L"abc"}));
}

TEST(TextNumbers, ParseInt32) {
  struct Case {
    const wchar_t* text;
    std::optional<int32_t> value;
  };
  const Case cases[] = {
      {L"0", 0},
      {L"42", 42},
      {L"-42", -42},
      {L"+7", 7},
      {L"00012", 12},
      {L"2147483647", INT32_MAX},
      {L"-2147483648", INT32_MIN},
      {L"2147483648", std::nullopt},
      {L"-2147483649", std::nullopt},
      {L"99999999999999999999999", std::nullopt},
      {L"0x1F", 31},
      {L"0X1f", 31},
      {L"$ff", 255},
      {L"$7FFFFFFF", INT32_MAX},
      // Hexadecimal is a 32-bit pattern: the top bit makes it negative.
      {L"$FFFFFFFF", -1},
      {L"0xFFFFFFFF", -1},
      {L"$80000000", INT32_MIN},
      {L"$000000010", 16},
      {L"-$10", -16},
      {L"+0x10", 16},
      {L"$100000000", std::nullopt},
      {L"", std::nullopt},
      {L" 1", std::nullopt},
      {L"1 ", std::nullopt},
      {L"1a", std::nullopt},
      {L"1.5", std::nullopt},
      {L"0x", std::nullopt},
      {L"$", std::nullopt},
      {L"-", std::nullopt},
      {L"+", std::nullopt},
      {L"--1", std::nullopt},
      {L"$G", std::nullopt},
      {L"0x-1", std::nullopt},
      {L"yes", std::nullopt},
      {L"\x0663", std::nullopt},  // ARABIC-INDIC DIGIT THREE
      {L"\xFF11", std::nullopt},  // FULLWIDTH DIGIT ONE
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "text: " << testing::PrintToString(std::wstring(c.text)));
    EXPECT_EQ(parseInt32(c.text), c.value);
  }
}

TEST(TextNumbers, ParseInt64) {
  struct Case {
    const wchar_t* text;
    std::optional<int64_t> value;
  };
  const Case cases[] = {
      {L"9223372036854775807", INT64_MAX},
      {L"-9223372036854775808", INT64_MIN},
      {L"9223372036854775808", std::nullopt},
      {L"-9223372036854775809", std::nullopt},
      {L"4294967296", 4294967296},
      // 64 bits wide: no sign extension from 32 bits.
      {L"$FFFFFFFF", 0xFFFFFFFFll},
      {L"$FFFFFFFFFFFFFFFF", -1},
      {L"0x8000000000000000", INT64_MIN},
      {L"$10000000000000000", std::nullopt},
      {L"-0x8000000000000000", std::nullopt},
      {L"", std::nullopt},
      {L"12 ", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "text: " << testing::PrintToString(std::wstring(c.text)));
    EXPECT_EQ(parseInt64(c.text), c.value);
  }
}

TEST(TextNumbers, ParseDecimalU64) {
  EXPECT_EQ(parseDecimalU64("0000107849"), 107849u);
  EXPECT_EQ(parseDecimalU64("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(parseDecimalU64("18446744073709551616"), std::nullopt);
  EXPECT_EQ(parseDecimalU64(""), std::nullopt);
  EXPECT_EQ(parseDecimalU64("+1"), std::nullopt);
  EXPECT_EQ(parseDecimalU64("-1"), std::nullopt);
  EXPECT_EQ(parseDecimalU64("$10"), std::nullopt);
  EXPECT_EQ(parseDecimalU64("12a"), std::nullopt);
  EXPECT_EQ(parseDecimalU64(" 1"), std::nullopt);
}

TEST(TextNumbers, FormatsAndParsesBack) {
  EXPECT_EQ(fromInt(0), L"0");
  EXPECT_EQ(fromInt(-5), L"-5");
  EXPECT_EQ(fromInt(INT64_MIN), L"-9223372036854775808");
  EXPECT_EQ(fromUInt(UINT64_MAX), L"18446744073709551615");
  for (int64_t v : {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{1234567890123}, INT64_MIN, INT64_MAX})
    EXPECT_EQ(parseInt64(fromInt(v)), v);
}

TEST(TextUtf8, RoundTripsEveryEncodedLength) {
  // 1, 2, 3 and 4 bytes: A, ä, €, and U+1D11E (a surrogate pair in UTF-16).
  const std::wstring text = L"A\u00E4\u20AC\U0001D11E\u0416";
  const std::string bytes = "A\xC3\xA4\xE2\x82\xAC\xF0\x9D\x84\x9E\xD0\x96";
  EXPECT_EQ(toUtf8(text), bytes);
  EXPECT_EQ(fromUtf8(bytes), text);
  EXPECT_EQ(fromUtf8(bytes).size(), kWide16 ? 6u : 5u);
  EXPECT_EQ(fromUtf8(""), L"");
  EXPECT_EQ(toUtf8(L""), "");

  std::wstring built;
  appendCodePoint(built, 0x1D11E);
  EXPECT_EQ(built, L"\U0001D11E");
  EXPECT_EQ(toUtf8(built), "\xF0\x9D\x84\x9E");
}

TEST(TextUtf8, InvalidBytesBecomeReplacementCharacters) {
  struct Case {
    std::string bytes;
    std::wstring text;
  };
  const std::wstring r = L"\uFFFD";
  const Case cases[] = {
      {"\x80", r},                                   // lone continuation byte
      {"a\xFF" "b", L"a" + r + L"b"},                // byte that never starts a sequence
      {"\xC3", r},                                   // truncated at the end
      {"\xC3(", r + L"("},                           // broken by an ASCII byte, which survives
      {"\xE2\x82", r},                               // two of three bytes
      {"\xE2\x82" "A\xC3\xA4", r + L"A\u00E4"},      // resynchronises on the next character
      {"\xC0\xAF", r},                               // overlong "/"
      {"\xE0\x80\xAF", r},                           // overlong "/" in three bytes
      {"\xED\xA0\x80", r},                           // encoded surrogate
      {"\xF4\x90\x80\x80", r},                       // above U+10FFFF
      {"\xF0\x9D\x84", r},                           // truncated four-byte sequence
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(fromUtf8(c.bytes), c.text);
  }
}

TEST(TextUtf8, UnpairedSurrogatesAreWrittenAsReplacement) {
  EXPECT_EQ(toUtf8(wide({0xD800})), "\xEF\xBF\xBD");
  EXPECT_EQ(toUtf8(wide({'a', 0xDC00, 'b'})), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(toUtf8(wide({0xD834, 'x'})), "\xEF\xBF\xBDx");
  if constexpr (!kWide16) {
    // A 32-bit wchar_t can hold values that are no code point at all.
    EXPECT_EQ(toUtf8(wide({0x110000})), "\xEF\xBF\xBD");
    std::wstring out;
    appendCodePoint(out, 0x110000);
    EXPECT_EQ(out, L"\uFFFD");
  }
}

}  // namespace
}  // namespace qx::text
