/*
 * Evaluates the condition text of a [Prerequisites] entry. parseConditions cuts the text at each
 * "|;" into a numeric type and two arguments, with placeholders expanded. conditionHolds sends
 * each type to a file, folder, version or text test, and passes types 11 to 20 to
 * registryConditionHolds. That function first resolves the hive, the registry view and the key
 * path through registryPlace. prerequisiteConditionsHold combines the answers in all-or-any mode,
 * and the header also exposes the two helpers splitRegistryPath and fileContainsText.
 */
#include "system/prerequisite_conditions.h"

#include <optional>
#include <vector>

#include "core/command_line.h"
#include "core/text.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text_file.h"
#include "script/file_versions.h"
#include "script/placeholders_engine.h"

namespace qx {

namespace {

using platform::RegView;

constexpr size_t npos = std::wstring_view::npos;

// One parsed condition: the type from typeOf, plus arguments 1 and 2 after placeholder expansion.
struct Condition {
  int type = 0;
  std::wstring first;
  std::wstring second;
};

// A type is the number in front of the first "."; the rest describes it for
// the author. Without "." it is type 0, which never holds.
int typeOf(std::wstring_view field) {
  // Example: "15.Value contains" gives 15, while "x.Value" gives 0, and conditionHolds answers
  // false for type 0.
  const size_t dot = field.find(L'.');
  if (dot == npos) return 0;
  return text::parseInt32(field.substr(0, dot)).value_or(0);
}

// The text is split at every "|;". Setting pos to end + 2 skips the two-character separator, and
// at the last piece it moves past the end, which stops the loop. Empty pieces, as in "|;|;", are
// skipped.
std::vector<Condition> parseConditions(const Session& s, std::wstring_view conditions) {
  std::vector<Condition> out;
  size_t pos = 0;
  while (pos < conditions.size()) {
    size_t end = conditions.find(L"|;", pos);
    if (end == npos) end = conditions.size();
    const std::wstring_view one = conditions.substr(pos, end - pos);
    pos = end + 2;
    if (one.empty()) continue;

    // Trace of "1.File exists|C:\a.txt||;": the piece up to the first "|;" is "1.File
    // exists|C:\a.txt|". That gives parts "1.File exists", "C:\a.txt" and an empty third part.
    // Parts that are never reached stay empty views.
    std::wstring_view parts[3];
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
      // Only the first two "|" split the piece, so any further "|" stays inside argument 2.
      const size_t bar = i < 2 ? one.find(L'|', start) : npos;
      parts[i] = one.substr(std::min(start, one.size()), bar == npos ? npos : bar - start);
      if (bar == npos) break;
      start = bar + 1;
    }
    Condition c{typeOf(parts[0]), expandPlaceholders(s, parts[1]), expandPlaceholders(s, parts[2])};
    // Types below 7 (the file and folder tests) take argument 1 as a path and have its quotes
    // removed. Version, text and registry types keep their quotes.
    if (c.type < 7) c.first = text::replaceAll(c.first, L"\"", L"");
    out.push_back(std::move(c));
  }
  return out;
}

struct RegistryPlace {
  HKEY root = nullptr;
  RegView view = RegView::Wow32;
  std::wstring rest;  // the path after the root
};

RegView viewOfField(const Session& s, std::wstring_view bitnessField) {
  if (text::equalsNoCase(bitnessField, L"64-BIT")) return RegView::Wow64;
  if (text::equalsNoCase(bitnessField, L"ANY")) return s.package64 ? RegView::Wow64 : RegView::Wow32;
  return RegView::Wow32;
}

// Example: "64ROOT\a\b" gives the 64-bit view, the hive named "ROOT" and the rest "a\b". The "64"
// or "32" prefix overrides whatever the bitness field chose. Without any "\" the whole path is the
// root and the rest is empty.
std::optional<RegistryPlace> registryPlace(const Session& s, std::wstring_view path, std::wstring_view bitnessField) {
  const size_t slash = path.find(L'\\');
  std::wstring_view root = path.substr(0, slash);
  RegistryPlace place;
  place.view = viewOfField(s, bitnessField);
  if (root.starts_with(L"64")) {
    place.view = RegView::Wow64;
    root.remove_prefix(2);
  } else if (root.starts_with(L"32")) {
    place.view = RegView::Wow32;
    root.remove_prefix(2);
  }
  const auto hive = platform::registryRootNamed(root);
  if (!hive) return std::nullopt;
  place.root = *hive;
  place.rest = slash == npos ? std::wstring() : std::wstring(path.substr(slash + 1));
  return place;
}

// The data of the value a path names, as text; nothing when the key or the
// value is missing.
std::optional<std::wstring> registryValueText(const RegistryPlace& p, std::wstring_view path) {
  // The full path with its root can be passed here, because splitRegistryPath drops everything up
  // to the first "\", including any "64"/"32" prefix.
  const platform::UniqueRegKey key =
      platform::openRegKeyForRead(p.root, splitRegistryPath(path, false), p.view);
  if (!key) return std::nullopt;
  return platform::readRegValueAsText(key.get(), splitRegistryPath(path, true));
}

bool atLeast(const Session& s, std::wstring_view version, std::wstring_view required) {
  return isNewerVersion(version, required, true, versionRules(s));
}

bool notNewer(const Session& s, std::wstring_view version, std::wstring_view limit) {
  return !isNewerVersion(version, limit, false, versionRules(s));
}

// Whether a registry condition holds; nothing when its root is unknown.
std::optional<bool> registryConditionHolds(const Session& s, const Condition& c, std::wstring_view bitnessField) {
  const auto place = registryPlace(s, c.first, bitnessField);
  if (!place) return std::nullopt;
  switch (c.type) {
    case 11: return platform::regKeyExists(place->root, place->rest, place->view);
    case 12: return !platform::regKeyExists(place->root, place->rest, place->view);
    case 19:
    case 20: {
      const platform::UniqueRegKey key = platform::openRegKeyForRead(place->root, place->rest, place->view);
      if (!key) return false;
      const std::vector<std::wstring> names =
          c.type == 19 ? platform::regSubkeyNames(key.get()) : platform::regValueNames(key.get());
      return atLeast(s, highestVersionName(names, versionRules(s)), c.second);
    }
    default: break;
  }
  const std::optional<std::wstring> data = registryValueText(*place, c.first);
  switch (c.type) {
    case 13: return data.has_value();
    case 14: return !data.has_value();
    case 15: return data && text::containsNoCase(*data, c.second);
    // Unlike type 15, a missing value makes type 16 hold.
    case 16: return !data || !text::containsNoCase(*data, c.second);
    case 17: return data && atLeast(s, *data, c.second);
    case 18: return data && notNewer(s, *data, c.second);
    default: return false;
  }
}

// Types 7 to 10 compare the expanded arguments themselves, e.g. type 9 with "Windows 10 Pro" and
// "pro" holds. Only the registry types can return nothing.
std::optional<bool> conditionHolds(const Session& s, const Condition& c, std::wstring_view bitnessField) {
  const std::wstring& a = c.first;
  const std::wstring& b = c.second;
  switch (c.type) {
    case 1: return platform::fileExists(a);
    case 2: return !platform::fileExists(a);
    case 3: return platform::folderExists(a);
    case 4: return !platform::folderExists(a);
    case 5: return platform::fileExists(a) && atLeast(s, fileVersionText(a), b);
    case 6: return platform::fileExists(a) && notNewer(s, fileVersionText(a), b);
    case 7: return !a.empty() && atLeast(s, a, b);
    case 8: return !a.empty() && notNewer(s, a, b);
    case 9: return !a.empty() && !b.empty() && text::containsNoCase(a, b);
    case 10: return !a.empty() && !b.empty() && !text::containsNoCase(a, b);
    case 21: return fileContainsText(a, b);
    case 22: return !fileContainsText(a, b);
    default: break;
  }
  // Types outside 1 to 22, including 0 and negatives, are false rather than errors.
  if (c.type >= 11 && c.type <= 20) return registryConditionHolds(s, c, bitnessField);
  return false;
}

}  // namespace

