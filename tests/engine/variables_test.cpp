/*
 * Tests how setup variables are defined and evaluated. Each entry has six fields joined by "*?":
 * name, source, parameter, type, default and registry view. defineVariable stores a plain result
 * as "name?value" in the session's variables, and expandPlaceholders reads it back. Special names
 * change session state instead: sizes, presets, language choices and the query fields. The
 * Variables fixture wraps one TestSession per test, and TestKey gives a test a temporary registry
 * key. withDriver runs a definition on the test thread while a second thread answers the dialogs
 * the definition opens.
 */
#include "script/variables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/exits.h"
#include "core/text.h"
#include "engine/test_session.h"
#include "platform/files.h"
#include "platform/file_dialogs.h"
#include "platform/input_box.h"
#include "platform/win.h"
#include "script/placeholders_engine.h"
#include "support/http_server.h"
#include "support/ui_driver.h"

namespace qx {
namespace {

using test::UiDriver;
using test::WindowInfo;

// The smallest script the tests build on: <AppName> expands to "Demo", and setParameters appends
// its SetupParameters line to this text.
constexpr wchar_t kScript[] =
    L"[Setup]\n"
    L"AppName=Demo\n"
    L"AppVersion=2.1\n";

// A registry key of its own for one test, in a given view, deleted with
// everything in it afterwards.
class TestKey {
 public:
  // The key is opened with KEY_ALL_ACCESS plus the view flag, so a 32-bit and a 64-bit key can
  // share one path. If creation fails, key_ stays null and the setters' assertions fail.
  TestKey(HKEY root, std::wstring path, REGSAM view = 0) : root_(root), view_(view), path_(std::move(path)) {
    RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view_, nullptr, &key_, nullptr);
  }
  // Cleanup order: the key's own handle is closed, the parent is opened in the same view and the
  // leaf's whole tree is deleted, then the parent itself is deleted. For
  // "Software\QxTests\variables-size-1234-1" the parent is "Software\QxTests" and the leaf is
  // "variables-size-1234-1".
  ~TestKey() {
    if (key_) RegCloseKey(key_);
    HKEY parent = nullptr;
    const std::wstring parentPath = path_.substr(0, path_.rfind(L'\\'));
    if (RegOpenKeyExW(root_, parentPath.c_str(), 0, KEY_ALL_ACCESS | view_, &parent) == ERROR_SUCCESS) {
      RegDeleteTreeW(parent, path_.substr(path_.rfind(L'\\') + 1).c_str());
      RegCloseKey(parent);
    }
    RegDeleteKeyExW(root_, parentPath.c_str(), view_, 0);  // only when no other test's key is left
  }
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;

  HKEY key() const { return key_; }
  // ASSERT_EQ inside a void helper only returns from this helper on failure; the calling test goes
  // on but is marked failed.
  void setRaw(const wchar_t* name, DWORD type, const void* data, size_t bytes) {
    ASSERT_EQ(RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(bytes)),
              ERROR_SUCCESS);
  }
  // The value is copied into a std::wstring because a wstring_view need not end in a null. The
  // byte count includes the terminating null that registry string types carry, so "Viewer" is
  // stored as 14 bytes.
  void setString(const wchar_t* name, std::wstring_view value, DWORD type = REG_SZ) {
    const std::wstring v(value);
    setRaw(name, type, v.c_str(), (v.size() + 1) * sizeof(wchar_t));
  }
  void setDword(const wchar_t* name, DWORD value) { setRaw(name, REG_DWORD, &value, sizeof value); }
  // The name may hold backslashes: "Versions\\v2.0.50727" creates both levels in one call. The
  // handle is closed at once because only the key's existence matters to the tests.
  void subkey(const wchar_t* name) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(key_, name, 0, nullptr, 0, KEY_ALL_ACCESS | view_, nullptr, &k, nullptr), ERROR_SUCCESS);
    RegCloseKey(k);
  }

 private:
  HKEY root_;
  // The same view flag goes to every create, open and delete, so cleanup acts on the key that was
  // created.
  REGSAM view_;
  std::wstring path_;
  HKEY key_ = nullptr;
};

// The process id and a per-process counter keep keys apart between concurrent test processes and
// between tests in one process. For example, "size" in process 1234 on the first call gives
// Software\QxTests\variables-size-1234-1.
std::wstring uniqueKeyPath(const wchar_t* what) {
  static int counter = 0;
  return L"Software\\QxTests\\variables-" + std::wstring(what) + L"-" + text::fromUInt(GetCurrentProcessId()) + L"-" +
         text::fromInt(++counter);
}

// Each test gets a fresh session built from kScript, so variables, presets and flags set by one
// test do not reach the next.
class Variables : public testing::Test {
 protected:
  Variables() : ts(kScript) {}

  Session& s() { return ts.session; }
  // Files written with ts.file land in the session's setupTempFolder, so this gives the full path
  // a source field needs.
  std::wstring tempPath(std::wstring_view name) { return s().setupTempFolder + L"\\" + std::wstring(name); }
  // The script is replaced, not extended: each call drops the parameters of any earlier call,
  // which lets the loops change flags per case.
  void setParameters(std::wstring_view parameters) {
    ts.setScript(std::wstring(kScript) + L"SetupParameters=" + std::wstring(parameters) + L"\n");
  }
  // The value a name expands to, as every user of the variable sees it.
  std::wstring valueOf(std::wstring_view name) { return expandPlaceholders(s(), name); }
  // Defines <V> from a source with a default, and gives its value.
  std::wstring evaluate(std::wstring_view source, std::wstring_view parameter, std::wstring_view type,
                        std::wstring_view defaultValue, std::wstring_view view = L"") {
    // Clearing first means a definition that stores nothing cannot leave an earlier case's <V>
    // value to be read back.
    s().variables.clear();
    // With an empty view, evaluate(L"HKCU\\X", L"Name", L"STRING", L"d") builds
    // "<V>*?HKCU\\X*?Name*?STRING*?d*?", which has exactly six fields.
    defineVariable(s(), L"<V>*?" + std::wstring(source) + L"*?" + std::wstring(parameter) + L"*?" +
                            std::wstring(type) + L"*?" + std::wstring(defaultValue) + L"*?" + std::wstring(view));
    return valueOf(L"<V>");
  }

  test::TestSession ts;
};

