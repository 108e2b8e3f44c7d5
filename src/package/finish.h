#pragma once
// The end of every run: the setup temp folder goes, the log file is written when asked.
#include <string_view>

#include "app/session.h"

namespace qx {

inline constexpr std::wstring_view kLogFileName = L"QXSETUPLOG.TXT";

// Releases the wizard font, deletes the setup temp folder, replaces the log
// file in the user's temp folder when /L or an error asks for it. Does nothing
// once the setup temp folder is gone.
void finishSession(Session& s);

// Deletes a folder with everything in it. Read-only files are made writable;
// a running Updater.exe that holds its file is ended. Never reports failure.
void deleteFolderTree(Session& s, std::wstring_view path);

}  // namespace qx
