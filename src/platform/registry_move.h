#pragma once
// Moving a registry key with everything below it to a new name, in one view.
#include <string_view>

#include "platform/registry.h"

namespace qx::platform {

// Copies `from` with its values and subkeys into `to` (created when missing,
// merged into when present), then deletes `from`. False when the source
// cannot be read, the target cannot be written, or the copy fails; the
// source is only deleted after a complete copy.
bool moveRegKeyTree(HKEY root, std::wstring_view from, std::wstring_view to, RegView view);

}  // namespace qx::platform
