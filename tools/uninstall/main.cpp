// Uninstall.exe: removes what the uninstall data file beside it lists.
#include "core/command_line.h"
#include "platform/win.h"
#include "uninstall/exit_codes.h"
#include "uninstall/program.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Only the system folder is searched for libraries loaded later, so that a
  // DLL planted beside a copy in the temporary folder is never picked up.
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  if (auto fn = reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories"))))
    fn(LOAD_LIBRARY_SEARCH_SYSTEM32);
  try {
    return qx::uninstall::runUninstallProgram(qx::splitCommandLine(GetCommandLineW()));
  } catch (...) {
    return qx::uninstall::kExitErrors;
  }
}
