#pragma once
// The process's current folder.
#include <string>
#include <string_view>

namespace qx::platform {

// False when the folder cannot become the current one.
bool setCurrentFolder(std::wstring_view path);
std::wstring currentFolder();

}  // namespace qx::platform
