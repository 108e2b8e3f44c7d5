/*
 * Reads and drives another process's windows through Win32 messages: windows lists the visible
 * top-level windows of the process id and describe snapshots each one with all its child controls,
 * while find, click and setText act on one control chosen by id. The wait helpers poll every 50 ms
 * until a deadline taken from GetTickCount64.
 */
#include "support/ui_driver.h"

namespace qx::test {

bool WindowInfo::hasControl(int id) const {
  for (const auto& c : controls)
    if (c.id == id) return true;
  return false;
}

std::wstring UiDriver::textOf(HWND hwnd) {
  // WM_GETTEXT across processes is marshalled by the system.
  const LRESULT n = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
  // One extra character for the terminating null that WM_GETTEXT writes; the string is then cut to
  // the count of characters actually copied.
  std::wstring t(static_cast<size_t>(n) + 1, L'\0');
  const LRESULT got = SendMessageW(hwnd, WM_GETTEXT, t.size(), reinterpret_cast<LPARAM>(t.data()));
  t.resize(static_cast<size_t>(got));
  return t;
}

namespace {

std::wstring classOf(HWND hwnd) {
  wchar_t buf[256];
  const int n = GetClassNameW(hwnd, buf, 256);
  // GetClassNameW returns 0 on failure, which gives an empty name.
  return std::wstring(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace

WindowInfo UiDriver::describe(HWND hwnd) {
  WindowInfo info;
  info.hwnd = hwnd;
  info.className = classOf(hwnd);
  info.caption = textOf(hwnd);
  // EnumChildWindows visits all descendants, not only direct children, so controls on panels are
  // included; non-empty Static texts are joined with newlines in enumeration order to form
  // message.
  EnumChildWindows(
      hwnd,
      [](HWND child, LPARAM param) -> BOOL {
        auto* w = reinterpret_cast<WindowInfo*>(param);
        Control c{child, GetDlgCtrlID(child), classOf(child), textOf(child)};
        if (c.className == L"Static" && !c.text.empty()) {
          if (!w->message.empty()) w->message += L"\n";
          w->message += c.text;
        }
        w->controls.push_back(std::move(c));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&info));
  return info;
}

std::vector<WindowInfo> UiDriver::windows() const {
  struct Search {
    DWORD pid;
    std::vector<HWND> found;
  } search{pid_, {}};
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        // Windows of other processes and hidden windows are left out.
        if (pid == s->pid && IsWindowVisible(hwnd)) s->found.push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  std::vector<WindowInfo> out;
  for (HWND h : search.found) out.push_back(describe(h));
  return out;
}

bool UiDriver::waitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  while (!condition()) {
    if (GetTickCount64() >= end) return false;
    Sleep(50);
  }
  return true;
}

std::optional<WindowInfo> UiDriver::waitForWindow(std::wstring_view className, DWORD timeoutMs) const {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  while (true) {
    for (auto& w : windows())
      if (className.empty() || w.className == className) return w;
    if (GetTickCount64() >= end) return std::nullopt;
    Sleep(50);
  }
}

HWND UiDriver::find(HWND window, int controlId) {
  // GetDlgItem finds only direct children; the enumeration below reaches deeper controls, stops at
  // the first with the id, and leaves nullptr when none has it.
  if (HWND direct = GetDlgItem(window, controlId)) return direct;
  struct Search {
    int id;
    HWND found;
  } search{controlId, nullptr};
  EnumChildWindows(
      window,
      [](HWND child, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        if (GetDlgCtrlID(child) != s->id) return TRUE;
        s->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool UiDriver::click(HWND window, int controlId) const {
  HWND button = find(window, controlId);
  if (!button) return false;
  // Posted, not sent: the click may end the dialog, and the target answers after we return.
  return PostMessageW(button, BM_CLICK, 0, 0) != 0;
}

bool UiDriver::setText(HWND window, int controlId, const std::wstring& text) {
  HWND control = find(window, controlId);
  if (!control) return false;
  // Sent, not posted: the text must be in place before a following click.
  return SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) != 0;
}

}  // namespace qx::test