// Runs `action` on this thread while `script` drives the windows it opens from
// a second thread. Whatever the script leaves open is closed afterwards, so a
// test that goes wrong fails instead of hanging; the result counts the windows
// closed that way (windows nobody expected, when the script waits for none).
int withDriver(const std::function<void()>& action,
               const std::function<void(const UiDriver&)>& script = [](const UiDriver&) {}) {
  // This flag is atomic because the driver thread reads it while the test thread sets it.
  std::atomic<bool> done{false};
  // Only the driver thread writes this count, and it is read only after join, so the two threads
  // never touch it at once.
  int swept = 0;
  std::thread driver([&] {
    const UiDriver ui(GetCurrentProcessId());
    // The script runs to its end before the sweep starts, so windows it is still waiting for are
    // never closed by the sweep.
    script(ui);
    // A leftover window is revisited every 20 ms until it goes, so it is remembered here and
    // counted only once.
    std::vector<HWND> seen;
    while (!done) {
      for (const auto& w : ui.windows()) {
        if (std::find(seen.begin(), seen.end(), w.hwnd) == seen.end()) {
          seen.push_back(w.hwnd);
          ++swept;
        }
        // The first present button among Cancel, No and OK is clicked, in that order. WM_CLOSE is
        // then posted as well, for windows that have none of these buttons.
        for (const int id : {IDCANCEL, IDNO, IDOK})
          if (w.hasControl(id)) {
            ui.click(w.hwnd, id);
            break;
          }
        PostMessageW(w.hwnd, WM_CLOSE, 0, 0);
      }
      Sleep(20);
    }
  });
  // If the action throws, the driver is stopped and joined before rethrowing. Otherwise the
  // joinable std::thread would be destroyed and std::terminate would end the whole test run.
  try {
    action();
  } catch (...) {
    done = true;
    driver.join();
    throw;
  }
  done = true;
  driver.join();
  return swept;
}

// Waits until a window has gone, so that the next wait does not find it again.
void waitUntilClosed(HWND hwnd) {
  // The wait gives up after at most 200 × 25 ms = 5 s and returns even if the window is still
  // open.
  for (int i = 0; i < 200 && IsWindow(hwnd); ++i) Sleep(25);
}

// This is the time each wait for a dialog gets before the script gives up and the test's own
// assertions report the missing window.
constexpr DWORD kDialogTimeoutMs = 10000;

// --- Entry format and storing ------------------------------------------------

TEST_F(Variables, EntryNeedsExactlySixFields) {
  // Entries with five or seven fields are dropped entirely: nothing is stored, and a special name
  // such as <QueryText> presets nothing either. An empty entry is dropped as well.
  defineVariable(s(), L"<A>*?HKCU\\NoSuchKey*?x*?STRING*?five fields");
  defineVariable(s(), L"<B>*?HKCU\\NoSuchKey*?x*?STRING*?seven*?*?extra");
  defineVariable(s(), L"<QueryText>*?HKCU\\NoSuchKey*?x*?STRING*?preset");
  defineVariable(s(), L"");
  EXPECT_TRUE(s().variables.empty());
  EXPECT_EQ(s().choices.queryText, L"");
  // Six fields, the last of them empty, are accepted; the stored form joins name and value with a
  // single "?".
  defineVariable(s(), L"<C>*?HKCU\\NoSuchKey*?x*?STRING*?six*?");
  EXPECT_EQ(s().variables, std::vector<std::wstring>{L"<C>?six"});
}

TEST_F(Variables, LaterDefinitionWins) {
  // Both definitions are kept in the list; the lookup finds the later one, and "<v>" matches "<V>"
  // regardless of case.
  defineVariable(s(), L"<V>*?HKCU\\NoSuchKey*?x*?STRING*?first*?");
  defineVariable(s(), L"<v>*?HKCU\\NoSuchKey*?x*?STRING*?second*?");
  EXPECT_EQ(s().variables.size(), 2u);
  EXPECT_EQ(valueOf(L"[<V>]"), L"[second]");
}

TEST_F(Variables, FieldsAreExpandedAndDefaultSeesEarlierVariables) {
  // The default is expanded when the variable is defined: it sees <AppName> and the earlier
  // <Base>, and <#> becomes CRLF.
  defineVariable(s(), L"<Base>*?HKCU\\NoSuchKey*?x*?STRING*?<AppName> files*?");
  defineVariable(s(), L"<Full>*?HKCU\\NoSuchKey*?x*?STRING*?<Base><#>more*?");
  EXPECT_EQ(valueOf(L"<Full>"), L"Demo files\r\nmore");
}

TEST_F(Variables, DefineAllTakesKeysZeroToCountMinusOne) {
  // <B>'s value "ab" shows that <A> is already defined when <B>'s default is expanded, so entries
  // are taken in key order.
  ts.setScript(std::wstring(kScript) +
               L"[Variables]\n"
               L"0=<A>*?HKCU\\NoSuchKey*?x*?STRING*?a*?\n"
               L"1=<B>*?HKCU\\NoSuchKey*?x*?STRING*?<A>b*?\n"
               L"3=<D>*?HKCU\\NoSuchKey*?x*?STRING*?d*?\n");
  defineAllVariables(s());
  // Three keys: "0", "1" and "2" are read; "2" is missing and "3" is beyond.
  EXPECT_EQ(s().variables, (std::vector<std::wstring>{L"<A>?a", L"<B>?ab"}));
}

// --- Special names ---------------------------------------------------------

TEST_F(Variables, SizeNamesChangeTheTotalWithoutEvaluatingTheSource) {
  // The source would give 7 if it were evaluated.
  const std::wstring path = uniqueKeyPath(L"size");
  TestKey k(HKEY_CURRENT_USER, path);
  k.setDword(L"Size", 7);
  // Both totals start at 99 so each case shows whether a name replaces or adds. <TotalSize> sets
  // 1000; <ExtraDataFileSize> adds 234, giving 1234; text that is not a number adds nothing;
  // 5000000000 needs more than 32 bits and still adds, giving 5000001234; <TOTALSIZE> with "x"
  // sets 0. The names match regardless of case, and the registry's 7 is never used.
  s().sizes.totalSize = s().sizes.requiredSpace = 99;
  const struct {
    const wchar_t* name;
    const wchar_t* value;
    int64_t expected;
  } cases[] = {
      {L"<TotalSize>", L"1000", 1000},
      {L"<ExtraDataFileSize>", L"234", 1234},
      {L"<extradatafilesize>", L"not a number", 1234},
      {L"<ExtraDataFileSize>", L"5000000000", 5000001234},
      {L"<TOTALSIZE>", L"x", 0},
  };
  for (const auto& c : cases) {
    // The type field is left empty here; the value under test sits in the default field.
    defineVariable(s(), std::wstring(c.name) + L"*?HKCU\\" + path + L"*?Size*?*?" + c.value + L"*?");
    EXPECT_EQ(s().sizes.totalSize, c.expected) << c.name << L" " << c.value;
    EXPECT_EQ(s().sizes.requiredSpace, c.expected) << c.name << L" " << c.value;
  }
  EXPECT_TRUE(s().variables.empty());
}

