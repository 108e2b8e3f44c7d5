// [Environments] entries: variables created, replaced, extended and removed in
// the user's and the system's environment, and the records the uninstaller
// undoes them by.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/registry_scratch.h"
#include "engine/test_session.h"
#include "install/items.h"
#include "install/uninstall_data.h"
#include "platform/syscalls.h"

namespace qx {
namespace {

using test::kView64;
using Records = std::vector<std::wstring>;

// The per-user variables key, always opened under HKEY_CURRENT_USER below; the system key under it
// is opened under HKEY_LOCAL_MACHINE.
const std::wstring kUserKey = L"Environment";
const std::wstring kSystemKey = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// A registry value's text together with its type, which defaults to REG_SZ.
struct Variable {
  std::wstring text;
  DWORD type = REG_SZ;
};

// The byte count includes the terminating null: "old" is written as (3 + 1) * 2 = 8 bytes. kView64
// selects the 64-bit registry view. A failed ASSERT returns only from this helper.
void setVariable(HKEY root, const std::wstring& key, const std::wstring& name, const Variable& v) {
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(root, key.c_str(), 0, KEY_SET_VALUE | kView64, &k), ERROR_SUCCESS);
  RegSetValueExW(k, name.c_str(), 0, v.type, reinterpret_cast<const BYTE*>(v.text.c_str()),
                 static_cast<DWORD>((v.text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
}

// A key that cannot be opened is ignored, because cleanup deletes names that a test may never have
// created.
void deleteVariable(HKEY root, const std::wstring& key, const std::wstring& name) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_SET_VALUE | kView64, &k) != ERROR_SUCCESS) return;
  RegDeleteValueW(k, name.c_str());
  RegCloseKey(k);
}

std::optional<Variable> readVariable(HKEY root, const std::wstring& key, const std::wstring& name) {
  const auto v = test::readValue(root, key, name, kView64);
  if (!v) return std::nullopt;
  return Variable{v->text(), v->type};
}

// Variables of their own (QX_TEST_...), deleted from both scopes afterwards.
class EnvironmentEntries : public ::testing::Test {
 protected:
  EnvironmentEntries() {
    // Uninstall records on, silent so failures raise no box, per-user scope, language message 27
    // loaded, and an install folder that <InstallDir> in an entry expands to.
    t->recordForUninstall = true;
    t->uninstall = std::make_shared<UninstallData>();
    t->silent = true;
    t->package64 = true;
    t->choices.allUsers = false;
    t->language.table = IniDocument::parse(L"[Messages]\n27=You may need administrator rights.\n");
    t->language.loaded = true;
    t->choices.installDir = L"C:\\Program Files\\Tool";
  }
  // Every generated name is deleted from both scopes, whichever scope the test actually used.
  ~EnvironmentEntries() override {
    for (const auto& name : names_) {
      deleteVariable(HKEY_CURRENT_USER, kUserKey, name);
      deleteVariable(HKEY_LOCAL_MACHINE, kSystemKey, name);
    }
  }

  // Each name is remembered so the destructor can remove it.
  std::wstring uniqueName() {
    names_.push_back(test::uniqueTestName(L"QX_TEST_ENV_"));
    return names_.back();
  }
  // Renders the uninstall document's Environment section as key=value strings, in document order.
  Records records() const {
    Records values;
    for (const IniEntry& e : t->uninstall->document().entries(L"Environment")) values.push_back(e.key + L"=" + e.value);
    return values;
  }
  // Applies an entry and tells whether a message box came.
  bool boxAfter(std::wstring_view entry) {
    // The answerer is set up before the entry runs, so any box raised during it is caught and
    // answered with IDOK rather than left waiting.
    test::BoxAnswerer watchdog(IDOK, 1000);
    applyEnvironmentEntry(*t, entry);
    return watchdog.box().has_value();
  }

