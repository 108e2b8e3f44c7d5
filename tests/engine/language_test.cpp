// Language files: the choice of a language, its texts with the program's
// defaults, language variants of script values, and <APPNAMEVERSION>.
#include <gtest/gtest.h>

#include "app/exits.h"
#include "engine/test_session.h"
#include "script/language.h"

namespace qx::test {
namespace {

// Put in front of a language file's bytes: such a file must still be read like a plain one.
const std::string kBom = "\xEF\xBB\xBF";

using test::endedWith;

TEST(LanguageVariant, PicksTheCurrentLanguagesText) {
  TestSession t;
  t->language.names = {L"English", L"German", L"Portuguese", L"BrazilianPortuguese"};
  struct Case {
    int selected;
    const wchar_t* value;
    const wchar_t* expected;
  };
  // The text after "#" holds Name[text] pairs, and the selected name is found without case. When
  // nothing is selected, the name is not found or the bracket is unclosed, the part before "#" is
  // returned. With Portuguese selected, "Portuguese[" is first found inside
  // "BrazilianPortuguese[", so the result is br.
  const Case cases[] = {
      {1, L"Plain text", L"Plain text"},
      {1, L"Hello#German[Hallo]French[Salut]", L"Hallo"},
      {0, L"Hello#German[Hallo]French[Salut]", L"Hello"},      // no variant: the default
      {0, L"Hello German[Hallo]", L"Hello German[Hallo]"},      // no "#": the whole value
      {1, L"Hello#german[Hallo]", L"Hallo"},                    // the name in any case
      {1, L"Hello#German[Hallo", L"Hello"},                     // unclosed: the default
      {2, L"x#BrazilianPortuguese[br]Portuguese[pt]", L"br"},   // a shorter name inside a longer one matches first
      {-1, L"Hello#German[Hallo]", L"Hello"},                   // nothing selected yet
  };
  for (const Case& c : cases) {
    t->language.selected = c.selected;
    EXPECT_EQ(languageVariant(*t, c.value), c.expected) << c.value;
  }
  // -nosublng turns variants off: the whole value, "#" part included, comes back.
  t.setScript(L"[Setup]\nSetupParameters=-nosublng\n");
  t->language.selected = 1;
  EXPECT_EQ(languageVariant(*t, L"Hello#German[Hallo]"), L"Hello#German[Hallo]");
}

// The language name comes from the file name before qx.lng. With a single file, that file's
// language is used even though the script names German.
TEST(LanguageChoice, OneFileIsUsedWhateverTheScriptSays) {
  TestSession t(L"[Setup]\nLanguage=German\n");
  t.file(L"Frenchqx.lng", kBom + "[Title]\n0=Installation\n");
  chooseLanguage(*t);
  ASSERT_EQ(t->language.names, std::vector<std::wstring>{L"French"});
  EXPECT_EQ(t->language.selectedName(), L"French");
}

TEST(LanguageChoice, ScriptLanguageThenAutomaticDetection) {
  // The system's language id under method 0. Local's file carries it, so automatic detection picks
  // Local.
  const uint16_t system = *systemLanguageId(0);
  TestSession t(L"[Setup]\nLanguage=german\n");
  t.file(L"Englishqx.lng", "[Info]\nid=1\n");
  t.file(L"Germanqx.lng", "[Info]\nid=1031\n");
  t.file(L"Localqx.lng", "[Info]\nid=" + std::to_string(system) + "\n");
  // Without detection, the script's Language=german selects German regardless of letter case.
  chooseLanguage(*t);
  EXPECT_EQ(t->language.names.size(), 3u);
  EXPECT_EQ(t->language.selectedName(), L"German");

  t.setScript(L"[Setup]\nLanguage=German\nAutoDetectLanguage=1\n");
  chooseLanguage(*t);
  EXPECT_EQ(t->language.selectedName(), L"Local");
  EXPECT_EQ(t->language.names.size(), 3u);

  // Only the chosen language stays in the list, so its index becomes 0.
  t.setScript(L"[Setup]\nLanguage=German\nAutoDetectLanguage=1\nHideOtherLanguages=1\n");
  chooseLanguage(*t);
  EXPECT_EQ(t->language.names, std::vector<std::wstring>{L"Local"});
  EXPECT_EQ(t->language.selected, 0);

  // No file names the script's language and none matches the system: nothing
  // is selected, and applying the language then fails with error 4.
  t.setScript(L"[Setup]\nLanguage=Klingon\nAutoDetectLanguage=1\nLangIDMethod=3\n");
  t.file(L"Localqx.lng", "[Info]\nid=1\n");
  // If the system id under method 3 happens to be 1, Local would match and the case would not
  // apply, so it is skipped.
  if (*systemLanguageId(3) != 1) {
    chooseLanguage(*t);
    EXPECT_EQ(t->language.selected, -1);
    t->silent = true;
    EXPECT_EQ(endedWith([&] { applyLanguage(*t); }), 4u);
  }
}

TEST(LanguageChoice, NoLanguageFileIsErrorFour) {
  TestSession t;
  t->silent = true;
  // endedWith gives the exit code the run ended with.
  EXPECT_EQ(endedWith([&] { chooseLanguage(*t); }), 4u);
  EXPECT_EQ(t->log.lines().back(), L"Halt=4-Language file was not found.");
}

TEST(LanguageTexts, FileTextThenProgramDefaultThenEmpty) {
  TestSession t(L"[Setup]\nAppName=Tool\nAppVersion=2.0\n");
  // UTF-16 with a byte-order mark.
  std::string utf16 = "\xFF\xFE";
  // Each ASCII byte followed by a zero byte is little-endian UTF-16, matching the mark above.
  for (char c : std::string("[Buttons]\r\n1=Weiter >\r\n")) utf16 += std::string{c, '\0'};
  t.file(L"Germanqx.lng", utf16);
  chooseLanguage(*t);
  applyLanguage(*t);
  EXPECT_EQ(languageText(*t, L"Buttons", 1), L"Weiter >");
  // A key missing from the file falls back to the program's own text. Where none exists, the
  // result is empty or the fallback passed in.
  EXPECT_EQ(languageText(*t, L"Buttons", 0), L"< Back");       // the program's default
  EXPECT_EQ(languageText(*t, L"Messages", 38), L"Please wait");
  EXPECT_EQ(languageText(*t, L"Welcome", 0), L"");             // no default
  EXPECT_EQ(languageText(*t, L"Welcome", 0, L"fallback"), L"fallback");
}

TEST(LanguageTexts, AppNameVersionWithAndWithoutEdition) {
  TestSession t(L"[Setup]\nAppName=Tool\nAppVersion=2.0\nAppEdition=Pro#German[Profi]\n");
  t.file(L"Germanqx.lng", "[Info]\nid=1031\n");
  chooseLanguage(*t);
  applyLanguage(*t);
  // The name, the edition's text in the current language, then the version. -noappedition drops
  // the edition, as does a script without AppEdition.
  EXPECT_EQ(t->language.appNameVersion, L"Tool Profi 2.0");
  t.setScript(L"[Setup]\nAppName=Tool\nAppVersion=2.0\nAppEdition=Pro\nSetupParameters=-noappedition\n");
  applyLanguage(*t);
  EXPECT_EQ(t->language.appNameVersion, L"Tool 2.0");
  t.setScript(L"[Setup]\nAppName=Tool\nAppVersion=2.0\n");
  applyLanguage(*t);
  EXPECT_EQ(t->language.appNameVersion, L"Tool 2.0");
}

}  // namespace
}  // namespace qx::test
