#pragma once
// Message boxes and the message pump.
#include <string>

#include "platform/win.h"

namespace qx::platform {

// Dots per inch of the screen where windows first appear (96 when unknown).
// Per-monitor awareness comes from the manifest.
int systemDpi();

// Registers a plain window class of this program: its icon (resource 1), the
// arrow cursor and the dialog background colour.
void registerPlainWindowClass(const wchar_t* className, WNDPROC proc);

// MessageBoxW with the usual return value (IDOK, IDYES, ...).
int showMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags);

// Lets the window process what is queued, without waiting.
void pumpMessages();

// Sleeps for `ms` milliseconds while keeping the windows responsive.
void pumpingSleep(DWORD ms);

}  // namespace qx::platform
