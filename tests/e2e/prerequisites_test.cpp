// Prerequisites in a real silent installation: a missing one ends the setup
// before anything is installed, a present one lets it go on, and /N skips
// the checks.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/text.h"
#include "e2e/harness.h"
#include "support/ui_driver.h"
#include "wizard/control_ids.h"

namespace qx::test {
namespace {

struct PrerequisitesTest : ::testing::Test {
  ~PrerequisitesTest() override {
    regDeleteTree(HKEY_CURRENT_USER, settingsKey(), 0);
    removeInstalled();
  }
  // The product gone without a trace, so that the next run installs afresh.
  void removeInstalled() {
    removeTree(dir());
    regDeleteTree(HKEY_LOCAL_MACHINE, uninstallKey(guid), KEY_WOW64_32KEY);
    regDeleteTree(HKEY_CURRENT_USER, uninstallKey(guid), KEY_WOW64_32KEY);
  }
  std::wstring dir() const { return runner.tempFolder() + L"\\app"; }
  std::wstring settingsKey() const { return L"Software\\QX Tests\\" + guid; }
  bool logHas(const std::wstring& line) const {
    const auto lines = runner.logLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  std::wstring guid = uniqueGuid();
  TestProject project;
  SetupRunner runner;
};

TEST_F(PrerequisitesTest, MissingEndsTheSetupPresentLetsItInstall) {
  // The "runtime" counts as installed when its registry value says 2.0 or newer.
  project.script(L"[Setup]\nAppName=Needs Runtime\nAppVersion=1.0\nWindows 10=1\nGUID=" + guid +
                 L"\nInstallDir=" + dir() +
                 L"\n[Files]\npayload\\ = <InstallDir>\\?11\n"
                 L"[Prerequisites]\n0=Demo Runtime 2.0*?*?Any*?ALL*?No*?17.Version|HKCU\\" + settingsKey() +
                 L"\\Version|2.0|;\n");
  project.file(L"payload\\a.txt", "alpha");
  const std::wstring package = project.build();
  ASSERT_FALSE(package.empty());

  RunResult r = runner.run(package, L"/S /L");
  EXPECT_EQ(r.exitCode, 5u);
  EXPECT_FALSE(folderExists(dir()));

  // /N skips the checks.
  r = runner.run(package, L"/S /N");
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_EQ(readFile(dir() + L"\\a.txt"), std::optional<std::string>("alpha"));
  removeInstalled();

  const std::wstring version = L"2.1";
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, settingsKey().c_str(), L"Version", REG_SZ, version.c_str(),
                            static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  r = runner.run(package, L"/S /L");
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_TRUE(logHas(L"CompletedWithError=0"));
  EXPECT_EQ(readFile(dir() + L"\\a.txt"), std::optional<std::string>("alpha"));
}

TEST_F(PrerequisitesTest, WizardExplainsAMissingPrerequisiteWhenLeavingTheWelcomePage) {
  project.script(L"[Setup]\nAppName=Needs Runtime\nAppVersion=1.0\nWindows 10=1\nGUID=" + guid +
                 L"\nInstallDir=" + dir() + L"\nDialogWelcome=1\nDialogReady=1\n"
                 L"[Prerequisites]\n0=Demo Runtime*?MSG(Demo Runtime is missing.)*?Any*?ALL*?No*?1.|" + dir() +
                 L"\\runtime.dll||;\n");
  const std::wstring package = project.build();
  ASSERT_FALSE(package.empty());
  RunningSetup setup = runner.start(package, L"");
  UiDriver ui(setup.processId());
  auto w = ui.waitForWindow(L"TForm1", 30000);
  ASSERT_TRUE(w.has_value());
  // Nothing is checked before the user leaves the welcome page.
  ASSERT_TRUE(UiDriver::waitForText(w->hwnd, qx::wizard::id::BtnNext, L"Next >"));
  for (const auto& window : ui.windows()) EXPECT_NE(window.className, L"#32770") << text::toUtf8(window.message);
  ui.click(w->hwnd, qx::wizard::id::BtnNext);
  auto box = ui.waitForMessageBox(20000);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->message, L"Demo Runtime is missing.");
  ui.click(box->hwnd, IDOK);
  EXPECT_EQ(setup.wait(30000).exitCode, 5u);
  EXPECT_FALSE(folderExists(dir()));
}

}  // namespace
}  // namespace qx::test
