/*
 * Runs writeUninstallRegistration against the real registry. The fixture gives each test a product
 * GUID of its own, an installation folder holding a main executable, and a per-user, silent,
 * administrator session. Each test then reads the values back from the Uninstall key of the hive
 * and view the run should use. The tests cover numbered keys for further copies, upgrades that
 * keep or add to registered values, and the icon choice. Failed registry calls are forced by
 * replacing entries of platform::sys().
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/registry_scratch.h"
#include "engine/test_session.h"
#include "install/items.h"
#include "install/uninstall_data.h"
#include "platform/files.h"
#include "platform/syscalls.h"
#include "platform/system_values.h"

namespace qx {
namespace {

using test::kView32;
using test::kView64;
using test::readValue;

// Ends with a backslash, so the GUID is appended directly. EmptyGuidIsRefused strips this
// backslash to read the Uninstall key itself.
constexpr std::wstring_view kUninstallKeys = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Every test registers a product GUID of its own; its keys (plain and
// numbered, both hives, both views) are deleted afterwards.
class UninstallRegistration : public ::testing::Test {
 protected:
  // The unique GUID keeps this test's keys apart from any real product and from other runs.
  UninstallRegistration() : guid_(L"{" + test::uniqueTestName(L"QX-TEST-") + L"}") {
    setScript(L"");
    t->recordForUninstall = true;
    t->uninstall = std::make_shared<UninstallData>();
    t->silent = true;
    t->windows.admin = true;
    t->choices.allUsers = false;
    // Message 15 is used when a value is refused. There, <#> becomes CRLF and %s becomes the key
    // path, as RefusedValueKeepsTheEarlierOnesAndShowsTheError shows.
    t->language.table = IniDocument::parse(L"[Messages]\n15=Cannot register <AppName>:<#>%s\n");
    t->language.loaded = true;
    t->language.appNameVersion = L"Viewer 2.5.1";
    t->choices.installDir = t->setupTempFolder + L"\\Viewer";
    platform::createFolder(t->choices.installDir);
    t->mainExecutable = t->choices.installDir + L"\\viewer.exe";
    // The executable must exist for it to be chosen as DisplayIcon.
    platform::writeFileBytes(t->mainExecutable, "MZ");
    // 3 MiB plus 1000 bytes is 3146728 bytes. Divided by 1024 this is 3072.98, and EstimatedSize
    // is expected as 3072, so whole KiB rounded down.
    t->sizes.totalSize = t->sizes.requiredSpace = 3 * 1024 * 1024 + 1000;
  }
  // Deletes the plain key and the copies _qx1 to _qx9 in both hives and both views: 40 key trees
  // in all, whatever the test wrote.
  ~UninstallRegistration() override {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      for (REGSAM view : {kView32, kView64}) {
        test::deleteKeyTree(root, path(), view);
        for (int n = 1; n <= 9; ++n) test::deleteKeyTree(root, path(n), view);
      }
    }
  }

  // The product keys are fixed. Extra lines go after the GUID line, so a test can add setup keys
  // without repeating the rest.
  void setScript(std::wstring_view extra) {
    t.setScript(L"[Setup]\nAppName=Viewer\nAppVersion=2.5.1\nCompanyName=Maker\nWebSite=https://maker.example/\n"
                L"SupportLink=https://maker.example/help\nGUID=" +
                guid_ + L"\n" + std::wstring(extra));
  }
  // Copy 0 is the plain key. For example, copy 2 gives "...Uninstall\{GUID}_qx2".
  std::wstring path(int copy = 0) const {
    return std::wstring(kUninstallKeys) + guid_ + (copy ? L"_qx" + text::fromInt(copy) : L"");
  }
  std::wstring text(HKEY root, const std::wstring& name, REGSAM view = kView32, int copy = 0) const {
    const auto v = readValue(root, path(copy), name, view);
    if (!v) return L"<none>";
    return v->type == REG_SZ ? v->text() : L"<type " + text::fromUInt(v->type) + L">";
  }
  // Reads only the plain key. A missing value gives nullopt.
  std::optional<DWORD> number(HKEY root, const std::wstring& name, REGSAM view = kView32) const {
    const auto v = readValue(root, path(), name, view);
    return v ? v->dword() : std::nullopt;
  }
  std::wstring recordedKey(int n) const {
    const std::wstring* v = t->uninstall->document().find(L"RegistryKeys", text::fromInt(n));
    return v ? *v : L"<none>";
  }

  test::TestSession t;
  const std::wstring guid_;
};

// Today's local date as eight digits, year, month and day, in the form InstallDate is compared
// against.
std::wstring today() {
  const platform::LocalDate d = platform::today();
  wchar_t buf[16];
  swprintf(buf, 16, L"%04d%02d%02d", d.year, d.month, d.day);
  return buf;
}

// A non-administrator with allUsers false gets the per-user key. DisplayName is "Viewer" without
// the version, and VersionMajor and VersionMinor come from the parts of 2.5.1. The recorded key is
// the hive name with a "D" prefix, followed by the key path.
TEST_F(UninstallRegistration, PerUserKeyWithAllItsValues) {
  t->windows.admin = false;
  writeUninstallRegistration(*t);
  EXPECT_FALSE(t->completedWithError);
  const HKEY cu = HKEY_CURRENT_USER;
  EXPECT_EQ(text(cu, L"DisplayName"), L"Viewer");
  EXPECT_EQ(text(cu, L"DisplayVersion"), L"2.5.1");
  EXPECT_EQ(number(cu, L"VersionMajor"), 2u);
  EXPECT_EQ(number(cu, L"VersionMinor"), 5u);
  EXPECT_EQ(text(cu, L"DisplayIcon"), t->mainExecutable);
  EXPECT_EQ(number(cu, L"EstimatedSize"), 3072u);
  EXPECT_EQ(text(cu, L"InstallLocation"), t->choices.installDir);
  EXPECT_EQ(text(cu, L"UninstallString"), t->choices.installDir + L"\\Uninstall.exe");
  EXPECT_EQ(text(cu, L"InstallDate"), today());
  EXPECT_EQ(text(cu, L"HelpLink"), L"https://maker.example/help");
  EXPECT_EQ(text(cu, L"Publisher"), L"Maker");
  EXPECT_EQ(text(cu, L"URLInfoAbout"), L"https://maker.example/");
  EXPECT_EQ(number(cu, L"NoModify"), 1u);
  EXPECT_EQ(number(cu, L"NoRepair"), 1u);
  EXPECT_EQ(number(cu, L"NoRemove"), 0u);
  EXPECT_EQ(recordedKey(0), L"DHKEY_CURRENT_USER\\" + path());
  // The machine hive is never touched by a per-user installation.
  EXPECT_FALSE(test::keyExists(HKEY_LOCAL_MACHINE, path(), kView32));
  EXPECT_FALSE(test::keyExists(HKEY_LOCAL_MACHINE, path(), kView64));
}

// An all-users installation writes to the machine hive, in the registry view matching the
// package's bitness, and nothing to the other view or to the per-user hive.
TEST_F(UninstallRegistration, MachineKeyInThePackagesView) {
  t->choices.allUsers = true;
  for (const bool package64 : {false, true}) {
    SCOPED_TRACE(package64 ? "64-bit package" : "32-bit package");
    t->package64 = package64;
    const REGSAM own = package64 ? kView64 : kView32;
    const REGSAM other = package64 ? kView32 : kView64;
    writeUninstallRegistration(*t);
    EXPECT_EQ(text(HKEY_LOCAL_MACHINE, L"DisplayName", own), L"Viewer");
    EXPECT_FALSE(test::keyExists(HKEY_LOCAL_MACHINE, path(), other));
    EXPECT_FALSE(test::keyExists(HKEY_CURRENT_USER, path(), kView64));
    // Deleted here so that the second pass starts without the first pass's key.
    test::deleteKeyTree(HKEY_LOCAL_MACHINE, path(), own);
  }
  EXPECT_EQ(recordedKey(0), L"DHKEY_LOCAL_MACHINE\\" + path());
}

// With IfInstalled=3, plain and _qx1 are already taken, so the run writes _qx2 and names the
// product with its version. The two earlier keys keep their values.
TEST_F(UninstallRegistration, SecondCopyTakesTheFirstFreeNumberedKey) {
  setScript(L"IfInstalled=3\n");
  test::setString(HKEY_CURRENT_USER, path(), L"DisplayName", L"first", kView32);
  test::setString(HKEY_CURRENT_USER, path(1), L"DisplayName", L"second", kView32);
  writeUninstallRegistration(*t);
  EXPECT_EQ(text(HKEY_CURRENT_USER, L"DisplayName", kView32, 2), L"Viewer 2.5.1");
  EXPECT_EQ(text(HKEY_CURRENT_USER, L"DisplayName"), L"first");
  EXPECT_EQ(text(HKEY_CURRENT_USER, L"DisplayName", kView32, 1), L"second");
  EXPECT_EQ(recordedKey(0), L"DHKEY_CURRENT_USER\\" + path(2));

  // All nine taken: the plain key is used again.
  for (int n = 3; n <= 9; ++n) test::createKey(HKEY_CURRENT_USER, path(n), kView32);
  writeUninstallRegistration(*t);
  EXPECT_EQ(text(HKEY_CURRENT_USER, L"DisplayName"), L"Viewer 2.5.1");
}

// With IfInstalled=3 and nothing installed, the plain key is used. The name still carries the
// version, and no numbered key is made.
TEST_F(UninstallRegistration, PlainKeyWhenTheProductIsNotInstalledYet) {
  setScript(L"IfInstalled=3\n");
  writeUninstallRegistration(*t);
  EXPECT_EQ(text(HKEY_CURRENT_USER, L"DisplayName"), L"Viewer 2.5.1");
  EXPECT_FALSE(test::keyExists(HKEY_CURRENT_USER, path(1), kView32));
}

// The -useappver option alone also puts the version into DisplayName.
TEST_F(UninstallRegistration, UseAppVerNamesTheVersion) {
  setScript(L"SetupParameters=-useappver\n");
  writeUninstallRegistration(*t);
  EXPECT_EQ(text(HKEY_CURRENT_USER, L"DisplayName"), L"Viewer 2.5.1");
}

// The registered 2048 KiB plus 1 MiB (1024 KiB) gives 3072. Because the key is not recorded again
// in update mode, RegistryKeys stays empty.
TEST_F(UninstallRegistration, UpgradeAddsItsSizeToTheRegisteredOne) {
  setScript(L"UpgradeMode=1\n");
  t->updateMode = true;
  t->sizes.totalSize = t->sizes.requiredSpace = 1024 * 1024;
  test::setDword(HKEY_CURRENT_USER, path(), L"EstimatedSize", 2048, kView32);
  writeUninstallRegistration(*t);
  EXPECT_EQ(number(HKEY_CURRENT_USER, L"EstimatedSize"), 3072u);
  EXPECT_FALSE(t->completedWithError);
  // The earlier installation's record already names the key.
  EXPECT_EQ(t->uninstall->document().keyCount(L"RegistryKeys"), 0u);
}

// In update mode with no EstimatedSize registered, none is written. The run still registers and
// counts as no error.
TEST_F(UninstallRegistration, UpgradeWithoutARegisteredSizeWritesNone) {
  setScript(L"UpgradeMode=1\n");
  t->updateMode = true;
  writeUninstallRegistration(*t);
  EXPECT_FALSE(number(HKEY_CURRENT_USER, L"EstimatedSize").has_value());
  EXPECT_EQ(text(HKEY_CURRENT_USER, L"DisplayName"), L"Viewer");
  EXPECT_FALSE(t->completedWithError);
}

// CheckNoUpdate=1 keeps the installed DisplayName and DisplayVersion and writes no VersionMajor.
// InstallLocation is still written.
TEST_F(UninstallRegistration, UpgradeWithoutUpdateKeepsTheInstalledIdentity) {
  setScript(L"UpgradeMode=1\nCheckNoUpdate=1\n");
  t->updateMode = true;
  test::setString(HKEY_CURRENT_USER, path(), L"DisplayName", L"Viewer Classic", kView32);
  test::setString(HKEY_CURRENT_USER, path(), L"DisplayVersion", L"1.0", kView32);
  writeUninstallRegistration(*t);
  EXPECT_EQ(text(HKEY_CURRENT_USER, L"DisplayName"), L"Viewer Classic");
  EXPECT_EQ(text(HKEY_CURRENT_USER, L"DisplayVersion"), L"1.0");
  EXPECT_FALSE(number(HKEY_CURRENT_USER, L"VersionMajor").has_value());
  EXPECT_EQ(text(HKEY_CURRENT_USER, L"InstallLocation"), t->choices.installDir);
}

// ProductIcon=0 prefers the main executable and falls back to ProductIcon.ico. ProductIcon=1
// prefers the icon file and falls back to the executable. When neither file exists, no DisplayIcon
// value is written.
TEST_F(UninstallRegistration, IconChoice) {
  const std::wstring ico = t->choices.installDir + L"\\ProductIcon.ico";
  const struct {
    const wchar_t* productIcon;
    bool icoPresent, exePresent;
    const wchar_t* expected;  // "ico", "exe" or nullptr for no value
  } cases[] = {
      {L"0", true, true, L"exe"},    {L"0", true, false, L"ico"}, {L"0", false, false, nullptr},
      {L"1", true, true, L"ico"},    {L"1", false, true, L"exe"}, {L"1", false, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::wstring(c.productIcon) + (c.icoPresent ? L" ico" : L"") + (c.exePresent ? L" exe" : L""));
    setScript(L"ProductIcon=" + std::wstring(c.productIcon) + L"\n");
    // Both files are removed and then written again as the case asks, because the fixture created
    // the executable.
    DeleteFileW(ico.c_str());
    DeleteFileW(t->mainExecutable.c_str());
    if (c.icoPresent) platform::writeFileBytes(ico, "ico");
    if (c.exePresent) platform::writeFileBytes(t->mainExecutable, "MZ");
    test::deleteKeyTree(HKEY_CURRENT_USER, path(), kView64);
    writeUninstallRegistration(*t);
    const std::wstring expected =
        !c.expected ? L"<none>" : std::wstring(c.expected) == L"ico" ? ico : t->mainExecutable;
    EXPECT_EQ(text(HKEY_CURRENT_USER, L"DisplayIcon"), expected);
  }
}

// Put in place of RegCreateKeyExW. Every call fails with access denied, so the key is never
// created.
LSTATUS WINAPI refuseCreate(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, const LPSECURITY_ATTRIBUTES, PHKEY,
                            LPDWORD) {
  return ERROR_ACCESS_DENIED;
}
// Refuses one value and everything after it, as a key whose rights change under the run would.
LSTATUS WINAPI refuseFromInstallLocation(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                                         DWORD size) {
  // The flag is static and so survives between calls. Turning it off at DisplayName lets each run
  // start by accepting values. Turning it on at InstallLocation refuses that value and every value
  // set after it in the same run.
  static bool refusing = false;
  if (name && std::wstring_view(name) == L"DisplayName") refusing = false;
  if (name && std::wstring_view(name) == L"InstallLocation") refusing = true;
  return refusing ? ERROR_ACCESS_DENIED : RegSetValueExW(key, name, reserved, type, data, size);
}

// The session is silent, so the failure is only logged and marked as an error. The key that could
// not be created is not recorded for uninstall.
TEST_F(UninstallRegistration, RefusedKeyIsReportedAndNotRecorded) {
  platform::SystemCallsOverride restore;
  platform::sys().RegCreateKeyExW = &refuseCreate;
  writeUninstallRegistration(*t);
  EXPECT_TRUE(t->completedWithError);
  ASSERT_EQ(t->log.lines().size(), 1u);
  EXPECT_EQ(t->log.lines()[0], L"Error creating registry key: HKEY_CURRENT_USER\\" + path());
  EXPECT_EQ(t->uninstall->document().keyCount(L"RegistryKeys"), 0u);
}

TEST_F(UninstallRegistration, RefusedValueKeepsTheEarlierOnesAndShowsTheError) {
  // Not silent, so the refusal shows a message box. BoxAnswerer answers it with OK.
  t->silent = false;
  platform::SystemCallsOverride restore;
  platform::sys().RegSetValueExW = &refuseFromInstallLocation;
  test::BoxAnswerer answerer(IDOK);
  writeUninstallRegistration(*t);
  const auto& box = answerer.box();
  ASSERT_TRUE(box.has_value());
  // The caption is "Setup", not the product name and version set in the fixture.
  EXPECT_EQ(box->caption, L"Setup");
  EXPECT_EQ(box->message, L"Cannot register Viewer:\r\nHKEY_CURRENT_USER\\" + path());
  EXPECT_TRUE(t->completedWithError);
  ASSERT_EQ(t->log.lines().size(), 1u);
  EXPECT_EQ(t->log.lines()[0], L"Error creating registry key: HKEY_CURRENT_USER\\" + path());
  // DisplayName and EstimatedSize, written before InstallLocation, stay in place. InstallLocation
  // and UninstallString are missing, and the log line is the same one a refused key gives.
  EXPECT_EQ(text(HKEY_CURRENT_USER, L"DisplayName"), L"Viewer");
  EXPECT_EQ(number(HKEY_CURRENT_USER, L"EstimatedSize"), 3072u);
  EXPECT_EQ(text(HKEY_CURRENT_USER, L"InstallLocation"), L"<none>");
  EXPECT_EQ(text(HKEY_CURRENT_USER, L"UninstallString"), L"<none>");
  EXPECT_EQ(t->uninstall->document().keyCount(L"RegistryKeys"), 0u);
}

// An empty GUID would name the list of installed programs itself; removing
// that on uninstall would unregister every product of the machine.
TEST_F(UninstallRegistration, EmptyGuidIsRefused) {
  // GUID= with nothing after it makes the key path the Uninstall key itself, with a trailing
  // backslash.
  t.setScript(L"[Setup]\nAppName=Viewer\nGUID=\n");
  // Notes whether the Uninstall key has a DisplayName value before the run, so the check below
  // shows that the run set none there.
  const auto before = readValue(HKEY_CURRENT_USER, std::wstring(kUninstallKeys.substr(0, kUninstallKeys.size() - 1)),
                                L"DisplayName", kView32);
  writeUninstallRegistration(*t);
  EXPECT_TRUE(t->completedWithError);
  ASSERT_EQ(t->log.lines().size(), 1u);
  EXPECT_EQ(t->log.lines()[0], L"Error creating registry key: HKEY_CURRENT_USER\\" + std::wstring(kUninstallKeys));
  EXPECT_EQ(t->uninstall->document().keyCount(L"RegistryKeys"), 0u);
  const auto after = readValue(HKEY_CURRENT_USER, std::wstring(kUninstallKeys.substr(0, kUninstallKeys.size() - 1)),
                               L"DisplayName", kView32);
  EXPECT_EQ(before.has_value(), after.has_value());
}

}  // namespace
}  // namespace qx
