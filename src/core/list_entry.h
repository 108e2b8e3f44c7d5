#pragma once
// One numbered value of a list section of the setup script, split into fields.
#include <string>
#include <string_view>
#include <vector>

namespace qx {

inline constexpr std::wstring_view kListFieldSeparator = L"*?";

// Fields of a list entry: the value split at every "*?". An empty value is one
// empty field.
std::vector<std::wstring> splitListEntry(std::wstring_view value);

// Joins fields with "*?" (the builder's side of the same format).
std::wstring joinListEntry(const std::vector<std::wstring>& fields);

}  // namespace qx
