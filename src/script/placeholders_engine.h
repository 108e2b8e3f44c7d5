#pragma once
// Placeholder expansion for a setup run: the built-in values come from the
// session (script, choices, language, Windows facts) and from the system.
// Nothing is cached: registry values and folders are read at every use, so a
// choice made or a value written during the run is seen at once.
#include <optional>
#include <string>
#include <string_view>

#include "app/session.h"
#include "core/placeholders.h"

namespace qx {

std::wstring expandPlaceholders(const Session& s, std::wstring_view text);
std::wstring formatAndExpand(const Session& s, std::wstring_view format, std::wstring_view argument);
// One built-in value by its number (builtin::kInstallDir, ...), finished as
// every expansion sees it. Nothing when it cannot be computed.
std::optional<std::wstring> builtInValue(const Session& s, int number);

}  // namespace qx
