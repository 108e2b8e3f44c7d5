/*
 * Reads one field of a [Components] script entry, by entry number, by counting separators from the
 * entry's start.
 */
#include "script/components.h"

#include "core/list_entry.h"
#include "core/text.h"

namespace qx {

std::wstring componentField(const Session& s, size_t k, int n) {
  const std::wstring* entry = s.script.find(L"Components", text::fromUInt(k));
  if (!entry) return {};
  size_t start = 0;
  // For n = 2 the loop skips two separators, so start lands just past the second one.
  for (int i = 0; i < n; ++i) {
    const size_t at = entry->find(kListFieldSeparator, start);
    if (at == std::wstring::npos) return {};
    start = at + kListFieldSeparator.size();
  }
  const size_t end = entry->find(kListFieldSeparator, start);
  if (end == std::wstring::npos) return {};
  return entry->substr(start, end - start);
}

}  // namespace qx
