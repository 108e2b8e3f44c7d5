// The wizard window: it appears with its caption and buttons, walks its pages
// in order and ends as the user chooses.
#include <gtest/gtest.h>

#include "core/text.h"
#include "e2e/harness.h"
#include "support/ui_driver.h"
#include "wizard/control_ids.h"

namespace qx::test {
namespace {

namespace wid = qx::wizard::id;

// The package helper appends the given keys to a [Setup] section with a fresh GUID, so tests never
// share an installation identity; an empty string gives a package with no wizard pages.
struct WizardFlow : ::testing::Test {
  std::wstring package(const std::wstring& setupKeys) {
    project.script(L"[Setup]\nAppName=Flow\nAppVersion=3.1\nWindows 10=1\nGUID=" + uniqueGuid() + L"\n" +
                   setupKeys);
    return project.build();
  }
  // Waits until the control shows the text; says what it showed instead.
  bool waitForText(UiDriver&, HWND window, int id, const std::wstring& expected, DWORD ms = 20000) {
    // This returns true as soon as the control shows the expected text. Otherwise it records a
    // non-fatal failure showing what the control does show, converted to UTF-8 for the log, and
    // returns false so the caller's ASSERT stops the test.
    if (UiDriver::waitForText(window, id, expected, ms)) return true;
    ADD_FAILURE() << "control " << id << " shows \"" << text::toUtf8(UiDriver::textOf(window, id))
                  << "\", not \"" << text::toUtf8(expected) << "\"";
    return false;
  }
  TestProject project;
  SetupRunner runner;
};

// Without any Dialog keys the package has no page to show, so the run finishes by itself with exit
// code 0 and removes its temp folders.
TEST_F(WizardFlow, NoPagesAtAllInstallsAndFinishesByItself) {
  const std::wstring p = package(L"");
  EXPECT_EQ(runner.run(p, L"/L", 60000).exitCode, 0u);
  EXPECT_TRUE(runner.leftoverTempFolders().empty());
}

TEST_F(WizardFlow, WelcomeThenInstallThenFinish) {
  const std::wstring p = package(L"DialogWelcome=1\nDialogFinish=1\n");
  RunningSetup setup = runner.start(p, L"");
  UiDriver ui(setup.processId());
  auto w = ui.waitForWindow(L"TForm1", 30000);
  ASSERT_TRUE(w.has_value());
  // The caption is built from AppName and AppVersion: "Flow" and "3.1" give "Flow 3.1 Setup".
  EXPECT_EQ(w->caption, L"Flow 3.1 Setup");
  ASSERT_TRUE(waitForText(ui, w->hwnd, wid::LMainTitle, L"Welcome to the Flow Setup Wizard"));
  // The only page before the installation: its Next button reads Install, no Back.
  EXPECT_EQ(UiDriver::textOf(w->hwnd, wid::BtnNext), L"Install");
  EXPECT_FALSE(UiDriver::isVisible(w->hwnd, wid::BtnBack));
  ui.click(w->hwnd, wid::BtnNext);
  // "&Finish" keeps the mnemonic ampersand of the button text. Waiting for it covers the
  // installation that ran in between.
  ASSERT_TRUE(waitForText(ui, w->hwnd, wid::BtnNext, L"&Finish"));
  // On the finish page Cancel is hidden, so Next (now Finish) is the only way out.
  EXPECT_FALSE(UiDriver::isVisible(w->hwnd, wid::BtnCancel));
  ui.click(w->hwnd, wid::BtnNext);
  EXPECT_EQ(setup.wait(30000).exitCode, 0u);
  EXPECT_TRUE(runner.leftoverTempFolders().empty());
}

TEST_F(WizardFlow, CancelAsksFirstAndEndsWithZero) {
  const std::wstring p = package(L"DialogWelcome=1\nDialogReady=1\n");
  RunningSetup setup = runner.start(p, L"");
  UiDriver ui(setup.processId());
  auto w = ui.waitForWindow(L"TForm1", 30000);
  ASSERT_TRUE(w.has_value());
  // DialogReady=1 puts the ready page after the welcome page, so the welcome page's Next reads
  // "Next >" rather than Install.
  ASSERT_TRUE(waitForText(ui, w->hwnd, wid::BtnNext, L"Next >"));
  ui.click(w->hwnd, wid::BtnCancel);
  auto question = ui.waitForMessageBox(20000);
  ASSERT_TRUE(question.has_value());
  ui.click(question->hwnd, IDNO);  // stays
  // This pause lets the No answer be handled before checking that the wizard window still exists.
  Sleep(300);
  EXPECT_TRUE(IsWindow(w->hwnd));
  ui.click(w->hwnd, wid::BtnCancel);
  question = ui.waitForMessageBox(20000);
  ASSERT_TRUE(question.has_value());
  // Confirming the cancel ends the run with exit code 0, not with an error code.
  ui.click(question->hwnd, IDYES);
  EXPECT_EQ(setup.wait(30000).exitCode, 0u);
  EXPECT_TRUE(runner.leftoverTempFolders().empty());
}

TEST_F(WizardFlow, UnexpectedStartUpFailureEndsWithOne) {
  // A package size that is not a number: the error is reported, then the run ends with 1.
  const std::wstring p = assemblePackage(
      project.folder() + L"\\bad-size.exe",
      {{L"qxsetup.ini", "[Setup]\r\nAppName=Bad\r\nWindows 10=1\r\nTotalSize=lots\r\n"},
       {L"Englishqx.lng", "[Info]\r\nid=1033\r\n"}});
  RunningSetup setup = runner.start(p, L"");
  UiDriver ui(setup.processId());
  auto box = ui.waitForMessageBox(30000);
  ASSERT_TRUE(box.has_value());
  ui.click(box->hwnd, IDOK);
  // After the error box is dismissed the process exits with 1, and the test checks that its temp
  // folders are removed as well.
  EXPECT_EQ(setup.wait(30000).exitCode, 1u);
  EXPECT_TRUE(runner.leftoverTempFolders().empty());

  // Silent: no box, the error in the log, exit code 1.
  EXPECT_EQ(runner.run(p, L"/S").exitCode, 1u);
  const auto lines = runner.logLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), L"CompletedWithError=1");
}

