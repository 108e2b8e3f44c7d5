// Uninstall.exe: removes what the uninstall data file beside it lists.
#include "core/command_line.h"
#include "platform/library_search.h"
#include "platform/win.h"
#include "uninstall/exit_codes.h"
#include "uninstall/program.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // A copy of the uninstaller runs from the temporary folder: no DLL planted there is loaded.
  qx::platform::restrictDllSearch();
  try {
    return qx::uninstall::runUninstallProgram(qx::splitCommandLine(GetCommandLineW()));
  } catch (...) {
    return qx::uninstall::kExitErrors;
  }
}
