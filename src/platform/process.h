#pragma once
// Starting other programs.
#include <string_view>

namespace qx::platform {

// Starts a program hidden, without waiting for it. False when it could not start.
bool runHidden(std::wstring_view file, std::wstring_view parameters);

}  // namespace qx::platform
