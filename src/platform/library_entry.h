#pragma once
// Calling an exported entry of a product's library in this process.
#include <string_view>

namespace qx::platform {

// Loads the library, calls its DllUnregisterServer once if it exports one and
// unloads it again. The library's own folder is searched for what it needs,
// beside the system folders. True when the entry was called (whatever it
// returned); false when the file could not be loaded or has no such entry.
bool callDllUnregisterServer(std::wstring_view path);

}  // namespace qx::platform