TEST_F(Variables, QueryNamesPresetTheUserInformationFields) {
  // The default is expanded before it becomes a preset, so "Jane <AppName>" arrives as "Jane
  // Demo"; the name matches in any case.
  defineVariable(s(), L"<querytext>*?HKCU\\NoSuchKey*?x*?STRING*?Jane <AppName>*?");
  defineVariable(s(), L"<QueryCustom>*?HKCU\\NoSuchKey*?x*?STRING*?C:\\Data*?");
  EXPECT_EQ(s().choices.queryText, L"Jane Demo");
  EXPECT_EQ(s().choices.queryCustom, L"C:\\Data");
  EXPECT_TRUE(s().variables.empty());
}

TEST_F(Variables, ControlPresets) {
  // -1 and an empty item mean the preset was left alone. The cases show "0" giving 0 and "1" or
  // "yes" giving 1 for the check box. A numeric index is taken, "second" is ignored, and
  // <ComboBox> takes its text as the item.
  const struct {
    const wchar_t* name;
    const wchar_t* value;
    int checkBox;
    int comboIndex;
    const wchar_t* comboItem;
  } cases[] = {
      {L"<CheckBox>", L"0", 0, -1, L""},
      {L"<checkbox>", L"1", 1, -1, L""},
      {L"<CheckBox>", L"yes", 1, -1, L""},
      {L"<ComboBoxIndex>", L"2", -1, 2, L""},
      {L"<ComboBoxIndex>", L"second", -1, -1, L""},
      {L"<ComboBox>", L"Blue", -1, -1, L"Blue"},
  };
  for (const auto& c : cases) {
    // Presets persist in the session between definitions, so each case starts from the unset
    // values.
    s().choices.checkBoxPreset = -1;
    s().choices.comboIndexPreset = -1;
    s().choices.comboItemPreset.clear();
    defineVariable(s(), std::wstring(c.name) + L"*?HKCU\\NoSuchKey*?x*?STRING*?" + c.value + L"*?");
    EXPECT_EQ(s().choices.checkBoxPreset, c.checkBox) << c.name << L" " << c.value;
    EXPECT_EQ(s().choices.comboIndexPreset, c.comboIndex) << c.name << L" " << c.value;
    EXPECT_EQ(s().choices.comboItemPreset, c.comboItem) << c.name << L" " << c.value;
  }
  EXPECT_TRUE(s().variables.empty());
}

TEST_F(Variables, LanguageNamesSelectAndReduceTheLanguageList) {
  const std::vector<std::wstring> all{L"English", L"German", L"French"};
  // <Language> selects the matching entry, ignoring case, and an unknown name keeps the selection
  // at 0. <SetLanguage> cuts the list down to the match and selects it at 0; an unknown or empty
  // name leaves the list whole.
  const struct {
    const wchar_t* name;
    const wchar_t* value;
    std::vector<std::wstring> names;
    int selected;
  } cases[] = {
      {L"<Language>", L"german", all, 1},
      {L"<LANGUAGE>", L"French", all, 2},
      {L"<Language>", L"Klingon", all, 0},
      {L"<SetLanguage>", L"GERMAN", {L"German"}, 0},
      {L"<SetLanguage>", L"Klingon", all, 0},
      {L"<SetLanguage>", L"", all, 0},
  };
  for (const auto& c : cases) {
    s().language.names = all;
    s().language.selected = 0;
    defineVariable(s(), std::wstring(c.name) + L"*?HKCU\\NoSuchKey*?x*?STRING*?" + c.value + L"*?");
    EXPECT_EQ(s().language.names, c.names) << c.name << L" " << c.value;
    EXPECT_EQ(s().language.selected, c.selected) << c.name << L" " << c.value;
  }
  EXPECT_TRUE(s().variables.empty());
}

// --- File sources ----------------------------------------------------------

