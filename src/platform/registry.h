#pragma once
// Reading the registry. Every call names the registry view: the engine is a
// 64-bit program that reads the 32-bit view for a 32-bit package and the
// 64-bit view for a 64-bit one, so the process's own default view is never
// what a caller means unless it says so.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/handle.h"

namespace qx::platform {

enum class RegView {
  Default,  // the process's own view; only for keys that are not redirected
  Wow32,    // the view 32-bit programs see (KEY_WOW64_32KEY)
  Wow64,    // the view 64-bit programs see (KEY_WOW64_64KEY)
};

// The access flag that selects a view, to be or-ed into the access mask of
// any registry call that opens or creates a key.
REGSAM regViewFlag(RegView view);

// Opens a key with the given access rights (KEY_READ, KEY_ALL_ACCESS, ...) in
// a view; an empty handle when it does not exist or the rights are refused.
UniqueRegKey openRegKey(HKEY root, std::wstring_view key, REGSAM access, RegView view);
// Opens a key for reading; an empty handle when it does not exist or cannot be opened.
UniqueRegKey openRegKeyForRead(HKEY root, std::wstring_view key, RegView view);
// The hive a script names: "HKCU" or "HKEY_CURRENT_USER", "HKLM" or
// "HKEY_LOCAL_MACHINE", "HKCR" or "HKEY_CLASSES_ROOT", "HKU" or "HKEY_USERS",
// without regard to case. Nothing for any other name.
std::optional<HKEY> registryRootNamed(std::wstring_view name);

bool regKeyExists(HKEY root, std::wstring_view key, RegView view);

// A REG_SZ or REG_EXPAND_SZ value as stored (environment references are not
// expanded). Nothing when the value is missing or of another type. An empty
// `name` reads the key's default value.
std::optional<std::wstring> readRegString(HKEY key, std::wstring_view name);
std::optional<std::wstring> readRegString(HKEY root, std::wstring_view key, std::wstring_view name, RegView view);

// A REG_DWORD value. Nothing when the value is missing or of another type.
std::optional<uint32_t> readRegDword(HKEY key, std::wstring_view name);
std::optional<uint32_t> readRegDword(HKEY root, std::wstring_view key, std::wstring_view name, RegView view);

// Any value as text, whatever its type: strings as stored, REG_MULTI_SZ with
// its strings joined by CR LF, REG_DWORD and REG_QWORD in unsigned decimal,
// anything else (REG_BINARY, REG_NONE, ...) as upper-case hexadecimal pairs.
// Nothing when the value is missing.
std::optional<std::wstring> readRegValueAsText(HKEY key, std::wstring_view name);

bool regValueExists(HKEY key, std::wstring_view name);
bool regValueExists(HKEY root, std::wstring_view key, std::wstring_view name, RegView view);

// Names of the subkeys and of the values of a key, in the order the registry
// lists them; empty when the key cannot be opened.
std::vector<std::wstring> regSubkeyNames(HKEY key);
std::vector<std::wstring> regSubkeyNames(HKEY root, std::wstring_view key, RegView view);
std::vector<std::wstring> regValueNames(HKEY key);
std::vector<std::wstring> regValueNames(HKEY root, std::wstring_view key, RegView view);

}  // namespace qx::platform
