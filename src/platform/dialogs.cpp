/*
 * Window helpers: the system DPI, a plain window class, message boxes, and message pumping that
 * keeps windows responsive during waits.
 */
#include "platform/dialogs.h"

namespace qx::platform {

int systemDpi() {
  using GetDpiForSystemFn = UINT(WINAPI*)();
  // GetDpiForSystem is looked up at run time; without it the screen's vertical pixels per inch are
  // used, or 96.
  auto fn = reinterpret_cast<GetDpiForSystemFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForSystem")));
  if (fn) return static_cast<int>(fn());
  HDC dc = GetDC(nullptr);
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

void registerPlainWindowClass(const wchar_t* className, WNDPROC proc) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = className;
  RegisterClassExW(&wc);
}

int showMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) {
  return MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

void pumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // Removing WM_QUIT would lose it, so it is posted again and pumping stops.
    if (msg.message == WM_QUIT) {
      // Leave the quit request for the main loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void pumpingSleep(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (true) {
    pumpMessages();
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return;
    // Wakes on input or when the time runs out; e.g. 1000 ms with a message at 300 ms pumps it,
    // then waits about 700 more.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
  }
}

}  // namespace qx::platform