TEST_F(Variables, FileSources) {
  // The INI file has a comment line, spaces around "=", a "$" hexadecimal value, an empty value
  // and a section name in the ANSI code page.
  ts.file(L"settings.ini",
          "; product settings\r\n[Main]\r\nName = Viewer Pro\r\nCount=42\r\nHex=$10\r\nWord=abc\r\nEmpty=\r\n"
          "[Caf\xe9]\r\nKey=ansi section\r\n");
  ts.file(L"ansi.txt", "first\r\nsecond caf\xe9\r\nthird");
  // The length is given explicitly because the UTF-16 data holds null bytes, where the plain
  // literal constructor would stop.
  ts.file(L"utf16.txt", std::string("\xFF\xFE" "a\0l\0p\0h\0a\0\r\0\n\0b\0\xEB\0t\0a\0\r\0\n\0", 28));
  // UTF-8 text with a byte-order mark and LF line ends.
  ts.file(L"utf8.txt", "\xEF\xBB\xBFone\ntwo \xE2\x82\xAC\n");
  ts.file(L"mixed.txt", "a\rb\n\nc\r\n");
  ts.file(L"two.txt", "one\r\ntwo\r\n");
  ts.file(L"empty.txt", "");
  const std::wstring ini = tempPath(L"settings.ini");

  const struct {
    std::wstring source;
    const wchar_t* parameter;
    const wchar_t* type;
    const wchar_t* expected;
  } cases[] = {
      // INI values: text with STRING, a decimal number otherwise.
      {ini, L"Main;Name", L"STRING", L"Viewer Pro"},
      {ini, L"main;NAME", L"string", L"Viewer Pro"},
      {ini, L"Main;Count", L"", L"42"},
      {ini, L"Main;Hex", L"INTEGER", L"16"},
      {ini, L"Main;Word", L"", L"0"},
      {ini, L"Main;Empty", L"STRING", L""},
      {ini, L"Caf\u00e9;Key", L"STRING", L"ansi section"},
      {ini, L"Main;Missing", L"STRING", L"default"},
      {ini, L"Other;Name", L"STRING", L"default"},
      // Lines of a text file, the first being line 0.
      {tempPath(L"ansi.txt"), L"0", L"STRING", L"first"},
      {tempPath(L"ansi.txt"), L"1", L"STRING", L"second caf\u00e9"},
      {tempPath(L"ansi.txt"), L"2", L"STRING", L"third"},
      {tempPath(L"ansi.txt"), L"", L"STRING", L"first"},
      {tempPath(L"ansi.txt"), L"two", L"STRING", L"first"},
      {tempPath(L"ansi.txt"), L"3", L"STRING", L"default"},
      {tempPath(L"ansi.txt"), L"-1", L"STRING", L"default"},
      {tempPath(L"utf16.txt"), L"1", L"STRING", L"b\u00ebta"},
      {tempPath(L"utf8.txt"), L"1", L"STRING", L"two \u20ac"},
      {tempPath(L"mixed.txt"), L"1", L"STRING", L"b"},
      {tempPath(L"mixed.txt"), L"2", L"STRING", L""},
      {tempPath(L"mixed.txt"), L"3", L"STRING", L"c"},
      {tempPath(L"mixed.txt"), L"4", L"STRING", L"default"},
      {tempPath(L"two.txt"), L"1", L"STRING", L"two"},
      {tempPath(L"two.txt"), L"2", L"STRING", L"default"},
      {tempPath(L"empty.txt"), L"0", L"STRING", L"default"},
      // A path that is not an existing file falls through to the registry,
      // where its root is unknown.
      {tempPath(L"missing.txt"), L"0", L"STRING", L"default"},
      {tempPath(L"missing.ini"), L"Main;Name", L"STRING", L"default"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(evaluate(c.source, c.parameter, c.type, L"default"), c.expected) << c.source << L" " << c.parameter;
}

TEST_F(Variables, FileSourcePathAndParameterAreExpanded) {
  // Both the source path and the parameter are expanded before use, so "<Folder>\settings.ini" and
  // "<Section>;Name" become the real file and "Main;Name".
  ts.file(L"settings.ini", "[Main]\r\nName=Viewer\r\n");
  defineVariable(s(), L"<Folder>*?HKCU\\NoSuchKey*?x*?STRING*?" + s().setupTempFolder + L"*?");
  defineVariable(s(), L"<Section>*?HKCU\\NoSuchKey*?x*?STRING*?Main*?");
  defineVariable(s(), L"<V>*?<Folder>\\settings.ini*?<Section>;Name*?STRING*?default*?");
  EXPECT_EQ(valueOf(L"<V>"), L"Viewer");
}

TEST_F(Variables, TextFileWithoutLineBreaksWhenAsked) {
  // -geturlremnl also applies to text files: the whole file is joined without line breaks, and the
  // line number 7 plays no part. An empty file still gives the default.
  setParameters(L"-geturlremnl");
  ts.file(L"lines.txt", "first\r\nsecond\nthird\r\n");
  ts.file(L"empty.txt", "");
  EXPECT_EQ(evaluate(tempPath(L"lines.txt"), L"7", L"STRING", L"default"), L"firstsecondthird");
  EXPECT_EQ(evaluate(tempPath(L"empty.txt"), L"0", L"STRING", L"default"), L"default");
}

// --- Registry source -------------------------------------------------------

TEST_F(Variables, RegistrySource) {
  const std::wstring path = uniqueKeyPath(L"values");
  // HKEY_CURRENT_USER must resolve to this process's user, and the key is removed when k goes out
  // of scope.
  TestKey k(HKEY_CURRENT_USER, path);
  k.setString(L"Name", L"Viewer");
  k.setString(L"Expand", L"%SystemRoot%\\viewer", REG_EXPAND_SZ);
  k.setString(L"Placeholder", L"<AppName>");
  k.setDword(L"Count", 7);
  k.setDword(L"Big", 0xFFFFFFFFu);
  // An empty value name writes the key's unnamed default value, which an empty parameter reads
  // back.
  k.setString(L"", L"default value");
  const std::wstring hkcu = L"HKCU\\" + path;

  // The long and short root names are accepted in any case. REG_EXPAND_SZ text is returned without
  // environment expansion, but placeholders in it are expanded. An empty type reads a DWORD, and
  // 0xFFFFFFFF prints as unsigned. A type that does not match the stored value gives the default.
  const struct {
    std::wstring source;
    const wchar_t* parameter;
    const wchar_t* type;
    const wchar_t* expected;
  } cases[] = {
      {hkcu, L"Name", L"STRING", L"Viewer"},
      {L"HKEY_CURRENT_USER\\" + path, L"Name", L"STRING", L"Viewer"},
      {L"hkcu\\" + path, L"Name", L"string", L"Viewer"},
      {hkcu, L"Expand", L"STRING", L"%SystemRoot%\\viewer"},
      {hkcu, L"", L"STRING", L"default value"},
      // A value read from the registry is expanded like any other.
      {hkcu, L"Placeholder", L"STRING", L"Demo"},
      {hkcu, L"Count", L"", L"7"},
      {hkcu, L"Big", L"DWORD", L"4294967295"},
      // The wrong type, a missing value or key, an unknown root: the default.
      {hkcu, L"Count", L"STRING", L"default"},
      {hkcu, L"Name", L"", L"default"},
      {hkcu, L"Missing", L"STRING", L"default"},
      {hkcu + L"\\Missing", L"Name", L"STRING", L"default"},
      {L"HKXX\\" + path, L"Name", L"STRING", L"default"},
      {L"HKCU", L"Name", L"STRING", L"default"},
      // HKDE: the current user unless the all-users scope is chosen.
      {L"HKDE\\" + path, L"Name", L"STRING", L"Viewer"},
      {L"HKEY_DEFAULT\\" + path, L"Name", L"STRING", L"Viewer"},
  };
  // With allUsers false, HKDE reads the current user's hive, where this test's key lives.
  s().choices.allUsers = false;
  for (const auto& c : cases)
    EXPECT_EQ(evaluate(c.source, c.parameter, c.type, L"default"), c.expected) << c.source << L" " << c.parameter;

  // With allUsers set, HKDE no longer reads this user's key, so the value is not found.
  s().choices.allUsers = true;
  EXPECT_EQ(evaluate(L"HKDE\\" + path, L"Name", L"STRING", L"default"), L"default");
}

TEST_F(Variables, RegistryValueAsTextWhateverItsType) {
  // With -getasstr every registry type becomes text and the type field is ignored. A DWORD and a
  // QWORD print in decimal, binary data prints as uppercase hex pairs ("01AB00"), and a
  // multi-string joins its parts with CRLF.
  setParameters(L"-getasstr");
  const std::wstring path = uniqueKeyPath(L"asstr");
  TestKey k(HKEY_CURRENT_USER, path);
  k.setString(L"Name", L"Viewer");
  k.setDword(L"Count", 7);
  const uint64_t big = 5000000000ull;
  k.setRaw(L"Quad", REG_QWORD, &big, sizeof big);
  const unsigned char bytes[] = {0x01, 0xAB, 0x00};
  k.setRaw(L"Binary", REG_BINARY, bytes, sizeof bytes);
  // The literal's implicit null adds the final terminator, so sizeof covers "one\0two\0\0" as
  // REG_MULTI_SZ requires.
  const wchar_t multi[] = L"one\0two\0";
  k.setRaw(L"Multi", REG_MULTI_SZ, multi, sizeof multi);
  const std::wstring hkcu = L"HKCU\\" + path;
  const struct {
    const wchar_t* parameter;
    const wchar_t* type;
    const wchar_t* expected;
  } cases[] = {
      {L"Name", L"", L"Viewer"},         {L"Count", L"STRING", L"7"},  {L"Quad", L"", L"5000000000"},
      {L"Binary", L"", L"01AB00"},       {L"Multi", L"", L"one\r\ntwo"}, {L"Missing", L"", L"default"},
  };
  for (const auto& c : cases) EXPECT_EQ(evaluate(hkcu, c.parameter, c.type, L"default"), c.expected) << c.parameter;
}

// A 32-bit package reads the 32-bit view, a 64-bit package the 64-bit one; a
// view field naming neither opens the key in the process's own (64-bit) view.
TEST_F(Variables, RegistryViews) {
  const std::wstring path = uniqueKeyPath(L"view");
  // Two keys at one path under HKLM, one in each view, each holding a different "Where" value.
  TestKey k32(HKEY_LOCAL_MACHINE, path, KEY_WOW64_32KEY);
  TestKey k64(HKEY_LOCAL_MACHINE, path, KEY_WOW64_64KEY);
  k32.setString(L"Where", L"32");
  k64.setString(L"Where", L"64");
  // If both views shared one key, the later write of "64" would be read back here and every case
  // below would prove nothing.
  ASSERT_EQ(evaluate(L"HKLM\\" + path, L"Where", L"STRING", L"default", L"32-BIT"), L"32")
      << "this prefix keeps no separate 32-bit view";

  const struct {
    bool package64;
    const wchar_t* view;
    const wchar_t* expected;
  } cases[] = {
      {false, L"DEFAULT", L"32"}, {true, L"DEFAULT", L"64"}, {false, L"default", L"32"},
      {true, L"32-BIT", L"32"},   {false, L"64-BIT", L"64"}, {false, L"", L"64"},
      {false, L"OTHER", L"64"},
  };
  for (const auto& c : cases) {
    s().package64 = c.package64;
    EXPECT_EQ(evaluate(L"HKEY_LOCAL_MACHINE\\" + path, L"Where", L"STRING", L"default", c.view), c.expected)
        << c.package64 << L" " << c.view;
  }
}

TEST_F(Variables, HighestVersionAmongSubkeysOrValueNames) {
  const std::wstring path = uniqueKeyPath(L"max");
  TestKey k(HKEY_CURRENT_USER, path);
  // Each call creates the intermediate "Versions" key as well as the named subkey.
  k.subkey(L"Versions\\v2.0.50727");
  k.subkey(L"Versions\\v4.0.30319");
  k.subkey(L"Versions\\v3.5");
  k.subkey(L"Names\\<AppName>");
  k.subkey(L"Empty");
  // A second TestKey opens the Values subkey under the same path; being declared later, it is
  // destroyed before k.
  TestKey values(HKEY_CURRENT_USER, path + L"\\Values");
  values.setString(L"1.9", L"");
  values.setString(L"1.10", L"");
  values.setString(L"1.2", L"");
  const std::wstring hkcu = L"HKCU\\" + path;
  // Names compare as versions, not as text: v4.0.30319 beats v3.5 and v2.0.50727, and "1.10" beats
  // "1.9" and "1.2". An empty or missing key gives the default.
  const struct {
    std::wstring source;
    const wchar_t* parameter;
    const wchar_t* expected;
  } cases[] = {
      // The default plays no part when names are found, not even a MSG( form.
      {hkcu + L"\\Versions", L"GETMAXREGKEY", L"v4.0.30319"},
      {hkcu + L"\\Versions", L"getmaxregkey", L"v4.0.30319"},
      {hkcu + L"\\Values", L"GETMAXREGVAL", L"1.10"},
      {hkcu + L"\\Empty", L"GETMAXREGKEY", L"MSG(x)[none]"},
      {hkcu + L"\\Empty", L"GETMAXREGVAL", L"MSG(x)[none]"},
      {hkcu + L"\\Missing", L"GETMAXREGKEY", L"MSG(x)[none]"},
  };
  // In silent mode a MSG( default shows no box and gives its bracket value, which the expected
  // "none" relies on.
  s().silent = true;
  for (const auto& c : cases) {
    s().variables.clear();
    defineVariable(s(), L"<V>*?" + c.source + L"*?" + c.parameter + L"*?STRING*?MSG(x)[none]*?");
    // Cases whose expected text is the MSG form expect its bracket value "none" instead.
    const std::wstring expected = text::equalsNoCase(c.expected, L"MSG(x)[none]") ? L"<V>?none" : L"<V>?" + std::wstring(c.expected);
    EXPECT_EQ(s().variables, std::vector<std::wstring>{expected}) << c.source << L" " << c.parameter;
  }

  // The name found is stored as it is, without expansion, even under a special name.
  s().variables.clear();
  // The found name "<AppName>" is stored unexpanded, and the special name gets an ordinary
  // variable rather than the query text preset.
  defineVariable(s(), L"<QueryText>*?" + hkcu + L"\\Names*?GETMAXREGKEY*?STRING*?d*?");
  EXPECT_EQ(s().variables, std::vector<std::wstring>{L"<QueryText>?<AppName>"});
  EXPECT_EQ(s().choices.queryText, L"");
}

// --- MSG( and HALT( defaults -------------------------------------------------

TEST_F(Variables, MessageDefaultsInSilentMode) {
  // In silent mode, MSG(text)[value] yields the expanded value. The form matches in any case, the
  // message may contain parentheses, and a missing or unclosed bracket yields an empty value.
  s().silent = true;
  const std::wstring path = uniqueKeyPath(L"msg");
  TestKey k(HKEY_CURRENT_USER, path);
  k.setString(L"Name", L"Viewer");
  const struct {
    std::wstring source;
    const wchar_t* defaultValue;
    const wchar_t* expected;
  } cases[] = {
      {L"HKCU\\NoSuchKey", L"MSG(Not found)[fallback]", L"fallback"},
      {L"HKCU\\NoSuchKey", L"msg(Not found)[fallback]", L"fallback"},
      {L"HKCU\\NoSuchKey", L"MSG(Java (64-bit) is missing)[0]", L"0"},
      {L"HKCU\\NoSuchKey", L"MSG(Not found)[<AppName>]", L"Demo"},
      {L"HKCU\\NoSuchKey", L"MSG(Not found)", L""},
      {L"HKCU\\NoSuchKey", L"MSG(Not found)[no end", L""},
      {L"HKCU\\NoSuchKey", L"MSG(x)", L""},
      // Five characters are never a form.
      {L"HKCU\\NoSuchKey", L"MSG()", L"MSG()"},
      {L"HKCU\\NoSuchKey", L"HALT(", L"HALT("},
      {L"HKCU\\NoSuchKey", L"12345", L"12345"},
      // A source that succeeds leaves the default alone.
      {L"HKCU\\" + path, L"MSG(Not found)[fallback]", L"Viewer"},
      {L"HKCU\\" + path, L"HALT(Not found)", L"Viewer"},
  };
  for (const auto& c : cases) {
    s().variables.clear();
    // The parameter "Name" exists only under the test key, so the NoSuchKey cases fail and their
    // default decides the result.
    defineVariable(s(), L"<V>*?" + c.source + L"*?Name*?STRING*?" + c.defaultValue + L"*?");
    EXPECT_EQ(s().variables, std::vector<std::wstring>{L"<V>?" + std::wstring(c.expected)}) << c.defaultValue;
  }
}

TEST_F(Variables, HaltDefaultEndsTheSetupWithExitCodeFive) {
  // Each form halts: a lowercase form, a HALT nested in MSG's bracket, and HALT with an empty
  // message.
  const wchar_t* halts[] = {L"HALT(Cannot continue)", L"halt(Cannot continue)[value]", L"MSG(first)[HALT(then)]",
                            L"HALT()[value]"};
  for (const wchar_t* halt : halts) {
    // A fresh session is used per case because halting ends that session and removes its temporary
    // folder, which the shared fixture still needs.
    test::TestSession fresh(kScript);
    fresh->silent = true;
    try {
      defineVariable(*fresh, L"<V>*?HKCU\\NoSuchKey*?x*?STRING*?" + std::wstring(halt) + L"*?");
      // This line is reached only when no SetupEnded was thrown.
      ADD_FAILURE() << L"the setup went on after " << halt;
    } catch (const SetupEnded& e) {
      EXPECT_EQ(e.exitCode, 5u) << halt;
    }
    // The exit code is the log's last line, and the temporary folder is gone before the exception
    // reaches the test.
    EXPECT_EQ(fresh->log.lines().back(), L"ExitCode=5") << halt;
    EXPECT_TRUE(fresh->variables.empty()) << halt;
    EXPECT_FALSE(platform::folderExists(fresh->setupTempFolder)) << L"no clean-up after " << halt;
  }
}

// What a test saw of a message box while it was open.
struct SeenBox {
  std::wstring caption;
  std::wstring message;
};

// Answers the next `count` message boxes with `button`, recording each.
std::function<void(const UiDriver&)> answerBoxes(std::vector<SeenBox>& seen, int count, int button = IDOK) {
  // seen is captured by reference, which holds because withDriver joins the driver thread before
  // returning. A box that does not appear in time ends the loop early, leaving fewer records for
  // the caller's size check.
  return [&seen, count, button](const UiDriver& ui) {
    for (int i = 0; i < count; ++i) {
      const auto box = ui.waitForMessageBox(kDialogTimeoutMs);
      if (!box) return;
      seen.push_back({box->caption, box->message});
      ui.click(box->hwnd, button);
      waitUntilClosed(box->hwnd);
    }
  };
}

TEST_F(Variables, MessageAndHaltBoxes) {
  // The MSG box takes its caption from appNameVersion, while the HALT box below shows only
  // AppName, "Demo".
  s().language.appNameVersion = L"Demo 2.1";
  std::vector<SeenBox> seen;
  // exitCode stays empty unless SetupEnded is caught, so the final check also proves the HALT ran.
  std::optional<uint32_t> exitCode;
  withDriver(
      [&] {
        try {
          // Answering the MSG box leads to its bracket value, a HALT, which opens the second box
          // and then ends the setup.
          defineVariable(s(), L"<V>*?HKCU\\NoSuchKey*?x*?STRING*?MSG(Java (64-bit) is missing)[HALT(Stopping)]*?");
        } catch (const SetupEnded& e) {
          exitCode = e.exitCode;
        }
      },
      answerBoxes(seen, 2));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].message, L"Java (64-bit) is missing");
  EXPECT_EQ(seen[0].caption, L"Demo 2.1");
  EXPECT_EQ(seen[1].message, L"Stopping");
  EXPECT_EQ(seen[1].caption, L"Demo");
  EXPECT_EQ(exitCode, 5u);
}

