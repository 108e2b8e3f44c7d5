#pragma once
// Environment variables the installation created, changed or extended.
#include "uninstall/context.h"

namespace qx::uninstall {

// The `Environment` entries, last first (so that a variable changed twice
// ends with its oldest text): W puts the old text back, U takes the added
// element out of the list, D deletes the variable. Windows is told once
// afterwards when anything changed.
void undoEnvironment(const RemovalContext& ctx, RemovalState& state);

}  // namespace qx::uninstall
