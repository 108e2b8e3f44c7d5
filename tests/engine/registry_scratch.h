#pragma once
// Helpers of the registry-writing tests: scratch keys of their own under
// Software\QX Tests of both hives and both views (deleted afterwards), raw
// reads in a chosen view, and a second thread that answers a message box.
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/text.h"
#include "platform/win.h"
#include "support/ui_driver.h"

namespace qx::test {

inline constexpr REGSAM kView32 = KEY_WOW64_32KEY;
inline constexpr REGSAM kView64 = KEY_WOW64_64KEY;

// A unique name for one test's keys.
inline std::wstring uniqueTestName(std::wstring_view prefix) {
  static int counter = 0;
  return std::wstring(prefix) + text::fromUInt(GetCurrentProcessId()) + L"-" + text::fromInt(++counter);
}

// Deletes a key with everything below it in one view; missing keys are fine.
inline void deleteKeyTree(HKEY root, const std::wstring& path, REGSAM view) {
  const size_t slash = path.rfind(L'\\');
  HKEY parent = nullptr;
  if (RegOpenKeyExW(root, path.substr(0, slash).c_str(), 0, KEY_ALL_ACCESS | view, &parent) != ERROR_SUCCESS) return;
  RegDeleteTreeW(parent, path.substr(slash + 1).c_str());
  RegCloseKey(parent);
}

// Deletes the key in both hives and both views, then its parent when no other
// test left a key in it.
inline void deleteEverywhere(const std::wstring& path) {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    for (REGSAM view : {kView32, kView64}) {
      deleteKeyTree(root, path, view);
      const std::wstring parent = path.substr(0, path.rfind(L'\\'));
      RegDeleteKeyExW(root, parent.c_str(), view, 0);
    }
  }
}

inline bool keyExists(HKEY root, const std::wstring& path, REGSAM view) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

inline void createKey(HKEY root, const std::wstring& path, REGSAM view) {
  HKEY k = nullptr;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &k, nullptr) ==
      ERROR_SUCCESS)
    RegCloseKey(k);
}

struct RawValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;

  std::wstring text() const {
    std::wstring s(bytes.size() / sizeof(wchar_t), L'\0');
    if (!s.empty()) memcpy(s.data(), bytes.data(), s.size() * sizeof(wchar_t));
    if (!s.empty() && s.back() == L'\0') s.pop_back();
    return s;
  }
  std::optional<DWORD> dword() const {
    if (type != REG_DWORD || bytes.size() != sizeof(DWORD)) return std::nullopt;
    DWORD v = 0;
    memcpy(&v, bytes.data(), sizeof v);
    return v;
  }
};

inline std::optional<RawValue> readValue(HKEY root, const std::wstring& path, const std::wstring& name, REGSAM view) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &k) != ERROR_SUCCESS) return std::nullopt;
  RawValue v;
  DWORD size = 0;
  LONG r = RegQueryValueExW(k, name.c_str(), nullptr, &v.type, nullptr, &size);
  if (r == ERROR_SUCCESS) {
    v.bytes.resize(size);
    r = RegQueryValueExW(k, name.c_str(), nullptr, &v.type, v.bytes.data(), &size);
    v.bytes.resize(size);
  }
  RegCloseKey(k);
  if (r != ERROR_SUCCESS) return std::nullopt;
  return v;
}

inline void setString(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& value,
                      REGSAM view) {
  HKEY k = nullptr;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &k, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegSetValueExW(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
}

inline void setDword(HKEY root, const std::wstring& path, const std::wstring& name, DWORD value, REGSAM view) {
  HKEY k = nullptr;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &k, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegSetValueExW(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(k);
}

// Answers the next message box of this process from a second thread, while
// the test thread sits in the box's modal loop. A box that does not come is
// reported as none; a button that cannot be pressed closes the box instead,
// so a test that goes wrong fails rather than hangs.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(int button, DWORD timeoutMs = 15000)
      : thread_([this, button, timeoutMs] {
          const UiDriver driver(GetCurrentProcessId());
          box_ = driver.waitForMessageBox(timeoutMs);
          if (!box_) return;
          if (!driver.click(box_->hwnd, button)) PostMessageW(box_->hwnd, WM_CLOSE, 0, 0);
        }) {}
  ~BoxAnswerer() {
    if (thread_.joinable()) thread_.join();
  }
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;
  const std::optional<WindowInfo>& box() {
    if (thread_.joinable()) thread_.join();
    return box_;
  }

 private:
  std::optional<WindowInfo> box_;
  std::thread thread_;
};

}  // namespace qx::test
