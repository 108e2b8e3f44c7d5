/*
 * Thin wrappers that tell the system about changed associations, environment, fonts and wallpaper,
 * plus a beep. The WOW64 file-system redirection switches are looked up by name in kernel32, so a
 * system without them gets false or no action, not a load failure.
 */
#include "platform/shell_notify.h"

#include <shlobj.h>

#include "platform/win.h"

namespace qx::platform {

void notifyAssociationsChanged() { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

void broadcastEnvironmentChange() {
  DWORD_PTR result = 0;
  // SMTO_ABORTIFHUNG and the 5000 ms limit stop a hung window from blocking the caller. The result
  // is not used.
  SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                      SMTO_ABORTIFHUNG, 5000, &result);
}

// Posted, so the caller does not wait for any window.
void notifyFontsChanged() { PostMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0); }

void reloadDesktopWallpaper() { SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, nullptr, SPIF_SENDCHANGE); }

void beep() { MessageBeep(MB_OK); }

namespace {

template <typename Fn>
Fn kernelFunction(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

}  // namespace

bool disableFsRedirection(void*& previous) {
  using Fn = BOOL(WINAPI*)(PVOID*);
  auto fn = kernelFunction<Fn>("Wow64DisableWow64FsRedirection");
  // `previous` is meaningful only after true and must be passed to revertFsRedirection on the same
  // thread.
  return fn && fn(&previous);
}

void revertFsRedirection(void* previous) {
  using Fn = BOOL(WINAPI*)(PVOID);
  if (auto fn = kernelFunction<Fn>("Wow64RevertWow64FsRedirection")) fn(previous);
}

}  // namespace qx::platform
