#pragma once
// Folders the system names: the shell's special folders and the Windows and
// system folders. Callers name shell folders by their CSIDL_* identifiers.
#include <optional>
#include <string>

#include "platform/win.h"
#include <shlobj.h>

namespace qx::platform {

// The file-system path of a shell special folder; empty when the system has
// no path for it (an unknown identifier, or a folder that does not exist).
std::wstring shellFolderPath(int csidl);

// The Windows folder ("C:\Windows").
std::wstring windowsFolder();
// The system folder of a program of the machine's own bitness: System32.
std::wstring systemFolder();
// Where the system files of 32-bit programs lie on 64-bit Windows (SysWOW64);
// nothing on 32-bit Windows.
std::optional<std::wstring> systemWow64Folder();

}  // namespace qx::platform
