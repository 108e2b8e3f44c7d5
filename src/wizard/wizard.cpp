/*
 * Runs the installer's page flow on top of a WizardWindow. create() routes the window's command,
 * close, activation and notification callbacks through guarded(), and run() builds the controls,
 * loads the pictures, applies the look and runs the message loop. showPage() skips disabled pages
 * in the direction of travel, sets up Back and Next, and picks Panel1 or Panel2 before fillPage()
 * fills the page. nextClicked() and closeQuery() check or act on the page being left. State shared
 * across calls lives in the Session (currentPage, pageEnabled, choices), plus forward_ and
 * languageChanged_.
 */
#include "wizard/wizard.h"

#include <algorithm>

#include <commctrl.h>
#include <richedit.h>

#include "app/exits.h"
#include "app/startup.h"
#include "commands/command_list.h"
#include "commands/launch.h"
#include "core/text.h"
#include "package/finish.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/images.h"
#include "script/language.h"
#include "script/placeholders_engine.h"
#include "system/installed_copy.h"
#include "install/installation.h"
#include "wizard/appearance.h"
#include "wizard/control_ids.h"
#include "wizard/destination.h"
#include "wizard/task_choices.h"

namespace qx::wizard {

namespace {

// The bytes being streamed into a rich text control and how many of them have been handed over so
// far; it lives on loadRichText's stack for the length of one EM_STREAMIN.
struct RichTextSource {
  const std::string* data;
  size_t offset;
};

// EM_STREAMIN callback that hands out up to `want` bytes from the current offset and advances it.
// For 10000 bytes read 4096 at a time it gives 4096, 4096, 1808 and then 0, which ends the stream.
// offset never passes size, so the subtraction cannot wrap. Returning 0 reports no error.
DWORD CALLBACK readRichText(DWORD_PTR cookie, LPBYTE buffer, LONG want, LONG* got) {
  auto* src = reinterpret_cast<RichTextSource*>(cookie);
  const size_t n = std::min(static_cast<size_t>(want), src->data->size() - src->offset);
  memcpy(buffer, src->data->data() + src->offset, n);
  src->offset += n;
  *got = static_cast<LONG>(n);
  return 0;
}

}  // namespace

// The window is built with the same session the flow uses.
Wizard::Wizard(Session& s) : s_(s), window_(s) {}

// If the window cannot be created, no callback is set and false is returned. Every handler runs
// inside guarded(), so exceptions stop there instead of crossing the window procedure.
bool Wizard::create() {
  if (!window_.create()) return false;
  window_.onCommand = [this](int controlId, int code) { guarded([&] { onCommand(controlId, code); }); };
  window_.onCloseQuery = [this] {
    // Starts false, so a handler that throws keeps the window open.
    bool allow = false;
    guarded([&] { allow = closeQuery(); });
    return allow;
  };
  window_.onActivate = [this] { guarded([&] { activated(); }); };
  window_.onNotify = [this](int controlId, const NMHDR& header) -> LRESULT {
    LRESULT result = 0;
    // Only the component list's notifications produce a result; the two rich edits only have their
    // link events acted on.
    if (controlId == id::CheckListBox1) guarded([&] { result = onComponentListNotify(header); });
    // The control handles the link event as usual afterwards: the result stays 0.
    if (controlId == id::RichEdit1 || controlId == id::RichEdit2) guarded([&] { window_.openLink(header); });
    return result;
  };
  window_.onLanguageApplied = [this] { applyLanguageTexts(); };
  return true;
}

int Wizard::run() {
  // Controls come first, so the pictures and the appearance have controls to go into. A silent run
  // skips the appearance, and the return value is whatever the message loop returns.
  window_.ensureControls();
  loadWizardImages();
  if (!s_.silent) window_.applyAppearance(prepareAppearance(s_, window_.dpi()));
  window_.show();
  return window_.runMessageLoop();
}

void Wizard::loadWizardImages() {
  // The PNG picture, when there is one, replaces the BMP one; a file that
  // cannot be read leaves the area empty.
  if (s_.setupTempFolder.empty()) return;
  // Each image control has a base name. The inner loop tries .png and then .bmp and stops at the
  // first file that exists and loads. If neither does, the null picture is still passed to
  // setPicture.
  for (const auto& [control, name] : {std::pair{id::Image1, L"qxwizard"}, std::pair{id::Image2, L"qxheader"}}) {
    HBITMAP picture = nullptr;
    for (const wchar_t* extension : {L".png", L".bmp"}) {
      const std::wstring path = s_.setupTempFolder + L"\\" + name + extension;
      if (platform::fileExists(path) && (picture = platform::loadPicture(path))) break;
    }
    window_.setPicture(control, picture);
  }
}

// A SetupEnded ends the process with its exit code. Any other std::exception is shown in an error
// box, with each byte of what() widened to one wide character. Exceptions of other types are not
// caught here.
void Wizard::guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const SetupEnded& ended) {
    // The exit operation has cleaned up: end here rather than unwind through
    // the system's window-procedure frames.
    ExitProcess(ended.exitCode);
  } catch (const std::exception& e) {
    const std::string what = e.what();
    platform::showMessage(window_.hwnd(), std::wstring(what.begin(), what.end()), L"Setup", MB_ICONERROR | MB_OK);
  }
}