// result starts false, so an empty condition list is not met. With all: true, then false gives
// false, stopping at the false one. Without all: false, then true gives true. A condition with an
// unknown root returns false at once, even in any mode.
bool prerequisiteConditionsHold(const Session& s, std::wstring_view conditions, bool all,
                                std::wstring_view bitnessField) {
  bool result = false;
  for (const Condition& c : parseConditions(s, conditions)) {
    const std::optional<bool> holds = conditionHolds(s, c, bitnessField);
    if (!holds) return false;
    result = *holds;
    if (all ? !result : result) break;
  }
  return result;
}

// Example: "ROOT\a\b\name" gives rest "a\b\name", with key "a\b" or value name "name".
std::wstring splitRegistryPath(std::wstring_view path, bool valueName) {
  const size_t root = path.find(L'\\');
  const std::wstring_view rest = root == npos ? path : path.substr(root + 1);
  const size_t last = rest.rfind(L'\\');
  if (last == npos) return std::wstring(rest);
  return std::wstring(valueName ? rest.substr(last + 1) : rest.substr(0, last));
}

// Each "\r" and each "\n" ends a line on its own, so "\r\n" yields an extra empty line in between.
// A needle that spans a line break is never found.
bool fileContainsText(std::wstring_view path, std::wstring_view needle) {
  if (!platform::fileExists(path)) return false;
  const auto file = platform::readTextFile(path);
  if (!file) return false;
  const std::wstring& content = file->text;
  size_t pos = 0;
  // The loop condition is <= so that an empty last line is still examined. The break at end ==
  // size keeps the loop from running past the end.
  while (pos <= content.size()) {
    size_t end = content.find_first_of(L"\r\n", pos);
    if (end == npos) end = content.size();
    if (text::containsNoCase(std::wstring_view(content).substr(pos, end - pos), needle)) return true;
    if (end == content.size()) break;
    pos = end + 1;
  }
  return false;
}

}  // namespace qx
