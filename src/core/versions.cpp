#include "core/versions.h"

#include "core/text.h"

namespace qx {
namespace {

bool isDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

int sign(int v) { return (v > 0) - (v < 0); }

// Digit runs of any length by value: leading zeros do not count, then the
// longer run is the larger, then the first differing digit decides.
int compareDigitRuns(std::wstring_view x, std::wstring_view y) {
  while (!x.empty() && x.front() == L'0') x.remove_prefix(1);
  while (!y.empty() && y.front() == L'0') y.remove_prefix(1);
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  return sign(x.compare(y));
}

std::wstring_view digitRun(std::wstring_view s, size_t start) {
  size_t end = start;
  while (end < s.size() && isDigit(s[end])) ++end;
  return s.substr(start, end - start);
}

// Pre-release and metadata texts compare character by character, except that
// a number inside them compares by value: "rc.10" is newer than "rc.9", as
// authors who number their pre-releases expect. When one text is the
// beginning of the other, the longer one is the newer.
int compareSuffixes(std::wstring_view x, std::wstring_view y) {
  size_t i = 0;
  while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
  if (i == x.size() && i == y.size()) return 0;
  const bool xDigit = i < x.size() && isDigit(x[i]);
  const bool yDigit = i < y.size() && isDigit(y[i]);
  const bool inNumber = i > 0 && isDigit(x[i - 1]);
  if ((xDigit && yDigit) || (inNumber && (xDigit || yDigit))) {
    size_t start = i;
    while (start > 0 && isDigit(x[start - 1])) --start;
    const int byValue = compareDigitRuns(digitRun(x, start), digitRun(y, start));
    if (byValue != 0) return byValue;
  }
  if (i == x.size()) return -1;
  if (i == y.size()) return 1;
  return x[i] < y[i] ? -1 : 1;
}

// One side of a comparison, taken apart.
struct VersionText {
  std::wstring_view numbers;
  std::wstring preRelease;  // lower case
  bool hasPreRelease = false;
  std::wstring metadata;  // lower case; only when the rules keep it
  bool hasMetadata = false;
};

VersionText takeApart(std::wstring_view text, const VersionRules& rules) {
  VersionText v;
  // Kept metadata still never reaches the numbers: glued to them, "1.0+5"
  // would read as 1.5 and count as newer than 1.1.
  if (rules.keepMetadata) {
    if (const size_t plus = text.find(L'+'); plus != std::wstring_view::npos) {
      v.metadata = text::toLower(text.substr(plus + 1));
      v.hasMetadata = true;
      text = text.substr(0, plus);
    }
  }
  if (!rules.hyphenIsSeparator) {
    if (const size_t hyphen = text.find(L'-'); hyphen != std::wstring_view::npos) {
      v.preRelease = text::toLower(text.substr(hyphen + 1));
      v.hasPreRelease = true;
      text = text.substr(0, hyphen);
    }
  }
  v.numbers = text;
  return v;
}

int comparePart(uint32_t x, uint32_t y) { return x == y ? 0 : (x < y ? -1 : 1); }

}  // namespace

VersionParts parseVersion(std::wstring_view text, const VersionRules& rules) {
  std::wstring s(text);
  if (const size_t hyphen = s.find(L'-'); hyphen != std::wstring::npos) s[hyphen] = L'.';
  for (wchar_t& c : s) {
    if (c == L',' || c == L'_') c = L'.';
  }
  if (rules.doubleDots) s = text::replaceAll(s, L"..", L".");

  std::wstring kept;
  for (wchar_t c : s) {
    if (isDigit(c) || c == L'.') kept.push_back(c);
  }
  VersionParts parts{};
  if (kept.empty()) return parts;
  if (kept.back() != L'.') kept.push_back(L'.');

  const std::wstring_view rest(kept);
  size_t pos = 0;
  for (uint32_t& part : parts) {
    const size_t dot = rest.find(L'.', pos);
    if (dot == std::wstring_view::npos) break;
    const std::wstring_view number = rest.substr(pos, dot - pos);
    if (!number.empty()) {
      if (const auto value = text::parseInt32(number)) part = static_cast<uint32_t>(*value);
    }
    pos = dot + 1;
  }
  return parts;
}

std::wstring formatVersion(const VersionParts& parts) {
  std::wstring out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += L'.';
    out += text::fromUInt(parts[i]);
  }
  return out;
}

std::wstring formatFileVersion(uint32_t mostSignificant, uint32_t leastSignificant) {
  return formatVersion({mostSignificant >> 16, mostSignificant & 0xFFFF, leastSignificant >> 16,
                        leastSignificant & 0xFFFF});
}

int compareVersions(std::wstring_view a, std::wstring_view b, const VersionRules& rules) {
  a = text::trim(a);
  b = text::trim(b);
  if (!rules.keepMetadata) {
    a = a.substr(0, a.find(L'+'));
    b = b.substr(0, b.find(L'+'));
  }
  if (a == b) return 0;

  const VersionText va = takeApart(a, rules);
  const VersionText vb = takeApart(b, rules);
  const VersionParts pa = parseVersion(va.numbers, rules);
  const VersionParts pb = parseVersion(vb.numbers, rules);

  if (rules.simpleVersioning) {
    for (size_t i = 0; i < 4; ++i) {
      if (const int c = comparePart(pa[i], pb[i])) return c;
    }
    return 0;
  }
  for (size_t i = 0; i < 3; ++i) {
    if (const int c = comparePart(pa[i], pb[i])) return c;
  }
  // A release is newer than its own pre-releases. Between two pre-releases the
  // fourth number is not looked at: the suffix names the build.
  int result = 0;
  if (!va.hasPreRelease && !vb.hasPreRelease) result = comparePart(pa[3], pb[3]);
  else if (!va.hasPreRelease) result = 1;
  else if (!vb.hasPreRelease) result = -1;
  else result = compareSuffixes(va.preRelease, vb.preRelease);
  if (result != 0 || !rules.keepMetadata) return result;

  if (va.hasMetadata && vb.hasMetadata) return compareSuffixes(va.metadata, vb.metadata);
  return (va.hasMetadata ? 1 : 0) - (vb.hasMetadata ? 1 : 0);
}

bool isNewerVersion(std::wstring_view a, std::wstring_view b, bool orEqual, const VersionRules& rules) {
  const int c = compareVersions(a, b, rules);
  return c > 0 || (c == 0 && orEqual);
}

std::wstring highestVersionName(const std::vector<std::wstring>& names, const VersionRules& rules) {
  if (names.empty()) return {};
  if (names.size() == 1) return names.front();
  std::wstring best = L"0";
  VersionParts bestParts{};
  for (const std::wstring& name : names) {
    const VersionParts parts = parseVersion(name, rules);
    if (parts > bestParts) {
      best = name;
      bestParts = parts;
    }
  }
  return best;
}

}  // namespace qx