  test::TestSession t;
  std::vector<std::wstring> names_;
};

// Each action on a variable of the user, one variable per case; "<name>" in
// an expected record stands for the case's variable.
TEST_F(EnvironmentEntries, UserScopeActions) {
  // An entry reads name*?value*?action*?field3*?scope. Its record is an index, then one letter: D
  // when the variable did not exist, W carrying the old text when it was replaced or removed, U
  // carrying the element when one joined a list. A second letter follows, U for the user scope and
  // S for the system scope.
  const struct {
    const char* name;
    std::optional<Variable> before;
    std::wstring tail;  // the entry after the name field
    std::optional<Variable> after;
    Records recorded;
  } cases[] = {
      {"OVERWRITE creates", std::nullopt, L"*?<InstallDir>\\bin*?OVERWRITE*?Yes*?USER",
       Variable{L"C:\\Program Files\\Tool\\bin", REG_SZ}, {L"0=DU<name>"}},
      {"OVERWRITE replaces and keeps the old text", Variable{L"old"}, L"*?new*?overwrite*?yes*?User",
       Variable{L"new"}, {L"0=WU<name>*?old"}},
      {"APPEND creates a missing variable", std::nullopt, L"*?C:\\Tool*?APPEND*?Yes*?USER", Variable{L"C:\\Tool"},
       {L"0=DU<name>"}},
      {"PREPEND creates a missing variable", std::nullopt, L"*?C:\\Tool*?PREPEND*?Yes*?USER", Variable{L"C:\\Tool"},
       {L"0=DU<name>"}},
      {"APPEND adds the element", Variable{L"C:\\A"}, L"*?C:\\Tool*?Append*?Yes*?USER",
       Variable{L"C:\\A;C:\\Tool"}, {L"0=UU<name>*?C:\\Tool"}},
      {"APPEND of an element that is there, in other letters", Variable{L"C:\\A;C:\\Tool"},
       L"*?c:\\tool*?APPEND*?Yes*?USER", Variable{L"C:\\A;C:\\Tool"}, {}},
      {"PREPEND adds the element", Variable{L"C:\\A;C:\\B"}, L"*?C:\\Tool*?PREPEND*?Yes*?USER",
       Variable{L"C:\\Tool;C:\\A;C:\\B"}, {L"0=UU<name>*?C:\\Tool"}},
      {"PREPEND moves an element to the front and records nothing", Variable{L"C:\\A;C:\\Tool;C:\\B"},
       L"*?C:\\Tool*?PREPEND*?Yes*?USER", Variable{L"C:\\Tool;C:\\A;C:\\B"}, {}},
      {"PREPEND of the first element", Variable{L"C:\\Tool;C:\\A"}, L"*?C:\\Tool*?PREPEND*?Yes*?USER",
       Variable{L"C:\\Tool;C:\\A"}, {}},
      {"a list with a reference stays expandable", Variable{L"%SystemRoot%\\x", REG_EXPAND_SZ},
       L"*?C:\\Tool*?APPEND*?Yes*?USER", Variable{L"%SystemRoot%\\x;C:\\Tool", REG_EXPAND_SZ},
       {L"0=UU<name>*?C:\\Tool"}},
      {"a value with a reference is written expandable", Variable{L"plain"}, L"*?%QX_HOME%\\bin*?OVERWRITE*?Yes*?USER",
       Variable{L"%QX_HOME%\\bin", REG_EXPAND_SZ}, {L"0=WU<name>*?plain"}},
      {"REMOVE deletes and keeps the old text", Variable{L"old"}, L"*?*?REMOVE*?Yes*?USER", std::nullopt,
       {L"0=WU<name>*?old"}},
      {"REMOVE of a missing variable", std::nullopt, L"*?*?REMOVE*?Yes*?USER", std::nullopt, {}},
      {"field 3 not YES records nothing", Variable{L"C:\\A"}, L"*?C:\\Tool*?APPEND*?No*?USER",
       Variable{L"C:\\A;C:\\Tool"}, {}},
      {"an empty element changes nothing", Variable{L"C:\\A"}, L"*?*?APPEND*?Yes*?USER", Variable{L"C:\\A"}, {}},
      {"an unknown action does nothing", Variable{L"old"}, L"*?new*?MERGE*?Yes*?USER", Variable{L"old"}, {}},
      {"four fields do nothing", Variable{L"old"}, L"*?new*?OVERWRITE*?Yes", Variable{L"old"}, {}},
      {"six fields do nothing", Variable{L"old"}, L"*?new*?OVERWRITE*?Yes*?USER*?x", Variable{L"old"}, {}},
  };
  // Notable cases: elements are matched without regard to letter case; a PREPEND that moves an
  // element records nothing; field 3 other than Yes still changes the variable but records
  // nothing; a % reference makes the value REG_EXPAND_SZ; four or six fields are ignored.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh uninstall data per case, so each case's records are numbered from 0.
    t->uninstall = std::make_shared<UninstallData>();
    const std::wstring name = uniqueName();
    if (c.before) setVariable(HKEY_CURRENT_USER, kUserKey, name, *c.before);
    applyEnvironmentEntry(*t, name + c.tail);
    const auto after = readVariable(HKEY_CURRENT_USER, kUserKey, name);
    ASSERT_EQ(after.has_value(), c.after.has_value());
    if (after) {
      EXPECT_EQ(after->text, c.after->text);
      EXPECT_EQ(after->type, c.after->type);
    }
    Records expected = c.recorded;
    for (auto& r : expected) r = text::replaceAll(r, L"<name>", name);
    EXPECT_EQ(records(), expected);
    // No case touches the system scope.
    EXPECT_FALSE(readVariable(HKEY_LOCAL_MACHINE, kSystemKey, name).has_value());
  }
  // Malformed and ignored entries neither set the error flag nor write to the log.
  EXPECT_FALSE(t->completedWithError);
  EXPECT_TRUE(t->log.lines().empty());
}

