// File associations taken back: the keys written and recorded as the setup
// writes them for a current-user installation (32-bit view below
// HKEY_CURRENT_USER\SOFTWARE\Classes, recorded with view "3"), removed by the
// removal steps called in this process.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/text.h"
#include "uninstall/exit_codes.h"
#include "uninstall/support.h"
#include "uninstall/uninstaller.h"

namespace qx::uninstall {
namespace {

using test::DataFileWriter;
using test::Scratch;

constexpr REGSAM k32 = KEY_WOW64_32KEY;
constexpr wchar_t kProgram[] = L"C:\\Tool\\tool.exe";

std::wstring classes(std::wstring_view name) { return L"SOFTWARE\\Classes\\" + std::wstring(name); }
std::wstring recorded(std::wstring_view name) { return L"3HKEY_CURRENT_USER\\" + classes(name); }

RemovalSummary removeSilently(const std::wstring& dataFile) {
  Invocation inv;
  inv.silent = true;
  inv.rollback = true;  // nothing of this test program is removed
  SilentUi ui;
  return removeListedItems(dataFile, inv, ui);
}

bool logHas(const RemovalSummary& s, std::wstring_view line) {
  return std::any_of(s.logLines.begin(), s.logLines.end(), [&](const auto& l) { return text::equalsNoCase(l, line); });
}

std::optional<std::wstring> value(const std::wstring& key, const std::wstring& name = L"") {
  return test::regGet(HKEY_CURRENT_USER, key, name, k32);
}
bool exists(const std::wstring& key) { return test::regKeyExists(HKEY_CURRENT_USER, key, k32); }

// A program identifier's keys as the setup writes them.
void writeProgId(const std::wstring& progId, const std::wstring& description, const std::wstring& program) {
  test::regSet(HKEY_CURRENT_USER, classes(progId), L"", description, k32);
  test::regSet(HKEY_CURRENT_USER, classes(progId + L"\\DefaultIcon"), L"", program + L",0", k32);
  test::regSet(HKEY_CURRENT_USER, classes(progId + L"\\shell\\open\\command"), L"", L"\"" + program + L"\" \"%1\"",
               k32);
}

struct AssociationRemoval : ::testing::Test {
  ~AssociationRemoval() override {
    for (const auto& name : {ext, progId, progId + L"_copy", other})
      test::regDeleteTree(HKEY_CURRENT_USER, classes(name), k32);
  }

  // The setup's work for one [Extensions] entry: the extension names the
  // ProgID and lists it (and the one it had before) under OpenWithProgIds;
  // the ProgID key is written afresh. The extension key is recorded only when
  // it is new, the ProgID key always.
  void associate(DataFileWriter& data) {
    const bool extExisted = exists(classes(ext));
    const std::wstring oldProgId = extExisted ? value(classes(ext)).value_or(L"") : L"";
    test::regSet(HKEY_CURRENT_USER, classes(ext), L"", progId, k32);
    test::regSet(HKEY_CURRENT_USER, classes(ext), L"Content Type", L"text/plain", k32);
    test::regSet(HKEY_CURRENT_USER, classes(ext + L"\\OpenWithProgIds"), progId, L"", k32);
    if (!oldProgId.empty()) test::regSet(HKEY_CURRENT_USER, classes(ext + L"\\OpenWithProgIds"), oldProgId, L"", k32);
    test::regDeleteTree(HKEY_CURRENT_USER, classes(progId), k32);
    writeProgId(progId, L"QX test file", kProgram);
    if (!extExisted) data.add(L"RegistryKeys", recorded(ext));
    data.add(L"RegistryKeys", recorded(progId));
  }

  std::wstring id = test::uniqueId();
  std::wstring ext = L".qx" + id;
  std::wstring progId = L"QxTest.File" + id;
  std::wstring other = L"QxOther.File" + id;
  Scratch s;
};

TEST_F(AssociationRemoval, ANewAssociationGoesWithItsContentWithoutUninstallFull) {
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "UninstallFull" : "default");
    writeProgId(other, L"someone else's", L"C:\\Other\\other.exe");
    DataFileWriter data;
    data.general(L"CurrentUser", L"1").general(L"AllUsers", L"0").general(L"UninstallFull", full ? L"1" : L"0");
    associate(data);
    data.save(s / L"Uninstall.ini");
    ASSERT_EQ(value(classes(ext)), progId);

    const auto summary = removeSilently(s / L"Uninstall.ini");
    EXPECT_EQ(summary.exitCode, kExitRemoved);
    EXPECT_FALSE(exists(classes(ext)));
    EXPECT_FALSE(exists(classes(progId)));
    EXPECT_EQ(value(classes(other)), L"someone else's");
    EXPECT_TRUE(logHas(summary, L"Deleted registry key=HKEY_CURRENT_USER\\" + classes(ext) + L" (32-bit)"));
    test::regDeleteTree(HKEY_CURRENT_USER, classes(other), k32);
  }
}

