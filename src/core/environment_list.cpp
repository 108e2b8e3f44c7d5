/*
 * Edits ";"-separated lists by wrapping both the list and the element in semicolons and searching
 * without regard to case, so only whole elements match. Append and prepend tidy the separators at
 * the list's ends before the search, and remove tidies them afterwards.
 */
#include "core/environment_list.h"

#include "core/text.h"

namespace qx {

namespace {

void dropLeadingSeparator(std::wstring& s) {
  if (!s.empty() && s.front() == L';') s.erase(0, 1);
}

void dropTrailingSeparator(std::wstring& s) {
  if (!s.empty() && s.back() == L';') s.pop_back();
}

// An element is only found between separators: C:\Tool is not in C:\Toolbox.
std::wstring delimited(std::wstring_view element) { return L";" + std::wstring(element) + L";"; }

}  // namespace

std::optional<std::wstring> appendListElement(std::wstring_view list, std::wstring_view element) {
  std::wstring current(list);
  // Example: "C:\A" plus "C:\B" gives "C:\A;C:\B"; ";C:\A;" keeps its closing ";", loses the
  // leading one, and gives the same result.
  if (!current.empty() && current.back() != L';') current += L';';
  dropLeadingSeparator(current);
  if (text::containsNoCase(L";" + current, delimited(element))) return std::nullopt;
  return current + std::wstring(element);
}

PrependResult prependListElement(std::wstring_view list, std::wstring_view element) {
  std::wstring current(list);
  dropTrailingSeparator(current);
  dropLeadingSeparator(current);
  std::wstring wrapped = L";" + current + L";";
  const size_t at = text::findNoCase(wrapped, delimited(element));
  if (at == std::wstring::npos) return {PrependResult::Outcome::Added, std::wstring(element) + L";" + current};
  if (at == 0) return {PrependResult::Outcome::AlreadyFirst, {}};
  // The separator after the element stays and joins its neighbours.
  wrapped.erase(at, element.size() + 1);
  dropTrailingSeparator(wrapped);
  dropLeadingSeparator(wrapped);
  return {PrependResult::Outcome::Moved, std::wstring(element) + L";" + wrapped};
}

std::optional<std::wstring> removeListElement(std::wstring_view list, std::wstring_view element) {
  // An empty element would match any empty slot such as ";;", so it is refused.
  if (element.empty()) return std::nullopt;
  std::wstring s = L";" + std::wstring(list) + L";";
  const size_t at = text::findNoCase(s, delimited(element));
  if (at == std::wstring::npos) return std::nullopt;
  // Only the first match is removed; a duplicate later in the list stays.
  s.erase(at, element.size() + 1);
  dropLeadingSeparator(s);
  dropTrailingSeparator(s);
  return s;
}

bool needsExpandType(std::wstring_view name, std::wstring_view text) {
  // The name test ignores case, and a "%" anywhere in the value is enough on its own.
  return text::equalsNoCase(name, L"PATH") || text.find(L'%') != std::wstring_view::npos;
}

}  // namespace qx