TEST_F(WizardFlow, FolderStageCommandsKeepThePageOrEndTheSetup) {
  // Both commands share this suffix, so they run at the same stage (the folder select page); only
  // their IF condition and their STOP or HALT action differ.
  const std::wstring stage = L"*?Hide*?At Folder Select dialog*?No*?Any*?No\n";
  project.script(L"[Setup]\nAppName=Flow\nAppVersion=3.1\nWindows 10=1\nGUID=" + uniqueGuid() +
                 L"\nDialogDestinationFolder=1\nDialogReady=1\n[Commands]\n"
                 L"0=IF <InstallDir>=C:\\stop*?STOP(Please choose another folder)" + stage +
                 L"1=IF <InstallDir>=C:\\halt*?HALT(Setup ends here)" + stage);
  const std::wstring p = project.build();
  RunningSetup setup = runner.start(p, L"");
  UiDriver ui(setup.processId());
  auto w = ui.waitForWindow(L"TForm1", 30000);
  ASSERT_TRUE(w.has_value());
  ASSERT_TRUE(waitForText(ui, w->hwnd, wid::BtnNext, L"Next >"));
  ASSERT_TRUE(UiDriver::isVisible(w->hwnd, wid::EInstallDir));

  // A stop: the command's message, then the same page again.
  ASSERT_TRUE(UiDriver::setText(w->hwnd, wid::EInstallDir, L"C:\\stop"));
  // C:\stop matches command 0, whose STOP shows its text in a message box and keeps the wizard on
  // the folder page.
  ui.click(w->hwnd, wid::BtnNext);
  auto box = ui.waitForMessageBox(20000);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->message, L"Please choose another folder");
  ui.click(box->hwnd, IDOK);
  Sleep(300);
  EXPECT_TRUE(UiDriver::isVisible(w->hwnd, wid::EInstallDir));
  // Next still reads "Next >", so the wizard did not move on to the ready page, where it would
  // read Install.
  EXPECT_EQ(UiDriver::textOf(w->hwnd, wid::BtnNext), L"Next >");

  // A halt ends the setup as cancelled, nothing installed.
  ASSERT_TRUE(UiDriver::setText(w->hwnd, wid::EInstallDir, L"C:\\halt"));
  ui.click(w->hwnd, wid::BtnNext);
  box = ui.waitForMessageBox(20000);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->message, L"Setup ends here");
  ui.click(box->hwnd, IDOK);
  // HALT ends the setup with exit code 9 after its message, unlike a confirmed cancel, which gives
  // 0. The halting folder is never created.
  EXPECT_EQ(setup.wait(30000).exitCode, 9u);
  EXPECT_FALSE(folderExists(L"C:\\halt"));
  EXPECT_TRUE(runner.leftoverTempFolders().empty());
}

