#pragma once
// The common dialogs that pick a file or a folder. Each returns the path the
// user chose, or nothing when the user cancelled or the dialog could not be
// shown; what a cancel means is the caller's business.
#include <optional>
#include <string>
#include <string_view>

#include "platform/win.h"

namespace qx::platform {

// The file-open dialog, showing all files; the file must exist.
std::optional<std::wstring> openFileDialog(HWND owner);
// The same with a filter in the system's form ("name\0pattern\0...\0").
std::optional<std::wstring> openFileDialog(HWND owner, const wchar_t* filter);
// The same for the external data archive: zip and 7z files.
std::optional<std::wstring> openArchiveDialog(HWND owner);

// The folder picker of Windows Vista and later (IFileOpenDialog picking
// folders): only file-system folders, the path must exist. It opens in
// `startFolder` when that is not empty.
std::optional<std::wstring> pickFolderModern(HWND owner, std::wstring_view title, std::wstring_view startFolder);

// The classic folder browser (SHBrowseForFolder) with a button for new
// folders, with `initial` selected when it exists.
std::optional<std::wstring> pickFolderClassic(HWND owner, std::wstring_view title, std::wstring_view initial);

}  // namespace qx::platform
