#pragma once
// Small values the system hands out on request: the process's environment
// variables, new GUIDs and today's date.
#include <string>
#include <string_view>

namespace qx::platform {

// The value of an environment variable of this process, read in full; empty
// when it is not set.
std::wstring environmentValue(std::wstring_view name);

// A new GUID in its registry text form, braces included ("{0F1E...}"); empty
// when none can be created.
std::wstring newGuidText();

struct LocalDate {
  int year = 0;
  int month = 0;
  int day = 0;
};
// Today in local time.
LocalDate today();
// Today in the user's short date format.
std::wstring shortDateText();
// Now, in the user's short date and long time formats, joined by a blank.
std::wstring localDateTimeText();

}  // namespace qx::platform
