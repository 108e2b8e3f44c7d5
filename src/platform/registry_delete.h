#pragma once
// Deleting from the registry, in an explicit view. Each call says what
// happened, so that "already gone" and "kept because something else lives
// there" are never mistaken for failures by the caller.
#include <string_view>

#include "platform/registry.h"

namespace qx::platform {

enum class RegDeleteOutcome {
  Deleted,
  Absent,    // the key or value does not exist (nothing to do)
  NotEmpty,  // the key still holds subkeys or values and was kept
  Failed,    // the system refused; `error` says why
};

struct RegDeleteResult {
  RegDeleteOutcome outcome = RegDeleteOutcome::Failed;
  DWORD error = 0;
};

// An empty `name` deletes the key's default value.
RegDeleteResult deleteRegValue(HKEY root, std::wstring_view key, std::wstring_view name, RegView view);

// Deletes a key only when it holds neither subkeys nor values. An empty key
// path (the root itself) is refused.
RegDeleteResult deleteRegKeyIfEmpty(HKEY root, std::wstring_view key, RegView view);

// Deletes a key with all its subkeys and values. Subkeys are deleted one by
// one in the same view (RegDeleteTree does not keep a handle's view on every
// system). An empty key path is refused.
RegDeleteResult deleteRegKeyTree(HKEY root, std::wstring_view key, RegView view);

}  // namespace qx::platform