TEST_F(Variables, MessageFormStoresItsValueAfterTheBox) {
  std::vector<SeenBox> seen;
  // <#> in the message becomes CRLF in the box, and the bracket value is stored once the box has
  // been answered.
  withDriver([&] { defineVariable(s(), L"<V>*?HKCU\\NoSuchKey*?x*?STRING*?MSG(Not found<#>at all)[fallback]*?"); },
             answerBoxes(seen, 1));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, L"Not found\r\nat all");
  EXPECT_EQ(valueOf(L"<V>"), L"fallback");
}

TEST_F(Variables, HaltWithoutMessageShowsNoBox) {
  std::optional<uint32_t> exitCode;
  // No script is passed, so the driver waits for nothing and the count it returns is every window
  // swept; 0 means HALT() with an empty message opened no box.
  const int boxes = withDriver([&] {
    try {
      defineVariable(s(), L"<V>*?HKCU\\NoSuchKey*?x*?STRING*?HALT()[value]*?");
    } catch (const SetupEnded& e) {
      exitCode = e.exitCode;
    }
  });
  EXPECT_EQ(boxes, 0);
  EXPECT_EQ(exitCode, 5u);
}

// --- Web sources -----------------------------------------------------------

TEST_F(Variables, UrlText) {
  // GETURL takes the address from the parameter field and trims spaces around it. By default only
  // the first line is returned, with CR, LF or CRLF ending it. -geturlall returns the body
  // unchanged, and -geturlremnl strips line breaks and implies the whole body. An empty body, a
  // blank address or an unreachable port gives the default.
  test::TestHttpServer server;
  server.serve("/text", "line one\r\nline two\nline three");
  server.serve("/lf", "alpha\nbeta");
  server.serve("/cr", "alpha\rbeta");
  server.serve("/blank-first", "\r\nsecond");
  server.serve("/single", "only");
  server.serve("/empty", "");
  const struct {
    const wchar_t* parameters;
    std::wstring address;
    const wchar_t* expected;
  } cases[] = {
      {L"", server.url(L"/text"), L"line one"},
      {L"", L"  " + server.url(L"/text") + L" ", L"line one"},
      {L"", server.url(L"/lf"), L"alpha"},
      {L"", server.url(L"/cr"), L"alpha"},
      {L"", server.url(L"/single"), L"only"},
      // The first line may be empty: that is a value, not a failure.
      {L"", server.url(L"/blank-first"), L""},
      {L"-geturlall", server.url(L"/text"), L"line one\r\nline two\nline three"},
      {L"-geturlremnl", server.url(L"/text"), L"line oneline twoline three"},
      {L"-geturlremnl -geturlall", server.url(L"/text"), L"line oneline twoline three"},
      // Nothing fetched, or no address: the default.
      {L"", server.url(L"/empty"), L"default"},
      {L"", L"   ", L"default"},
      {L"", L"http://127.0.0.1:1/closed", L"default"},
  };
  for (const auto& c : cases) {
    // setParameters replaces the flags each time, so one case's flags never carry into the next.
    setParameters(c.parameters);
    EXPECT_EQ(evaluate(L"GETURL", c.address, L"STRING", L"default"), c.expected) << c.parameters << L" " << c.address;
  }
}