// Fetches numbered language text from a section and expands placeholders unless expand is false;
// button and message captions pass false.
std::wstring Wizard::text(std::wstring_view section, int number, bool expand) {
  const std::wstring t = languageText(s_, section, number);
  return expand ? expandPlaceholders(s_, t) : t;
}

void Wizard::applyLanguageTexts() {
  std::wstring caption = text(L"Title", 0);
  // Only the first "&&" in the title is reduced, so "A && B" becomes "A & B" as the caption.
  const size_t amp = caption.find(L"&&");
  if (amp != std::wstring::npos) caption.replace(amp, 2, L"&");
  window_.setCaption(caption);
  window_.setText(id::LMainTitle, text(L"Language", 0));
  window_.setText(id::LMainText, text(L"Language", 1));
  window_.setText(id::BtnBack, text(L"Buttons", 0, false));
  window_.setText(id::BtnNext, text(L"Buttons", 1, false));
  window_.setText(id::BtnCancel, text(L"Buttons", 2, false));
  window_.setText(id::LWait, text(L"Messages", 38, false));
  // With -notextwait the wait label moves to x scale(178), ten pixels below the client area's
  // bottom edge.
  if (s_.parameter(L"-notextwait")) {
    // Below the window's bottom edge: never seen.
    RECT r;
    GetClientRect(window_.hwnd(), &r);
    SetWindowPos(window_.control(id::LWait), nullptr, window_.scale(178), r.bottom + 10, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  HWND combo = window_.control(id::ComboLng);
  // The language list is refilled from the session's names and selects the session's current
  // index.
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (const auto& name : s_.language.names) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(s_.language.selected), 0);
}

void Wizard::activated() {
  // formActivate is given the way to open page 1 going forward. Afterwards the window is flashed
  // and brought to the front if another window has the foreground.
  formActivate(s_, [this] { showPage(1, true); });
  if (GetForegroundWindow() != window_.hwnd()) {
    FlashWindow(window_.hwnd(), TRUE);
    SetForegroundWindow(window_.hwnd());
  }
}

// Each call first resets Back and Next to visible, Next enabled with its normal caption, and hides
// the print link. Only pages up to 8 take part in skipping. For example, with page 4 disabled and
// page 5 enabled, a forward call for page 4 recurses to page 5.
void Wizard::showPage(int page, bool forward) {
  s_.currentPage = page;
  forward_ = forward;
  window_.setVisible(id::BtnBack, true);
  window_.setVisible(id::BtnNext, true);
  window_.setEnabled(id::BtnNext, true);
  window_.setText(id::BtnNext, text(L"Buttons", 1, false));
  window_.setVisible(id::LPrint, false);
  if (page <= 8) {
    bool laterPage = false;
    // When no page after this one up to 8 is enabled, Next shows the Buttons 3 caption instead.
    // Back is hidden when none of pages 2 to page-1 is enabled; page 1 never counts.
    for (int p = page + 1; p <= 8; ++p) laterPage = laterPage || s_.pageEnabled[p];
    if (!laterPage) window_.setText(id::BtnNext, text(L"Buttons", 3, false));
    bool earlierPage = false;
    for (int p = 2; p < page; ++p) earlierPage = earlierPage || s_.pageEnabled[p];
    if (!earlierPage) window_.setVisible(id::BtnBack, false);
    if (!s_.pageEnabled[page]) {
      showPage(forward ? page + 1 : page - 1, forward);
      return;
    }
  }
  // The language, welcome and finish pages use Panel1. Every other page uses Panel2 with all body
  // panels hidden, so that fillPage shows exactly one. The loop relies on P1..P7 having
  // consecutive ids.
  if (page == 1 || page == 2 || page == 10) {
    showPanel1Page();
  } else {
    window_.setVisible(id::Panel1, false);
    window_.setVisible(id::Panel2, true);
    for (int body = id::P1; body <= id::P7; ++body) window_.setVisible(body, false);
  }
  fillPage(page);
}

void Wizard::showPanel1Page() {
  window_.setVisible(id::Panel2, false);
  // Hides every optional Panel1 control, so that fillPage shows again only the ones its page uses.
  for (int c : {id::Label9, id::LPublisher, id::ComboLng, id::CheckLaunchFile, id::CheckViewReadme,
                id::CheckCustomRun, id::RadioGroup1, id::RadioGroup1Item0, id::RadioGroup1Item1})
    window_.setVisible(c, false);
  window_.setVisible(id::Panel1, true);
}

void Wizard::showBodyPage(int body) {
  window_.setVisible(body, true);
  window_.focus(id::BtnNext);
}

// Fills the controls for a page that showPage has already chosen.
void Wizard::fillPage(int page) {
  switch (page) {
    case 1:
      window_.setText(id::LMainTitle, text(L"Language", 0));
      window_.setText(id::LMainText, text(L"Language", 1));
      window_.setVisible(id::ComboLng, true);
      window_.focus(id::BtnNext);
      break;
    case 2:
      prepareWelcome();
      break;
    case 3:
      prepareLicence();
      break;
    case 4:
      window_.setText(id::Text1, text(L"Readme", 0));
      window_.setText(id::Text2, text(L"Readme", 1));
      window_.setText(id::Label18, text(L"Readme", 2));
      showBodyPage(id::P2);
      loadRichText(id::RichEdit2, L'R');
      break;
    case 5:
      // A user-information page that prepareUserInfo declines is skipped toward 6 or 4, following
      // the direction stored in forward_.
      if (!prepareUserInfo()) {
        showPage(forward_ ? 6 : 4, forward_);
        return;
      }
      break;
    case 6:
      prepareDestination();
      break;
    case 7:
      prepareTasks();
      break;
    case 8:
      prepareReady();
      break;
    case 9:
      window_.setText(id::Text1, text(L"Install", 0));
      window_.setText(id::Text2, text(L"Install", 1));
      window_.setText(id::LTask, text(L"Install", 2));
      window_.setVisible(id::P7, true);
      window_.setVisible(id::BtnBack, false);
      window_.setVisible(id::BtnNext, false);
      window_.focus(id::BtnCancel);
      // The installation runs inside this call, with Back and Next hidden. The finish page is
      // shown only after it returns.
      runInstallation(s_);
      showPage(10, true);
      break;
    case 10:
      prepareFinish();
      break;
    default:
      break;
  }
}

void Wizard::prepareWelcome() {
  window_.setText(id::LMainTitle, text(L"Welcome", 0));
  // The description is localized and expanded, and "%n" becomes a line break. It is then appended
  // after Welcome 1 and "<#><#>", and the whole string is expanded again.
  std::wstring description = expandPlaceholders(s_, languageVariant(s_, s_.script.readString(L"Setup", L"AppDescription")));
  description = text::replaceAll(description, L"%n", L"\r\n");
  window_.setText(id::LMainText, expandPlaceholders(s_, languageText(s_, L"Welcome", 1) + L"<#><#>" + description));
  if (s_.script.readBool(L"Setup", L"ShowPublisher", false)) {
    window_.setVisible(id::Label9, true);
    window_.setVisible(id::LPublisher, true);
    const std::wstring copyright = s_.script.readString(L"Setup", L"Copyright");
    if (!copyright.empty()) {
      window_.setText(id::Label9, copyright);
      window_.setVisible(id::LPublisher, false);
    } else {
      std::wstring year;
      // -curyear uses today's year. Otherwise the year is "20" followed by the first two
      // characters of BDID, so a BDID starting "23" gives "2023".
      if (s_.parameter(L"-curyear")) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        year = std::to_wstring(now.wYear);
      } else {
        year = L"20" + s_.script.readString(L"Setup", L"BDID").substr(0, 2);
      }
      window_.setText(id::Label9, text::replaceFirstNoCase(languageText(s_, L"Welcome", 2, L"Copyright \u00A9 %s"),
                                                           L"%s", year) + L" ");
      window_.setText(id::LPublisher, languageVariant(s_, s_.script.readString(L"Setup", L"CompanyName")));
      // The copyright label fits its text, and the publisher follows it directly.
      HWND label = window_.control(id::Label9);
      // The text is measured with the label's own font, so the width matches what is drawn.
      HDC dc = GetDC(label);
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
      const std::wstring t = window_.text(id::Label9);
      SIZE extent{};
      GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &extent);
      SelectObject(dc, old);
      ReleaseDC(label, dc);
      // A package's larger font needs more than the design height.
      const int height = std::max<int>(window_.scale(13), extent.cy);
      SetWindowPos(label, nullptr, 0, 0, extent.cx, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      SetWindowPos(window_.control(id::LPublisher), nullptr, window_.scale(178) + extent.cx, window_.scale(288), 0,
                   0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  window_.focus(id::BtnNext);
}

// With AcceptAgreement, the checkbox starts unticked and visible and Next stays disabled until
// onCommand sees it ticked. Otherwise the box is ticked but hidden, Label11 is shown, and Next
// gets the Buttons 11 caption. The print link is shown unless -hideprint is given.
void Wizard::prepareLicence() {
  window_.setText(id::Text1, text(L"LicenseAgreement", 0));
  window_.setText(id::Text2, text(L"LicenseAgreement", 1));
  window_.setText(id::Label4, text(L"LicenseAgreement", 2));
  window_.setText(id::Label11, text(L"LicenseAgreement", 3));
  window_.setText(id::CheckBox1, text(L"LicenseAgreement", 4));
  window_.setVisible(id::Label11, false);
  window_.setVisible(id::CheckBox1, false);
  if (!s_.parameter(L"-hideprint")) {
    window_.setText(id::LPrint, text(L"Buttons", 12, false));
    window_.setVisible(id::LPrint, true);
  }
  window_.setVisible(id::P1, true);
  if (s_.script.readBool(L"Setup", L"AcceptAgreement", false)) {
    window_.setChecked(id::CheckBox1, false);
    window_.setVisible(id::CheckBox1, true);
    window_.setEnabled(id::BtnNext, false);
    window_.focus(id::CheckBox1);
  } else {
    window_.setChecked(id::CheckBox1, true);
    window_.setVisible(id::Label11, true);
    window_.setText(id::BtnNext, text(L"Buttons", 11, false));
    window_.setEnabled(id::BtnNext, true);
    window_.focus(id::BtnNext);
  }
  loadRichText(id::RichEdit1, L'L');
}

// Loads the page's text file, chosen by prefix, as RTF. An empty path, an unreadable file, a
// stream error or zero bytes consumed all show the error text instead; an empty file therefore
// counts as a failure.
void Wizard::loadRichText(int control, wchar_t prefix) {
  const std::wstring path = pageTextFile(s_, prefix);
  HWND edit = window_.control(control);
  const auto bytes = path.empty() ? std::nullopt : platform::readFileBytes(path);
  bool loaded = false;
  if (bytes) {
    RichTextSource source{&*bytes, 0};
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
    stream.pfnCallback = &readRichText;
    SendMessageW(edit, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    loaded = stream.dwError == 0 && source.offset > 0;
  }
  if (!loaded) SetWindowTextW(edit, L"Error loading file");
}

// Sets the captions first, then makes each checkbox's visibility and tick match the session
// choices. The custom box's enabled state comes separately from its own flag.
void Wizard::prepareTasks() {
  window_.setText(id::Text1, text(L"AdditionalTasks", 0));
  window_.setText(id::Text2, text(L"AdditionalTasks", 1));
  window_.setText(id::Label3, text(L"AdditionalTasks", 2));
  window_.setText(id::CheckPrograms, text(L"AdditionalTasks", 3));
  window_.setText(id::CheckDesktop, text(L"AdditionalTasks", 4));
  const Choices& c = s_.choices;
  window_.setText(id::CheckAddTask,
                  expandPlaceholders(s_, languageVariant(s_, s_.script.readString(L"Setup", L"InfoCustomBoxName"))));
  window_.setText(id::CheckStartup, text(L"AdditionalTasks", 9));
  window_.setText(id::CheckAssociate, associationsCaption(s_));
  const struct {
    int control;
    bool visible;
    bool checked;
  } boxes[] = {{id::CheckPrograms, c.startMenuShortcutsVisible, c.startMenuShortcuts},
               {id::CheckDesktop, c.desktopShortcutVisible, c.desktopShortcut},
               {id::CheckAddTask, c.customCheckBoxVisible, c.customCheckBox},
               {id::CheckStartup, c.startupTaskVisible, c.startupTask},
               {id::CheckAssociate, c.associationsVisible, c.associations}};
  for (const auto& b : boxes) {
    window_.setVisible(b.control, b.visible);
    window_.setChecked(b.control, b.checked);
  }
  window_.setEnabled(id::CheckAddTask, c.customCheckBoxEnabled);
  showBodyPage(id::P5);
}

// Builds the summary memo from the destination folder, from the user-scope radio group only when
// it is visible (Item1's caption when allUsers), and from a task section only when at least one
// task is chosen.
void Wizard::prepareReady() {
  window_.setText(id::Text1, text(L"ReadyToInstall", 0));
  window_.setText(id::Text2, text(L"ReadyToInstall", 1));
  window_.setText(id::Label7, text(L"ReadyToInstall", 2));
  std::wstring memo = languageText(s_, L"DestinationFolder", 4) + L":\r\n\t" + s_.choices.installDir + L"\r\n\r\n";
  if (window_.visible(id::RadioGroup2)) {
    memo += window_.text(id::RadioGroup2) + L"\r\n\t" +
            window_.text(s_.choices.allUsers ? id::RadioGroup2Item1 : id::RadioGroup2Item0) + L"\r\n\r\n";
  }
  const Choices& c = s_.choices;
  if (c.startMenuShortcuts || c.desktopShortcut || c.customCheckBox || c.startupTask || c.associations) {
    memo += languageText(s_, L"AdditionalTasks", 8) + L"\r\n";
    if (c.startMenuShortcuts) memo += L"\t" + text(L"AdditionalTasks", 3) + L"\r\n";
    if (c.desktopShortcut) memo += L"\t" + text(L"AdditionalTasks", 4) + L"\r\n";
    // These three task lines use the checkboxes' current captions, because their texts come from
    // the script or from associationsCaption rather than from fixed language entries.
    if (c.customCheckBox) memo += L"\t" + window_.text(id::CheckAddTask) + L"\r\n";
    if (c.startupTask) memo += L"\t" + window_.text(id::CheckStartup) + L"\r\n";
    if (c.associations) memo += L"\t" + window_.text(id::CheckAssociate) + L"\r\n";
  }
  window_.setText(id::Memo1, memo);
  showBodyPage(id::P6);
}

// The main text ends with SetupComplete 2 after an error and with 3 otherwise. RestartComputer
// replaces that text with item 6 and shows the restart choice, which -forcerestart disables.
void Wizard::prepareFinish() {
  window_.setText(id::LMainTitle, text(L"SetupComplete", 0));
  window_.setText(id::LMainText,
                  expandPlaceholders(s_, languageText(s_, L"SetupComplete", 1) + L"<#><#>" +
                                             languageText(s_, L"SetupComplete", s_.completedWithError ? 2 : 3)));
  const IniDocument& script = s_.script;
  if (script.readBool(L"Setup", L"LaunchFile", false)) {
    window_.setText(id::CheckLaunchFile, text(L"SetupComplete", 4));
    window_.setChecked(id::CheckLaunchFile, script.readBool(L"Setup", L"LaunchFileChecked", false));
    window_.setVisible(id::CheckLaunchFile, true);
  }
  if (script.readBool(L"Setup", L"CustomAction", false)) {
    window_.setText(id::CheckCustomRun,
                    expandPlaceholders(s_, languageVariant(s_, script.readString(L"Setup", L"CustomActionName"))));
    window_.setChecked(id::CheckCustomRun, script.readBool(L"Setup", L"CustomActionChecked", false));
    window_.setVisible(id::CheckCustomRun, true);
  }
  if (script.readBool(L"Setup", L"RestartComputer", false)) {
    window_.setText(id::LMainText, expandPlaceholders(s_, languageText(s_, L"SetupComplete", 1) + L"<#><#>" +
                                                              languageText(s_, L"SetupComplete", 6)));
    window_.setText(id::RadioGroup1, text(L"SetupComplete", 7));
    window_.setText(id::RadioGroup1Item0, text(L"SetupComplete", 8));
    window_.setText(id::RadioGroup1Item1, text(L"SetupComplete", 9));
    window_.setChecked(id::RadioGroup1Item0, true);
    for (int ctl : {id::RadioGroup1, id::RadioGroup1Item0, id::RadioGroup1Item1}) {
      window_.setVisible(ctl, true);
      window_.setEnabled(ctl, !s_.parameter(L"-forcerestart"));
    }
  }
  window_.setVisible(id::BtnBack, false);
  window_.setVisible(id::BtnCancel, false);
  window_.setText(id::BtnNext, text(L"Buttons", 8, false));
  window_.focus(id::BtnNext);
  // When the finish page is disabled it is left at once: nextClicked posts WM_CLOSE for page 10.
  if (!s_.pageEnabled[10]) nextClicked();
}

void Wizard::nextClicked() {
  // While checks are pending, and -reqonactivate is not given, the installation is prepared on
  // leaving the welcome page. If the welcome page is disabled, it is prepared on leaving any page
  // from 3 to 8.
  if (s_.checksPending && !s_.parameter(L"-reqonactivate")) {
    const int page = s_.currentPage;
    if (page == 2 || (!s_.pageEnabled[2] && page >= 3 && page <= 8)) prepareInstallation(s_);
  }
  switch (s_.currentPage) {
    case 1:
      if (languageChanged_) {
        const LRESULT sel = SendMessageW(window_.control(id::ComboLng), CB_GETCURSEL, 0, 0);
        // CB_ERR (-1) means nothing is selected, and the session keeps its language.
        if (sel >= 0) s_.language.selected = static_cast<int>(sel);
        applyLanguageEverywhere(s_);
      }
      break;
    case 5:
      // /SUI takes the page as it stands: no checks, no commands.
      if (s_.commandLine.has(L"/SUI")) break;
      // Any failed check or command stage returns before showPage, so the user stays on the page.
      if (!userInfoPageValid() || !leaveAfterCommandStage(stage::kUserInformation)) return;
      break;
    case 6:
      s_.choices.installDir = window_.text(id::EInstallDir);
      if (!destinationPageValid() || !leaveAfterCommandStage(stage::kFolderSelect)) return;
      break;
    case 10:
      PostMessageW(window_.hwnd(), WM_CLOSE, 0, 0);
      return;
    default:
      break;
  }
  // Only pages before 9 advance; the installation page moves to 10 on its own in fillPage.
  if (s_.currentPage < 9) showPage(s_.currentPage + 1, true);
}

// Completed lets the page be left and Stopped keeps the user on it. Halted ends setup with the
// rolled-back code. The final false covers exitSetup returning and any other outcome.
bool Wizard::leaveAfterCommandStage(int stageCode) {
  switch (runWizardCommandStage(s_, stageCode)) {
    case StageOutcome::Completed:
      return true;
    case StageOutcome::Stopped:
      // The command has said why, if it wanted to; the user corrects the page.
      return false;
    case StageOutcome::Halted:
      exitSetup(s_, exitcode::kRolledBack);
  }
  return false;
}

// Going back uses the same skipping as forward, only in the other direction.
void Wizard::backClicked() { showPage(s_.currentPage - 1, false); }

// Page 0 ends the process with the failed code without asking. A silent run always closes, and the
// finish page runs its actions before closing. Otherwise the user is asked, with No as the default
// button.
bool Wizard::closeQuery() {
  if (s_.currentPage == 0) ExitProcess(exitcode::kFailed);
  if (s_.silent) return true;
  if (s_.currentPage == 10) {
    runFinishActions();
    return true;
  }
  const int answer = platform::showMessage(window_.hwnd(), text(L"Messages", 1), text(L"Messages", 0),
                                           MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  if (answer != IDYES) return false;
  if (s_.currentPage == 9) {
    // The installation run is still on the stack below this handler: it sees
    // the request at its next check and ends the process after its rollback.
    s_.cancelRequested = true;
    platform::pumpMessages();
    return false;
  }
  runFinishActions();
  return true;
}

// The launch, custom command and restart happen only on the finish page of a non-silent run;
// finishSession is called in every case. Under -nohandle the commands get no owner window.
void Wizard::runFinishActions() {
  if (s_.currentPage == 10 && !s_.silent) {
    void* owner = s_.parameter(L"-nohandle") ? nullptr : window_.hwnd();
    const bool launch = window_.checked(id::CheckLaunchFile);
    const bool custom = window_.checked(id::CheckCustomRun);
    const std::wstring launchFile =
        expandPlaceholders(s_, languageVariant(s_, s_.script.readString(L"Setup", L"LaunchFileName")));
    const std::wstring customCommand =
        expandPlaceholders(s_, languageVariant(s_, s_.script.readString(L"Setup", L"CustomActionCommand")));
    // With FinishCurrentDir, the working folder is the parent of the launch file, or of the custom
    // command when only that is ticked. The install folder is used when that parent is missing,
    // and nothing changes if neither folder exists.
    if ((launch || custom) && s_.script.readBool(L"Setup", L"FinishCurrentDir", false)) {
      std::wstring folder = platform::parentPath(launch ? launchFile : customCommand);
      if (!platform::folderExists(longPathForm(folder, s_.parameter(L"-noprefix")))) folder = s_.choices.installDir;
      if (platform::folderExists(folder)) SetCurrentDirectoryW(folder.c_str());
    }
    if (launch)
      runCommandLine(s_, owner, launchFile, false, false, s_.script.readBool(L"Setup", L"LaunchFileAdmin", false));
    if (custom)
      runCommandLine(s_, owner, customCommand, false, false,
                     s_.script.readBool(L"Setup", L"CustomActionAdmin", false));
    // A restart is offered only when the restart choice is shown and its first option is selected.
    if (window_.visible(id::RadioGroup1) && window_.checked(id::RadioGroup1Item0)) restartSystem();
  }
  finishSession(s_);
}

// The prompt offers Cancel only when the choice was enabled; under -forcerestart it offers OK
// alone. If the first reboot request fails, SeShutdownPrivilege is enabled on the process token
// and the reboot is requested again.
void Wizard::restartSystem() {
  const bool canDecline = window_.enabled(id::RadioGroup1);
  const int answer = platform::showMessage(window_.hwnd(), text(L"SetupComplete", 10), s_.language.appNameVersion,
                                           MB_ICONWARNING | (canDecline ? MB_OKCANCEL : MB_OK));
  if (answer != IDOK) return;
  if (ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_FLAG_PLANNED)) return;
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
  TOKEN_PRIVILEGES tp{};
  tp.PrivilegeCount = 1;
  tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &tp.Privileges[0].Luid) &&
      AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr))
    ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_FLAG_PLANNED);
  CloseHandle(token);
}

