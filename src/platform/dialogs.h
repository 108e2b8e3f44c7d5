#pragma once
// Message boxes and the message pump.
#include <string>

#include "platform/win.h"

namespace qx::platform {

// MessageBoxW with the usual return value (IDOK, IDYES, ...).
int showMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags);

// Lets the window process what is queued, without waiting.
void pumpMessages();

// Sleeps for `ms` milliseconds while keeping the windows responsive.
void pumpingSleep(DWORD ms);

}  // namespace qx::platform