// The user's real Path, put back as it was afterwards.
class SavedUserPath {
 public:
  // Captures Path with its type. The destructor deletes whatever the test left and writes back the
  // saved value; a Path that did not exist stays deleted.
  SavedUserPath() : saved_(readVariable(HKEY_CURRENT_USER, kUserKey, L"Path")) {}
  ~SavedUserPath() {
    deleteVariable(HKEY_CURRENT_USER, kUserKey, L"Path");
    if (saved_) setVariable(HKEY_CURRENT_USER, kUserKey, L"Path", *saved_);
  }

 private:
  std::optional<Variable> saved_;
};

TEST_F(EnvironmentEntries, PathGrowsOnceAsExpandableAndIsNeverRemoved) {
  SavedUserPath saved;
  // Path starts as a plain REG_SZ with no % reference.
  setVariable(HKEY_CURRENT_USER, kUserKey, L"Path", {L"C:\\Windows", REG_SZ});
  applyEnvironmentEntry(*t, L"PATH*?C:\\Tool*?APPEND*?Yes*?USER");
  applyEnvironmentEntry(*t, L"PATH*?C:\\Tool*?APPEND*?Yes*?USER");
  // The same element with different letter case in both the name and the value is found, so Path
  // grows only once.
  applyEnvironmentEntry(*t, L"path*?c:\\TOOL*?APPEND*?Yes*?USER");
  // REMOVE is not applied to Path: it survives, as the expected value below shows.
  applyEnvironmentEntry(*t, L"Path*?*?REMOVE*?Yes*?USER");
  const auto path = readVariable(HKEY_CURRENT_USER, kUserKey, L"Path");
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->text, L"C:\\Windows;C:\\Tool");
  // Path becomes REG_EXPAND_SZ even without a reference in its text, unlike other variables.
  EXPECT_EQ(path->type, static_cast<DWORD>(REG_EXPAND_SZ));
  // A single record, naming the variable as the first entry spelled it.
  EXPECT_EQ(records(), (Records{L"0=UUPATH*?C:\\Tool"}));
  EXPECT_FALSE(t->completedWithError);
}

