// Taking a key out of an INI file's text without disturbing the rest.
#include <gtest/gtest.h>

#include "core/text.h"
#include "uninstall/ini_edit.h"

namespace qx::uninstall {
namespace {

// Feeds removeIniKey an INI text, a section and a key, and compares the returned text, keyFound
// and sectionRemoved with each row. The rows show that names match without regard to case or
// surrounding blanks. Every line of the key goes, in every part of a section written twice. A
// section header goes only when no key is left below it, taking the blank lines after it but not
// its comments. Line endings, other sections and keys before the first section stay as they were.
struct Case {
  const char* name;
  const wchar_t* text;
  const wchar_t* section;
  const wchar_t* key;
  const wchar_t* expected;
  bool found;
  bool sectionRemoved;
};

TEST(IniEdit, RemovesTheKeyAndAnEmptiedSectionOnly) {
  const Case cases[] = {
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
    // The second row's " ours " differs from [Ours] in case and blanks and still finds it.
    const auto r = removeIniKey(c.text, c.section, c.key);
    EXPECT_EQ(text::toUtf8(r.text), text::toUtf8(c.expected));
    EXPECT_EQ(r.keyFound, c.found);
    EXPECT_EQ(r.sectionRemoved, c.sectionRemoved);
  }
}

}  // namespace
}  // namespace qx::uninstall
