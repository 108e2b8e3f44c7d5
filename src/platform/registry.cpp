/*
 * Reads registry keys and values in a chosen view. Each overload that has a handle-taking twin
 * opens the key for reading, hands it to that twin and closes it on return; a key that could not
 * be opened arrives there as a null handle, so the read gives nothing, false or an empty list.
 * Value reads go through queryValue, which grows a buffer until the whole value fits, after which
 * the raw bytes are checked against the expected type and size and turned into text or a number.
 * Enumerations reuse one buffer sized to the longest name the registry allows.
 */
#include "platform/registry.h"

#include <cstring>

#include "core/text.h"
#include "platform/syscalls.h"

namespace qx::platform {

namespace {

// The longest names the registry allows, with room for the terminator.
constexpr DWORD kMaxKeyNameChars = 255 + 1;
constexpr DWORD kMaxValueNameChars = 16383 + 1;

struct RawValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// Fetches a value's type and bytes starting from 256 bytes; on ERROR_MORE_DATA `size` holds the
// needed byte count, so the buffer grows to that plus one character and the call repeats.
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
    // Trims to the bytes actually written: a 12-byte string read into 256 bytes leaves 12.
    value.data.resize(size);
    return value;
  }
  // Four rounds that each found the value larger again give nothing rather than loop on.
  return std::nullopt;
}

// Stored strings need not carry their terminator, nor have an even byte count.
std::wstring storedChars(const std::vector<BYTE>& data) {
  // An odd trailing byte is dropped: 7 bytes make 3 characters.
  std::wstring s(data.size() / sizeof(wchar_t), L'\0');
  std::memcpy(s.data(), data.data(), s.size() * sizeof(wchar_t));
  return s;
}

std::wstring cutAtTerminator(std::wstring s) {
  const size_t end = s.find(L'\0');
  if (end != std::wstring::npos) s.resize(end);
  return s;
}

}  // namespace

// Matches both spellings of each hive; the table is built only once.
std::optional<HKEY> registryRootNamed(std::wstring_view name) {
  static const struct {
    std::wstring_view shortName, fullName;
    HKEY root;
  } kRoots[] = {
      {L"HKCU", L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
      {L"HKLM", L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
      {L"HKCR", L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
      {L"HKU", L"HKEY_USERS", HKEY_USERS},
  };
  for (const auto& r : kRoots) {
    if (text::equalsNoCase(name, r.shortName) || text::equalsNoCase(name, r.fullName)) return r.root;
  }
  return std::nullopt;
}

REGSAM regViewFlag(RegView view) {
  switch (view) {
    case RegView::Wow32: return KEY_WOW64_32KEY;
    case RegView::Wow64: return KEY_WOW64_64KEY;
    case RegView::Default: break;
  }
  // Default adds no flag, so the access mask is used as given.
  return 0;
}

UniqueRegKey openRegKey(HKEY root, std::wstring_view key, REGSAM access, RegView view) {
  const std::wstring k(key);
  HKEY h = nullptr;
  // Any failure to open becomes an empty handle; the status itself is not kept.
  if (sys().RegOpenKeyExW(root, k.c_str(), 0, access | regViewFlag(view), &h) != ERROR_SUCCESS) return {};
  return UniqueRegKey(h);
}

UniqueRegKey openRegKeyForRead(HKEY root, std::wstring_view key, RegView view) {
  return openRegKey(root, key, KEY_READ, view);
}

bool regKeyExists(HKEY root, std::wstring_view key, RegView view) {
  return static_cast<bool>(openRegKeyForRead(root, key, view));
}

std::optional<std::wstring> readRegString(HKEY key, std::wstring_view name) {
  const auto value = queryValue(key, name);
  // A value of another type is refused even when its bytes would read as text.
  if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) return std::nullopt;
  // What follows a first terminator is not part of the text.
  return cutAtTerminator(storedChars(value->data));
}

std::optional<std::wstring> readRegString(HKEY root, std::wstring_view key, std::wstring_view name, RegView view) {
  const UniqueRegKey k = openRegKeyForRead(root, key, view);
  return readRegString(k.get(), name);
}

std::optional<uint32_t> readRegDword(HKEY key, std::wstring_view name) {
  const auto value = queryValue(key, name);
  // The size must be exactly four bytes, so a short REG_DWORD gives nothing instead of reading
  // past its data.
  if (!value || value->type != REG_DWORD || value->data.size() != sizeof(uint32_t)) return std::nullopt;
  uint32_t v = 0;
  std::memcpy(&v, value->data.data(), sizeof v);
  return v;
}

std::optional<uint32_t> readRegDword(HKEY root, std::wstring_view key, std::wstring_view name, RegView view) {
  const UniqueRegKey k = openRegKeyForRead(root, key, view);
  return readRegDword(k.get(), name);
}

std::optional<std::wstring> readRegValueAsText(HKEY key, std::wstring_view name) {
  const auto value = queryValue(key, name);
  if (!value) return std::nullopt;
  switch (value->type) {
    case REG_SZ:
    case REG_EXPAND_SZ: return cutAtTerminator(storedChars(value->data));
    case REG_MULTI_SZ: {
      // Strings end at their terminators; an empty string ends the list.
      std::wstring joined;
      const std::wstring all = storedChars(value->data);
      size_t start = 0;
      // E.g. stored a\0b\0\0 yields a, then b, then stops at the empty string, giving a CR LF b;
      // data without a final terminator still ends at the buffer's end.
      while (start < all.size()) {
        size_t end = all.find(L'\0', start);
        if (end == std::wstring::npos) end = all.size();
        if (end == start) break;
        if (!joined.empty()) joined += L"\r\n";
        joined.append(all, start, end - start);
        start = end + 1;
      }
      return joined;
    }
    case REG_DWORD:
      if (value->data.size() == sizeof(uint32_t)) {
        uint32_t v = 0;
        std::memcpy(&v, value->data.data(), sizeof v);
        return text::fromUInt(v);
      }
      // A DWORD or QWORD of the wrong size is not read as a number and falls through to the
      // hexadecimal form below.
      break;
    case REG_QWORD:
      if (value->data.size() == sizeof(uint64_t)) {
        uint64_t v = 0;
        std::memcpy(&v, value->data.data(), sizeof v);
        return text::fromUInt(v);
      }
      break;
    default: break;
  }
  // Each byte becomes two digits, high nibble first: bytes 0x0A 0xFF give 0AFF.
  static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring hex;
  for (const BYTE b : value->data) {
    hex += kHex[b >> 4];
    hex += kHex[b & 0x0F];
  }
  return hex;
}

bool regValueExists(HKEY key, std::wstring_view name) {
  if (!key) return false;
  const std::wstring n(name);
  // Null buffers ask only whether the value can be queried, without reading its data.
  return RegQueryValueExW(key, n.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool regValueExists(HKEY root, std::wstring_view key, std::wstring_view name, RegView view) {
  const UniqueRegKey k = openRegKeyForRead(root, key, view);
  return regValueExists(k.get(), name);
}

std::vector<std::wstring> regSubkeyNames(HKEY key) {
  std::vector<std::wstring> names;
  if (!key) return names;
  // One buffer of the longest key name plus terminator is reused; `len` is reset every round
  // because the call overwrites it with the name's length.
  std::wstring buf(kMaxKeyNameChars, L'\0');
  for (DWORD i = 0;; ++i) {
    DWORD len = kMaxKeyNameChars;
    // Any status other than success ends the list, ERROR_NO_MORE_ITEMS and real errors alike, so a
    // failure partway returns the names found so far.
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
  // The same walk for value names, with a buffer sized to their much larger limit.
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
