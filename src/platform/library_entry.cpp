#include "platform/library_entry.h"

#include <string>

#include "platform/handle.h"

namespace qx::platform {

bool callDllUnregisterServer(std::wstring_view path) {
  const std::wstring file(path);
  // The process limits the DLL search to the system folder; a product library
  // may still need a sibling from its own folder.
  UniqueModule library(
      LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
  if (!library && GetLastError() == ERROR_INVALID_PARAMETER)  // a system without the search flags
    library.reset(LoadLibraryW(file.c_str()));
  if (!library) return false;
  using Entry = HRESULT(WINAPI*)();
  const auto entry =
      reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(library.get(), "DllUnregisterServer")));
  if (!entry) return false;
  entry();
  return true;
}

}  // namespace qx::platform
