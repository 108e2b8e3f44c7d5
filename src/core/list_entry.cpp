/*
 * Splits a list entry's value into fields at each "*?" and joins fields with "*?" between them,
 * none at the ends.
 */
#include "core/list_entry.h"

#include "core/text.h"

namespace qx {

std::vector<std::wstring> splitListEntry(std::wstring_view value) { return text::split(value, kListFieldSeparator); }

std::wstring joinListEntry(const std::vector<std::wstring>& fields) {
  std::wstring out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += kListFieldSeparator;
    out += fields[i];
  }
  return out;
}

}  // namespace qx
