// Setting and taking out one key of an INI file's text without disturbing the rest.
#include "core/ini_text.h"

#include <gtest/gtest.h>

#include "core/ini.h"
#include "core/text.h"

namespace qx {
namespace {

// Each case runs setIniValue on a whole file text and compares the entire result, so the change
// must stay within one line or one inserted block. Section and key are matched without regard to
// case: in the first case "opt"/"COLOR" finds "[Opt]" and "  Color = red", and only the text after
// "=" changes.
TEST(IniText, SetKeepsEverythingElse) {
  const struct {
    const char* name;
    const wchar_t* text;
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
    const wchar_t* expected;
  } cases[] = {
      {"an existing key keeps its spelling, spacing and place", L"; top\r\n[Opt]\r\n  Color = red\r\nb=2\r\n",
       L"opt", L"COLOR", L"blue", L"; top\r\n[Opt]\r\n  Color = blue\r\nb=2\r\n"},
      {"only the first of a repeated key changes", L"[A]\r\nk=1\r\nk=2\r\n", L"A", L"k", L"9",
       L"[A]\r\nk=9\r\nk=2\r\n"},
      {"a value holding '=' is replaced whole", L"[A]\r\nk=a=b\r\n", L"A", L"k", L"c", L"[A]\r\nk=c\r\n"},
      {"a new key goes after the section's last line, before the blank line",
       L"[A]\r\nx=1\r\n; note\r\n\r\n[B]\r\ny=2\r\n", L"A", L"New", L"v",
       L"[A]\r\nx=1\r\n; note\r\nNew=v\r\n\r\n[B]\r\ny=2\r\n"},
      {"a key of a section named twice: found in the second block",
       L"[S]\r\na=1\r\n[T]\r\n[s]\r\nk=old\r\n", L"S", L"k", L"new", L"[S]\r\na=1\r\n[T]\r\n[s]\r\nk=new\r\n"},
      {"a new key of a section named twice goes to its last block", L"[S]\r\na=1\r\n[T]\r\n[s]\r\nb=2\r\n", L"S",
       L"c", L"3", L"[S]\r\na=1\r\n[T]\r\n[s]\r\nb=2\r\nc=3\r\n"},
      {"an empty section gets its first key", L"[A]\r\n\r\n[B]\r\n", L"A", L"k", L"1", L"[A]\r\nk=1\r\n\r\n[B]\r\n"},
      {"the last line without a line break", L"[A]\nx=1", L"A", L"k", L"2", L"[A]\nx=1\nk=2\n"},
      {"a new section goes to the end after a blank line, in the file's line ending", L"[A]\nx=1\n", L" B ",
       L" k ", L"v", L"[A]\nx=1\n\n[B]\nk=v\n"},
      {"no second blank line", L"[A]\r\nx=1\r\n\r\n", L"B", L"k", L"v", L"[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"},
      {"a file without a final line break", L"[A]\r\nx=1", L"B", L"k", L"v", L"[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"},
      {"an empty file", L"", L"Sec", L"k", L"", L"[Sec]\r\nk=\r\n"},
      {"a key before any section is not in a section", L"k=0\r\n", L"A", L"k", L"1", L"k=0\r\n\r\n[A]\r\nk=1\r\n"},
      {"a commented-out key is no key", L"[A]\r\n;k=old\r\n", L"A", L"k", L"1", L"[A]\r\n;k=old\r\nk=1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case here is writable, so an empty optional is a failure, and ASSERT ends the test
    // before *r is dereferenced.
    const auto r = setIniValue(c.text, c.section, c.key, c.value);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(text::toUtf8(*r), text::toUtf8(c.expected));
    // What is written reads back as written.
    EXPECT_EQ(IniDocument::parse(*r).readString(text::trim(c.section), text::trim(c.key)), c.value);
    // iniKeyExists gets the untrimmed names, so it must apply the same trimming and case folding
    // to find what was written.
    EXPECT_TRUE(iniKeyExists(*r, c.section, c.key));
  }
}

// A key that would read back as something else, or spill into further lines
// of the file, is not written at all.
TEST(IniText, SetRefusesWhatOneLineCannotHold) {
  // Each case is a section, key and value that one key line cannot hold: a line break anywhere, a
  // blank key, a key holding "=" or starting with ";" or "[", or a section name holding "]".
  const struct {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
  } cases[] = {
      {L"A", L"k", L"line\r\n[Injected]"}, {L"A", L"k", L"a\nb"}, {L"A\r\nB", L"k", L"v"}, {L"A", L"a\nb", L"v"},
      {L"A", L"  ", L"v"},                 {L"A", L"a=b", L"v"},  {L"A", L";k", L"v"},     {L"A", L"[k]", L"v"},
      {L"A]", L"k", L"v"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(text::toUtf8(std::wstring(c.section) + L"/" + c.key + L"/" + c.value));
    // The same file is used for every case; a refused call yields no text at all.
    EXPECT_FALSE(setIniValue(L"[A]\r\nk=1\r\n", c.section, c.key, c.value).has_value());
  }
}

TEST(IniText, KeyExists) {
  // The text holds a key before any section, a commented-out "k" under [A], and "Key" with only
  // blanks after "=", so each assertion below tests one of these.
  const wchar_t* text = L"top=1\r\n[A]\r\n ; k=0\r\n Key = \r\n[B]\r\nother=1\r\n";
  EXPECT_TRUE(iniKeyExists(text, L"a", L"KEY"));  // present with an empty value
  EXPECT_FALSE(iniKeyExists(text, L"A", L"k"));
  EXPECT_FALSE(iniKeyExists(text, L"B", L"key"));
  EXPECT_FALSE(iniKeyExists(text, L"C", L"key"));
  // An empty section name does not reach "top=1", the key before the first header.
  EXPECT_FALSE(iniKeyExists(text, L"", L"top"));
}

// A section whose last key goes loses its header and the blank lines after it but keeps its
// comments: removing Color from [Ours] leaves "; note" right before [After]. A section named twice
// loses the key from both blocks.
TEST(IniText, RemovesTheKeyAndAnEmptiedSectionOnly) {
  const struct {
    const char* name;
    const wchar_t* text;
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* expected;
    bool found;
    bool sectionRemoved;
  } cases[] = {
      {"other keys and comments stay", L"; top\r\n[Opt]\r\na=1\r\nColor=red\r\n; keep me\r\nb=2\r\n",
       L"Opt", L"color", L"; top\r\n[Opt]\r\na=1\r\n; keep me\r\nb=2\r\n", true, false},
      {"emptied section goes with its blank lines, its comments stay",
       L"[Keep]\r\nx=1\r\n\r\n[Ours]\r\n; note\r\nColor = red\r\n\r\n[After]\r\ny=2\r\n", L" ours ", L"Color",
       L"[Keep]\r\nx=1\r\n\r\n; note\r\n[After]\r\ny=2\r\n", true, true},
      {"a section named twice is one section",
       L"[S]\r\nk=1\r\n[T]\r\nz=0\r\n[s]\r\nk=2\r\nm=3\r\n", L"S", L"K",
       L"[S]\r\n[T]\r\nz=0\r\n[s]\r\nm=3\r\n", true, false},
      {"the same key in another section stays", L"[A]\r\nk=1\r\n[B]\r\nk=2\r\n", L"B", L"k",
       L"[A]\r\nk=1\r\n", true, true},
      {"a missing key changes nothing", L"[A]\r\nk=1\r\n", L"A", L"missing", L"[A]\r\nk=1\r\n", false, false},
      {"a missing section changes nothing", L"[A]\r\nk=1\r\n", L"B", L"k", L"[A]\r\nk=1\r\n", false, false},
      {"LF endings and no final line break", L"[A]\nk=1\nj=2", L"A", L"j", L"[A]\nk=1\n", true, false},
      {"a value holding '=' and a commented-out key", L"[A]\n;k=old\nk=a=b\n", L"A", L"k", L";k=old\n", true,
       true},
      {"keys before any section are not in a section", L"k=0\n[A]\nk=1\n", L"A", L"k", L"k=0\n", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The result is a plain struct, not an optional: a missing key or section gives back the input
    // with keyFound false.
    const auto r = removeIniKey(c.text, c.section, c.key);
    EXPECT_EQ(text::toUtf8(r.text), text::toUtf8(c.expected));
    EXPECT_EQ(r.keyFound, c.found);
    EXPECT_EQ(r.sectionRemoved, c.sectionRemoved);
  }
}

// What the setup adds, the uninstaller's removal takes out again to the byte.
TEST(IniText, SetThenRemoveGivesTheFileBack) {
  const std::wstring original = L"; settings\r\n[Opt]\r\nColor=red\r\n\r\n[Other]\r\nx=1\r\n";
  for (const wchar_t* section : {L"Opt", L"Other", L"New"}) {
    SCOPED_TRACE(text::toUtf8(section));
    const auto added = setIniValue(original, section, L"Added", L"1");
    ASSERT_TRUE(added.has_value());
    // Adding to an existing section undoes exactly; a new section was set off by a blank line that
    // removal leaves behind, hence the extra "\r\n" for New.
    EXPECT_EQ(text::toUtf8(removeIniKey(*added, section, L"Added").text),
              text::toUtf8(std::wstring(section) == L"New" ? original + L"\r\n" : original));
  }
}

}  // namespace
}  // namespace qx