// Sends each control's notification to the page logic that owns it; codes other than those checked
// here are ignored.
void Wizard::onCommand(int controlId, int code) {
  switch (controlId) {
    case id::BtnNext:
      // Enter reaches here too: a hidden or disabled Next does nothing.
      if (code == BN_CLICKED && window_.visible(id::BtnNext) && window_.enabled(id::BtnNext)) nextClicked();
      break;
    case id::BtnBack:
      if (code == BN_CLICKED) backClicked();
      break;
    case id::BtnCancel:
      if (code == BN_CLICKED) PostMessageW(window_.hwnd(), WM_CLOSE, 0, 0);
      break;
    case id::ComboLng:
      if (code == CBN_SELCHANGE) languageChanged_ = true;
      break;
    case id::LPrint:
      if (code == STN_CLICKED) printLicence(s_, window_.hwnd());
      break;
    case id::CheckBox1:
      if (code == BN_CLICKED) {
        const bool accepted = window_.checked(id::CheckBox1);
        // Ticking the agreement enables Next and unticking disables it again.
        window_.setEnabled(id::BtnNext, accepted);
        if (accepted) window_.focus(id::BtnNext);
      }
      break;
    case id::EQueryText:
    case id::ECustomInfo:
    case id::BCustBrowse:
      onUserInfoCommand(controlId, code);
      break;
    case id::EInstallDir:
    case id::Button4:
    case id::RadioGroup2Item0:
    case id::RadioGroup2Item1:
    case id::ComboBox2:
    case id::CheckListBox1:
      onDestinationCommand(controlId, code);
      break;
    case id::CheckPrograms:
    case id::CheckDesktop:
    case id::CheckAddTask:
    case id::CheckStartup:
    case id::CheckAssociate:
      // The chained conditional picks the Choices field for this box and stores the new tick. Only
      // the five task ids reach it, so the last branch means CheckAssociate.
      if (code == BN_CLICKED) {
        Choices& c = s_.choices;
        const bool on = window_.checked(controlId);
        (controlId == id::CheckPrograms   ? c.startMenuShortcuts
         : controlId == id::CheckDesktop  ? c.desktopShortcut
         : controlId == id::CheckAddTask  ? c.customCheckBox
         : controlId == id::CheckStartup  ? c.startupTask
                                          : c.associations) = on;
      }
      break;
    case id::CheckLaunchFile:
    case id::CheckCustomRun:
    case id::RadioGroup1Item0:
    case id::RadioGroup1Item1:
      // These controls only move the focus to Next; their state is read when the wizard finishes.
      if (code == BN_CLICKED) window_.focus(id::BtnNext);
      break;
    default:
      break;
  }
}

}  // namespace qx::wizard
