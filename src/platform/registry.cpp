#include "platform/registry.h"

#include <cstring>

namespace qx::platform {

namespace {

// The longest names the registry allows, with room for the terminator.
constexpr DWORD kMaxKeyNameChars = 255 + 1;
constexpr DWORD kMaxValueNameChars = 16383 + 1;

struct RawValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

std::optional<RawValue> queryValue(HKEY key, std::wstring_view name) {
  if (!key) return std::nullopt;
  const std::wstring n(name);
  RawValue value;
  value.data.resize(256);
  // Another program may make the value longer between the calls; a few rounds settle it.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD size = static_cast<DWORD>(value.data.size());
    const LONG r = RegQueryValueExW(key, n.c_str(), nullptr, &value.type, value.data.data(), &size);
    if (r == ERROR_MORE_DATA) {
      value.data.resize(size + sizeof(wchar_t));
      continue;
    }
    if (r != ERROR_SUCCESS) return std::nullopt;
    value.data.resize(size);
    return value;
  }
  return std::nullopt;
}

}  // namespace

REGSAM regViewFlag(RegView view) {
  switch (view) {
    case RegView::Wow32: return KEY_WOW64_32KEY;
    case RegView::Wow64: return KEY_WOW64_64KEY;
    case RegView::Default: break;
  }
  return 0;
}

UniqueRegKey openRegKeyForRead(HKEY root, std::wstring_view key, RegView view) {
  const std::wstring k(key);
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, k.c_str(), 0, KEY_READ | regViewFlag(view), &h) != ERROR_SUCCESS) return {};
  return UniqueRegKey(h);
}

bool regKeyExists(HKEY root, std::wstring_view key, RegView view) {
  return static_cast<bool>(openRegKeyForRead(root, key, view));
}

std::optional<std::wstring> readRegString(HKEY key, std::wstring_view name) {
  const auto value = queryValue(key, name);
  if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) return std::nullopt;
  // Stored strings need not carry their terminator, nor have an even byte
  // count; what follows a first terminator is not part of the text.
  std::wstring s(value->data.size() / sizeof(wchar_t), L'\0');
  std::memcpy(s.data(), value->data.data(), s.size() * sizeof(wchar_t));
  const size_t end = s.find(L'\0');
  if (end != std::wstring::npos) s.resize(end);
  return s;
}

std::optional<std::wstring> readRegString(HKEY root, std::wstring_view key, std::wstring_view name, RegView view) {
  const UniqueRegKey k = openRegKeyForRead(root, key, view);
  return readRegString(k.get(), name);
}

std::optional<uint32_t> readRegDword(HKEY key, std::wstring_view name) {
  const auto value = queryValue(key, name);
  if (!value || value->type != REG_DWORD || value->data.size() != sizeof(uint32_t)) return std::nullopt;
  uint32_t v = 0;
  std::memcpy(&v, value->data.data(), sizeof v);
  return v;
}

std::optional<uint32_t> readRegDword(HKEY root, std::wstring_view key, std::wstring_view name, RegView view) {
  const UniqueRegKey k = openRegKeyForRead(root, key, view);
  return readRegDword(k.get(), name);
}

bool regValueExists(HKEY key, std::wstring_view name) {
  if (!key) return false;
  const std::wstring n(name);
  return RegQueryValueExW(key, n.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool regValueExists(HKEY root, std::wstring_view key, std::wstring_view name, RegView view) {
  const UniqueRegKey k = openRegKeyForRead(root, key, view);
  return regValueExists(k.get(), name);
}

std::vector<std::wstring> regSubkeyNames(HKEY key) {
  std::vector<std::wstring> names;
  if (!key) return names;
  std::wstring buf(kMaxKeyNameChars, L'\0');
  for (DWORD i = 0;; ++i) {
    DWORD len = kMaxKeyNameChars;
    if (RegEnumKeyExW(key, i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(buf.data(), len);
  }
  return names;
}

std::vector<std::wstring> regSubkeyNames(HKEY root, std::wstring_view key, RegView view) {
  const UniqueRegKey k = openRegKeyForRead(root, key, view);
  return regSubkeyNames(k.get());
}

std::vector<std::wstring> regValueNames(HKEY key) {
  std::vector<std::wstring> names;
  if (!key) return names;
  std::wstring buf(kMaxValueNameChars, L'\0');
  for (DWORD i = 0;; ++i) {
    DWORD len = kMaxValueNameChars;
    if (RegEnumValueW(key, i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(buf.data(), len);
  }
  return names;
}

std::vector<std::wstring> regValueNames(HKEY root, std::wstring_view key, RegView view) {
  const UniqueRegKey k = openRegKeyForRead(root, key, view);
  return regValueNames(k.get());
}

}  // namespace qx::platform