// DEFAULT follows the install scope; the system's variables live under HKLM.
TEST_F(EnvironmentEntries, ScopesAndTheirRecords) {
  const std::wstring mine = uniqueName();
  const std::wstring all = uniqueName();
  // DEFAULT follows choices.allUsers, so the first entry writes to the user scope and the next
  // one, after the switch, to the system scope.
  t->choices.allUsers = false;
  applyEnvironmentEntry(*t, mine + L"*?one*?OVERWRITE*?Yes*?Default");
  t->choices.allUsers = true;
  applyEnvironmentEntry(*t, all + L"*?C:\\A*?OVERWRITE*?Yes*?default");
  applyEnvironmentEntry(*t, all + L"*?C:\\Tool*?APPEND*?Yes*?SYSTEM");
  applyEnvironmentEntry(*t, all + L"*?C:\\First*?PREPEND*?Yes*?system");
  applyEnvironmentEntry(*t, all + L"*?replaced*?OVERWRITE*?Yes*?SYSTEM");
  EXPECT_EQ(readVariable(HKEY_CURRENT_USER, kUserKey, mine).value_or(Variable{}).text, L"one");
  EXPECT_FALSE(readVariable(HKEY_LOCAL_MACHINE, kSystemKey, mine).has_value());
  EXPECT_EQ(readVariable(HKEY_LOCAL_MACHINE, kSystemKey, all).value_or(Variable{}).text, L"replaced");
  EXPECT_FALSE(readVariable(HKEY_CURRENT_USER, kUserKey, all).has_value());
  // One shared uninstall document, numbered 0 to 4 across both scopes. all is created (DS), gains
  // C:\Tool (US), then gets C:\First in front (US); OVERWRITE then records the old text
  // C:\First;C:\A;C:\Tool (WS).
  EXPECT_EQ(records(), (Records{L"0=DU" + mine, L"1=DS" + all, L"2=US" + all + L"*?C:\\Tool",
                                L"3=US" + all + L"*?C:\\First", L"4=WS" + all + L"*?C:\\First;C:\\A;C:\\Tool"}));
  applyEnvironmentEntry(*t, all + L"*?*?REMOVE*?Yes*?SYSTEM");
  EXPECT_FALSE(readVariable(HKEY_LOCAL_MACHINE, kSystemKey, all).has_value());
  // REMOVE records the text it deleted, "replaced", as record 5.
  EXPECT_EQ(records().back(), L"5=WS" + all + L"*?replaced");
  EXPECT_FALSE(t->completedWithError);
}

// Only an open of HKLM's Session Manager\Environment that asks for KEY_SET_VALUE is refused. Every
// other open goes to the real ::RegOpenKeyExW, so reads and the user key still work.
LSTATUS WINAPI refuseSystemKey(HKEY root, LPCWSTR key, DWORD options, REGSAM access, PHKEY out) {
  if (root == HKEY_LOCAL_MACHINE && (access & KEY_SET_VALUE) && text::endsWithNoCase(key, L"Session Manager\\Environment"))
    return ERROR_ACCESS_DENIED;
  return ::RegOpenKeyExW(root, key, options, access, out);
}
// Refuses every write and every deletion unconditionally.
LSTATUS WINAPI refuseSet(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD) { return ERROR_ACCESS_DENIED; }
LSTATUS WINAPI refuseDelete(HKEY, LPCWSTR) { return ERROR_ACCESS_DENIED; }

