#include "platform/system_registration.h"

#include <string>

#include "platform/syscalls.h"

namespace qx::platform {

int addFontResource(std::wstring_view path) {
  const std::wstring p(path);
  const int added = AddFontResourceW(p.c_str());
  if (added > 0) PostMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
  return added;
}

TypeLibResult registerTypeLibrary(std::wstring_view path, std::wstring_view helpFolder, bool forUser) {
  std::wstring p(path), help(helpFolder);
  ITypeLib* library = nullptr;
  // REGKIND_NONE: the plain loader may register the library itself, always
  // machine-wide, which would bypass the per-user choice below.
  const HRESULT loaded = LoadTypeLibEx(p.c_str(), REGKIND_NONE, &library);
  if (FAILED(loaded) || !library) return {TypeLibOutcome::NotLoaded, loaded};
  const auto registerFn = forUser ? sys().RegisterTypeLibForUser : sys().RegisterTypeLib;
  const HRESULT hr = registerFn(library, p.data(), help.data());
  library->Release();
  if (FAILED(hr)) return {TypeLibOutcome::Failed, hr};
  return {TypeLibOutcome::Registered, S_OK};
}

}  // namespace qx::platform
