/*
 * Exercises applyRegistryEntry, which takes one registry entry as seven fields joined by "*?"
 * (hive and key path, value name, type, data, overwrite flag, record flag, view) and writes it
 * through the session. The fixture prepares a silent admin session with a fresh UninstallData, a
 * message table and an install directory. Each test then adjusts session fields, or replaces
 * registry calls through platform::sys(), before applying entries. Results are checked three ways:
 * the value read back from the registry, the session log together with completedWithError, and the
 * RegistryKeys and RegistryValues sections of the uninstall document. Records in those sections
 * start with a view letter (D, 3 or 6) and the full hive name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/registry_scratch.h"
#include "engine/test_session.h"
#include "install/items.h"
#include "install/registry_entries.h"
#include "install/uninstall_data.h"
#include "platform/syscalls.h"

namespace qx {
namespace {

using test::kView32;
using test::kView64;
using test::readValue;

// Messages 17 and 18 give the first line of the error box for a refused key or value, with %s
// taken by the full key path; 36 follows after a blank line. The "<#>" marker becomes CR LF, as
// ErrorBoxAsksWhetherToContinue expects.
constexpr const wchar_t* kMessages =
    L"[Messages]\n17=Cannot create the key<#>%s\n18=Cannot write the value<#>%s\n36=Continue anyway?\n";

// Every test writes below a key of its own, Software\QX Tests\<unique>, in
// whichever hive and view the entry leads to; all of them are deleted after.
class RegistryEntries : public ::testing::Test {
 protected:
  RegistryEntries() : base_(L"Software\\QX Tests\\" + test::uniqueTestName(L"reg-")) {
    // Recording starts on with an empty document, so record indices in each test count from zero.
    t->recordForUninstall = true;
    t->uninstall = std::make_shared<UninstallData>();
    // Silent keeps error boxes away; only ErrorBoxAsksWhetherToContinue clears it.
    t->silent = true;
    t->windows.admin = true;
    t->language.table = IniDocument::parse(kMessages);
    t->language.loaded = true;
    // Expanded in place of "<InstallDir>" in entry data, as the first test reads back.
    t->choices.installDir = L"C:\\Program Files\\Viewer";
  }
  ~RegistryEntries() override {
    test::deleteEverywhere(base_);
    // Also removes the per-user classes key, which only the HKEY_CLASSES_ROOT test writes.
    test::deleteEverywhere(classesBase());
  }

  // The same unique name below HKEY_CLASSES_ROOT, as a per-user install sees it.
  std::wstring classesBase() const { return L"Software\\Classes\\QX Tests\\" + base_.substr(base_.rfind(L'\\') + 1); }
  std::wstring recorded(std::wstring_view section, int key) const {
    const std::wstring* v = t->uninstall->document().find(section, text::fromInt(key));
    return v ? *v : L"<none>";
  }
  // Blanked records still count, since they keep their keys in the section.
  size_t recordCount(std::wstring_view section) const { return t->uninstall->document().keyCount(section); }

  test::TestSession t;
  const std::wstring base_;
};

// Which hive and view an entry ends up in, by scope, rights and bitness; in
// the machine hive the other view must not see the value.
TEST_F(RegistryEntries, RootAndViewFollowScopeRightsAndBitness) {
  // Each row gives the root and view fields as written in the entry, then the session's allUsers,
  // admin and package64 settings. It also gives where the value must land and the prefix its
  // record must carry. Root and view names match regardless of letter case, and an empty view
  // field counts as Default.
  const struct {
    const wchar_t* root;
    const wchar_t* view;
    bool allUsers, admin, package64;
    HKEY expectedRoot;
    REGSAM expectedView;
    const wchar_t* recordedRoot;
  } cases[] = {
      {L"HKDE", L"Default", true, true, false, HKEY_LOCAL_MACHINE, kView32, L"DHKEY_LOCAL_MACHINE"},
      {L"HKDE", L"Default", false, true, false, HKEY_CURRENT_USER, kView32, L"DHKEY_CURRENT_USER"},
      {L"HKEY_DEFAULT", L"DEFAULT", true, true, true, HKEY_LOCAL_MACHINE, kView64, L"DHKEY_LOCAL_MACHINE"},
      {L"hklm", L"32-bit", true, true, true, HKEY_LOCAL_MACHINE, kView32, L"3HKEY_LOCAL_MACHINE"},
      {L"HKLM", L"64-BIT", true, true, false, HKEY_LOCAL_MACHINE, kView64, L"6HKEY_LOCAL_MACHINE"},
      {L"HKEY_LOCAL_MACHINE", L"Default", true, false, false, HKEY_LOCAL_MACHINE, kView32, L"DHKEY_LOCAL_MACHINE"},
      // A user without rights installing for himself writes his own hive.
      {L"HKLM", L"Default", false, false, false, HKEY_CURRENT_USER, kView32, L"DHKEY_CURRENT_USER"},
      {L"HKCU", L"Default", true, true, false, HKEY_CURRENT_USER, kView32, L"DHKEY_CURRENT_USER"},
      {L"HKEY_CURRENT_USER", L"", true, true, false, HKEY_CURRENT_USER, kView32, L"DHKEY_CURRENT_USER"},
  };
  // n names each case's key. Because every case records exactly one value, n also indexes that
  // case's RegistryValues record.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::wstring(c.root) + L" " + c.view + L" case " + text::fromInt(n));
    t->choices.allUsers = c.allUsers;
    t->windows.admin = c.admin;
    t->package64 = c.package64;
    const std::wstring path = base_ + L"\\Case" + text::fromInt(n++);
    // A trailing backslash on the key is dropped.
    ASSERT_TRUE(applyRegistryEntry(*t, std::wstring(c.root) + L"\\" + path + L"\\*?Value*?REG_SZ*?<InstallDir>*?No*?Yes*?" +
                                           c.view));
    // Example: case 2, HKEY_DEFAULT with view DEFAULT on a 64-bit package, all users, admin, lands
    // in HKLM's 64-bit view. Its record is still "DHKEY_LOCAL_MACHINE\...\Case2*?Value", because
    // the letter follows the view field, not the view chosen.
    const auto v = readValue(c.expectedRoot, path, L"Value", c.expectedView);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(v->text(), L"C:\\Program Files\\Viewer");
    if (c.expectedRoot == HKEY_LOCAL_MACHINE) {
      // Machine-hive keys here differ between the 32-bit and 64-bit views, so the value must be
      // missing from the view not chosen.
      EXPECT_FALSE(readValue(HKEY_LOCAL_MACHINE, path, L"Value", c.expectedView == kView32 ? kView64 : kView32));
    } else {
      // A write that lands in the user hive must leave both machine views untouched.
      EXPECT_FALSE(readValue(HKEY_LOCAL_MACHINE, path, L"Value", kView32));
      EXPECT_FALSE(readValue(HKEY_LOCAL_MACHINE, path, L"Value", kView64));
    }
    EXPECT_EQ(recorded(L"RegistryValues", n - 1), std::wstring(c.recordedRoot) + L"\\" + path + L"*?Value");
  }
  // No case counts as an error, not even a user without rights naming HKLM.
  EXPECT_FALSE(t->completedWithError);
}

TEST_F(RegistryEntries, ClassesRootOfAUserWithoutRightsIsHisOwnClassesKey) {
  t->choices.allUsers = false;
  t->windows.admin = false;
  // tail is "QX Tests\<unique>", the path as it appears below HKEY_CLASSES_ROOT.
  const std::wstring tail = classesBase().substr(std::wstring(L"Software\\Classes\\").size());
  // The empty value name targets the key's default value. For a user without rights, HKCR resolves
  // to HKEY_CURRENT_USER\Software\Classes.
  ASSERT_TRUE(applyRegistryEntry(*t, L"HKCR\\" + tail + L"\\.xyz*?*?REG_SZ*?Viewer.Doc*?No*?Yes*?Default"));
  const auto v = readValue(HKEY_CURRENT_USER, classesBase() + L"\\.xyz", L"", kView64);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->text(), L"Viewer.Doc");
  // Parent levels are recorded before the key itself, so .xyz is the last RegistryKeys record. How
  // many parents come first depends on which already existed, hence the index taken from the
  // count.
  EXPECT_EQ(recorded(L"RegistryKeys", recordCount(L"RegistryKeys") - 1),
            L"DHKEY_CURRENT_USER\\" + classesBase() + L"\\.xyz");
  // With an empty value name, nothing follows the "*?" separator.
  EXPECT_EQ(recorded(L"RegistryValues", 0), L"DHKEY_CURRENT_USER\\" + classesBase() + L"\\.xyz*?");
}

TEST_F(RegistryEntries, DataFormats) {
  // Each of the 4096 bytes is written as "7F,", trailing comma included, so a final separator must
  // be accepted.
  const std::wstring hex4096 = [] {
    std::wstring s;
    for (int i = 0; i < 4096; ++i) s += L"7F,";
    return s;
  }();
  // Expected bytes are the raw data read back: REG_SZ as UTF-16LE with its terminator, "<#>"
  // turned into CR LF. REG_DWORD is little-endian, so 123456 = 0x0001E240 gives 40 E2 01 00, and
  // 4294967297 = 2^32 + 1 keeps 1. "$" marks hex. REG_BINARY needs two hex digits per byte in
  // either case, separated by commas or spaces.
  const struct {
    const wchar_t* type;
    std::wstring data;
    bool ok;
    DWORD expectedType;
    std::vector<BYTE> expected;
  } cases[] = {
      {L"REG_SZ", L"a<#>b", true, REG_SZ, {'a', 0, '\r', 0, '\n', 0, 'b', 0, 0, 0}},
      {L"reg_sz", L"", true, REG_SZ, {0, 0}},
      {L"REG_EXPAND_SZ", L"%ProgramFiles%", true, REG_EXPAND_SZ,
       {'%', 0, 'P', 0, 'r', 0, 'o', 0, 'g', 0, 'r', 0, 'a', 0, 'm', 0, 'F', 0, 'i', 0, 'l', 0, 'e', 0, 's', 0, '%', 0,
        0, 0}},
      {L"REG_DWORD", L"$FF", true, REG_DWORD, {0xFF, 0, 0, 0}},
      {L"REG_DWORD", L"123456", true, REG_DWORD, {0x40, 0xE2, 0x01, 0}},
      {L"REG_DWORD", L"4294967297", true, REG_DWORD, {1, 0, 0, 0}},  // only the low 32 bits
      {L"REG_DWORD", L"-1", true, REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
      {L"REG_DWORD", L"12abc", false, 0, {}},
      {L"REG_DWORD", L"", false, 0, {}},
      {L"REG_BINARY", L"01,02,0A", true, REG_BINARY, {0x01, 0x02, 0x0A}},
      {L"REG_BINARY", L"0a 1B ff ", true, REG_BINARY, {0x0A, 0x1B, 0xFF}},
      {L"REG_BINARY", L"", true, REG_BINARY, {}},
      {L"REG_BINARY", L"zz,01", false, 0, {}},
      {L"REG_BINARY", L"01,0", false, 0, {}},
      {L"REG_BINARY", hex4096, true, REG_BINARY, std::vector<BYTE>(4096, 0x7F)},
      // More than the supported size is refused rather than cut short.
      {L"REG_BINARY", hex4096 + L"01", false, 0, {}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::wstring(c.type) + L" " + c.data.substr(0, 20));
    const std::wstring name = L"V" + text::fromInt(n++);
    // Cleared before each case so the check below reflects this case alone.
    t->completedWithError = false;
    // Baseline: a good write adds no log line and a refused one adds exactly one.
    const size_t logLines = t->log.lines().size();
    // Bad data still returns true; in silent mode the failure is logged, the flag is set and the
    // run goes on.
    EXPECT_TRUE(applyRegistryEntry(*t, L"HKCU\\" + base_ + L"*?" + name + L"*?" + c.type + L"*?" + c.data +
                                           L"*?No*?Yes*?Default"));
    const auto v = readValue(HKEY_CURRENT_USER, base_, name, kView64);
    EXPECT_EQ(t->completedWithError, !c.ok);
    if (c.ok) {
      ASSERT_TRUE(v.has_value());
      EXPECT_EQ(v->type, c.expectedType);
      EXPECT_EQ(v->bytes, c.expected);
      EXPECT_EQ(t->log.lines().size(), logLines);
    } else {
      EXPECT_FALSE(v.has_value());
      ASSERT_EQ(t->log.lines().size(), logLines + 1);
      // The message names the full hive and key path, then the value name after a colon.
      EXPECT_EQ(t->log.lines().back(), L"Error writing registry value: HKEY_CURRENT_USER\\" + base_ + L": " + name);
    }
  }
}

// A type the handler does not know creates the key but writes no value.
TEST_F(RegistryEntries, UnknownTypeWritesNothing) {
  // Even with the record field set, no value record appears because nothing was written.
  EXPECT_TRUE(applyRegistryEntry(*t, L"HKCU\\" + base_ + L"\\Multi*?V*?REG_MULTI_SZ*?a*?Yes*?Yes*?Default"));
  EXPECT_FALSE(readValue(HKEY_CURRENT_USER, base_ + L"\\Multi", L"V", kView64));
  EXPECT_FALSE(t->completedWithError);
  EXPECT_EQ(recordCount(L"RegistryValues"), 0u);
}

TEST_F(RegistryEntries, RecordsEveryCreatedLevelParentsFirst) {
  // base_ exists beforehand, so only the three levels below it are new and recorded.
  test::createKey(HKEY_CURRENT_USER, base_, kView64);
  // Lower-case "yes" still enables recording; the 64-bit view gives the records the prefix 6.
  ASSERT_TRUE(applyRegistryEntry(*t, L"HKCU\\" + base_ + L"\\Maker\\Tool\\Sub*?V*?REG_SZ*?x*?No*?yes*?64-bit"));
  const std::wstring root = L"6HKEY_CURRENT_USER\\" + base_;
  ASSERT_EQ(recordCount(L"RegistryKeys"), 3u);
  EXPECT_EQ(recorded(L"RegistryKeys", 0), root + L"\\Maker");
  EXPECT_EQ(recorded(L"RegistryKeys", 1), root + L"\\Maker\\Tool");
  EXPECT_EQ(recorded(L"RegistryKeys", 2), root + L"\\Maker\\Tool\\Sub");
  EXPECT_EQ(recorded(L"RegistryValues", 0), root + L"\\Maker\\Tool\\Sub*?V");

  // The key exists now: a second value into it records the value only.
  ASSERT_TRUE(applyRegistryEntry(*t, L"HKCU\\" + base_ + L"\\Maker\\Tool\\Sub*?W*?REG_SZ*?y*?No*?Yes*?64-bit"));
  // Nothing new was created, so the key records stay at three.
  EXPECT_EQ(recordCount(L"RegistryKeys"), 3u);
  EXPECT_EQ(recorded(L"RegistryValues", 1), root + L"\\Maker\\Tool\\Sub*?W");
}

TEST_F(RegistryEntries, NothingRecordedWithoutBothRecordSwitches) {
  const struct {
    bool recordForUninstall;
    const wchar_t* recordField;
  } cases[] = {{true, L"No"}, {false, L"Yes"}};
  int n = 0;
  for (const auto& c : cases) {
    // Each case turns off one of the two switches: the session-wide recordForUninstall or the
    // entry's own record field.
    t->recordForUninstall = c.recordForUninstall;
    const std::wstring path = base_ + L"\\New" + text::fromInt(n++);
    ASSERT_TRUE(applyRegistryEntry(*t, L"HKCU\\" + path + L"*?V*?REG_SZ*?x*?No*?" + c.recordField + L"*?Default"));
    // The value is still written; only the recording is skipped.
    EXPECT_TRUE(readValue(HKEY_CURRENT_USER, path, L"V", kView64).has_value());
  }
  EXPECT_EQ(recordCount(L"RegistryKeys"), 0u);
  EXPECT_EQ(recordCount(L"RegistryValues"), 0u);
}

TEST_F(RegistryEntries, ExistingValueIsKeptUnlessOverwriteIsAsked) {
  // Creates base_ holding an old string, so neither the key nor the value is new.
  test::setString(HKEY_CURRENT_USER, base_, L"V", L"old", kView64);
  // With overwrite set to No, the existing value stays and nothing at all is recorded.
  ASSERT_TRUE(applyRegistryEntry(*t, L"HKCU\\" + base_ + L"*?V*?REG_SZ*?new*?No*?Yes*?Default"));
  EXPECT_EQ(readValue(HKEY_CURRENT_USER, base_, L"V", kView64)->text(), L"old");
  EXPECT_EQ(recordCount(L"RegistryValues"), 0u);
  EXPECT_EQ(recordCount(L"RegistryKeys"), 0u);

  // Overwriting replaces both data and type. The value is now recorded, but its key is not, since
  // it existed before.
  ASSERT_TRUE(applyRegistryEntry(*t, L"HKCU\\" + base_ + L"*?V*?REG_DWORD*?7*?yes*?Yes*?Default"));
  EXPECT_EQ(readValue(HKEY_CURRENT_USER, base_, L"V", kView64)->dword(), 7u);
  EXPECT_EQ(recorded(L"RegistryValues", 0), L"DHKEY_CURRENT_USER\\" + base_ + L"*?V");
}

// A value that must stay after removal withdraws the records of its key and
// of the key's recorded parents, and only those.
TEST_F(RegistryEntries, UnrecordedValueWithdrawsCoveringKeyRecords) {
  test::createKey(HKEY_CURRENT_USER, base_, kView64);
  const std::wstring root = L"DHKEY_CURRENT_USER\\" + base_;
  // Creates Maker and Maker\Tool, recorded as 0 and 1.
  ASSERT_TRUE(applyRegistryEntry(*t, L"HKCU\\" + base_ + L"\\Maker\\Tool*?A*?REG_SZ*?x*?No*?Yes*?Default"));
  // Maker already exists, so only Maker\Toolbox is recorded, as 2.
  ASSERT_TRUE(applyRegistryEntry(*t, L"HKCU\\" + base_ + L"\\Maker\\Toolbox*?B*?REG_SZ*?x*?No*?Yes*?Default"));
  ASSERT_EQ(recordCount(L"RegistryKeys"), 3u);

  // Different letter case, same key: the registry does not tell them apart.
  ASSERT_TRUE(applyRegistryEntry(*t, L"HKCU\\" + base_ + L"\\maker\\TOOLBOX*?Keep*?REG_SZ*?x*?No*?No*?Default"));
  // Maker is a parent of Toolbox, so its record is blanked in place.
  EXPECT_EQ(recorded(L"RegistryKeys", 0), L"");
  // Paths are compared by whole components, so Tool stays even though its name is a prefix of
  // Toolbox.
  EXPECT_EQ(recorded(L"RegistryKeys", 1), root + L"\\Maker\\Tool");  // a sibling, not a parent
  // The Toolbox record itself is blanked.
  EXPECT_EQ(recorded(L"RegistryKeys", 2), L"");
  // Value records are never withdrawn here, only key records.
  EXPECT_EQ(recordCount(L"RegistryValues"), 2u);
}

TEST_F(RegistryEntries, NoCheckRegKeysKeepsEveryRecord) {
  // The -nocheckregkeys setup parameter turns off the withdrawal shown in the previous test.
  t.setScript(L"[Setup]\nSetupParameters=-nocheckregkeys\n");
  ASSERT_TRUE(applyRegistryEntry(*t, L"HKCU\\" + base_ + L"\\Tool*?A*?REG_SZ*?x*?No*?Yes*?Default"));
  // The exact count depends on which parent levels of base_ already existed, so only the last,
  // deepest record is checked.
  const size_t keys = recordCount(L"RegistryKeys");
  ASSERT_GT(keys, 0u);
  // An unrecorded value into the recorded key, which would otherwise blank that record.
  ASSERT_TRUE(applyRegistryEntry(*t, L"HKCU\\" + base_ + L"\\Tool*?Keep*?REG_SZ*?x*?No*?No*?Default"));
  EXPECT_EQ(recorded(L"RegistryKeys", static_cast<int>(keys) - 1), L"DHKEY_CURRENT_USER\\" + base_ + L"\\Tool");
}

TEST_F(RegistryEntries, MalformedEntriesDoNothingAndSucceed) {
  const std::wstring key = L"HKCU\\" + base_;
  // Entries must have exactly seven fields, a key path below the hive, and a hive given by a known
  // short or full name.
  const std::wstring entries[] = {
      key + L"*?V*?REG_SZ*?x*?No*?Yes",                   // six fields
      key + L"*?V*?REG_SZ*?x*?No*?Yes*?Default*?extra",   // eight fields
      L"HKCU*?V*?REG_SZ*?x*?No*?Yes*?Default",            // no key path
      L"HKCU\\*?V*?REG_SZ*?x*?No*?Yes*?Default",          // the hive itself
      L"HKXX\\" + base_ + L"*?V*?REG_SZ*?x*?No*?Yes*?Default",
      L"HKCUX\\" + base_ + L"*?V*?REG_SZ*?x*?No*?Yes*?Default",  // neither a short nor a full name
      L"",
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(e);
    // Each malformed entry returns true without touching the registry, the log or the error flag.
    EXPECT_TRUE(applyRegistryEntry(*t, e));
  }
  EXPECT_FALSE(test::keyExists(HKEY_CURRENT_USER, base_, kView64));
  // Makes sure no value V landed at the top of the hive when the key path was empty.
  EXPECT_FALSE(readValue(HKEY_CURRENT_USER, L"", L"V", kView64).has_value());
  EXPECT_FALSE(t->completedWithError);
  EXPECT_TRUE(t->log.lines().empty());
  EXPECT_EQ(recordCount(L"RegistryKeys"), 0u);
}

// Matches RegCreateKeyExW's signature and fails every call with ERROR_ACCESS_DENIED, so key
// creation can be forced to fail through platform::sys().
LSTATUS WINAPI refuseCreate(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, const LPSECURITY_ATTRIBUTES, PHKEY,
                            LPDWORD) {
  return ERROR_ACCESS_DENIED;
}
// The same for RegSetValueExW, forcing every value write to fail.
LSTATUS WINAPI refuseSet(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD) { return ERROR_ACCESS_DENIED; }

TEST_F(RegistryEntries, RefusedKeyIsReportedAndItsLevelRecordsWithdrawn) {
  // base_ exists beforehand, so Other is the only level the first entry records.
  test::createKey(HKEY_CURRENT_USER, base_, kView64);
  // A record of an earlier entry elsewhere stays.
  ASSERT_TRUE(applyRegistryEntry(*t, L"HKCU\\" + base_ + L"\\Other*?A*?REG_SZ*?x*?No*?Yes*?Default"));
  platform::SystemCallsOverride restore;
  platform::sys().RegCreateKeyExW = &refuseCreate;
  // In silent mode the refusal still returns true.
  EXPECT_TRUE(applyRegistryEntry(*t, L"HKCU\\" + base_ + L"\\Maker\\Tool*?V*?REG_SZ*?x*?No*?Yes*?Default"));
  EXPECT_TRUE(t->completedWithError);
  ASSERT_EQ(t->log.lines().size(), 1u);
  // The log names the full requested path, not the level that was refused.
  EXPECT_EQ(t->log.lines()[0], L"Error creating registry key: HKEY_CURRENT_USER\\" + base_ + L"\\Maker\\Tool");
  // Maker and Maker\Tool each took a slot, 1 and 2, and both were blanked after the refusal, while
  // Other's record 0 stays.
  ASSERT_EQ(recordCount(L"RegistryKeys"), 3u);
  EXPECT_EQ(recorded(L"RegistryKeys", 0), L"DHKEY_CURRENT_USER\\" + base_ + L"\\Other");
  EXPECT_EQ(recorded(L"RegistryKeys", 1), L"");
  EXPECT_EQ(recorded(L"RegistryKeys", 2), L"");
  EXPECT_EQ(recordCount(L"RegistryValues"), 1u);
}

TEST_F(RegistryEntries, RefusedValueKeepsTheKeyRecords) {
  test::createKey(HKEY_CURRENT_USER, base_, kView64);
  platform::SystemCallsOverride restore;
  // Key creation still works here; only writing the value fails.
  platform::sys().RegSetValueExW = &refuseSet;
  EXPECT_TRUE(applyRegistryEntry(*t, L"HKCU\\" + base_ + L"\\Tool*?V*?REG_SZ*?x*?No*?Yes*?Default"));
  EXPECT_TRUE(t->completedWithError);
  ASSERT_EQ(t->log.lines().size(), 1u);
  EXPECT_EQ(t->log.lines()[0], L"Error writing registry value: HKEY_CURRENT_USER\\" + base_ + L"\\Tool: V");
  // The created key keeps its record, but the value gets none.
  EXPECT_EQ(recorded(L"RegistryKeys", 0), L"DHKEY_CURRENT_USER\\" + base_ + L"\\Tool");
  EXPECT_EQ(recordCount(L"RegistryValues"), 0u);
}

// Outside silent mode the user decides whether the run goes on.
TEST_F(RegistryEntries, ErrorBoxAsksWhetherToContinue) {
  // Without silent mode, a failure shows a Yes/No box whose answer becomes the return value.
  t->silent = false;
  const std::wstring key = L"HKEY_CURRENT_USER\\" + base_ + L"\\Tool";
  const struct {
    bool refuseKey;
    int button;
    bool result;
    std::wstring message;
  } cases[] = {
      {true, IDNO, false, L"Cannot create the key\r\n" + key + L"\r\n\r\nContinue anyway?"},
      {true, IDYES, true, L"Cannot create the key\r\n" + key + L"\r\n\r\nContinue anyway?"},
      {false, IDNO, false, L"Cannot write the value\r\n" + key + L": V\r\n\r\nContinue anyway?"},
      {false, IDYES, true, L"Cannot write the value\r\n" + key + L": V\r\n\r\nContinue anyway?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message + L" " + text::fromInt(c.button));
    // The override lives only for this iteration, so each case refuses just the call it sets.
    platform::SystemCallsOverride restore;
    if (c.refuseKey) {
      platform::sys().RegCreateKeyExW = &refuseCreate;
    } else {
      platform::sys().RegSetValueExW = &refuseSet;
    }
    // Answers the box with the case's button: IDNO makes applyRegistryEntry return false, stopping
    // the run, and IDYES makes it return true.
    test::BoxAnswerer answerer(c.button);
    EXPECT_EQ(applyRegistryEntry(*t, L"HKCU\\" + base_ + L"\\Tool*?V*?REG_SZ*?x*?No*?Yes*?Default"), c.result);
    const auto& box = answerer.box();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->caption, L"Setup");
    EXPECT_EQ(box->message, c.message);
    EXPECT_TRUE(box->hasControl(IDYES));
    EXPECT_TRUE(box->hasControl(IDNO));
  }
}

TEST_F(RegistryEntries, SilentFailureAsksNothing) {
  platform::SystemCallsOverride restore;
  platform::sys().RegCreateKeyExW = &refuseCreate;
  // Answers IDNO to any box that appears; in silent mode none may.
  test::BoxAnswerer watchdog(IDNO, 1500);
  // The failure is logged and flagged, but the entry still returns true.
  EXPECT_TRUE(applyRegistryEntry(*t, L"HKCU\\" + base_ + L"*?V*?REG_SZ*?x*?No*?Yes*?Default"));
  EXPECT_FALSE(watchdog.box().has_value());
  EXPECT_TRUE(t->completedWithError);
}

}  // namespace
}  // namespace qx
