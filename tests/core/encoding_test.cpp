#include "core/encoding.h"

#include <gtest/gtest.h>

namespace qx::encoding {
namespace {

using namespace std::string_literals;

TEST(EncodingBom, Utf8MarkIsSkipped) {
  const auto d = decodeWithBom("\xEF\xBB\xBF" "A\xC3\xA4\xE2\x82\xAC");
  EXPECT_EQ(d.kind, Kind::Utf8);
  EXPECT_EQ(d.text, L"A\u00E4\u20AC");

  const auto onlyMark = decodeWithBom("\xEF\xBB\xBF");
  EXPECT_EQ(onlyMark.kind, Kind::Utf8);
  EXPECT_EQ(onlyMark.text, L"");
}

TEST(EncodingBom, Utf16BothByteOrdersWithSurrogatePair) {
  // "A", "ä", U+1D11E (D834 DD1E), CR LF.
  const auto le = decodeWithBom("\xFF\xFE" "A\0" "\xE4\0" "\x34\xD8\x1E\xDD" "\r\0\n\0"s);
  EXPECT_EQ(le.kind, Kind::Utf16LE);
  EXPECT_EQ(le.text, L"A\u00E4\U0001D11E\r\n");

  const auto be = decodeWithBom("\xFE\xFF" "\0A" "\0\xE4" "\xD8\x34\xDD\x1E" "\0\r\0\n"s);
  EXPECT_EQ(be.kind, Kind::Utf16BE);
  EXPECT_EQ(be.text, L"A\u00E4\U0001D11E\r\n");
}

TEST(EncodingBom, Utf16DamageIsContained) {
  // An unpaired high surrogate becomes U+FFFD and the next unit survives; an
  // odd final byte is dropped.
  const auto d = decodeWithBom("\xFF\xFE" "\x34\xD8" "B\0" "C"s);
  EXPECT_EQ(d.kind, Kind::Utf16LE);
  EXPECT_EQ(d.text, L"\uFFFDB");
  // A low surrogate alone, and a high surrogate at the very end.
  EXPECT_EQ(decodeWithBom("\xFF\xFE" "\x1E\xDD" "\x34\xD8"s).text, L"\uFFFD\uFFFD");
}

TEST(EncodingBom, NoMarkMeansWindows1252) {
  const auto d = decodeWithBom("Preis: 5\x80, \x93Zitat\x94 \xE4\xF6\xFC\xDF \x8A\x9F \x81");
  EXPECT_EQ(d.kind, Kind::Ansi);
  EXPECT_EQ(d.text, L"Preis: 5\u20AC, \u201CZitat\u201D \u00E4\u00F6\u00FC\u00DF \u0160\u0178 \u0081");
  // UTF-8 bytes without a mark are not guessed at: they read as two ANSI characters.
  EXPECT_EQ(decodeWithBom("\xC3\xA4").text, L"\u00C3\u00A4");
  EXPECT_EQ(decodeWithBom("").kind, Kind::Ansi);
}

TEST(EncodingBom, GivenAnsiDecoderReplacesTheDefault) {
  const AnsiDecoder custom = [](std::string_view bytes) { return L"decoded:" + std::wstring(bytes.begin(), bytes.end()); };
  EXPECT_EQ(decodeWithBom("abc", custom).text, L"decoded:abc");
  // Text with a mark never reaches it.
  EXPECT_EQ(decodeWithBom("\xEF\xBB\xBF" "abc", custom).text, L"abc");
}

TEST(EncodingWindows1252, EveryByteOfTheHighHalf) {
  std::string all;
  for (int b = 0x80; b <= 0xFF; ++b) all.push_back(static_cast<char>(b));
  const std::wstring text = decodeWindows1252(all);
  ASSERT_EQ(text.size(), 128u);
  EXPECT_EQ(static_cast<uint32_t>(text[0x80 - 0x80]), 0x20ACu);
  EXPECT_EQ(static_cast<uint32_t>(text[0x85 - 0x80]), 0x2026u);
  EXPECT_EQ(static_cast<uint32_t>(text[0x99 - 0x80]), 0x2122u);
  // Unassigned bytes map to the C1 control of the same number.
  for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(static_cast<uint32_t>(text[b - 0x80]), static_cast<uint32_t>(b));
  // 0xA0..0xFF are Latin-1.
  for (int b = 0xA0; b <= 0xFF; ++b) EXPECT_EQ(static_cast<uint32_t>(text[b - 0x80]), static_cast<uint32_t>(b));
}

TEST(EncodingUtf8, DecodeSkipsOnlyALeadingMark) {
  EXPECT_EQ(decodeUtf8("\xEF\xBB\xBF[Setup]"), L"[Setup]");
  EXPECT_EQ(decodeUtf8("[Setup]"), L"[Setup]");
  EXPECT_EQ(decodeUtf8("a\xEF\xBB\xBF"), L"a\uFEFF");
  const std::string encoded = encodeUtf8WithBom(L"Gr\u00FC\u00DFe \U0001D11E");
  EXPECT_EQ(encoded, "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e \xF0\x9D\x84\x9E");
  const auto back = decodeWithBom(encoded);
  EXPECT_EQ(back.kind, Kind::Utf8);
  EXPECT_EQ(back.text, L"Gr\u00FC\u00DFe \U0001D11E");
}

}  // namespace
}  // namespace qx::encoding
