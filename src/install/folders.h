#pragma once
// The folder chain above a file the installation writes: created level by
// level, parents first, each level it creates recorded for removal.
#include <optional>
#include <string>
#include <string_view>

#include "app/session.h"

namespace qx {

// Where the walk starts: after "X:\" (a drive root is never created) or after
// the server name of a network path, whose first levels cannot be created.
size_t folderWalkStart(std::wstring_view path);

// Creates the missing folders above `path` (the whole of it when it ends in a
// backslash), recording each one it creates in "Folders" when `record` is set.
// The folder that could not be created, when one could not.
std::optional<std::wstring> createMissingFolders(Session& s, const std::wstring& path, bool record);

}  // namespace qx
