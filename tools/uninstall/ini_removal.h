#pragma once
// Keys the installation wrote into INI files that existed before it (a file
// it created is in `Files` and goes whole).
#include "uninstall/context.h"

namespace qx::uninstall {

// The `INIValues` entries, last first: the key goes, and its section with it
// when nothing else is left in it; the file keeps its text encoding.
void removeIniValues(const RemovalContext& ctx, RemovalState& state);

}  // namespace qx::uninstall
