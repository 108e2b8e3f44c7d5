#pragma once
// Entry names of archives that get unpacked into a folder.
#include <string>
#include <string_view>

namespace qx {

// True when writing the entry under a folder keeps it inside that folder on
// Windows: a relative name ("/" or "\" between parts) with no empty, "." or
// ".." part (nor a part of only dots and blanks, which Windows trims to one of
// those), no drive letter, no ":" (alternate data streams), no character that
// Windows forbids in names, and no reserved device name (CON, NUL, COM1...).
// A trailing "/" marks a folder entry and is allowed.
bool isSafeArchiveName(std::wstring_view name);

// The entry name with "\" separators and without a trailing one.
std::wstring archiveNameToRelativePath(std::wstring_view name);

}  // namespace qx
