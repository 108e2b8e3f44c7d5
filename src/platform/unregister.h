#pragma once
// Taking back what an installation registered with the system: type
// libraries and fonts added for the session.
#include <string_view>

#include "platform/win.h"

namespace qx::platform {

// Unregisters the type library stored in a file (loaded without registering
// it, then UnRegisterTypeLib with its own identity; UnRegisterTypeLibForUser
// for one registered in the current user's classes). The HRESULT of the step
// that failed, or S_OK.
HRESULT unregisterTypeLibrary(std::wstring_view path, bool forUser);

// Removes a font resource added with AddFontResourceW and, when one was
// removed, tells every top-level window that the fonts changed. False when no
// resource of that file was loaded (after a restart none is).
bool removeFontResource(std::wstring_view path);

}  // namespace qx::platform
