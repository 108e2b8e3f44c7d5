/*
 * Tests IniDocument, the reader and writer of the setup script's INI dialect. loadScript turns
 * kScript, a UTF-8 file image with a mark and CR LF line ends, into one shared document through
 * encoding::decodeUtf8 and IniDocument::parse. The parse, read and write tests all use that
 * document. Other tests parse small literals so that the exact serialize output can be checked:
 * sections in order, each line ending in CR LF, and one blank line between sections.
 */
#include "core/ini.h"

#include <gtest/gtest.h>

#include "core/encoding.h"
#include "core/text.h"

namespace qx {
namespace {

using Keys = std::vector<std::wstring>;

// A setup script as the file holds it: UTF-8 with a byte-order mark, CR LF.
const char* const kScript =
    "\xEF\xBB\xBF"
    "; written by the builder\r\n"
    "Orphan=before any section\r\n"
    "[Setup]\r\n"
    "  AppName =  My App  \r\n"
    "\tInstallLevel\t=\t2\r\n"
    "  ; an indented comment\r\n"
    "\r\n"
    "MainExe=\r\n"
    "Formula = a = b \r\n"
    "Path=C:\\a;b\r\n"
    "a line without an equals sign\r\n"
    "=no key\r\n"
    "Hex1=0x1F\r\n"
    "Hex2=$ff\r\n"
    "HexNeg=$FFFFFFFF\r\n"
    "Negative=-5\r\n"
    "Word=yes\r\n"
    "Two=2\r\n"
    "Zero=0\r\n"
    "Junk=12abc\r\n"
    "Gr\xC3\xB6\xC3\x9F" "e=\xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC\r\n"
    "[Files]\r\n"
    "0=a.txt?1\r\n"
    "1=b.txt?0\r\n"
    "[ \xD0\x9D\xD0\xB0\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xB8 ]\r\n"  // [ Настройки ]
    "\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87=\xD0\x97\xD0\xBD\xD0\xB0\xD1\x87\r\n"           // Ключ=Знач
    "[Empty]\r\n"
    "[setup]\r\n"
    "Late=added by the second header\r\n"
    "appname=second value is ignored\r\n";

// decodeUtf8 strips the leading mark before parse sees the text, and each call builds a fresh
// document, so no test sees another's changes.
IniDocument loadScript() { return IniDocument::parse(encoding::decodeUtf8(kScript)); }

TEST(IniParse, DialectOfTheSetupScript) {
  const IniDocument doc = loadScript();
  // The byte-order mark is gone, lines before the first section are dropped,
  // a section named twice is one section, and sections keep their first spelling.
  EXPECT_EQ(doc.sections(), (Keys{L"Setup", L"Files", L"Настройки", L"Empty"}));
  EXPECT_EQ(doc.readString(L"Setup", L"AppName"), L"My App");
  EXPECT_EQ(doc.readString(L"Setup", L"InstallLevel"), L"2");
  // Split at the first "=", both sides trimmed; ";" inside a value is text.
  EXPECT_EQ(doc.readString(L"Setup", L"Formula"), L"a = b");
  EXPECT_EQ(doc.readString(L"Setup", L"Path"), L"C:\\a;b");
  EXPECT_EQ(doc.readString(L"Setup", L"Größe"), L"äöü €");
  EXPECT_EQ(doc.readString(L"Настройки", L"Ключ"), L"Знач");
  // "Late" sits under the later "[setup]" header; because section names compare without case, it
  // joins Setup, which keeps its first spelling.
  EXPECT_EQ(doc.readString(L"Setup", L"Late"), L"added by the second header");
  // A key written twice reads as its first value.
  EXPECT_EQ(doc.readString(L"Setup", L"AppName", L"x"), L"My App");

  // Lines before any section, comment lines, lines without "=" and "=no key" with its empty name
  // all leave no key behind.
  EXPECT_FALSE(doc.keyExists(L"Setup", L"Orphan"));
  EXPECT_FALSE(doc.keyExists(L"Setup", L"; an indented comment"));
  EXPECT_FALSE(doc.keyExists(L"Setup", L""));
  EXPECT_FALSE(doc.keyExists(L"Setup", L"a line without an equals sign"));
  // A section with no keys still exists; a missing section gives an empty key list and a zero
  // count rather than failing.
  EXPECT_TRUE(doc.sectionExists(L"Empty"));
  EXPECT_EQ(doc.keyCount(L"Empty"), 0u);
  EXPECT_EQ(doc.keys(L"Missing"), Keys{});
  EXPECT_EQ(doc.keyCount(L"Missing"), 0u);
}

// Case folding reaches beyond ASCII: "GRÖßE" finds "Größe", and the Cyrillic section and key match
// in either case.
TEST(IniParse, NamesCompareWithoutCase) {
  const IniDocument doc = loadScript();
  EXPECT_EQ(doc.readString(L"SETUP", L"appname"), L"My App");
  EXPECT_EQ(doc.readInteger(L"setup", L"INSTALLLEVEL", 1), 2);
  EXPECT_EQ(doc.readString(L"Setup", L"GRÖßE"), L"äöü €");
  EXPECT_EQ(doc.readString(L"НАСТРОЙКИ", L"ключ"), L"Знач");
  EXPECT_TRUE(doc.sectionExists(L"files"));
  EXPECT_TRUE(doc.keyExists(L"FILES", L"0"));
}

TEST(IniParse, KeysKeepFileOrder) {
  const IniDocument doc = loadScript();
  EXPECT_EQ(doc.keys(L"Files"), (Keys{L"0", L"1"}));
  // keys() lists every stored key in file order, including "Late" from the second header and the
  // duplicate "appname", although readString returns only the first AppName value.
  EXPECT_EQ(doc.keys(L"Setup"), (Keys{L"AppName", L"InstallLevel", L"MainExe", L"Formula", L"Path", L"Hex1", L"Hex2",
                                      L"HexNeg", L"Negative", L"Word", L"Two", L"Zero", L"Junk", L"Größe", L"Late",
                                      L"appname"}));
}

// Lone LF, CR LF, lone CR and blanks around names all parse alike. serialize always writes CR LF
// and puts a blank line only between sections. Empty text serializes to empty, and a last line
// without a line end is still read.
TEST(IniParse, LineEndsAndBlanksDoNotMatter) {
  const std::wstring lf = L"[A]\nx=1\n[B]\ny = 2\n";
  const std::wstring crlf = L"[A]\r\nx=1\r\n[B]\r\ny = 2\r\n";
  const std::wstring cr = L"[A]\rx=1\r[B]\ry = 2";
  const std::wstring mixed = L"  [ A ]  \r\n\n\t x=1\t\r\n\r\n[B]\ny=2";
  const std::wstring expected = IniDocument::parse(lf).serialize();
  EXPECT_EQ(expected, L"[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
  for (const auto& text : {crlf, cr, mixed}) EXPECT_EQ(IniDocument::parse(text).serialize(), expected);
  EXPECT_EQ(IniDocument::parse(L"").serialize(), L"");
  EXPECT_EQ(IniDocument::parse(L"[A]\r\nlast=no line end").readString(L"A", L"last"), L"no line end");
}

TEST(IniRead, EmptyValueIsTextButNotANumber) {
  const IniDocument doc = loadScript();
  // Present with an empty value: the empty text, not the default.
  EXPECT_EQ(doc.readString(L"Setup", L"MainExe", L"default.exe"), L"");
  EXPECT_TRUE(doc.keyExists(L"Setup", L"MainExe"));
  ASSERT_NE(doc.find(L"Setup", L"MainExe"), nullptr);
  // Missing: the default.
  EXPECT_EQ(doc.readString(L"Setup", L"UninstallFile", L"Uninstall.exe"), L"Uninstall.exe");
  EXPECT_EQ(doc.readString(L"NoSection", L"Key", L"d"), L"d");
  EXPECT_EQ(doc.find(L"Setup", L"UninstallFile"), nullptr);
  // As numbers, empty and missing both give the default.
  EXPECT_EQ(doc.readInteger(L"Setup", L"MainExe", 7), 7);
  EXPECT_EQ(doc.readInteger(L"Setup", L"Missing", -1), -1);
  // readBool falls back to its default for an empty value, so the result follows the default
  // either way.
  EXPECT_TRUE(doc.readBool(L"Setup", L"MainExe", true));
  EXPECT_FALSE(doc.readBool(L"Setup", L"MainExe", false));
}

// readInteger takes decimal, "0x" hex and "$" hex. "$FFFFFFFF" comes back as -1, wrapped to 32
// bits. "12abc", "yes" and plain text give the default 99, with no partial number. readBool is
// true for any nonzero number and false for 0; for text that is no number it returns the default,
// so "yes" is false when the default is false.
TEST(IniRead, IntegersAndBooleans) {
  const IniDocument doc = loadScript();
  struct Case {
    const wchar_t* key;
    int32_t integer;  // read with default 99
    bool whenDefaultFalse;
    bool whenDefaultTrue;
  };
  const Case cases[] = {
      {L"InstallLevel", 2, true, true},  {L"Hex1", 31, true, true},     {L"Hex2", 255, true, true},
      {L"HexNeg", -1, true, true},       {L"Negative", -5, true, true}, {L"Two", 2, true, true},
      {L"Zero", 0, false, false},        {L"Junk", 99, false, true},    {L"Word", 99, false, true},
      {L"AppName", 99, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.key)));
    EXPECT_EQ(doc.readInteger(L"Setup", c.key, 99), c.integer);
    EXPECT_EQ(doc.readBool(L"Setup", c.key, false), c.whenDefaultFalse);
    EXPECT_EQ(doc.readBool(L"Setup", c.key, true), c.whenDefaultTrue);
  }
}

// A key written under another spelling is replaced in place and keeps its file spelling "AppName".
// New keys go to the end of their section, before the blank separator line. An unknown section is
// appended at the end of the document. writeBool writes 1 or 0, and writeInteger writes decimal.
TEST(IniWrite, ReplacesInPlaceAndAppendsNewKeysAndSections) {
  IniDocument doc = IniDocument::parse(L"[General]\r\nAppName=Old\r\nGUID={1}\r\n\r\n[Other]\r\nk=v\r\n");
  doc.writeString(L"general", L"APPNAME", L"New");  // existing key, other spelling
  doc.writeString(L"General", L"InstallDir", L"C:\\App");
  doc.writeInteger(L"General", L"Count", -12);
  doc.writeBool(L"General", L"x64", true);
  doc.writeBool(L"Other", L"flag", false);
  doc.writeString(L"New Section", L"0", L"a*?b");
  EXPECT_EQ(doc.serialize(),
            L"[General]\r\nAppName=New\r\nGUID={1}\r\nInstallDir=C:\\App\r\nCount=-12\r\nx64=1\r\n"
            L"\r\n[Other]\r\nk=v\r\nflag=0\r\n"
            L"\r\n[New Section]\r\n0=a*?b\r\n");
  EXPECT_EQ(doc.readInteger(L"General", L"Count", 0), -12);
  EXPECT_TRUE(doc.readBool(L"general", L"X64", false));
}

// Serialize, parse and serialize again must give the same text, sections, keys and values. The
// "<missing>" default shows up if a key was lost. The same holds after a trip through
// encodeUtf8WithBom and decodeUtf8.
TEST(IniWrite, SerializeRoundTrip) {
  const IniDocument doc = loadScript();
  const std::wstring text = doc.serialize();
  const IniDocument again = IniDocument::parse(text);
  EXPECT_EQ(again.serialize(), text);
  ASSERT_EQ(again.sections(), doc.sections());
  for (const auto& s : doc.sections()) {
    ASSERT_EQ(again.keys(s), doc.keys(s));
    for (const auto& k : doc.keys(s)) EXPECT_EQ(again.readString(s, k, L"<missing>"), doc.readString(s, k));
  }
  // Written out as UTF-8 with a mark and read back, nothing changes either.
  const auto bytes = encoding::encodeUtf8WithBom(text);
  EXPECT_EQ(IniDocument::parse(encoding::decodeUtf8(bytes)).serialize(), text);
}

// deleteKey removes every key whose name matches without case, here both "b" and "B". The keys
// after it stay findable and are rewritten in place, while a re-added "b" goes to the end of the
// section.
TEST(IniWrite, DeleteKey) {
  IniDocument doc = IniDocument::parse(L"[S]\r\na=1\r\nb=2\r\nB=dup\r\nc=3\r\n");
  doc.deleteKey(L"s", L"b");  // every spelling of the name goes
  EXPECT_FALSE(doc.keyExists(L"S", L"b"));
  EXPECT_EQ(doc.keys(L"S"), (Keys{L"a", L"c"}));
  // The keys behind the deleted one are still found, and written in place.
  EXPECT_EQ(doc.readString(L"S", L"c"), L"3");
  doc.writeString(L"S", L"C", L"30");
  doc.writeString(L"S", L"b", L"again");
  EXPECT_EQ(doc.serialize(), L"[S]\r\na=1\r\nc=30\r\nb=again\r\n");
  // Deleting a missing key or a key of a missing section changes nothing.
  doc.deleteKey(L"S", L"missing");
  doc.deleteKey(L"Missing", L"a");
  EXPECT_EQ(doc.serialize(), L"[S]\r\na=1\r\nc=30\r\nb=again\r\n");
}

// After eraseSection, the sections that followed it are still found by name. Writing to the erased
// name creates the section again at the end of the document.
TEST(IniWrite, EraseSection) {
  IniDocument doc = IniDocument::parse(L"[A]\r\nk=1\r\n[B]\r\nk=2\r\n[C]\r\nk=3\r\n");
  doc.eraseSection(L"a");
  EXPECT_FALSE(doc.sectionExists(L"A"));
  EXPECT_EQ(doc.sections(), (Keys{L"B", L"C"}));
  // Sections behind the erased one are still found by name.
  EXPECT_EQ(doc.readString(L"C", L"k"), L"3");
  EXPECT_EQ(doc.readString(L"B", L"k"), L"2");
  doc.writeString(L"C", L"j", L"4");
  doc.writeString(L"A", L"k", L"new");  // comes back at the end
  EXPECT_EQ(doc.serialize(), L"[B]\r\nk=2\r\n\r\n[C]\r\nk=3\r\nj=4\r\n\r\n[A]\r\nk=new\r\n");
  doc.eraseSection(L"Missing");
  EXPECT_EQ(doc.sections(), (Keys{L"B", L"C", L"A"}));
}

}  // namespace
}  // namespace qx