TEST_F(Variables, UrlFileIsDownloadedForTheNextDefinition) {
  test::TestHttpServer server;
  server.serve("/data.txt", "first line\r\nsecond line\r\n");
  // GETFILE writes the download to qxtempfile.txt in the setup's temporary folder and yields "1"
  // on success; the leading space is trimmed.
  const std::wstring downloaded = tempPath(L"qxtempfile.txt");
  EXPECT_EQ(evaluate(L"getfile", L" " + server.url(L"/data.txt"), L"STRING", L"default"), L"1");
  EXPECT_EQ(server.requests("/data.txt"), 1);
  ASSERT_TRUE(platform::fileExists(downloaded));
  EXPECT_EQ(platform::readFileBytes(downloaded).value_or(""), "first line\r\nsecond line\r\n");
  EXPECT_EQ(evaluate(downloaded, L"1", L"STRING", L"default"), L"second line");

  // A failed download or an empty address gives the default.
  EXPECT_EQ(evaluate(L"GETFILE", L"http://127.0.0.1:1/closed", L"STRING", L"default"), L"default");
  EXPECT_EQ(evaluate(L"GETFILE", L"", L"STRING", L"default"), L"default");
}

// --- Dialogs ---------------------------------------------------------------

TEST_F(Variables, InputBox) {
  // The parameter is the prompt, expanded first, and the caption is appNameVersion. The box
  // appears even in silent mode, and the answer is kept untrimmed. -noemptyanswer turns an empty
  // or whitespace-only answer into the default, and Cancel always gives the default.
  s().language.appNameVersion = L"Demo 2.1";
  const struct {
    const wchar_t* parameters;
    bool silent;
    const wchar_t* typed;  // null: Cancel
    const wchar_t* expected;
  } cases[] = {
      {L"", false, L"typed value", L"typed value"},
      // The answer is taken as typed, also in silent mode.
      {L"", true, L"  padded  ", L"  padded  "},
      {L"", false, L"", L""},
      {L"", false, L"   ", L"   "},
      {L"-noemptyanswer", false, L"", L"default"},
      {L"-noemptyanswer", false, L"   ", L"default"},
      {L"-noemptyanswer", false, L"value", L"value"},
      {L"", false, nullptr, L"default"},
  };
  for (const auto& c : cases) {
    setParameters(c.parameters);
    s().silent = c.silent;
    std::optional<WindowInfo> box;
    std::wstring value;
    withDriver([&] { value = evaluate(L"InputBox", L"Your <AppName> key:", L"STRING", L"default"); },
               [&](const UiDriver& ui) {
                 box = ui.waitForWindow(L"#32770", kDialogTimeoutMs);
                 if (!box) return;
                 // The answer is typed into the box's edit control before OK is pressed.
                 if (c.typed) UiDriver::setText(box->hwnd, platform::kInputBoxEditId, c.typed);
                 ui.click(box->hwnd, c.typed ? IDOK : IDCANCEL);
                 waitUntilClosed(box->hwnd);
               });
    ASSERT_TRUE(box.has_value()) << "no input box";
    EXPECT_EQ(box->caption, L"Demo 2.1");
    EXPECT_TRUE(box->hasControl(IDOK) && box->hasControl(IDCANCEL));
    bool promptShown = false;
    // promptShown takes the text comparison of the prompt control, so the check fails if that
    // control is missing or shows the unexpanded prompt.
    for (const auto& control : box->controls)
      if (control.id == platform::kInputBoxPromptId) promptShown = control.text == L"Your Demo key:";
    EXPECT_TRUE(promptShown);
    EXPECT_EQ(value, c.expected) << c.parameters << L" " << (c.typed ? c.typed : L"(cancel)");
  }
}

