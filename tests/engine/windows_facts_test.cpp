/*
 * Tests the Windows facts code: how version numbers, a server flag and registry edition strings
 * become a display name, short name and version text, and which fields applyWindowsVersion
 * overwrites. Table-driven cases call the pure helpers windowsNameFor, windowsShortName,
 * applyWindowsVersion and tokenGroupCounts directly. Further tests run detection on the host and
 * check it against the registry values it reads. The last two check the 64-bit query and
 * administrator membership, expecting a host where the process is an administrator.
 */
#include "system/windows_facts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/text.h"
#include "platform/system_info.h"

namespace qx {
namespace {

// One row for windowsNameFor: the version numbers, the server flag, and the name expected when
// "Other" is passed as the fallback.
struct NameCase {
  uint32_t major, minor, build;
  bool server;
  const wchar_t* expected;
};

// Every row of the version table, with both sides of each build boundary.
// Where the numbers name no known Windows, the other name ("Other") stays.
const NameCase kNameCases[] = {
    {3, 51, 1057, false, L"Windows 98"},
    {4, 0, 1381, true, L"Windows 98"},
    {4, 10, 2222, false, L"Windows 98"},
    {5, 0, 2195, false, L"Windows 2000"},
    {5, 0, 2195, true, L"Windows 2000"},
    {5, 1, 2600, false, L"Windows XP"},
    {5, 1, 2600, true, L"Windows XP"},
    {5, 2, 3790, false, L"Windows XP"},
    {5, 2, 3790, true, L"Windows Server 2003"},
    {5, 3, 0, false, L"Other"},
    {6, 0, 6002, false, L"Windows Vista"},
    {6, 0, 6003, true, L"Windows Server 2008"},
    {6, 1, 7601, false, L"Windows 7"},
    {6, 1, 7601, true, L"Windows Server 2008 R2"},
    {6, 2, 9200, false, L"Windows 8"},
    {6, 2, 9200, true, L"Windows Server 2012"},
    {6, 3, 9600, false, L"Windows 8.1"},
    {6, 3, 9600, true, L"Windows Server 2012 R2"},
    {6, 4, 9841, false, L"Windows 10"},
    {6, 4, 9841, true, L"Windows 10"},
    {6, 9, 0, false, L"Windows 10"},
    {6, 10, 0, false, L"Other"},
    {6, 10, 0, true, L"Other"},
    {10, 0, 10240, false, L"Windows 10"},
    {10, 0, 14393, true, L"Windows Server 2016"},
    {10, 0, 17762, true, L"Windows Server 2016"},
    {10, 0, 17763, false, L"Windows 10"},
    {10, 0, 17763, true, L"Windows Server 2019"},
    {10, 0, 20347, true, L"Windows Server 2019"},
    {10, 0, 20348, true, L"Windows Server 2022"},
    {10, 0, 21999, false, L"Windows 10"},
    {10, 0, 21999, true, L"Windows Server 2022"},
    {10, 0, 22000, false, L"Windows 11"},
    {10, 0, 22000, true, L"Windows Server 2022"},
    {10, 0, 26100, false, L"Windows 11"},
    {10, 0, 26100, true, L"Windows Server 2022"},
    {11, 0, 0, false, L"Windows 11"},
    {11, 0, 0, true, L"Windows Server 2022"},
    {0, 0, 0, false, L"Other"},
    {2, 11, 0, false, L"Other"},
    {7, 0, 0, false, L"Other"},
    {9, 0, 0, true, L"Other"},
    {12, 0, 30000, false, L"Other"},
    {12, 0, 30000, true, L"Other"},
};

// Each row passes "Other" as the fallback, so an expected "Other" means no table entry matched.
// For example, {6,9,0} gives Windows 10 but {6,10,0} gives Other, and server build 20347 gives
// 2019 but 20348 gives 2022.
TEST(WindowsFacts, NameFromVersionNumbers) {
  for (const NameCase& c : kNameCases) {
    // A failing row in this loop is otherwise unnamed, so the trace labels it, for example
    // "10.0.17763 server".
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << "." << c.build << (c.server ? " server" : ""));
    EXPECT_EQ(windowsNameFor({c.major, c.minor, c.build}, c.server, L"Other"), c.expected);
  }
}

// The cases pin down windowsShortName: "Windows" and "Microsoft Windows" prefixes are dropped,
// "2008 R2" keeps both words, a bare "Windows" is returned unchanged and "Windows " gives an empty
// string.
TEST(WindowsFacts, ShortName) {
  const struct {
    const wchar_t* name;
    const wchar_t* expected;
  } cases[] = {
      {L"Windows 10", L"10"},
      {L"Windows 8.1", L"8.1"},
      {L"Windows Server 2019", L"2019"},
      {L"Windows Server 2008 R2", L"2008 R2"},
      {L"Windows Unknow", L"Unknow"},
      {L"Microsoft Windows 10", L"10"},
      {L"Windows 12 Pro", L"Pro"},  // a product name kept for an unknown version
      {L"Windows", L"Windows"},
      {L"", L""},
      {L"Windows ", L""},
  };
  // The name is converted to UTF-8 and quoted, so an empty name or one with a trailing space still
  // reads clearly in the failure message.
  for (const auto& c : cases) EXPECT_EQ(windowsShortName(c.name), c.expected) << testing::PrintToString(text::toUtf8(c.name));
}

// Inputs come first: the two optional registry strings and optional numbers, where nullopt stands
// for a failed version query. The expected WindowsFacts fields follow.
struct ApplyCase {
  const char* what;
  std::optional<std::wstring> installationType;
  std::optional<std::wstring> productName;
  std::optional<WindowsVersionNumbers> numbers;
  const wchar_t* name;
  bool server;
  const wchar_t* shortName;
  const wchar_t* versionText;
};

// From these cases: a present product name decides server by containing "Server" and otherwise the
// installation type must equal "Server". Both checks are case-sensitive. The name comes from the
// numbers, with the product name or "Windows Unknow" as fallback.
TEST(WindowsFacts, ApplyDecidesFromRegistryAndNumbers) {
  const ApplyCase cases[] = {
      {"Windows 11 whose product name says 10", L"Client", L"Windows 10 Pro", WindowsVersionNumbers{10, 0, 22631},
       L"Windows 11", false, L"11", L"10.0"},
      {"product name without Server overrides the installation type", L"Server", L"Windows 10 Enterprise",
       WindowsVersionNumbers{10, 0, 19045}, L"Windows 10", false, L"10", L"10.0"},
      {"installation type alone decides", L"Server", std::nullopt, WindowsVersionNumbers{10, 0, 17763},
       L"Windows Server 2019", true, L"2019", L"10.0"},
      {"installation type is case-sensitive", L"server", std::nullopt, WindowsVersionNumbers{10, 0, 17763},
       L"Windows 10", false, L"10", L"10.0"},
      {"product name is case-sensitive", std::nullopt, L"Windows server 2019", WindowsVersionNumbers{10, 0, 17763},
       L"Windows 10", false, L"10", L"10.0"},
      {"product name with Server", L"Client", L"Windows Server 2022 Datacenter", WindowsVersionNumbers{10, 0, 26100},
       L"Windows Server 2022", true, L"2022", L"10.0"},
      {"server 2008 R2", std::nullopt, L"Windows Server 2008 R2 Standard", WindowsVersionNumbers{6, 1, 7601},
       L"Windows Server 2008 R2", true, L"2008 R2", L"6.1"},
      {"future major version keeps the product name", std::nullopt, L"Windows 12 Pro",
       WindowsVersionNumbers{12, 0, 30000}, L"Windows 12 Pro", false, L"Pro", L"12.0"},
      {"future major version without registry", std::nullopt, std::nullopt, WindowsVersionNumbers{12, 3, 1},
       L"Windows Unknow", false, L"Unknow", L"12.3"},
      {"failed version query keeps the product name", L"Server", L"Microsoft Windows 10", std::nullopt,
       L"Microsoft Windows 10", false, L"0", L""},
      {"nothing known", std::nullopt, std::nullopt, std::nullopt, L"Windows Unknow", false, L"0", L""},
  };
  for (const ApplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    WindowsFacts facts;
    // A fresh WindowsFacts for each case, so no field carries over from the previous case.
    applyWindowsVersion(facts, WindowsEdition{c.installationType, c.productName}, c.numbers);
    EXPECT_EQ(facts.name, c.name);
    EXPECT_EQ(facts.server, c.server);
    EXPECT_EQ(facts.shortName, c.shortName);
    EXPECT_EQ(facts.versionText, c.versionText);
    // Without numbers, major, minor and build must equal a default WindowsVersionNumbers, which
    // the reset test shows is all zero.
    const WindowsVersionNumbers n = c.numbers.value_or(WindowsVersionNumbers{});
    EXPECT_EQ(facts.major, n.major);
    EXPECT_EQ(facts.minor, n.minor);
    EXPECT_EQ(facts.build, n.build);
  }
}

// Every field is first set to values from some other system, so a version field that is left
// unreset shows up. The non-version fields is64, admin and lastFoundProcessId must keep their
// values.
TEST(WindowsFacts, ApplyResetsVersionValuesOnly) {
  WindowsFacts facts;
  facts.name = L"Windows 7";
  facts.versionText = L"6.1";
  facts.major = 6;
  facts.minor = 1;
  facts.build = 7601;
  facts.server = true;
  facts.shortName = L"7";
  facts.is64 = true;
  facts.admin = true;
  facts.lastFoundProcessId = 1234;
  // An empty edition with no numbers is the same input as the "nothing known" case.
  applyWindowsVersion(facts, WindowsEdition{}, std::nullopt);
  EXPECT_EQ(facts.name, L"Windows Unknow");
  EXPECT_EQ(facts.versionText, L"");
  EXPECT_EQ(facts.major, 0u);
  EXPECT_EQ(facts.minor, 0u);
  EXPECT_EQ(facts.build, 0u);
  EXPECT_FALSE(facts.server);
  EXPECT_EQ(facts.shortName, L"0");
  EXPECT_TRUE(facts.is64);
  EXPECT_TRUE(facts.admin);
  EXPECT_EQ(facts.lastFoundProcessId, 1234);
}

// This test program has no manifest, so GetVersionExW would give it the
// compatibility numbers 6.2; the detection must still see the real ones,
// which Windows 10 and later (and Wine) also keep in the registry.
TEST(WindowsFacts, DetectsRealVersionOfRunningSystem) {
  // ASSERT stops the test when major is below 6, since the registry comparisons after it would
  // then mean nothing.
  WindowsFacts facts;
  detectWindowsVersion(facts);
  ASSERT_GE(facts.major, 6u);
  EXPECT_EQ(facts.versionText, text::fromUInt(facts.major) + L"." + text::fromUInt(facts.minor));
  EXPECT_EQ(facts.shortName, windowsShortName(facts.name));

  const wchar_t* key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  // These DWORD values exist only on some systems, so the exact-number checks run only when the
  // major value is present.
  const auto major = platform::readRegDword(HKEY_LOCAL_MACHINE, key, L"CurrentMajorVersionNumber", platform::RegView::Wow64);
  if (major) {
    EXPECT_EQ(facts.major, *major);
    // value_or(~0u) makes a missing minor value fail the comparison instead of silently matching a
    // detected 0.
    EXPECT_EQ(facts.minor, platform::readRegDword(HKEY_LOCAL_MACHINE, key, L"CurrentMinorVersionNumber",
                                                  platform::RegView::Wow64).value_or(~0u));
    // The build is stored as a registry string, so it is compared as text. The fallback "?" can
    // never equal a number's text.
    EXPECT_EQ(text::fromUInt(facts.build),
              platform::readRegString(HKEY_LOCAL_MACHINE, key, L"CurrentBuildNumber", platform::RegView::Wow64)
                  .value_or(L"?"));
  }
  // The name must equal what windowsNameFor gives for the detected numbers and server flag, with
  // the product name as fallback, or "Windows Unknow" when it is absent.
  const auto product = platform::readRegString(HKEY_LOCAL_MACHINE, key, L"ProductName", platform::RegView::Wow32);
  EXPECT_EQ(facts.name, windowsNameFor({facts.major, facts.minor, facts.build}, facts.server,
                                       product.value_or(L"Windows Unknow")));
  // A client with major 10 below build 22000 must be named Windows 10, whatever its product name
  // says.
  if (facts.major == 10 && !facts.server && facts.build < 22000) {
    EXPECT_EQ(facts.name, L"Windows 10");
    EXPECT_EQ(facts.shortName, L"10");
  }
}

TEST(WindowsFacts, SixtyFourBitWindows) {
  // This expects a 64-bit host, whether the test is built as a 32-bit or a 64-bit program.
  EXPECT_TRUE(isWindows64());
  // A 64-bit program is not under WOW64, so asking IsWow64Process alone
  // would wrongly report 32-bit Windows here.
  EXPECT_EQ(platform::isWow64Process(), std::optional<bool>(sizeof(void*) == 4));
}

// A group counts only when SE_GROUP_ENABLED is set and SE_GROUP_USE_FOR_DENY_ONLY is clear.
// Enabled-by-default or mandatory without enabled does not count.
TEST(WindowsFacts, TokenGroupEntryCountsWhenEnabledAndNotDenyOnly) {
  const struct {
    uint32_t attributes;
    bool counts;
  } cases[] = {
      {SE_GROUP_ENABLED, true},
      {SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED, true},
      {SE_GROUP_ENABLED | SE_GROUP_OWNER, true},
      {0, false},
      {SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_MANDATORY, false},  // present but disabled
      {SE_GROUP_USE_FOR_DENY_ONLY, false},
      {SE_GROUP_USE_FOR_DENY_ONLY | SE_GROUP_ENABLED, false},  // a filtered administrator token
  };
  // Printed in hex so the failing flag combination can be read off directly.
  for (const auto& c : cases) EXPECT_EQ(tokenGroupCounts(c.attributes), c.counts) << std::hex << c.attributes;
}

// Under Wine every process is an administrator; the non-administrator paths
// of the callers are tested with facts set by hand.
TEST(WindowsFacts, AdministratorUnderWine) {
  // Both the direct check and the membership check must report administrator, and a group the
  // process is not in must report false.
  EXPECT_TRUE(isUserAdmin());
  EXPECT_TRUE(isGroupMember(kAdministratorsGroup));
  EXPECT_FALSE(isGroupMember(546));  // Guests

  // The token-list reading, used where CheckTokenMembership is missing, agrees.
  const auto counts = [](uint32_t rid) {
    // A missing attribute list means no answer, which counts as not a member. Otherwise a single
    // counting token entry is enough.
    const auto attributes = platform::builtinGroupAttributes(rid);
    return attributes && std::any_of(attributes->begin(), attributes->end(), tokenGroupCounts);
  };
  EXPECT_TRUE(counts(kAdministratorsGroup));
  EXPECT_FALSE(counts(546));
}

}  // namespace
}  // namespace qx