TEST_F(WizardFlow, DestinationPageScopeMovesTheFolder) {
  const std::wstring dir = runner.tempFolder();
  // With InstallLevel=2 the destination page offers a scope choice. AltInstallDir is the folder
  // the current-user item switches to, while InstallDir is the starting one.
  project.script(L"[Setup]\nAppName=Flow\nAppVersion=3.1\nWindows 10=1\nGUID=" + uniqueGuid() +
                 L"\nDialogDestinationFolder=1\nDialogReady=1\nInstallLevel=2\nInstallDir=" + dir +
                 L"\\main\nAltInstallDir=" + dir + L"\\alt\n"
                 L"[Files]\npayload\\ = <InstallDir>\\?11\n");
  project.file(L"payload\\a.txt", "alpha");
  const std::wstring p = project.build();
  RunningSetup setup = runner.start(p, L"");
  UiDriver ui(setup.processId());
  auto w = ui.waitForWindow(L"TForm1", 30000);
  ASSERT_TRUE(w.has_value());
  ASSERT_TRUE(waitForText(ui, w->hwnd, wid::BtnNext, L"Next >"));

  // Scope, folder and space on one page; the text above the folder gives way to the scope.
  EXPECT_TRUE(UiDriver::isVisible(w->hwnd, wid::RadioGroup2));
  EXPECT_FALSE(UiDriver::isVisible(w->hwnd, wid::Label10));
  EXPECT_EQ(UiDriver::textOf(w->hwnd, wid::EInstallDir), dir + L"\\main");
  // The required space is counted from the packaged files: one file holding "alpha" is 5 bytes.
  EXPECT_EQ(UiDriver::textOf(w->hwnd, wid::LSpaceRequired), L"Space required: 5 bytes");  // "alpha"
  EXPECT_TRUE(UiDriver::textOf(w->hwnd, wid::LSpaceFree).starts_with(L"Space available: "));

  // The current user: the folder for the current user.
  ui.click(w->hwnd, wid::RadioGroup2Item0);
  // Choosing the first item of the scope group replaces \main with \alt in the folder field.
  ASSERT_TRUE(waitForText(ui, w->hwnd, wid::EInstallDir, dir + L"\\alt"));
  ui.click(w->hwnd, wid::BtnNext);
  ASSERT_TRUE(waitForText(ui, w->hwnd, wid::BtnNext, L"Install"));
  ui.click(w->hwnd, wid::BtnNext);
  EXPECT_EQ(setup.wait(60000).exitCode, 0u);
  EXPECT_EQ(readFile(dir + L"\\alt\\a.txt"), std::optional<std::string>("alpha"));
  // The file landed under \alt and \main was never created, so the installation followed the
  // folder set by the scope.
  EXPECT_FALSE(folderExists(dir + L"\\main"));
}

TEST_F(WizardFlow, LicenceMustBeAcceptedAndMissingTextsSaySo) {
  // AcceptAgreement=1 keeps Next disabled on the licence page until the acceptance check box is
  // ticked.
  project.script(L"[Setup]\nAppName=Flow\nAppVersion=3.1\nWindows 10=1\nGUID=" + uniqueGuid() +
                 L"\nDialogLicense=1\nDialogReadme=1\nAcceptAgreement=1\n");
  project.file(L"setup\\L(Default).rtf", "{\\rtf1\\ansi Licence terms of Flow.\\par}");
  const std::wstring p = project.build();
  RunningSetup setup = runner.start(p, L"");
  UiDriver ui(setup.processId());
  auto w = ui.waitForWindow(L"TForm1", 30000);
  ASSERT_TRUE(w.has_value());
  // The RTF licence is shown as plain text, so the check looks for its words. On failure the
  // control's actual text is printed.
  ASSERT_TRUE(UiDriver::waitUntil(
      [&] { return UiDriver::textOf(w->hwnd, wid::RichEdit1).starts_with(L"Licence terms of Flow."); }))
      << text::toUtf8(UiDriver::textOf(w->hwnd, wid::RichEdit1));

  // Next waits for the acceptance: pressing it (or Enter) before does nothing.
  EXPECT_FALSE(IsWindowEnabled(UiDriver::find(w->hwnd, wid::BtnNext)));
  // The click is sent straight to the window, bypassing the disabled button. The licence page
  // still showing afterwards proves the wizard itself ignores Next until the terms are accepted.
  SendMessageW(w->hwnd, WM_COMMAND, MAKEWPARAM(wid::BtnNext, BN_CLICKED),
               reinterpret_cast<LPARAM>(UiDriver::find(w->hwnd, wid::BtnNext)));
  EXPECT_TRUE(UiDriver::isVisible(w->hwnd, wid::RichEdit1));
  ui.click(w->hwnd, wid::CheckBox1);
  ASSERT_TRUE(UiDriver::waitUntil([&] { return IsWindowEnabled(UiDriver::find(w->hwnd, wid::BtnNext)) != 0; }));
  ui.click(w->hwnd, wid::BtnNext);

  // No readme in the package: the page says so and works as usual.
  ASSERT_TRUE(waitForText(ui, w->hwnd, wid::RichEdit2, L"Error loading file"));
  EXPECT_EQ(UiDriver::textOf(w->hwnd, wid::BtnNext), L"Install");
  ui.click(w->hwnd, wid::BtnNext);
  EXPECT_EQ(setup.wait(30000).exitCode, 0u);
}