// The modern picker's file name field (edt1): Wine's picker returns nothing
// for OK on an empty field, so the tests type the folder there, as a user may.
constexpr int kPickerNameField = 0x480;

TEST_F(Variables, PickedFolder) {
  // windows.major picks the dialog: above 5 the modern picker ("Select Folder"), 5 the classic
  // browser ("Select Directory"). A typed relative name resolves against the default folder, and
  // an absolute one is taken as is. The trailing backslash is removed, so "C:\\" becomes "C:".
  // Cancel returns the default unchanged, backslash included.
  const std::wstring start = tempPath(L"pick");
  ASSERT_TRUE(platform::createFolder(start));
  ASSERT_TRUE(platform::createFolder(start + L"\\child"));
  const struct {
    uint32_t windowsMajor;
    std::wstring defaultValue;
    const wchar_t* typed;  // into the modern picker; null: nothing
    int button;
    std::wstring expected;
  } cases[] = {
      // The picker opens at the default: a name typed there is taken from it.
      {10, start + L"\\", L"child", IDOK, start + L"\\child"},
      {10, start, L"child", IDOK, start + L"\\child"},
      {10, start, start.c_str(), IDOK, start},
      // The trailing backslash goes, even from a drive.
      {10, start, L"C:\\", IDOK, L"C:"},
      {10, start + L"\\", nullptr, IDCANCEL, start + L"\\"},
      // The classic browser selects the default; OK takes the selection.
      {5, start + L"\\", nullptr, IDOK, start},
      {5, start + L"\\child\\", nullptr, IDOK, start + L"\\child"},
      {5, start + L"\\", nullptr, IDCANCEL, start + L"\\"},
  };
  s().silent = true;  // the dialog appears all the same
  for (const auto& c : cases) {
    // windows.major is the only field changed to switch between the modern and the classic dialog.
    s().windows.major = c.windowsMajor;
    std::optional<WindowInfo> dialog;
    std::wstring value;
    withDriver([&] { value = evaluate(L"SELECTDIR", L"", L"STRING", c.defaultValue); },
               [&](const UiDriver& ui) {
                 dialog = ui.waitForWindow(L"#32770", kDialogTimeoutMs);
                 if (!dialog) return;
                 if (c.typed) UiDriver::setText(dialog->hwnd, kPickerNameField, c.typed);
                 ui.click(dialog->hwnd, c.button);
                 waitUntilClosed(dialog->hwnd);
               });
    ASSERT_TRUE(dialog.has_value()) << "no folder dialog on Windows " << c.windowsMajor;
    EXPECT_EQ(dialog->caption, c.windowsMajor > 5 ? L"Select Folder" : L"Select Directory");
    EXPECT_EQ(value, c.expected) << c.windowsMajor << L" " << c.defaultValue << L" " << c.button;
  }
}

// The modern picker opens in the nearest existing folder of the default, its
// parent and the parent's parent.
TEST_F(Variables, FolderPickerStartsInTheNearestExistingFolder) {
  // With start\missing the picker opens in start, the parent. With start\missing\deeper it opens
  // in start, the grandparent. Either way, "child" typed there resolves to start\child.
  const std::wstring start = tempPath(L"near");
  ASSERT_TRUE(platform::createFolder(start));
  ASSERT_TRUE(platform::createFolder(start + L"\\child"));
  s().windows.major = 10;
  s().silent = true;
  const std::wstring cases[] = {start + L"\\missing", start + L"\\missing\\deeper"};
  for (const auto& defaultValue : cases) {
    std::wstring value;
    withDriver([&] { value = evaluate(L"SelectDir", L"", L"STRING", defaultValue); },
               [&](const UiDriver& ui) {
                 auto dialog = ui.waitForWindow(L"#32770", kDialogTimeoutMs);
                 if (!dialog) return;
                 UiDriver::setText(dialog->hwnd, kPickerNameField, L"child");
                 ui.click(dialog->hwnd, IDOK);
                 waitUntilClosed(dialog->hwnd);
               });
    EXPECT_EQ(value, start + L"\\child") << defaultValue;
  }
}

