#pragma once
// Space on the destination page: the text for a number of bytes, the free
// space of a folder's drive, and the space the chosen components need.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/session.h"
#include "script/components.h"

namespace qx {

// "1.50 KB", "5.50 MB", "1.00 GB" (two decimals with the user's decimal
// separator, from whole multiples of 1024 on), "12 bytes", "0 byte".
// Negative counts read as bytes.
std::wstring formatSize(int64_t bytes, std::wstring_view decimalSeparator);
std::wstring formatSize(int64_t bytes);

// Free bytes for the user on the drive of a path that starts with a drive
// letter ("C:..."); 0 for any other path and when the system cannot tell.
uint64_t freeDiskSpace(std::wstring_view path);

// The size of component k for its description: field 3 as a number, or with
// "$SIZE" the size of the content the entry names.
int64_t componentSize(const Session& s, size_t k);

// The space the checked components need. An all-files component counts the
// whole package and replaces what the items before it added.
int64_t selectedComponentsSpace(const Session& s);

// With [Setup] CalcCompoSize: the required space becomes the space the
// checked components need. False (nothing changed) without it.
bool recalculateRequiredSpace(Session& s);

}  // namespace qx
