/*
 * Implements the windowed Ui: questions and reports are message boxes with the uninstaller's
 * caption, and a small popup holds a label and a progress bar that step advances one unit at a
 * time. While the popup exists it owns the boxes; without it the boxes are made topmost.
 * hideProgress, which the destructor also calls, destroys the popup and frees its font, so
 * showProgress can run again afterwards.
 */
#include "uninstall/ui.h"

#include "platform/dialogs.h"
#include "platform/win.h"
#include <commctrl.h>

namespace qx::uninstall {

namespace {

constexpr wchar_t kWindowClass[] = L"QxUninstallProgress";
constexpr int kTextId = 100;
constexpr int kBarId = 101;

LRESULT CALLBACK progressProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Half-removed products help nobody: the window cannot be closed while it works.
  if (msg == WM_CLOSE) return 0;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

class WindowUi final : public Ui {
 public:
  explicit WindowUi(std::wstring caption) : caption_(std::move(caption)) {}
  ~WindowUi() override { hideProgress(); }

  bool askYesNo(const std::wstring& text) override { return box(text, MB_YESNO | MB_ICONQUESTION) == IDYES; }
  bool askRetryCancel(const std::wstring& text) override {
    return box(text, MB_RETRYCANCEL | MB_ICONWARNING) == IDRETRY;
  }
  bool askOkCancel(const std::wstring& text) override { return box(text, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK; }
  void inform(const std::wstring& text, bool problem) override {
    box(text, MB_OK | (problem ? MB_ICONWARNING : MB_ICONINFORMATION));
  }

  void showProgress(const std::wstring& text, size_t steps) override {
    // A second call while the window is open keeps the first window, text and range.
    if (window_) return;
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    platform::registerPlainWindowClass(kWindowClass, progressProc);

    const int dpi = platform::systemDpi();
    // Sizes are given for 96 dpi and scaled, so at 144 dpi the 380-pixel client width becomes 570.
    const auto px = [dpi](int v) { return MulDiv(v, dpi, 96); };
    RECT r{0, 0, px(380), px(96)};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // Turns the client size into the outer size, so label and bar fit inside the caption and
    // frame; the window is then centred on the primary screen.
    AdjustWindowRectEx(&r, style, FALSE, WS_EX_DLGMODALFRAME);
    const int w = r.right - r.left, h = r.bottom - r.top;
    window_ = CreateWindowExW(WS_EX_DLGMODALFRAME, kWindowClass, caption_.c_str(), style,
                              (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h,
                              nullptr, nullptr, instance, nullptr);
    // If the window cannot be made, neither font nor bar exists, step only pumps messages and
    // boxes get no owner.
    if (!window_) return;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
      font_ = CreateFontIndirectW(&metrics.lfMessageFont);
    const HWND label = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, px(16), px(16),
                                       px(348), px(32), window_, reinterpret_cast<HMENU>(kTextId), instance, nullptr);
    bar_ = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, px(16), px(56), px(348), px(20),
                           window_, reinterpret_cast<HMENU>(kBarId), instance, nullptr);
    if (font_) SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    // A count of zero is stored as a range of one, so the range is never empty.
    SendMessageW(bar_, PBM_SETRANGE32, 0, static_cast<LPARAM>(steps == 0 ? 1 : steps));
    SendMessageW(bar_, PBM_SETSTEP, 1, 0);
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    platform::pumpMessages();
  }

  void step() override {
    if (bar_) SendMessageW(bar_, PBM_STEPIT, 0, 0);
    platform::pumpMessages();
  }

  void hideProgress() override {
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    bar_ = nullptr;
    // The font is freed only after the window whose label used it is destroyed.
    if (font_) DeleteObject(font_);
    font_ = nullptr;
  }

  void* owner() const override { return window_; }

 private:
  int box(const std::wstring& text, UINT flags) {
    // Without a progress window the box has no owner and is made topmost so it does not end up
    // behind other windows; MB_SETFOREGROUND applies in both cases.
    return platform::showMessage(window_, text, caption_, flags | MB_SETFOREGROUND | (window_ ? 0 : MB_TOPMOST));
  }

  std::wstring caption_;
  HWND window_ = nullptr;
  HWND bar_ = nullptr;
  HFONT font_ = nullptr;
};

}  // namespace

std::unique_ptr<Ui> makeWindowUi(std::wstring caption) { return std::make_unique<WindowUi>(std::move(caption)); }

}  // namespace qx::uninstall