TEST_F(Variables, NoticeAndQuestionBeforeThePickers) {
  // SELECTDIR shows its parameter as a notice before the picker unless the mode is silent or the
  // parameter is empty. The ASK sources ask instead: Yes opens the picker, while No, silent mode
  // or an empty question give the default with no picker. These boxes carry the caption "Setup".
  const std::wstring start = tempPath(L"ask");
  ASSERT_TRUE(platform::createFolder(start));
  ASSERT_TRUE(platform::createFolder(start + L"\\child"));
  s().windows.major = 10;
  const struct {
    const wchar_t* source;
    bool silent;
    const wchar_t* parameter;
    int answer;           // to the notice or question; 0: none is expected
    bool pickerExpected;  // the picker appears, and OK is pressed in it
    std::wstring expected;
  } cases[] = {
      {L"SELECTDIR", false, L"Pick the data folder", IDOK, true, start + L"\\child"},
      {L"SELECTDIR", true, L"Pick the data folder", 0, true, start + L"\\child"},
      {L"SELECTDIR", false, L"", 0, true, start + L"\\child"},
      {L"SELECTDIRASK", false, L"Use another folder?", IDYES, true, start + L"\\child"},
      {L"SELECTDIRASK", false, L"Use another folder?", IDNO, false, L"default"},
      {L"SELECTDIRASK", true, L"Use another folder?", 0, false, L"default"},
      {L"SELECTDIRASK", false, L"", 0, false, L"default"},
      {L"SELECTFILEASK", false, L"Pick a file?", IDNO, false, L"default"},
      {L"SELECTFILEASK", true, L"Pick a file?", 0, false, L"default"},
      {L"SELECTFILEASK", false, L"", 0, false, L"default"},
  };
  for (const auto& c : cases) {
    s().silent = c.silent;
    std::vector<WindowInfo> seen;
    std::wstring value;
    // When the picker is expected, the default is start, so the "child" typed there resolves to
    // start\child.
    const std::wstring defaultValue = c.pickerExpected ? start : L"default";
    // The expected window count is the notice or question, if any, plus the picker, if expected.
    const int expectedWindows = (c.answer ? 1 : 0) + (c.pickerExpected ? 1 : 0);
    const int unexpected = withDriver([&] { value = evaluate(c.source, c.parameter, L"STRING", defaultValue); },
                                      [&](const UiDriver& ui) {
                                        // The notice or question is answered, the picker confirmed.
                                        for (int i = 0; i < expectedWindows; ++i) {
                                          auto w = ui.waitForWindow(L"#32770", kDialogTimeoutMs);
                                          if (!w) return;
                                          seen.push_back(*w);
                                          // The first window is the question only when an answer
                                          // is expected; every other window is the picker, where
                                          // "child" is typed.
                                          const bool isQuestion = c.answer != 0 && seen.size() == 1;
                                          if (!isQuestion) UiDriver::setText(w->hwnd, kPickerNameField, L"child");
                                          ui.click(w->hwnd, isQuestion ? c.answer : IDOK);
                                          waitUntilClosed(w->hwnd);
                                        }
                                      });
    // Any window still open after the script finished was swept and counted, so this catches a box
    // shown that no case expected.
    EXPECT_EQ(unexpected, 0) << c.source << L" " << c.silent << L" " << c.parameter;
    ASSERT_EQ(seen.size(), static_cast<size_t>(expectedWindows)) << c.source << L" " << c.silent << L" " << c.parameter;
    if (c.answer) {
      EXPECT_EQ(seen[0].message, c.parameter);
      EXPECT_EQ(seen[0].caption, L"Setup");
    }
    if (c.pickerExpected) {
      EXPECT_EQ(seen.back().caption, L"Select Folder");
    }
    EXPECT_EQ(value, c.expected) << c.source << L" " << c.silent << L" " << c.parameter;
  }
}

TEST_F(Variables, PickedFile) {
  // The file must exist for the explorer-style dialog to accept the typed path on OK.
  ts.file(L"chosen.txt", "x");
  const std::wstring chosen = tempPath(L"chosen.txt");
  s().silent = true;  // the dialog appears all the same
  const struct {
    bool typePath;
    std::wstring expected;
  } cases[] = {
      {true, chosen},
      {false, L"default"},  // cancelled
  };
  for (const auto& c : cases) {
    std::optional<WindowInfo> dialog;
    std::wstring value;
    // SELECTFILE returns the full path typed and confirmed, or the default when cancelled, and the
    // dialog appears even in silent mode.
    withDriver([&] { value = evaluate(L"SELECTFILE", L"", L"STRING", L"default"); },
               [&](const UiDriver& ui) {
                 dialog = ui.waitForWindow(L"#32770", kDialogTimeoutMs);
                 if (!dialog) return;
                 // The file name field of the explorer-style dialog (cmb13).
                 if (c.typePath) UiDriver::setText(dialog->hwnd, 0x47C, chosen);
                 ui.click(dialog->hwnd, c.typePath ? IDOK : IDCANCEL);
                 waitUntilClosed(dialog->hwnd);
               });
    ASSERT_TRUE(dialog.has_value()) << "no file dialog";
    EXPECT_EQ(value, c.expected);
  }
}

TEST(VariablesLongPathName, ReplacesShortNames) {
  // The process id in the folder name keeps concurrent runs apart; this test needs no session.
  const std::wstring base = platform::tempFolder() + L"\\QxVariables " + text::fromUInt(GetCurrentProcessId());
  const std::wstring longName = base + L"\\A folder with a long name";
  ASSERT_TRUE(platform::createFolder(base));
  ASSERT_TRUE(platform::createFolder(longName));
  wchar_t shortPath[MAX_PATH] = {};
  // GetShortPathNameW returns 0 on failure, which stops the test before longPathName is called.
  ASSERT_NE(GetShortPathNameW(longName.c_str(), shortPath, MAX_PATH), 0u);
  // If the volume keeps no short names, the short path equals the long one and the test would
  // prove nothing, so it stops here.
  ASSERT_NE(std::wstring(shortPath), longName);
  // longPathName turns the short form back into the full long name and yields an empty string for
  // a path that does not exist.
  EXPECT_EQ(platform::longPathName(shortPath), longName);
  EXPECT_EQ(platform::longPathName(longName + L"\\missing"), L"");
  // The child folder is removed before its parent, which must be empty to go.
  platform::removeFolder(longName);
  platform::removeFolder(base);
}

}  // namespace
}  // namespace qx
