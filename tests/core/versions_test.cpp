#include "core/versions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qx {
namespace {

constexpr VersionRules kDefault{};
constexpr VersionRules kDoubleDots{.doubleDots = true};
constexpr VersionRules kHyphen{.hyphenIsSeparator = true};
constexpr VersionRules kSimple{.simpleVersioning = true};
constexpr VersionRules kKeepMeta{.keepMetadata = true};
constexpr VersionRules kKeepMetaSimple{.simpleVersioning = true, .keepMetadata = true};

std::string narrow(std::wstring_view s) {
  std::string out;
  for (wchar_t c : s) out.push_back(c >= 32 && c < 127 ? static_cast<char>(c) : '?');
  return out;
}

TEST(ParseVersion, LooseTexts) {
  struct Case {
    std::wstring text;
    VersionRules rules;
    VersionParts expected;
  };
  const Case cases[] = {
      {L"", kDefault, {0, 0, 0, 0}},
      {L"abc", kDefault, {0, 0, 0, 0}},
      {L"1", kDefault, {1, 0, 0, 0}},
      {L"1.2", kDefault, {1, 2, 0, 0}},
      {L"1.2.3.4", kDefault, {1, 2, 3, 4}},
      {L"1.2.3.4.5.6", kDefault, {1, 2, 3, 4}},
      {L"1.2.", kDefault, {1, 2, 0, 0}},
      {L".5", kDefault, {0, 5, 0, 0}},
      {L"007.010", kDefault, {7, 10, 0, 0}},
      {L"v1.2 beta", kDefault, {1, 2, 0, 0}},
      {L" 1 . 2 ", kDefault, {1, 2, 0, 0}},
      {L"1,2,3", kDefault, {1, 2, 3, 0}},
      {L"1_2_3", kDefault, {1, 2, 3, 0}},
      {L"10.0.19041.1", kDefault, {10, 0, 19041, 1}},
      // Only the first hyphen separates; later ones are dropped like letters.
      {L"1.2-3", kDefault, {1, 2, 3, 0}},
      {L"1-2-3", kDefault, {1, 23, 0, 0}},
      {L"1..2", kDefault, {1, 0, 2, 0}},
      {L"1..2", kDoubleDots, {1, 2, 0, 0}},
      // One pass: "..." leaves "..".
      {L"1...2", kDoubleDots, {1, 0, 2, 0}},
      // Commas become dots before the doubled dots are folded.
      {L"1,,2", kDoubleDots, {1, 2, 0, 0}},
      {L"2147483647.1", kDefault, {2147483647, 1, 0, 0}},
      // Numbers beyond a signed 32-bit integer read as 0, not as a wrapped value.
      {L"2147483648.1", kDefault, {0, 1, 0, 0}},
      {L"4294967297.3", kDefault, {0, 3, 0, 0}},
      {L"99999999999999999999999999.3", kDefault, {0, 3, 0, 0}},
      // Digits of other scripts are not version digits.
      {L"\xFF11.\xFF12", kDefault, {0, 0, 0, 0}},
      {std::wstring(L"1\0" L"2", 3), kDefault, {12, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.text));
    EXPECT_EQ(parseVersion(c.text, c.rules), c.expected);
  }
}

TEST(ParseVersion, OtherRulesDoNotChangeParsing) {
  // Only -doubledots belongs to the reading itself; the suffix rules act in the comparison.
  for (const VersionRules& rules : {kHyphen, kSimple, kKeepMeta}) {
    EXPECT_EQ(parseVersion(L"1..2-3+4", rules), parseVersion(L"1..2-3+4"));
  }
}

TEST(FormatVersion, FourNumbersJoinedByDots) {
  EXPECT_EQ(formatVersion(parseVersion(L"1.2")), L"1.2.0.0");
  EXPECT_EQ(formatVersion(parseVersion(L"")), L"0.0.0.0");
  EXPECT_EQ(formatVersion({2147483647, 0, 10, 7}), L"2147483647.0.10.7");
}

TEST(FormatFileVersion, SplitsBothWordsIntoUnsignedHalves) {
  EXPECT_EQ(formatFileVersion(0x00010002, 0x00030004), L"1.2.3.4");
  EXPECT_EQ(formatFileVersion(0x000A0000, 0x4A610001), L"10.0.19041.1");
  EXPECT_EQ(formatFileVersion(0xFFFFFFFF, 0x8000FFFF), L"65535.65535.32768.65535");
  EXPECT_EQ(formatFileVersion(0, 0), L"0.0.0.0");
}

struct CompareCase {
  std::wstring a;
  std::wstring b;
  VersionRules rules;
  int expected;  // sign of compareVersions(a, b)
};

// Every row is checked both ways round and through both values of orEqual, so
// a row also proves that the order is antisymmetric.
void checkCompare(const CompareCase& c) {
  SCOPED_TRACE(narrow(c.a) + " vs " + narrow(c.b));
  const int ab = compareVersions(c.a, c.b, c.rules);
  const int ba = compareVersions(c.b, c.a, c.rules);
  EXPECT_EQ((ab > 0) - (ab < 0), c.expected);
  EXPECT_EQ((ba > 0) - (ba < 0), -c.expected);
  EXPECT_EQ(isNewerVersion(c.a, c.b, false, c.rules), c.expected > 0);
  EXPECT_EQ(isNewerVersion(c.a, c.b, true, c.rules), c.expected >= 0);
  EXPECT_EQ(isNewerVersion(c.b, c.a, false, c.rules), c.expected < 0);
  EXPECT_EQ(isNewerVersion(c.b, c.a, true, c.rules), c.expected <= 0);
}

TEST(CompareVersions, Numbers) {
  const CompareCase cases[] = {
      {L"1.2", L"1.2.0.0", kDefault, 0},
      {L"2.0", L"1.9.9.9", kDefault, 1},
      {L"1.10", L"1.9", kDefault, 1},
      {L"1.2.3.4", L"1.2.3.5", kDefault, -1},
      {L"10.0", L"9.99", kDefault, 1},
      {L" 1.2\t", L"1.2", kDefault, 0},
      {L"v1.2 beta", L"1.2", kDefault, 0},
      {L"1,2,3", L"1_2_3", kDefault, 0},
      {L"abc", L"", kDefault, 0},
      {L"2147483648", L"1", kDefault, -1},  // an oversized number reads as 0
  };
  for (const auto& c : cases) checkCompare(c);
}

TEST(CompareVersions, PreReleaseAndMetadata) {
  const CompareCase cases[] = {
      {L"1.0.0", L"1.0.0-beta", kDefault, 1},
      {L"1.0.0-beta2", L"1.0.0-beta", kDefault, 1},
      {L"1.0.0-Beta", L"1.0.0-beta", kDefault, 0},
      {L"1.0.0-alpha", L"1.0.0-beta", kDefault, -1},
      {L"1.0.0-beta-2", L"1.0.0-beta-1", kDefault, 1},
      // The first three numbers decide before any suffix does.
      {L"1.0.1-alpha", L"1.0.0", kDefault, 1},
      {L"1.0.0-rc", L"0.9.9", kDefault, 1},
      // With a suffix on either side the fourth number is not compared.
      {L"1.2.3.4-beta", L"1.2.3.5-beta", kDefault, 0},
      {L"1.2.3.9-beta", L"1.2.3.0", kDefault, -1},
      // An empty suffix is still a suffix.
      {L"1.0-", L"1.0", kDefault, -1},
      // Metadata is cut before anything else.
      {L"1.0.0-rc.1", L"1.0.0-rc.1+build5", kDefault, 0},
      {L"1.0+5", L"1.0+9", kDefault, 0},
      {L"1.0+build-5", L"1.0", kDefault, 0},
      // Numbers inside a suffix compare by value.
      {L"1.0.0-rc.10", L"1.0.0-rc.9", kDefault, 1},
      {L"1.0.0-rc.2", L"1.0.0-rc.10", kDefault, -1},
      {L"1.0.0-beta10", L"1.0.0-beta9", kDefault, 1},
      {L"1.0.0-rc.12", L"1.0.0-rc.1a", kDefault, 1},
      {L"1.0.0-rc.1", L"1.0.0-rc.1a", kDefault, -1},
      // Same value, different spelling: still an order, never "equal".
      {L"1.0.0-rc.01", L"1.0.0-rc.1", kDefault, -1},
      {L"1-" + std::wstring(1000, L'9'), L"1-1" + std::wstring(1000, L'0'), kDefault, -1},
  };
  for (const auto& c : cases) checkCompare(c);
}

TEST(CompareVersions, RuleSwitches) {
  const CompareCase cases[] = {
      {L"1..2", L"1.2", kDefault, -1},
      {L"1..2", L"1.2", kDoubleDots, 0},

      // -verhyphen: the hyphen separates numbers, so there are no pre-releases.
      {L"1.2-3", L"1.2.3", kDefault, -1},
      {L"1.2-3", L"1.2.3", kHyphen, 0},
      {L"1.0.0", L"1.0.0-beta", kHyphen, 0},
      {L"1.2-4", L"1.2-3", kHyphen, 1},

      // -simpleversioning: four numbers, suffixes ignored.
      {L"1.2.3.4-beta", L"1.2.3.5-beta", kSimple, -1},
      {L"1.0.0", L"1.0.0-beta", kSimple, 0},
      {L"1.0.0.1-alpha", L"1.0.0.0", kSimple, 1},
      {L"1.0.0-beta2", L"1.0.0-beta", kSimple, 0},

      // -noremovemetadata: metadata decides only when all else is equal, and
      // never reaches the numbers ("1.0+5" is not 1.5).
      {L"1.0.0-rc.1", L"1.0.0-rc.1+build5", kKeepMeta, -1},
      {L"1.0.0-rc.2+b1", L"1.0.0-rc.10+b0", kKeepMeta, -1},
      {L"1.0+5", L"1.0+9", kKeepMeta, -1},
      {L"1.0+10", L"1.0+9", kKeepMeta, 1},
      {L"1.0+5", L"1.1", kKeepMeta, -1},
      {L"1.0+B", L"1.0+b", kKeepMeta, 0},
      {L"1.0.0+build", L"1.0.0-rc", kKeepMeta, 1},
      // A hyphen inside the metadata does not start a pre-release.
      {L"1.0+build-5", L"1.0", kKeepMeta, 1},
      {L"1.0+5", L"1.0+9", kKeepMetaSimple, 0},
  };
  for (const auto& c : cases) checkCompare(c);
}

TEST(CompareVersions, MalformedTextsCompareQuietly) {
  const std::wstring odd[] = {L"", L"+", L"-", L"+-", L"-+", L"--", L"..", L"...", L".-.+.",
                              L"\t \r\n", L"1-+", L"-1", L"+1", std::wstring(1000, L'.'),
                              std::wstring(1000, L'9'), std::wstring(L"\0-\0", 3), L"\xD800" L"1"};
  for (const VersionRules& rules : {kDefault, kDoubleDots, kHyphen, kSimple, kKeepMeta}) {
    for (const auto& a : odd) {
      EXPECT_EQ(compareVersions(a, a, rules), 0);
      for (const auto& b : odd) {
        EXPECT_EQ(compareVersions(a, b, rules), -compareVersions(b, a, rules));
      }
    }
  }
}

TEST(HighestVersionName, PicksTheNameAsWritten) {
  struct Case {
    std::vector<std::wstring> names;
    VersionRules rules;
    std::wstring expected;
  };
  const Case cases[] = {
      {{}, kDefault, L""},
      {{L"not a version"}, kDefault, L"not a version"},
      {{L"v2.0.50727", L"v4.0.30319", L"v3.5"}, kDefault, L"v4.0.30319"},
      {{L"2.0", L"10.0", L"9.9"}, kDefault, L"10.0"},
      {{L"abc", L"def"}, kDefault, L"0"},
      {{L"x", L"0.0.0"}, kDefault, L"0"},
      // Equal versions: the earlier name stays.
      {{L"1.0", L"1.0.0", L"0.9"}, kDefault, L"1.0"},
      // The fourth number counts here.
      {{L"1.2.3.4", L"1.2.3.5", L"1.2.3"}, kDefault, L"1.2.3.5"},
      {{L"1..2", L"1.1"}, kDefault, L"1.1"},
      {{L"1..2", L"1.1"}, kDoubleDots, L"1..2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names.empty() ? std::string("(empty)") : narrow(c.names.front()));
    EXPECT_EQ(highestVersionName(c.names, c.rules), c.expected);
  }
}

}  // namespace
}  // namespace qx
