#pragma once
// Registry entries: besides applyRegistryEntry (items.h), the withdrawal of
// key records that other handlers need when a key must outlive the product.
#include <string_view>

#include "app/session.h"

namespace qx {

// Empties every RegistryKeys record of the uninstall data that names `path`
// (view character, root name, backslash, key path) or one of its parent keys,
// so that the uninstaller leaves those keys in place. Does nothing with the
// setup parameter -nocheckregkeys.
void unrecordCoveringKeys(Session& s, std::wstring_view path);

}  // namespace qx
