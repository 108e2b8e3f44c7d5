// Program entry of the setup engine: the wizard window, the start-up
// sequence, then either the wizard's message loop or the end of a silent run.
#include "app/exits.h"
#include "app/startup.h"
#include "core/command_line.h"
#include "package/finish.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/library_search.h"
#include "wizard/wizard.h"

namespace {

std::wstring widen(const char* text) {
  std::string s = text;
  return std::wstring(s.begin(), s.end());
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  qx::platform::restrictDllSearch();
  qx::Session session;
  session.programPath = qx::platform::moduleFileName();
  const std::wstring raw = GetCommandLineW();
  auto args = qx::splitCommandLine(raw);
  if (args.empty()) args.push_back(session.programPath);
  session.commandLine = qx::CommandLine(std::move(args), raw);

  qx::wizard::Wizard wizard(session);
  if (!wizard.create()) return static_cast<int>(qx::exitcode::kFailed);
  try {
    qx::formCreate(session);
  } catch (const qx::SetupEnded& ended) {
    return static_cast<int>(ended.exitCode);
  } catch (const std::exception& e) {
    // An unexpected failure of the start-up ends the run with exit code 1
    // after the clean-up: with the wizard, once the error box is answered and
    // the window first activates; in silent mode at once, with the error in
    // the log instead of a box that nobody would answer.
    if (session.silent) {
      session.log.add(L"Error=" + widen(e.what()));
      session.completedWithError = true;
      session.log.add(L"ExitCode=1");
      qx::finishSession(session);
      return static_cast<int>(qx::exitcode::kFailed);
    }
    qx::platform::showMessage(nullptr, widen(e.what()), L"Setup", MB_ICONERROR | MB_OK);
  }
  return wizard.run();
}