TEST_F(AssociationRemoval, AProgramIdentifierTheSetupReplacedComesBack) {
  // Before the installation the extension already opened with this ProgID.
  test::regSet(HKEY_CURRENT_USER, classes(ext), L"", progId, k32);
  writeProgId(progId, L"the old type", L"C:\\Old\\old.exe");
  test::regSet(HKEY_CURRENT_USER, classes(progId + L"\\shell\\print\\command"), L"", L"old.exe /p \"%1\"", k32);
  // The setup kept it as "<ProgID>_copy" before writing its own.
  test::regDeleteTree(HKEY_CURRENT_USER, classes(progId + L"_copy"), k32);
  {
    HKEY from = nullptr;
    HKEY to = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, classes(progId).c_str(), 0, KEY_READ | k32, &from), ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, classes(progId + L"_copy").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS | k32, nullptr, &to, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCopyTreeW(from, nullptr, to), ERROR_SUCCESS);
    RegCloseKey(from);
    RegCloseKey(to);
  }
  DataFileWriter data;
  data.general(L"CurrentUser", L"1").general(L"AllUsers", L"0");
  associate(data);
  data.save(s / L"Uninstall.ini");
  ASSERT_EQ(value(classes(progId)), L"QX test file");
  ASSERT_FALSE(exists(classes(progId + L"\\shell\\print")));

  const auto summary = removeSilently(s / L"Uninstall.ini");
  EXPECT_EQ(summary.exitCode, kExitRemoved);
  EXPECT_EQ(value(classes(progId)), L"the old type");
  EXPECT_EQ(value(classes(progId + L"\\shell\\open\\command")), L"\"C:\\Old\\old.exe\" \"%1\"");
  EXPECT_EQ(value(classes(progId + L"\\shell\\print\\command")), L"old.exe /p \"%1\"");
  EXPECT_FALSE(exists(classes(progId + L"_copy")));
  // The extension was there before: it stays, still opening with the old type.
  EXPECT_EQ(value(classes(ext)), progId);
}

TEST_F(AssociationRemoval, AnExtensionAnotherProgramTookOverStaysWhileItsTypeExists) {
  for (const bool otherTypeExists : {true, false}) {
    SCOPED_TRACE(otherTypeExists ? "other type installed" : "other type gone");
    DataFileWriter data;
    data.general(L"CurrentUser", L"1").general(L"AllUsers", L"0");
    associate(data);
    data.save(s / L"Uninstall.ini");
    // Another program's setup associated the extension afterwards.
    if (otherTypeExists) writeProgId(other, L"someone else's", L"C:\\Other\\other.exe");
    test::regSet(HKEY_CURRENT_USER, classes(ext), L"", other, k32);
    test::regSet(HKEY_CURRENT_USER, classes(ext + L"\\OpenWithProgIds"), other, L"", k32);

    const auto summary = removeSilently(s / L"Uninstall.ini");
    EXPECT_EQ(summary.exitCode, kExitRemoved);
    EXPECT_FALSE(exists(classes(progId)));
    EXPECT_EQ(exists(classes(ext)), otherTypeExists);
    if (otherTypeExists) {
      EXPECT_EQ(value(classes(ext)), other);
      EXPECT_EQ(value(classes(ext + L"\\OpenWithProgIds"), other), L"");
      EXPECT_FALSE(value(classes(ext + L"\\OpenWithProgIds"), progId).has_value());
      EXPECT_EQ(value(classes(other)), L"someone else's");
    }
    test::regDeleteTree(HKEY_CURRENT_USER, classes(ext), k32);
    test::regDeleteTree(HKEY_CURRENT_USER, classes(other), k32);
  }
}

// Keys every COM class and file type hangs off: recorded by mistake, or
// created by the installation when they were missing, they go only when
// empty, never with what others keep in them.
TEST_F(AssociationRemoval, SharedClassKeysAreNeverRemovedWithTheirContent) {
  const std::wstring mark = L"\\{" + id + L"-qx}";
  const std::pair<HKEY, std::wstring> markers[] = {{HKEY_CLASSES_ROOT, L"CLSID" + mark},
                                                   {HKEY_CLASSES_ROOT, L"Interface" + mark},
                                                   {HKEY_CURRENT_USER, classes(L"CLSID" + mark)}};
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "UninstallFull" : "default");
    for (const auto& [root, key] : markers) test::regSet(root, key, L"", L"someone else's class", k32);
    DataFileWriter data;
    data.general(L"UninstallFull", full ? L"1" : L"0")
        .add(L"RegistryKeys", L"3HKEY_CLASSES_ROOT\\CLSID")
        .add(L"RegistryKeys", L"3HKEY_CLASSES_ROOT\\Interface")
        .add(L"RegistryKeys", recorded(L"CLSID"))
        .save(s / L"Uninstall.ini");
    const auto summary = removeSilently(s / L"Uninstall.ini");
    EXPECT_EQ(summary.exitCode, kExitRemoved);
    for (const auto& [root, key] : markers)
      EXPECT_EQ(test::regGet(root, key, L"", k32), L"someone else's class") << text::toUtf8(key);
    EXPECT_TRUE(logHas(summary, L"Registry key kept (not empty)=HKEY_CLASSES_ROOT\\CLSID (32-bit)"));
  }
  for (const auto& [root, key] : markers) test::regDeleteTree(root, key, k32);
}

}  // namespace
}  // namespace qx::uninstall
