#pragma once
// Where the program's later library loads may come from.

namespace qx::platform {

// Only the system folder may supply DLLs, called before anything else is
// loaded: a DLL planted beside the program (in a downloads folder, say) or in
// the temp folder is never picked up. SetDefaultDllDirectories exists from
// Windows 8 (and on 7 with KB2533623), so it is looked up at run time.
void restrictDllSearch();

}  // namespace qx::platform
