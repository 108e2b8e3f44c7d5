#pragma once
// The conditions of a [Prerequisites] entry: files, folders, versions, texts
// and registry keys and values that must (or must not) be there.
#include <string>
#include <string_view>

#include "app/session.h"

namespace qx {

// Evaluates the conditions of an entry's last field, each written as
// "type|argument 1|argument 2|;". With `all`, every condition must hold (the
// answer is that of the last one, evaluation stopping at the first that does
// not); otherwise the first that holds is enough. No condition: not met.
// `bitnessField` picks the registry view of registry conditions ("64-BIT":
// the 64-bit view, "ANY": the package's view, anything else the 32-bit one);
// a root written with "64" or "32" in front overrides it. A root that is no
// known hive ends the evaluation: not met.
bool prerequisiteConditionsHold(const Session& s, std::wstring_view conditions, bool all,
                                std::wstring_view bitnessField);

// A registry path "ROOT\key\...\name" without its root, cut at its last "\":
// the key part before it, or the value name after it. A rest without "\" is
// returned whole either way.
std::wstring splitRegistryPath(std::wstring_view path, bool valueName);

// Whether a text file has a line that contains `needle` (without regard to
// case). False when the file is missing or cannot be read.
bool fileContainsText(std::wstring_view path, std::wstring_view needle);

}  // namespace qx
