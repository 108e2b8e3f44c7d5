#pragma once
// Versions that need the system: the version resources and times of files, and
// the version rules as the session's setup parameters set them.
#include <string>
#include <string_view>

#include "app/session.h"
#include "core/versions.h"
#include "core/zip.h"

namespace qx {

// The rules of -doubledots, -verhyphen, -simpleversioning and -noremovemetadata.
VersionRules versionRules(const Session& s);

// The file version of a file's version resource as four numbers joined by
// "."; empty when the file does not exist or has no version resource.
std::wstring fileVersionText(std::wstring_view path);

// Whether a newly unpacked file should replace an installed one. When both
// carry a version, the newer version wins and equal versions do not replace.
// Otherwise the archive entry's stored time must be later than the installed
// file's last-write time (both local time); when the times cannot be compared,
// the new file replaces. Resource versions are four plain numbers, so no setup
// parameter changes their order.
bool isNewerFile(std::wstring_view newFile, std::wstring_view existingFile, const DosDateTime& newFileDate);

}  // namespace qx
