/*
 * Exercises createFileAssociation against the real registry. Each test passes one association
 * entry, with fields joined by "*?", to the session that the FileAssociations fixture prepares,
 * then reads back the keys under Software\Classes in the 32-bit view and the records listed in the
 * RegistryKeys section of the uninstall data. The fixture's defaults give an all-users,
 * administrative, silent run that records for uninstallation, so the association lands in
 * HKEY_LOCAL_MACHINE unless a test changes the scope. Failure tests swap single registry calls
 * through platform::sys() for the length of a block. The fixture's destructor removes every key a
 * test may have left.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/registry_scratch.h"
#include "engine/test_session.h"
#include "install/items.h"
#include "install/uninstall_data.h"
#include "platform/syscalls.h"

namespace qx {
namespace {

using test::kView32;
using test::readValue;

// A language table holding one message, key 20, which the error box uses.
constexpr const wchar_t* kMessages = L"[Messages]\n20=Cannot associate<#>%s\n";
const std::wstring kClasses = L"Software\\Classes\\";
// Per-user key where the shell keeps a remembered choice for an extension; only its
// HKEY_CURRENT_USER copy is used here.
const std::wstring kFileExts = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";

// Every test uses an extension and ProgIDs of its own (.qxt<pid>-<n>,
// QxTest.<pid>-<n>...), deleted from both hives and both views afterwards.
class FileAssociations : public ::testing::Test {
 protected:
  // Defaults shared by every test: all users with admin rights, so the association goes to
  // HKEY_LOCAL_MACHINE; silent, so a failure shows no message box; recording on with a fresh
  // UninstallData; and <InstallDir> expanding to C:\Program Files\Viewer.
  FileAssociations()
      : ext_(test::uniqueTestName(L"qxt")), progId_(L"QxTest." + ext_), otherProgId_(L"QxOther." + ext_) {
    t->recordForUninstall = true;
    t->uninstall = std::make_shared<UninstallData>();
    t->silent = true;
    t->windows.admin = true;
    t->choices.allUsers = true;
    t->choices.installDir = L"C:\\Program Files\\Viewer";
    t->language.table = IniDocument::parse(kMessages);
    t->language.loaded = true;
  }
  // Runs even after a failed expectation. It deletes five keys in each of two hives and two views,
  // twenty deletions, so a half-finished case leaves nothing behind for a later run.
  ~FileAssociations() override {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      for (REGSAM view : {kView32, test::kView64}) {
        for (const std::wstring& key : {extKey(), progIdKey(), progIdKey() + L"_copy", kClasses + otherProgId_,
                                        kFileExts + L"." + ext_})
          test::deleteKeyTree(root, key, view);
      }
    }
  }

  void useParameters(const std::wstring& parameters) {
    // Called in every case that uses parameters, including with an empty string, so a parameter
    // set by one case does not carry into the next.
    t.setScript(L"[Setup]\nSetupParameters=" + parameters + L"\n");
  }
  // Builds an eight-field entry: extension, program, description, ProgID and four empty fields
  // (content type, perceived type, icon, icon index). With the default empty ProgID, the
  // association falls back to the extension plus "file".
  std::wstring entry(const std::wstring& progId = L"") const {
    return L"." + ext_ + L"*?<InstallDir>\\viewer.exe*?Viewer document*?" + progId + L"*?*?*?*?";
  }
  std::wstring extKey() const { return kClasses + L"." + ext_; }
  std::wstring progIdKey() const { return kClasses + progId_; }
  std::wstring text(HKEY root, const std::wstring& key, const std::wstring& name = L"") const {
    const auto v = readValue(root, key, name, kView32);
    return v ? v->text() : L"<none>";
  }
  // Values of the RegistryKeys section, in the order written; tests replace t->uninstall to start
  // from an empty list.
  std::vector<std::wstring> records() const {
    std::vector<std::wstring> out;
    for (const IniEntry& e : t->uninstall->document().entries(L"RegistryKeys")) out.push_back(e.value);
    return out;
  }

  test::TestSession t;
  const std::wstring ext_;
  const std::wstring progId_;
  const std::wstring otherProgId_;
};

// The hive follows the install scope, in the 32-bit view, and both keys are
// recorded with that view.
TEST_F(FileAssociations, RootFollowsScope) {
  const struct {
    bool allUsers, admin;
    HKEY root;
    const wchar_t* rootName;
  } cases[] = {
      {true, true, HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE"},
      {false, true, HKEY_CURRENT_USER, L"HKEY_CURRENT_USER"},
      {false, false, HKEY_CURRENT_USER, L"HKEY_CURRENT_USER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rootName);
    t->choices.allUsers = c.allUsers;
    t->windows.admin = c.admin;
    // A fresh record list per case, so the expectation below sees only this case's two keys.
    t->uninstall = std::make_shared<UninstallData>();
    createFileAssociation(*t, entry(progId_));
    EXPECT_EQ(text(c.root, extKey()), progId_);
    // The new ProgID is also listed, with an empty value, under the extension's OpenWithProgIds.
    EXPECT_EQ(text(c.root, extKey() + L"\\OpenWithProgIds", progId_), L"");
    EXPECT_EQ(text(c.root, progIdKey()), L"Viewer document");
    EXPECT_EQ(text(c.root, progIdKey() + L"\\shell\\open\\command"), L"\"C:\\Program Files\\Viewer\\viewer.exe\" \"%1\"");
    // The extension key must not appear in the hive that was not chosen.
    const HKEY other = c.root == HKEY_LOCAL_MACHINE ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    EXPECT_FALSE(test::keyExists(other, extKey(), kView32));
    EXPECT_EQ(records(), (std::vector<std::wstring>{std::wstring(L"3") + c.rootName + L"\\SOFTWARE\\Classes\\." + ext_,
                                                    std::wstring(L"3") + c.rootName + L"\\SOFTWARE\\Classes\\" + progId_}));
    // Removed now, so the next case's check of the other hive starts from nothing.
    test::deleteKeyTree(c.root, extKey(), kView32);
    test::deleteKeyTree(c.root, progIdKey(), kView32);
  }
  EXPECT_FALSE(t->completedWithError);
}

// What each field becomes, with its default when empty.
TEST_F(FileAssociations, FieldsAndDefaults) {
  t->choices.allUsers = false;
  const std::wstring exe = L"C:\\Program Files\\Viewer\\viewer.exe";
  // In the second case the content and perceived types lose their surrounding blanks, the
  // description's <InstallDir> is expanded, and icon and index are joined with a comma; in the
  // third case the non-numeric index "x" gives 0.
  const struct {
    std::wstring fields;  // fields 1 to 7
    std::wstring progId, description, contentType, perceivedType, icon, command;
  } cases[] = {
      // Empty ProgID: the extension and "file"; empty icon: the program, index 0.
      {L"<InstallDir>\\viewer.exe*?*?*?*?*?*?", ext_ + L"file", L"", L"<none>", L"<none>", exe + L",0",
       L"\"" + exe + L"\" \"%1\""},
      {L"<InstallDir>\\viewer.exe*?Doc of <InstallDir>*?" + progId_ + L"*? text/plain *?  text *?C:\\icons.dll*?12",
       progId_, L"Doc of C:\\Program Files\\Viewer", L"text/plain", L"text", L"C:\\icons.dll,12",
       L"\"" + exe + L"\" \"%1\""},
      // A program quoted already is not quoted twice; a half-quoted one is completed.
      {L"\"" + exe + L"\"*?*?" + progId_ + L"*?*?*?*?x", progId_, L"", L"<none>", L"<none>", L"\"" + exe + L"\",0",
       L"\"" + exe + L"\" \"%1\""},
      {L"\"" + exe + L"*?*?" + progId_ + L"*?*?*?*?", progId_, L"", L"<none>", L"<none>", L"\"" + exe + L",0",
       L"\"" + exe + L"\" \"%1\""},
  };
  // Each case runs with and without the leading dot on the extension, and both forms must write
  // the same keys under extKey().
  for (const bool dotted : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.fields);
      createFileAssociation(*t, (dotted ? L"." : L"") + ext_ + L"*?" + c.fields);
      const HKEY root = HKEY_CURRENT_USER;
      // The expected ProgID names the key, which for the empty-ProgID case is the extension plus
      // "file".
      const std::wstring progKey = kClasses + c.progId;
      EXPECT_EQ(text(root, extKey()), c.progId);
      EXPECT_EQ(text(root, extKey(), L"Content Type"), c.contentType);
      EXPECT_EQ(text(root, extKey(), L"PerceivedType"), c.perceivedType);
      EXPECT_EQ(text(root, progKey), c.description);
      EXPECT_EQ(text(root, progKey + L"\\DefaultIcon"), c.icon);
      EXPECT_EQ(text(root, progKey + L"\\shell\\open\\command"), c.command);
      test::deleteKeyTree(root, extKey(), kView32);
      test::deleteKeyTree(root, progKey, kView32);
    }
  }
  EXPECT_FALSE(t->completedWithError);
  // A successful association writes nothing to the log.
  EXPECT_TRUE(t->log.lines().empty());
}

TEST_F(FileAssociations, EntryWithAnotherFieldCountDoesNothing) {
  // Seven and nine fields.
  for (const std::wstring& e : {L"." + ext_ + L"*?viewer.exe*?Doc*?" + progId_ + L"*?*?*?",
                                L"." + ext_ + L"*?viewer.exe*?Doc*?" + progId_ + L"*?*?*?*?*?", std::wstring()}) {
    // None of the three entries, the empty one included, may write a key or a record, and none
    // counts as an error.
    createFileAssociation(*t, e);
    EXPECT_FALSE(test::keyExists(HKEY_LOCAL_MACHINE, extKey(), kView32));
  }
  EXPECT_FALSE(t->completedWithError);
  EXPECT_TRUE(records().empty());
}

// Names that would reach other keys are refused as a failed association.
TEST_F(FileAssociations, NamesReachingOtherKeysAreRefused) {
  // The logged name is the extension field with a dot in front when it has none, so "" and "."
  // both log ".".
  const struct {
    std::wstring extension, progId, logged;
  } cases[] = {
      {L"", progId_, L"Error creating association: ."},
      {L".", progId_, L"Error creating association: ."},
      {L"." + ext_ + L"\\shell", progId_, L"Error creating association: ." + ext_ + L"\\shell"},
      {L"." + ext_, L"QxTest\\" + ext_, L"Error creating association: ." + ext_},
      {L"." + ext_, L"clsid", L"Error creating association: ." + ext_},
      {L"." + ext_, L"*", L"Error creating association: ." + ext_},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension + L" " + c.progId);
    // Log and error flag are reset per case, so each expectation sees only this case's single
    // line.
    t->log = {};
    t->completedWithError = false;
    createFileAssociation(*t, c.extension + L"*?viewer.exe*?Doc*?" + c.progId + L"*?*?*?*?");
    EXPECT_TRUE(t->completedWithError);
    EXPECT_EQ(t->log.lines(), std::vector<std::wstring>{c.logged});
    EXPECT_FALSE(test::keyExists(HKEY_LOCAL_MACHINE, extKey(), kView32));
  }
  EXPECT_TRUE(records().empty());
}

// Re-associating an extension with the ProgID it already has keeps the old
// ProgID key as ProgID_copy, unless there is no uninstaller, the run updates,
// or -noextbackup; the new key is written fresh in any case.
TEST_F(FileAssociations, ReplacedProgIdIsBackedUp) {
  const struct {
    bool record, updateMode;
    const wchar_t* parameters;
    bool backup;
  } cases[] = {
      {true, false, L"", true},
      {true, false, L"-noextbackup", false},
      {true, true, L"", false},
      {false, false, L"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::wstring(c.parameters) + (c.updateMode ? L" update" : L"") + (c.record ? L"" : L" no record"));
    useParameters(c.parameters);
    t->recordForUninstall = c.record;
    t->updateMode = c.updateMode;
    // A fresh record list per case, so the expectation below counts only this case's records.
    t->uninstall = std::make_shared<UninstallData>();
    // An existing association with the same ProgID, whose key holds a shell\edit verb that the new
    // entry does not have.
    test::setString(HKEY_LOCAL_MACHINE, extKey(), L"", progId_, kView32);
    test::setString(HKEY_LOCAL_MACHINE, progIdKey() + L"\\shell\\edit\\command", L"", L"old.exe", kView32);

    createFileAssociation(*t, entry(progId_));
    // The verb is gone, so the ProgID key was deleted and written anew rather than merged.
    EXPECT_FALSE(test::keyExists(HKEY_LOCAL_MACHINE, progIdKey() + L"\\shell\\edit", kView32));
    EXPECT_EQ(text(HKEY_LOCAL_MACHINE, progIdKey()), L"Viewer document");
    EXPECT_EQ(text(HKEY_LOCAL_MACHINE, progIdKey() + L"_copy\\shell\\edit\\command"),
              c.backup ? L"old.exe" : L"<none>");
    // Only the ProgID key is the installation's: the extension was there before.
    EXPECT_EQ(records(), c.record ? std::vector<std::wstring>{L"3HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\" + progId_}
                                  : std::vector<std::wstring>{});
    test::deleteKeyTree(HKEY_LOCAL_MACHINE, extKey(), kView32);
    test::deleteKeyTree(HKEY_LOCAL_MACHINE, progIdKey(), kView32);
    test::deleteKeyTree(HKEY_LOCAL_MACHINE, progIdKey() + L"_copy", kView32);
  }
  EXPECT_FALSE(t->completedWithError);
}

// An extension registered with another ProgID keeps that one under
// OpenWithProgIds (when it was read for the backup) and its key untouched.
TEST_F(FileAssociations, OtherProgIdStaysAnOpenWithChoice) {
  for (const bool updateMode : {false, true}) {
    SCOPED_TRACE(updateMode ? "update" : "fresh");
    t->updateMode = updateMode;
    t->uninstall = std::make_shared<UninstallData>();
    // The extension starts out pointing to another ProgID that has a key of its own.
    test::setString(HKEY_LOCAL_MACHINE, extKey(), L"", otherProgId_, kView32);
    test::setString(HKEY_LOCAL_MACHINE, kClasses + otherProgId_, L"", L"Other", kView32);
    createFileAssociation(*t, entry(progId_));
    EXPECT_EQ(text(HKEY_LOCAL_MACHINE, extKey()), progId_);
    EXPECT_EQ(text(HKEY_LOCAL_MACHINE, extKey() + L"\\OpenWithProgIds", progId_), L"");
    // Only a fresh run lists the old ProgID among the open-with choices; in update mode it is
    // expected absent.
    EXPECT_EQ(text(HKEY_LOCAL_MACHINE, extKey() + L"\\OpenWithProgIds", otherProgId_),
              updateMode ? L"<none>" : L"");
    EXPECT_EQ(text(HKEY_LOCAL_MACHINE, kClasses + otherProgId_), L"Other");
    // No backup copy is made of a ProgID that the entry does not name.
    EXPECT_FALSE(test::keyExists(HKEY_LOCAL_MACHINE, kClasses + otherProgId_ + L"_copy", kView32));
    EXPECT_EQ(records(), std::vector<std::wstring>{L"3HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\" + progId_});
    test::deleteKeyTree(HKEY_LOCAL_MACHINE, extKey(), kView32);
  }
}

TEST_F(FileAssociations, DelextStartsTheExtensionKeyAfresh) {
  for (const bool delext : {false, true}) {
    SCOPED_TRACE(delext ? "-delext" : "kept");
    useParameters(delext ? L"-delext" : L"");
    // An extra value and a ShellNew subkey show whether the extension key was deleted first: with
    // -delext both go, and without it they stay beside the new default value.
    test::setString(HKEY_LOCAL_MACHINE, extKey(), L"Keep", L"1", kView32);
    test::setString(HKEY_LOCAL_MACHINE, extKey() + L"\\ShellNew", L"NullFile", L"", kView32);
    createFileAssociation(*t, entry(progId_));
    EXPECT_EQ(text(HKEY_LOCAL_MACHINE, extKey()), progId_);
    EXPECT_EQ(text(HKEY_LOCAL_MACHINE, extKey(), L"Keep"), delext ? L"<none>" : L"1");
    EXPECT_EQ(test::keyExists(HKEY_LOCAL_MACHINE, extKey() + L"\\ShellNew", kView32), !delext);
    test::deleteKeyTree(HKEY_LOCAL_MACHINE, extKey(), kView32);
  }
}

// The current user's own classes and remembered choice would hide a
// machine-wide association.
TEST_F(FileAssociations, UserSettingsThatHideTheAssociationAreCleared) {
  const struct {
    bool allUsers;
    const wchar_t* parameters;
    bool userClassesGone, userChoiceGone;
  } cases[] = {
      {true, L"", true, true},
      {true, L"-nodeluserext", false, true},
      {true, L"-nodeluserprefext", true, false},
      {true, L"-nodeluserext -nodeluserprefext", false, false},
      // Installing for the current user, his classes are where the association goes.
      {false, L"", false, true},
      {false, L"-nodeluserprefext", false, false},
  };
  const std::wstring choice = kFileExts + L"." + ext_;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::wstring(c.parameters) + (c.allUsers ? L" all users" : L" current user"));
    useParameters(c.parameters);
    t->choices.allUsers = c.allUsers;
    // User-level copies of the extension, the ProgID and a remembered choice, which each case
    // expects kept or removed.
    test::setString(HKEY_CURRENT_USER, extKey(), L"Mine", L"1", kView32);
    test::setString(HKEY_CURRENT_USER, progIdKey() + L"\\shell\\open\\command", L"", L"mine.exe", kView32);
    test::setString(HKEY_CURRENT_USER, choice + L"\\UserChoice", L"ProgId", L"Mine", kView32);
    createFileAssociation(*t, entry(progId_));
    // Under current-user scope the new association itself goes to the user's classes, so the
    // extension key exists whatever the parameters.
    EXPECT_EQ(test::keyExists(HKEY_CURRENT_USER, extKey(), kView32), !c.userClassesGone);
    EXPECT_EQ(test::keyExists(HKEY_CURRENT_USER, progIdKey(), kView32), !c.userClassesGone);
    EXPECT_EQ(test::keyExists(HKEY_CURRENT_USER, choice, kView32), !c.userChoiceGone);
    EXPECT_EQ(text(c.allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, extKey()), progId_);
    // Both hives are cleaned, since all-users cases write the association to HKEY_LOCAL_MACHINE.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
      for (const std::wstring& key : {extKey(), progIdKey(), choice}) test::deleteKeyTree(root, key, kView32);
  }
  EXPECT_FALSE(t->completedWithError);
}

// Has the signature of RegCreateKeyExW and fails every call with ERROR_ACCESS_DENIED without
// touching the registry.
LONG WINAPI refuseCreate(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, const LPSECURITY_ATTRIBUTES, PHKEY,
                         LPDWORD) {
  return ERROR_ACCESS_DENIED;
}

// Refuses only the write of the ProgID's description, after the extension key was written.
LONG WINAPI refuseDescription(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  // Compares the data as a wide string, so only the description's text is refused; every other
  // write, the extension's default value included, reaches the real registry.
  if (data && size >= sizeof(wchar_t) && std::wstring(reinterpret_cast<const wchar_t*>(data)) == L"Viewer document")
    return ERROR_ACCESS_DENIED;
  return RegSetValueExW(key, name, reserved, type, data, size);
}

TEST_F(FileAssociations, FailedWriteIsReportedAndNothingRecorded) {
  const std::wstring logged = L"Error creating association: ." + ext_;
  {
    // The override lasts only for this block, so the checks below read through the real calls.
    platform::SystemCallsOverride restore;
    platform::sys().RegSetValueExW = &refuseDescription;
    createFileAssociation(*t, entry(progId_));
  }
  EXPECT_TRUE(t->completedWithError);
  EXPECT_EQ(t->log.lines(), std::vector<std::wstring>{logged});
  // What was written before the failure stays.
  EXPECT_EQ(text(HKEY_LOCAL_MACHINE, extKey()), progId_);
  // Writing stops at the refused description, so DefaultIcon never appears.
  EXPECT_FALSE(test::keyExists(HKEY_LOCAL_MACHINE, progIdKey() + L"\\DefaultIcon", kView32));
  // A failed association keeps no record, not even for the extension key that was written.
  EXPECT_TRUE(records().empty());

  // A key that cannot be made leaves the type unassociated just the same.
  test::deleteKeyTree(HKEY_LOCAL_MACHINE, extKey(), kView32);
  // Cleared so the second failure's log is checked alone.
  t->log = {};
  {
    platform::SystemCallsOverride restore;
    platform::sys().RegCreateKeyExW = &refuseCreate;
    createFileAssociation(*t, entry(progId_));
  }
  EXPECT_EQ(t->log.lines(), std::vector<std::wstring>{logged});
  EXPECT_FALSE(test::keyExists(HKEY_LOCAL_MACHINE, extKey(), kView32));
  EXPECT_TRUE(records().empty());
}

TEST_F(FileAssociations, ErrorBoxNamesTheExtension) {
  t->silent = false;
  platform::SystemCallsOverride restore;
  platform::sys().RegCreateKeyExW = &refuseCreate;
  // Answers the message box with OK and keeps it for inspection; with silent off, the failure
  // shows a box.
  test::BoxAnswerer answerer(IDOK);
  createFileAssociation(*t, entry(progId_));
  const auto& box = answerer.box();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->caption, L"Setup");
  // Message 20 with "<#>" turned into "\r\n" and "%s" into the extension, the same text the log
  // line names.
  EXPECT_EQ(box->message, L"Cannot associate\r\n." + ext_);
  EXPECT_TRUE(t->completedWithError);
}

}  // namespace
}  // namespace qx
