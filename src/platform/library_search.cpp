/*
 * Narrows later DLL loads to the system folder when kernel32 offers SetDefaultDllDirectories, and
 * calls SetDllDirectoryW in either case.
 */
#include "platform/library_search.h"

#include "platform/win.h"

namespace qx::platform {

void restrictDllSearch() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto fn = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (fn) fn(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetDllDirectoryW(L"");
}

}  // namespace qx::platform
