/*
 * Creates registry keys and writes string, DWORD and binary values in a chosen view, each write
 * going through setRaw, which refuses a null key and a size beyond a DWORD. writeRegString chains
 * the two steps: it creates or opens the key, sets the value and closes the key on return.
 */
#include "platform/registry_write.h"

#include <string>

#include "platform/syscalls.h"

namespace qx::platform {

namespace {

bool setRaw(HKEY key, std::wstring_view name, DWORD type, const void* data, size_t bytes) {
  // Checking the size first keeps the DWORD cast below from truncating it.
  if (!key || bytes > MAXDWORD) return false;
  const std::wstring n(name);
  return sys().RegSetValueExW(key, n.c_str(), 0, type, static_cast<const BYTE*>(data),
                              static_cast<DWORD>(bytes)) == ERROR_SUCCESS;
}

}  // namespace

UniqueRegKey createRegKey(HKEY root, std::wstring_view key, RegView view) {
  const std::wstring k(key);
  HKEY h = nullptr;
  // Opens the key when it already exists; full access plus the view flag either way.
  if (sys().RegCreateKeyExW(root, k.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | regViewFlag(view),
                            nullptr, &h, nullptr) != ERROR_SUCCESS)
    return {};
  return UniqueRegKey(h);
}

bool setRegString(HKEY key, std::wstring_view name, std::wstring_view value, DWORD type) {
  const std::wstring v(value);
  // The size counts the terminator: "ab" is stored as 6 bytes.
  return setRaw(key, name, type, v.c_str(), (v.size() + 1) * sizeof(wchar_t));
}

bool setRegDword(HKEY key, std::wstring_view name, uint32_t value) {
  const DWORD v = value;
  return setRaw(key, name, REG_DWORD, &v, sizeof v);
}

bool setRegBinary(HKEY key, std::wstring_view name, std::span<const uint8_t> bytes) {
  // An empty value still needs a buffer to point at.
  static constexpr uint8_t kNothing = 0;
  return setRaw(key, name, REG_BINARY, bytes.empty() ? &kNothing : bytes.data(), bytes.size());
}

bool writeRegString(HKEY root, std::wstring_view key, std::wstring_view name, std::wstring_view value,
                    RegView view) {
  const UniqueRegKey k = createRegKey(root, key, view);
  // A key that cannot be created skips the write and gives false.
  return k && setRegString(k.get(), name, value);
}

}  // namespace qx::platform
