#pragma once
// The keyword commands of the [Commands] list (CMDVAR, GETVARIABLES,
// SetCurrentDir, AddUninstall, WOW64OFF/WOW64ON and the system notices).
#include <string_view>

#include "app/session.h"

namespace qx {

// Carries out `keyword` (compared without regard to case) with its argument,
// the entry's expanded second field. False when it is no keyword; a keyword
// whose precondition does not hold does nothing and still counts as one.
bool runKeywordCommand(Session& s, std::wstring_view keyword, std::wstring_view argument);

}  // namespace qx
