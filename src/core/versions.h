#pragma once
// Version texts and their order. Versions reach the program as free text (the
// script, registry values, file version resources); every comparison in the
// program goes through here so that one set of rules decides them all.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// The setup parameters that change how versions read and compare. The caller
// fills them from the script; nothing here looks at a global.
struct VersionRules {
  bool doubleDots = false;         // -doubledots: ".." counts as "."
  bool hyphenIsSeparator = false;  // -verhyphen: "-" separates numbers instead of starting a pre-release
  bool simpleVersioning = false;   // -simpleversioning: all four numbers, no suffixes
  bool keepMetadata = false;       // -noremovemetadata: a "+" part takes part in the comparison
};

// Major, minor, third, fourth. Each is 0 to 2147483647; missing parts are 0.
using VersionParts = std::array<uint32_t, 4>;

// Loose reading: the first "-", every "," and "_" separate like "."; anything
// that is not a digit or "." is dropped; a number that is empty or does not
// fit a signed 32-bit integer reads as 0; parts after the fourth are ignored.
VersionParts parseVersion(std::wstring_view text, const VersionRules& rules = {});

// The four numbers joined by ".", as in "1.2.0.0".
std::wstring formatVersion(const VersionParts& parts);

// A version resource's file version: the high and low 16 bits of the most
// significant word, then of the least significant word, joined by ".".
std::wstring formatFileVersion(uint32_t mostSignificant, uint32_t leastSignificant);

// Positive when a is newer than b, negative when older, 0 when they count as
// equal. compareVersions(a, b) is always -compareVersions(b, a).
int compareVersions(std::wstring_view a, std::wstring_view b, const VersionRules& rules = {});

// True when a is newer than b; `orEqual` when they count as equal.
bool isNewerVersion(std::wstring_view a, std::wstring_view b, bool orEqual, const VersionRules& rules = {});

// The name (as written) that reads as the highest version; the earlier of equal
// ones. Empty for an empty list, the only name for a list of one, and "0" when
// no name reads as a version above 0.
std::wstring highestVersionName(const std::vector<std::wstring>& names, const VersionRules& rules = {});

}  // namespace qx
