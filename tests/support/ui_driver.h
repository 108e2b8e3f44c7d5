#pragma once
// The UI driver: finds the windows of a running setup process, reads their
// texts and presses their buttons by control id, the way UI automation tools
// do. Message boxes are dialogs of class "#32770"; their text is the static
// control and their buttons carry the standard ids (IDOK, IDYES, ...).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win.h"

namespace qx::test {

struct Control {
  HWND hwnd = nullptr;
  int id = 0;
  std::wstring className;
  std::wstring text;
};

struct WindowInfo {
  HWND hwnd = nullptr;
  std::wstring className;
  std::wstring caption;
  // For a message box: the text of its message (its static controls joined).
  std::wstring message;
  std::vector<Control> controls;

  bool hasControl(int id) const;
};

class UiDriver {
 public:
  explicit UiDriver(DWORD processId) : pid_(processId) {}

  // Visible top-level windows of the process right now.
  std::vector<WindowInfo> windows() const;
  // Waits for a visible top-level window of the process whose class is
  // `className` (empty: any); nothing when the time runs out.
  std::optional<WindowInfo> waitForWindow(std::wstring_view className, DWORD timeoutMs) const;
  // Waits for a message box of the process.
  std::optional<WindowInfo> waitForMessageBox(DWORD timeoutMs) const { return waitForWindow(L"#32770", timeoutMs); }
  // Presses the button with this control id (BM_CLICK).
  bool click(HWND window, int controlId) const;
  // Types a text into a control (WM_SETTEXT), as a user filling in a field.
  static bool setText(HWND window, int controlId, const std::wstring& text);
  // Text of a control (WM_GETTEXT).
  static std::wstring textOf(HWND hwnd);
  // A control anywhere below the window (controls may sit on panels), by id.
  static HWND find(HWND window, int controlId);
  static std::wstring textOf(HWND window, int controlId) { return textOf(find(window, controlId)); }
  static bool isVisible(HWND window, int controlId) { return IsWindowVisible(find(window, controlId)) != 0; }
  static WindowInfo describe(HWND hwnd);

  // Polls until the condition holds (the setup changes its window on its own
  // thread, and clicks are posted); false when the time runs out.
  static bool waitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 20000);
  static bool waitForText(HWND window, int controlId, std::wstring_view text, DWORD timeoutMs = 20000) {
    return waitUntil([&] { return textOf(window, controlId) == text; }, timeoutMs);
  }
  static bool waitForVisible(HWND window, int controlId, DWORD timeoutMs = 20000) {
    return waitUntil([&] { return isVisible(window, controlId); }, timeoutMs);
  }

 private:
  DWORD pid_;
};

}  // namespace qx::test
