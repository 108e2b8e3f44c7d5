// The user information page in the real wizard: a required name field keeps
// the user on the page until it is filled in, and the installation uses it.
#include <gtest/gtest.h>

#include "core/text.h"
#include "e2e/harness.h"
#include "support/ui_driver.h"
#include "wizard/control_ids.h"

namespace qx::test {
namespace {

namespace wid = qx::wizard::id;

// Each test gets a fresh GUID, so its registry key under HKLM (32-bit view) belongs to that test
// alone. The destructor deletes the key whether or not the installation wrote it, so a failed run
// leaves nothing behind for the next one.
struct UserInfoPage : ::testing::Test {
  ~UserInfoPage() override { regDeleteTree(HKEY_LOCAL_MACHINE, key(), KEY_WOW64_32KEY); }
  std::wstring key() const { return L"Software\\QX Tests\\" + guid; }
  std::wstring guid = uniqueGuid();
  TestProject project;
  SetupRunner runner;
};

TEST_F(UserInfoPage, RequiredNameMustBeFilledInAndReachesTheInstallation) {
  // The [Registry] line writes the typed query text into the Owner value under this test's key.
  // That value is what the end of the test reads back to prove the name reached the installation.
  project.script(L"[Setup]\nAppName=Info\nAppVersion=2.0\nWindows 10=1\nGUID=" + guid + L"\nInstallDir=" +
                 runner.tempFolder() + L"\\app\nDialogUserInfo=1\n"
                 L"QueryText=1\nQueryTextName=Your name\nQueryTextReq=1\n"
                 L"[Registry]\nowner=HKLM\\" + key() + L"*?Owner*?REG_SZ*?<QueryText>*?Yes*?Yes*?DEFAULT\n");
  const std::wstring package = project.build();
  ASSERT_FALSE(package.empty());
  RunningSetup setup = runner.start(package, L"");
  UiDriver ui(setup.processId());
  auto w = ui.waitForWindow(L"TForm1", 30000);
  ASSERT_TRUE(w.has_value());
  ASSERT_TRUE(UiDriver::waitForVisible(w->hwnd, wid::EQueryText));
  // With QueryTextReq=1 the label shows the configured QueryTextName with a trailing asterisk.
  EXPECT_EQ(UiDriver::textOf(w->hwnd, wid::LUser), L"Your name*");
  EXPECT_FALSE(UiDriver::isVisible(w->hwnd, wid::ECustomInfo));

  // Empty (blanks only): the message, and the page stays.
  ASSERT_TRUE(UiDriver::setText(w->hwnd, wid::EQueryText, L"   "));
  ui.click(w->hwnd, wid::BtnNext);
  auto box = ui.waitForMessageBox(20000);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->message, L"Please fill in all the required fields.");
  EXPECT_EQ(box->caption, L"Info 2.0");
  ui.click(box->hwnd, IDOK);
  // This pause lets the wizard handle the dismissed box before the page is inspected. The field
  // then reads empty, so the blanks were cleared rather than kept.
  Sleep(300);
  EXPECT_TRUE(UiDriver::isVisible(w->hwnd, wid::EQueryText));
  EXPECT_EQ(UiDriver::textOf(w->hwnd, wid::EQueryText), L"");

  // Filled in: the wizard installs, with the trimmed name.
  ASSERT_TRUE(UiDriver::setText(w->hwnd, wid::EQueryText, L" Ann Smith "));
  ui.click(w->hwnd, wid::BtnNext);
  // Next on the only page starts the installation, so a zero exit code here means it ran to the
  // end without further input.
  EXPECT_EQ(setup.wait(60000).exitCode, 0u);
  // " Ann Smith " arrives as "Ann Smith": leading and trailing blanks are trimmed before
  // <QueryText> is put into the registry value.
  EXPECT_EQ(regString(HKEY_LOCAL_MACHINE, key(), L"Owner", KEY_WOW64_32KEY), L"Ann Smith");
  EXPECT_TRUE(runner.leftoverTempFolders().empty());
}

TEST_F(UserInfoPage, DestinationFolderFollowsTheTypedName) {
  const std::wstring dir = runner.tempFolder();
  // InstallDir ends in <QueryText>, so the destination page's default folder depends on the name
  // typed on the user information page before it.
  project.script(L"[Setup]\nAppName=Info\nAppVersion=2.0\nWindows 10=1\nGUID=" + guid + L"\nInstallDir=" + dir +
                 L"\\<QueryText>\nDialogUserInfo=1\nDialogDestinationFolder=1\nQueryText=1\n"
                 L"QueryTextName=Your name\n");
  const std::wstring package = project.build();
  ASSERT_FALSE(package.empty());
  RunningSetup setup = runner.start(package, L"");
  UiDriver ui(setup.processId());
  auto w = ui.waitForWindow(L"TForm1", 30000);
  ASSERT_TRUE(w.has_value());
  // The lambda captures the window by reference, so every wait uses the same wizard form found
  // above.
  const auto waitVisible = [&](int control) { return UiDriver::waitForVisible(w->hwnd, control); };
  ASSERT_TRUE(waitVisible(wid::EQueryText));

  // Nothing typed: a folder chosen on the destination page stays there.
  ui.click(w->hwnd, wid::BtnNext);
  ASSERT_TRUE(waitVisible(wid::EInstallDir));
  ASSERT_TRUE(UiDriver::setText(w->hwnd, wid::EInstallDir, dir + L"\\mine"));
  ui.click(w->hwnd, wid::BtnBack);
  ASSERT_TRUE(waitVisible(wid::EQueryText));
  ui.click(w->hwnd, wid::BtnNext);
  ASSERT_TRUE(waitVisible(wid::EInstallDir));
  // While the name field stays empty, a folder the user typed on the destination page survives a
  // Back and a Next unchanged.
  EXPECT_EQ(UiDriver::textOf(w->hwnd, wid::EInstallDir), dir + L"\\mine");
  ui.click(w->hwnd, wid::BtnBack);
  ASSERT_TRUE(waitVisible(wid::EQueryText));

  // Typed: the destination page builds its default folder from the name, at every visit.
  for (const wchar_t* name : {L"Ann", L"Bob"}) {
    ASSERT_TRUE(UiDriver::setText(w->hwnd, wid::EQueryText, name));
    ui.click(w->hwnd, wid::BtnNext);
    ASSERT_TRUE(waitVisible(wid::EInstallDir));
    EXPECT_EQ(UiDriver::textOf(w->hwnd, wid::EInstallDir), dir + L"\\" + name);
    ui.click(w->hwnd, wid::BtnBack);
    ASSERT_TRUE(waitVisible(wid::EQueryText));
  }
  // Closing the window asks for confirmation first; answering Yes ends the setup with exit code 0,
  // as a cancel does in the flow tests.
  PostMessageW(w->hwnd, WM_CLOSE, 0, 0);
  auto box = ui.waitForMessageBox(20000);
  ASSERT_TRUE(box.has_value());
  ui.click(box->hwnd, IDYES);
  EXPECT_EQ(setup.wait(30000).exitCode, 0u);
}

}  // namespace
}  // namespace qx::test
