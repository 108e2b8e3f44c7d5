/*
 * Runs a small popup window from inside the download loop instead of from its own message loop.
 * The constructor builds the window, label, bar and Cancel button, then pumps messages so it
 * paints. Each update sets the bar and label text and pumps pending messages again. The window
 * procedure only records a close or Cancel in cancelled_, reaching the object through the pointer
 * kept in GWLP_USERDATA, and update returns that flag. Layout sizes are written for 96 DPI and
 * scaled to the system DPI.
 */
#include "downloader/progress_window.h"

#include <cstdio>

#include "platform/dialogs.h"
#include <commctrl.h>

namespace qx::downloader {

namespace {

constexpr wchar_t kClass[] = L"QxDownloaderProgress";
constexpr int kLabelId = 100;
constexpr int kBarId = 101;

// Below 1 MiB this gives whole kilobytes, above it megabytes with one decimal: 512000 gives "500
// KB" and 3145728 gives "3.0 MB".
std::wstring amountText(uint64_t bytes) {
  wchar_t buf[64];
  if (bytes < 1024 * 1024) std::swprintf(buf, 64, L"%.0f KB", bytes / 1024.0);
  else std::swprintf(buf, 64, L"%.1f MB", bytes / (1024.0 * 1024.0));
  return buf;
}

}  // namespace

LRESULT CALLBACK ProgressWindow::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Messages sent while CreateWindowExW runs arrive before the pointer is stored, so they see null
  // and go to the default procedure.
  auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Close and Cancel do not destroy the window; they only set the flag, and the destructor
  // destroys the window.
  if (self && (msg == WM_CLOSE || (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL))) {
    self->cancelled_ = true;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

ProgressWindow::ProgressWindow(const std::wstring& fileName) : fileName_(fileName) {
  // Registers the progress bar class so that PROGRESS_CLASSW can be created below.
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  platform::registerPlainWindowClass(kClass, proc);

  const int dpi = platform::systemDpi();
  // Example: at 144 DPI, px(380) is 570.
  const auto px = [dpi](int v) { return MulDiv(v, dpi, 96); };
  RECT r{0, 0, px(380), px(124)};
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  // Grows the client rectangle to the outer window size, so the client area is 380 by 124 at 96
  // DPI.
  AdjustWindowRectEx(&r, style, FALSE, WS_EX_DLGMODALFRAME);
  const int w = r.right - r.left, h = r.bottom - r.top;
  window_ = CreateWindowExW(WS_EX_DLGMODALFRAME, kClass, L"Downloading", style,
                            (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h,
                            nullptr, nullptr, instance, nullptr);
  // Without a window no child is made; update then finds label_ and bar_ null and only pumps
  // messages.
  if (!window_) return;
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  // When the metrics cannot be read, font_ stays null and the controls keep their default font.
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    font_ = CreateFontIndirectW(&metrics.lfMessageFont);
  label_ = CreateWindowExW(0, L"STATIC", (L"Downloading " + fileName_ + L"...").c_str(),
                           WS_CHILD | WS_VISIBLE | SS_LEFT | SS_PATHELLIPSIS, px(16), px(14), px(348), px(20), window_,
                           reinterpret_cast<HMENU>(kLabelId), instance, nullptr);
  bar_ = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, px(16), px(42), px(348), px(20), window_,
                         reinterpret_cast<HMENU>(kBarId), instance, nullptr);
  const HWND cancel = CreateWindowExW(0, L"BUTTON", L"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                      px(284), px(80), px(80), px(26), window_,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), instance, nullptr);
  if (font_) {
    SendMessageW(label_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    SendMessageW(cancel, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  }
  // A range of 0 to 1000 gives per-mille steps, finer than percent.
  SendMessageW(bar_, PBM_SETRANGE32, 0, 1000);
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  platform::pumpMessages();
}

ProgressWindow::~ProgressWindow() {
  if (window_) DestroyWindow(window_);
  if (font_) DeleteObject(font_);
}

bool ProgressWindow::update(uint64_t received, std::optional<uint64_t> total) {
  if (bar_) {
    // Example: 250000 of 1000000 received sets the position 250.
    if (total && *total > 0) {
      SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(received * 1000 / *total), 0);
    } else if (!marquee_) {
      // No length announced: show that something moves.
      marquee_ = true;
      // The marquee style must be on the control before PBM_SETMARQUEE starts it, here with a 30
      // ms interval; marquee_ makes this happen once.
      SetWindowLongPtrW(bar_, GWL_STYLE, GetWindowLongPtrW(bar_, GWL_STYLE) | PBS_MARQUEE);
      SendMessageW(bar_, PBM_SETMARQUEE, TRUE, 30);
    }
  }
  if (label_) {
    std::wstring t = L"Downloading " + fileName_ + L"... " + amountText(received);
    if (total) t += L" of " + amountText(*total);
    SetWindowTextW(label_, t.c_str());
  }
  // Pumping here is what delivers Cancel clicks to proc; without it cancelled_ would never change
  // during the download.
  platform::pumpMessages();
  return !cancelled_;
}

void ProgressWindow::showFailure(const std::wstring& reason) {
  // The message box is owned by the progress window.
  platform::showMessage(window_, L"The download of " + fileName_ + L" failed.\r\n" + reason, L"Downloading",
                        MB_OK | MB_ICONWARNING);
}

}  // namespace qx::downloader
