/*
 * Moves a key tree by copying it with RegCopyTreeW into a created or opened target, then deleting
 * the source in the same view.
 */
#include "platform/registry_move.h"

#include "platform/registry_delete.h"
#include "platform/registry_write.h"

namespace qx::platform {

bool moveRegKeyTree(HKEY root, std::wstring_view from, std::wstring_view to, RegView view) {
  {
    const UniqueRegKey source = openRegKey(root, from, KEY_READ, view);
    if (!source) return false;
    const UniqueRegKey target = createRegKey(root, to, view);
    if (!target) return false;
    // Subkeys opened below a handle stay in the handle's view.
    if (RegCopyTreeW(source.get(), nullptr, target.get()) != ERROR_SUCCESS) return false;
  }
  // The inner scope has closed both handles by now; any outcome but Deleted, even Absent, gives
  // false.
  return deleteRegKeyTree(root, from, view).outcome == RegDeleteOutcome::Deleted;
}

}  // namespace qx::platform
