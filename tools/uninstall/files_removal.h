#pragma once
// Files and folders the installation made.
#include <string>

#include "uninstall/context.h"

namespace qx::uninstall {

// The `Files` entries, last first. This program and the installed
// uninstaller are left for the end.
void removeFiles(const RemovalContext& ctx, RemovalState& state);

// The `Folders` entries, last first (a folder is recorded after its parent, so
// children go first): each only when empty, or with what it holds under
// UninstallFull; never a protected folder. Folders that hold the installed
// uninstaller are deferred to removeDeferredFolders.
void removeFolders(const RemovalContext& ctx, RemovalState& state);

// One folder by the rules above; `recorded` says whether the data file lists
// it (the install folder of [General] is removed only when empty).
void removeFolder(const RemovalContext& ctx, const std::wstring& path, bool recorded);

// After the installed uninstaller is gone: the deferred folders, then the
// install folder of [General] when it is empty.
void removeDeferredFolders(const RemovalContext& ctx, RemovalState& state, bool uninstallerStillThere);

}  // namespace qx::uninstall
