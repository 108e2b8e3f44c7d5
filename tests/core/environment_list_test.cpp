// ";" lists of environment variables: what the setup adds and the uninstaller takes out.
#include "core/environment_list.h"

#include <gtest/gtest.h>

#include "core/text.h"

namespace qx {
namespace {

// Each case is checked as list plus element. A null expected means appendListElement returns an
// empty optional because the element is already a whole element of the list, compared without
// case. Separators at either end are dropped first, so ";C:\Windows" gives "C:\Windows;C:\Tool"
// and ";" alone gives "C:\Tool". An element holding ";" counts as present when its parts stand in
// the list as consecutive elements.
TEST(EnvironmentList, Append) {
  const struct {
    const wchar_t* list;
    const wchar_t* element;
    const wchar_t* expected;  // null: already there, nothing changes
  } cases[] = {
      {L"C:\\Windows", L"C:\\Tool", L"C:\\Windows;C:\\Tool"},
      {L"C:\\Windows;", L"C:\\Tool", L"C:\\Windows;C:\\Tool"},
      {L";C:\\Windows", L"C:\\Tool", L"C:\\Windows;C:\\Tool"},
      {L"", L"C:\\Tool", L"C:\\Tool"},
      {L";", L"C:\\Tool", L"C:\\Tool"},
      {L"C:\\Windows;C:\\Tool", L"c:\\tool", nullptr},
      {L"C:\\Tool;C:\\Windows", L"C:\\Tool", nullptr},
      {L"C:\\A;C:\\Tool;C:\\B", L"C:\\TOOL", nullptr},
      {L"C:\\Toolbox", L"C:\\Tool", L"C:\\Toolbox;C:\\Tool"},  // part of another element is not the element
      {L"C:\\A;C:\\x;C:\\y", L"C:\\x;C:\\y", nullptr},
  };
  for (const auto& c : cases) {
    // The trace names the failing case in UTF-8, since the table loop would otherwise hide which
    // row broke.
    SCOPED_TRACE(text::toUtf8(std::wstring(c.list) + L" + " + c.element));
    const auto r = appendListElement(c.list, c.element);
    if (!c.expected) {
      EXPECT_FALSE(r);
      continue;
    }
    // ASSERT ends the test before *r could read an empty optional.
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, c.expected);
  }
}

// Added puts the element in front and trims separators, and AlreadyFirst leaves the text empty.
// Moved takes out the first match found without case and puts the caller's spelling in front, so
// "C:\A;c:\TOOL" plus "C:\Tool" gives "C:\Tool;C:\A". Later duplicates stay where they are.
TEST(EnvironmentList, Prepend) {
  using O = PrependResult::Outcome;
  const struct {
    const wchar_t* list;
    const wchar_t* element;
    O outcome;
    const wchar_t* expected;
  } cases[] = {
      {L"C:\\A;C:\\B", L"C:\\Tool", O::Added, L"C:\\Tool;C:\\A;C:\\B"},
      {L";C:\\A;", L"C:\\Tool", O::Added, L"C:\\Tool;C:\\A"},
      {L"C:\\Toolbox", L"C:\\Tool", O::Added, L"C:\\Tool;C:\\Toolbox"},
      {L"C:\\Tool;C:\\A", L"c:\\tool", O::AlreadyFirst, L""},
      {L";C:\\Tool;C:\\A", L"C:\\Tool", O::AlreadyFirst, L""},
      {L"C:\\A;C:\\Tool;C:\\B", L"C:\\Tool", O::Moved, L"C:\\Tool;C:\\A;C:\\B"},
      {L"C:\\A;c:\\TOOL", L"C:\\Tool", O::Moved, L"C:\\Tool;C:\\A"},
      {L"C:\\A;C:\\Tool;C:\\Tool", L"C:\\Tool", O::Moved, L"C:\\Tool;C:\\A;C:\\Tool"},  // the first one moves
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(text::toUtf8(std::wstring(c.element) + L" + " + c.list));
    const auto r = prependListElement(c.list, c.element);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.text, c.expected);
  }
}

// Only the first match, compared without case, is taken out, so a second copy the list already had
// survives. Null means the element was not found, which is always the case for an empty element. A
// trailing separator goes along with the removed element.
TEST(EnvironmentList, Removal) {
  const struct {
    const wchar_t* list;
    const wchar_t* element;
    const wchar_t* expected;  // null: not found
  } cases[] = {
      {L"C:\\Windows;C:\\Tool", L"C:\\Tool", L"C:\\Windows"},
      {L"C:\\Tool;C:\\A;C:\\B", L"c:\\tool", L"C:\\A;C:\\B"},
      {L"C:\\A;C:\\Tool;C:\\B", L"C:\\Tool", L"C:\\A;C:\\B"},
      {L"C:\\A;C:\\Tool;C:\\Tool", L"C:\\Tool", L"C:\\A;C:\\Tool"},  // only the one we added
      {L"C:\\Tool", L"C:\\Tool", L""},
      {L"C:\\Tool;", L"C:\\Tool", L""},
      {L"C:\\A;C:\\x;C:\\y", L"C:\\x;C:\\y", L"C:\\A"},
      {L"C:\\Toolbox;C:\\A", L"C:\\Tool", nullptr},  // part of another element
      {L"C:\\A", L"C:\\Tool", nullptr},
      {L"C:\\A", L"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(text::toUtf8(c.list));
    const auto r = removeListElement(c.list, c.element);
    if (!c.expected) {
      EXPECT_FALSE(r);
      continue;
    }
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, c.expected);
  }
}

// Whatever the setup appends or prepends, the uninstaller's removal gives the
// list back (without the separators the setup dropped at its ends).
TEST(EnvironmentList, AddedElementComesOutAgain) {
  for (const wchar_t* list : {L"C:\\Windows", L"C:\\A;C:\\B;", L"", L"C:\\Toolbox"}) {
    SCOPED_TRACE(text::toUtf8(list));
    // trimmed is what removal should give back, the input without its trailing ";". For example,
    // "C:\A;C:\B;" appends to "C:\A;C:\B;C:\Tool", and removal gives "C:\A;C:\B".
    std::wstring trimmed = list;
    if (!trimmed.empty() && trimmed.back() == L';') trimmed.pop_back();
    const auto appended = appendListElement(list, L"C:\\Tool");
    ASSERT_TRUE(appended);
    EXPECT_EQ(removeListElement(*appended, L"C:\\Tool"), trimmed);
    const auto prepended = prependListElement(list, L"C:\\Tool");
    // None of these lists holds C:\Tool as a whole element, and "C:\Toolbox" does not count as
    // one, so prepending always adds.
    ASSERT_EQ(prepended.outcome, PrependResult::Outcome::Added);
    EXPECT_EQ(removeListElement(prepended.text, L"C:\\Tool"), trimmed);
  }
}

// The expand type is needed for a variable named Path in any case, even with an empty value, and
// for any value holding a %reference%. PATHEXT shows that the name must be Path itself and not
// merely begin with it.
TEST(EnvironmentList, ExpandTypeForPathAndReferences) {
  EXPECT_TRUE(needsExpandType(L"Path", L"C:\\Tool"));
  EXPECT_TRUE(needsExpandType(L"PATH", L""));
  EXPECT_TRUE(needsExpandType(L"TOOL_HOME", L"%ProgramFiles%\\Tool"));
  EXPECT_FALSE(needsExpandType(L"TOOL_HOME", L"C:\\Tool"));
  EXPECT_FALSE(needsExpandType(L"PATHEXT", L".COM;.EXE"));
}

}  // namespace
}  // namespace qx