// A user without rights, and the other refusals: logged with the scope field
// as written, the flag set, nothing recorded, the variable as it was, and in
// silent mode no box; the next entry still runs.
TEST_F(EnvironmentEntries, FailuresAreLoggedAndRecordNothing) {
  const struct {
    const char* name;
    std::optional<Variable> before;
    std::wstring tail;
    // The "unknown scope has nothing to remove" row logs nothing and leaves the flag clear, which
    // is why its scopeField is empty.
    int refusal;  // 0 none, 1 opening the system key, 2 writing, 3 deleting
    bool failed;
    const wchar_t* scopeField;
  } cases[] = {
      {"the system key cannot be opened", std::nullopt, L"*?x*?OVERWRITE*?Yes*?System", 1, true, L"System"},
      {"a write is refused", Variable{L"C:\\A"}, L"*?C:\\Tool*?APPEND*?Yes*?USER", 2, true, L"USER"},
      {"a deletion is refused", Variable{L"old"}, L"*?*?REMOVE*?Yes*?USER", 3, true, L"USER"},
      {"an unknown scope finds no key to write", std::nullopt, L"*?x*?APPEND*?Yes*?Machine", 0, true, L"Machine"},
      {"an unknown scope has nothing to remove", std::nullopt, L"*?*?REMOVE*?Yes*?Machine", 0, false, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Uninstall data, log and error flag are reset, so each case is judged on its own.
    t->uninstall = std::make_shared<UninstallData>();
    t->log = SetupLog();
    t->completedWithError = false;
    const std::wstring name = uniqueName();
    if (c.before) setVariable(HKEY_CURRENT_USER, kUserKey, name, *c.before);
    {
      // The override ends with this block, so the checks and the follow-up entry below run against
      // the real registry calls.
      platform::SystemCallsOverride restore;
      if (c.refusal == 1) platform::sys().RegOpenKeyExW = &refuseSystemKey;
      if (c.refusal == 2) platform::sys().RegSetValueExW = &refuseSet;
      if (c.refusal == 3) platform::sys().RegDeleteValueW = &refuseDelete;
      // The session is silent, so even a failed entry must raise no box.
      EXPECT_FALSE(boxAfter(name + c.tail));
    }
    EXPECT_EQ(t->completedWithError, c.failed);
    if (c.failed) {
      // The scope field is logged exactly as the entry spelled it, System or Machine included.
      EXPECT_EQ(t->log.lines(), (std::vector<std::wstring>{L"Access Denied: Unable to set environment variable (" +
                                                           std::wstring(c.scopeField) + L"): " + name}));
    } else {
      EXPECT_TRUE(t->log.lines().empty());
    }
    EXPECT_TRUE(records().empty());
    const auto after = readVariable(HKEY_CURRENT_USER, kUserKey, name);
    // A refused entry leaves the variable as it was; in the two cases that start without one, it
    // is still absent.
    EXPECT_EQ(after.has_value(), c.before.has_value());
    if (after && c.before) {
      EXPECT_EQ(after->text, c.before->text);
    }
    EXPECT_FALSE(readVariable(HKEY_LOCAL_MACHINE, kSystemKey, name).has_value());
    // The next entry goes through.
    applyEnvironmentEntry(*t, name + L"*?next*?OVERWRITE*?Yes*?USER");
    EXPECT_EQ(readVariable(HKEY_CURRENT_USER, kUserKey, name).value_or(Variable{}).text, L"next");
  }
}

TEST_F(EnvironmentEntries, ErrorBoxNamesTheVariable) {
  // Not silent, so the failure must raise a box; the answerer dismisses it with IDOK.
  t->silent = false;
  const std::wstring name = uniqueName();
  platform::SystemCallsOverride restore;
  platform::sys().RegOpenKeyExW = &refuseSystemKey;
  test::BoxAnswerer answerer(IDOK);
  applyEnvironmentEntry(*t, name + L"*?x*?OVERWRITE*?Yes*?SYSTEM");
  const auto& box = answerer.box();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->caption, L"Setup");
  // Text 32 is the program's own default here; 27 comes from the language file.
  EXPECT_EQ(box->message, L"Unable to set Environment Variable: " + name + L"\r\n\r\nYou may need administrator rights.");
  EXPECT_TRUE(box->hasControl(IDOK));
  // The flag stays set even though the box was answered.
  EXPECT_TRUE(t->completedWithError);
}

}  // namespace
}  // namespace qx
