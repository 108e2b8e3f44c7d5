#pragma once
// Registry values and keys the installation made, each in the view and under
// the root it was recorded with.
#include "uninstall/context.h"

namespace qx::uninstall {

// The `RegistryValues` entries, last first.
void removeRegistryValues(const RemovalContext& ctx, RemovalState& state);

// The `RegistryKeys` entries, last first (a key is recorded after its parent):
// each only when nothing is left in it, or with its subkeys and values under
// UninstallFull (never a shared system key). A file type's own key (a file
// extension or a program identifier directly below a classes root, see
// fileTypeKey) goes with its content in any case, unless another program has
// since tied the extension to its own type; a program identifier the setup
// kept as "<ProgID>_copy" then takes its name back. Emptied entries are
// skipped. The product's entry in the list of installed programs is kept for
// removeRegistrationKeys.
void removeRegistryKeys(const RemovalContext& ctx, RemovalState& state);

// The product's entry in the list of installed programs, with its values.
void removeRegistrationKeys(const RemovalContext& ctx, RemovalState& state);

}  // namespace qx::uninstall
