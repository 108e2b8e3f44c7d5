#pragma once
// Writing the registry. Like reading, every call names its view. The calls
// that can be refused (creating a key, setting a value) go through sys(), so
// tests can make them fail the way a locked-down machine would.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/registry.h"

namespace qx::platform {

// Opens a key with full access, creating the missing levels on the way; an
// empty handle when that is refused or the path is not a valid key name.
UniqueRegKey createRegKey(HKEY root, std::wstring_view key, RegView view);

// Values of an open key; false when the write is refused. An empty `name`
// writes the key's default value. Strings are stored with their terminator.
bool setRegString(HKEY key, std::wstring_view name, std::wstring_view value, DWORD type = REG_SZ);
bool setRegDword(HKEY key, std::wstring_view name, uint32_t value);
bool setRegBinary(HKEY key, std::wstring_view name, std::span<const uint8_t> bytes);

// A REG_SZ value in a key created when needed: the one-call form.
bool writeRegString(HKEY root, std::wstring_view key, std::wstring_view name, std::wstring_view value,
                    RegView view);

}  // namespace qx::platform
