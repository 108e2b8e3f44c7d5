#pragma once
// Fonts loaded for this process only, which no other program sees and which
// leave no trace once the process ends.
#include <string_view>

namespace qx::platform {

// Loads the fonts of a file for this process (AddFontResourceExW with
// FR_PRIVATE). False when the file holds no font the system can use.
bool addPrivateFont(std::wstring_view path);
// Unloads them again, so that the file can be deleted.
void removePrivateFont(std::wstring_view path);

}  // namespace qx::platform
