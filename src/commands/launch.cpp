#include "commands/launch.h"

#include <string>

#include "core/command_line.h"
#include "core/text.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process.h"
#include "script/language.h"
#include "script/placeholders_engine.h"

namespace qx {

namespace {

constexpr int kInstallingPage = 9;
constexpr DWORD kPollMs = 500;

// Polls until the process ends or the application is ending, animating the
// wait. The last code read is kept: STILL_ACTIVE (259) when the wait was cut
// short by the application ending.
uint32_t waitForExit(Session& s, HANDLE process) {
  uint32_t code = STILL_ACTIVE;
  while (true) {
    waitTick(s, true);
    platform::pumpMessages();
    if (const auto ended = platform::exitCodeIfEnded(process)) {
      code = *ended;
      break;
    }
    if (platform::quitRequested()) break;
  }
  return code;
}

}  // namespace

bool launchFile(Session& s, void* owner, std::wstring_view file, std::wstring_view parameters, uint16_t showState,
                bool wait, bool elevate) {
  WizardView& view = *s.view;
  platform::ShellStart start =
      platform::shellStart(static_cast<HWND>(owner), file, parameters, showState, wait, elevate);
  if (wait) {
    if (!start.started) {
      s.lastExitCode = L"-1";
    } else if (!start.process) {
      // The shell handed the file to a program that was already running (a
      // document through DDE): the start succeeded and there is nothing to
      // wait for. "0" says so; keeping the previous code would credit this
      // launch with another program's outcome, and "-1" would report a start
      // that did not fail. Callers testing for "5" (updater) or "2"
      // (downloader) start programs, which always come with a process.
      s.lastExitCode = L"0";
    } else {
      if (!s.silent) view.setWaitVisible(true);
      platform::pumpMessages();
      s.lastExitCode = text::fromUInt(waitForExit(s, start.process.get()));
    }
  }
  if (view.waitVisible()) view.setWaitVisible(false);
  return start.started;
}

CommandOptions commandOptions(const Session& s) {
  CommandOptions o;
  o.silent = s.silent;
  o.updateMode = s.updateMode;
  o.windows64 = s.windows.is64;
  o.noCmdIfSilent = s.parameter(L"-nocmdifsilent");
  o.noCmdIfUpdate = s.parameter(L"-nocmdifupdate");
  o.noCmdBitness = s.parameter(L"-nocmdbitness");
  o.noCmdProcess = s.parameter(L"-nocmdprocess");
  o.cmdNoHideIfSilent = s.parameter(L"-cmdnohideifsilent");
  return o;
}

bool runCommandLine(Session& s, void* owner, std::wstring_view commandText, bool wait, bool askRetry, bool elevate) {
  const CommandPlan plan = planCommand(commandText, commandOptions(s));
  if (plan.suppressed) return false;
  if (!isShellAddress(plan.file) && platform::fileExists(longPathForm(plan.file, s.parameter(L"-noprefix")))) {
    return launchFile(s, owner, plan.file, plan.parameters, plan.showState, wait, elevate);
  }
  // Addresses, documents and names the shell resolves itself: its outcome is
  // not looked at, and there is no process to wait for.
  platform::shellOpen(static_cast<HWND>(owner), plan.file, plan.showState);
  if (!askRetry) return true;
  const std::wstring question = formatAndExpand(s, languageText(s, L"Messages", 37), L"");
  const int answer = platform::showMessage(static_cast<HWND>(s.view->ownerWindow()), question, s.view->caption(),
                                           MB_ICONWARNING | MB_RETRYCANCEL);
  return answer != IDCANCEL;
}

void waitTick(Session& s, bool sleepFirst) {
  if (sleepFirst) platform::pumpingSleep(kPollMs);
  if (s.silent) return;
  WizardView& view = *s.view;
  const bool task = s.currentPage == kInstallingPage;
  std::wstring label = task ? view.taskText() : view.waitText();
  if (label.find(L"...") != std::wstring::npos) {
    label.erase(label.size() - 3);
  } else {
    label += L'.';
  }
  if (task) {
    view.setTaskText(label);
  } else {
    view.setWaitText(label);
  }
  view.repaint();
}

}  // namespace qx