// Keys typed into a control of another process.
void typeKey(HWND window, int controlId, UINT key) {
  HWND control = UiDriver::find(window, controlId);
  // An lParam of 1 is a repeat count of one for the key-down.
  PostMessageW(control, WM_KEYDOWN, key, 1);
  // 0xC0000001 sets the previous-state and transition bits that a real key-up message carries,
  // with a repeat count of one.
  PostMessageW(control, WM_KEYUP, key, 0xC0000001);
  // Posted messages are handled later by the other process, so this pause gives the list time to
  // react before the next check.
  Sleep(300);
}

TEST_F(WizardFlow, ComponentListDescribesCountsAndLeavesOutFiles) {
  const std::wstring dir = runner.tempFolder() + L"\\app";
  // The sizes on the page come from the [Components] lines (1000 and 2000 bytes), not from the
  // payload files. Both items count at the start: 3000 bytes is shown as 2.93 KB, since 3000 /
  // 1024 is about 2.93.
  project.script(L"[Setup]\nAppName=Flow\nAppVersion=3.1\nWindows 10=1\nGUID=" + uniqueGuid() +
                 L"\nDialogDestinationFolder=1\nDialogReady=1\nInstallDir=" + dir +
                 L"\nCustomComponents=1\nCustomComponentsText=Parts\nCustomComponentsDesc=Pick the parts.\n"
                 L"CalcCompoSize=1\n"
                 L"[Files]\npayload\\core\\ = <InstallDir>\\core\\?11\npayload\\docs\\ = <InstallDir>\\docs\\?11\n"
                 L"[Components]\n0=Core*?The program*?\\core\\*?1000*?NO*?YES\n"
                 L"1=Docs*?The guides*?\\docs\\*?2000*?YES*?YES\n");
  project.file(L"payload\\core\\app.txt", "core");
  project.file(L"payload\\docs\\guide.txt", "guide");
  const std::wstring p = project.build();
  RunningSetup setup = runner.start(p, L"");
  UiDriver ui(setup.processId());
  auto w = ui.waitForWindow(L"TForm1", 30000);
  ASSERT_TRUE(w.has_value());
  ASSERT_TRUE(waitForText(ui, w->hwnd, wid::BtnNext, L"Next >"));
  EXPECT_EQ(UiDriver::textOf(w->hwnd, wid::GroupBox4), L"Parts");
  EXPECT_EQ(UiDriver::textOf(w->hwnd, wid::LCDesc), L"Pick the parts.");
  EXPECT_EQ(UiDriver::textOf(w->hwnd, wid::LSpaceRequired), L"Space required: 2.93 KB");

  // The first item: its description and size; it is greyed, so Space changes nothing.
  typeKey(w->hwnd, wid::CheckListBox1, VK_DOWN);
  // Selecting an item shows its description with its size appended; 1000 is below one KB, so it
  // stays in bytes.
  ASSERT_TRUE(waitForText(ui, w->hwnd, wid::LCDesc, L"The program (1000 bytes)"));
  typeKey(w->hwnd, wid::CheckListBox1, VK_SPACE);
  EXPECT_EQ(UiDriver::textOf(w->hwnd, wid::LSpaceRequired), L"Space required: 2.93 KB");

  // The second: unchecked, its space no longer counts and its files stay out.
  typeKey(w->hwnd, wid::CheckListBox1, VK_DOWN);
  // The second item's 2000 bytes appear as 1.95 KB (2000 / 1024 ≈ 1.95).
  ASSERT_TRUE(waitForText(ui, w->hwnd, wid::LCDesc, L"The guides (1.95 KB)"));
  typeKey(w->hwnd, wid::CheckListBox1, VK_SPACE);
  // Unchecking the second item leaves 3000 − 2000 = 1000 bytes, which is again shown in bytes.
  ASSERT_TRUE(waitForText(ui, w->hwnd, wid::LSpaceRequired, L"Space required: 1000 bytes"));

  ui.click(w->hwnd, wid::BtnNext);
  ASSERT_TRUE(waitForText(ui, w->hwnd, wid::BtnNext, L"Install"));
  ui.click(w->hwnd, wid::BtnNext);
  EXPECT_EQ(setup.wait(60000).exitCode, 0u);
  EXPECT_EQ(readFile(dir + L"\\core\\app.txt"), std::optional<std::string>("core"));
  // The unchecked component's folder mapping is left out, so only the core file is installed.
  EXPECT_FALSE(fileExists(dir + L"\\docs\\guide.txt"));
}

}  // namespace
}  // namespace qx::test
