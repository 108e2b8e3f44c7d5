// Program entry of the setup engine.
#include "app/exits.h"
#include "app/startup.h"
#include "core/command_line.h"
#include "platform/dialogs.h"
#include "platform/files.h"

namespace {

// Only the system folder may supply DLLs, before anything else is loaded: a
// DLL planted beside the package (in a downloads folder, say) or in the temp
// folder is never picked up. The call exists from Windows 8 (and on 7 with
// KB2533623), so it is looked up at run time.
void restrictDllSearch() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto fn = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (fn) fn(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetDllDirectoryW(L"");
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  restrictDllSearch();
  qx::Session session;
  session.programPath = qx::platform::moduleFileName();
  const std::wstring raw = GetCommandLineW();
  auto args = qx::splitCommandLine(raw);
  if (args.empty()) args.push_back(session.programPath);
  session.commandLine = qx::CommandLine(std::move(args), raw);
  try {
    return static_cast<int>(qx::runSetup(session));
  } catch (const qx::SetupEnded& ended) {
    return static_cast<int>(ended.exitCode);
  } catch (const std::exception& e) {
    // Nothing expected ends up here: report it and end as a failed start-up.
    std::string what = e.what();
    qx::platform::showMessage(nullptr, L"Unexpected error: " + std::wstring(what.begin(), what.end()), L"Setup",
                              MB_ICONERROR | MB_OK);
    return 1;
  }
}
