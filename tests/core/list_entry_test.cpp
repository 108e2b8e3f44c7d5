/*
 * Checks that splitListEntry cuts a value at every "*?" pair, keeping empty and untrimmed fields,
 * and that joinListEntry rebuilds each value exactly from the fields it gave.
 */
#include "core/list_entry.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

using Fields = std::vector<std::wstring>;

TEST(ListEntry, SplitsAtEveryTwoCharacterSeparator) {
  struct Case {
    const wchar_t* value;
    Fields fields;
  };
  const Case cases[] = {
      {L"", {L""}},
      {L"one", {L"one"}},
      {L"a*?b", {L"a", L"b"}},
      {L"a*?*?b", {L"a", L"", L"b"}},
      {L"*?", {L"", L""}},
      {L"a*?", {L"a", L""}},
      // "*" and "?" alone are ordinary characters ("?" also separates [Files] flags).
      {L"a*b?c", {L"a*b?c"}},
      {L"a**?b", {L"a*", L"b"}},
      {L"a*??b", {L"a", L"?b"}},
      {L"dir\\file.txt?1*?x", {L"dir\\file.txt?1", L"x"}},
      // Fields are not trimmed.
      {L" a *? b ", {L" a ", L" b "}},
      {L"{app}\\Ä.exe*?Прог*?", {L"{app}\\Ä.exe", L"Прог", L""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.value)));
    EXPECT_EQ(splitListEntry(c.value), c.fields);
    EXPECT_EQ(joinListEntry(c.fields), c.value);
  }
  // Splitting an empty value gives one empty field, yet joining no fields must also give an empty
  // string.
  EXPECT_EQ(joinListEntry({}), L"");
}

}  // namespace
}  // namespace qx
