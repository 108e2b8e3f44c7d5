/*
 * Undoes registrations made by an installation, working from a file path. A type library is loaded
 * without registering it so that its own identity (GUID, version, locale, system kind) can drive
 * the unregister call. A font resource is removed, and windows are notified only when the removal
 * succeeded.
 */
#include "platform/unregister.h"

#include <string>

#include <oleauto.h>

// In oleaut32 since Windows Vista SP1, but missing from the MinGW headers.
extern "C" DECLSPEC_IMPORT HRESULT WINAPI UnRegisterTypeLibForUser(REFGUID libId, WORD majorVersion,
                                                                  WORD minorVersion, LCID lcid, SYSKIND syskind);

namespace qx::platform {

HRESULT unregisterTypeLibrary(std::wstring_view path, bool forUser) {
  const std::wstring p(path);
  ITypeLib* library = nullptr;
  HRESULT hr = LoadTypeLibEx(p.c_str(), REGKIND_NONE, &library);
  if (FAILED(hr)) return hr;
  TLIBATTR* attributes = nullptr;
  hr = library->GetLibAttr(&attributes);
  if (SUCCEEDED(hr)) {
    // Both unregister functions take the same arguments, so one function pointer chooses between
    // the per-user and per-machine call.
    const auto unregister = forUser ? &UnRegisterTypeLibForUser : &UnRegisterTypeLib;
    hr = unregister(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                    attributes->syskind);
    // The attributes are released only after the unregister call has read them, whatever that call
    // returned.
    library->ReleaseTLibAttr(attributes);
  }
  // The loaded library is released on every path past a successful load, including a failed
  // GetLibAttr.
  library->Release();
  return hr;
}

bool removeFontResource(std::wstring_view path) {
  const std::wstring p(path);
  if (!RemoveFontResourceW(p.c_str())) return false;
  // The broadcast is posted rather than sent, so this returns without waiting for any window to
  // handle WM_FONTCHANGE.
  PostMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
  return true;
}

}  // namespace qx::platform
