#pragma once
// Registering an installed file with the system in-process: fonts for the
// session and type libraries. The registration tools (regsvr32, RegAsm) are
// started by the launcher instead.
#include <string_view>

#include "platform/win.h"

namespace qx::platform {

// Adds the fonts of a file until Windows restarts and, when it added any,
// tells every top-level window that the fonts changed. The number of fonts
// added: 0 when the file holds none the system can use.
int addFontResource(std::wstring_view path);

enum class TypeLibOutcome {
  NotLoaded,   // the file holds no type library the system can read
  Registered,
  Failed,      // loaded, but the system refused to register it; `error` says why
};

struct TypeLibResult {
  TypeLibOutcome outcome = TypeLibOutcome::Failed;
  HRESULT error = S_OK;
};

// Loads the type library of a file without letting the loading register it,
// then registers it machine-wide, or with `forUser` for the current user
// only, with `helpFolder` as its help folder.
TypeLibResult registerTypeLibrary(std::wstring_view path, std::wstring_view helpFolder, bool forUser);

}  // namespace qx::platform
