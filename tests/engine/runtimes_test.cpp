/*
 * Tests the detectors of installed .NET, Adobe Reader, Java, SQL Server Compact, SQL Server
 * Express and Visual C++ runtimes against FakeRegistry, an in-memory HKLM with one tree per view
 * behind the RuntimeRegistry interface. Each table case sets up a Session (package bitness and
 * SetupParameters switches), builds a FakeRegistry from Entry lists, calls one detector and
 * compares the returned index or version text. The name tables and versionAtLeast are tested
 * directly, and the last test runs systemRuntimeRegistry against real keys written in both HKLM
 * views and deleted afterwards.
 */
#include "system/runtimes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/text.h"
#include "engine/registry_scratch.h"
#include "platform/files.h"
#include "platform/shell_folders.h"
#include "script/file_versions.h"
#include "support/scratch.h"

namespace qx {
namespace {

// Passed as the view64 flag and used to index FakeRegistry's two trees: false is the 32-bit view,
// true the 64-bit one.
constexpr bool k32 = false;
constexpr bool k64 = true;

// SCOPED_TRACE takes narrow text, so wide case labels are converted to UTF-8 first.
std::string narrow(std::wstring_view s) { return text::toUtf8(s); }

// One key (and, with a name, one value in it) of the in-memory registry. A
// value of monostate only creates the key.
struct Entry {
  bool view64;
  // Views only: add copies path, name and text into the fake, so what they point at needs to live
  // just until the FakeRegistry is built.
  std::wstring_view key;
  std::wstring_view name = {};
  std::variant<std::monostate, std::wstring_view, uint32_t> value = {};
};

// HKEY_LOCAL_MACHINE in memory, one tree per view. Keys and value names
// compare without regard to case, as the registry's do; a key exists when it
// or any key below it was given.
class FakeRegistry final : public RuntimeRegistry {
 public:
  FakeRegistry() = default;
  // Lets a table write its registry inline as {{k32, key, name, value}, ...}; an empty {} picks
  // the default constructor and gives an empty registry.
  FakeRegistry(std::initializer_list<Entry> entries) { add(entries); }
  explicit FakeRegistry(const std::vector<Entry>& entries) { add(entries); }

  // Entries whose keys differ only in case merge into one Key under the upper-cased path, e.g. two
  // kDesktop64 entries give one key with two values. The spelling of the last entry is kept in
  // path for subkeyNames. A value name given twice is stored twice, and find returns the first.
  template <typename Entries>
  void add(const Entries& entries) {
    for (const Entry& e : entries) {
      Key& key = keys_[e.view64][text::toUpper(e.key)];
      key.path = e.key;
      // A monostate value adds nothing, so such an entry only makes the key exist.
      if (std::holds_alternative<std::wstring_view>(e.value))
        key.values.emplace_back(e.name, std::wstring(std::get<std::wstring_view>(e.value)));
      else if (std::holds_alternative<uint32_t>(e.value))
        key.values.emplace_back(e.name, std::get<uint32_t>(e.value));
    }
  }

  // Matches the key itself or any stored key below it; the added backslash keeps a stored ...\v45
  // from answering for ...\v4. So a table that gives only Acrobat Reader\11.0 still makes Acrobat
  // Reader exist, as a parent key must in a real registry.
  bool keyExists(std::wstring_view key, bool view64) const override {
    const std::wstring k = text::toUpper(key);
    for (const auto& [path, _] : keys_[view64]) {
      if (path == k || path.starts_with(k + L"\\")) return true;
    }
    return false;
  }
  // Type-strict: a DWORD under the name gives nullopt, as the last test expects of the real
  // registry too.
  std::optional<std::wstring> readString(std::wstring_view key, std::wstring_view name, bool view64) const override {
    const Value* v = find(key, name, view64);
    if (v == nullptr || !std::holds_alternative<std::wstring>(*v)) return std::nullopt;
    return std::get<std::wstring>(*v);
  }
  std::optional<uint32_t> readDword(std::wstring_view key, std::wstring_view name, bool view64) const override {
    const Value* v = find(key, name, view64);
    if (v == nullptr || !std::holds_alternative<uint32_t>(*v)) return std::nullopt;
    return std::get<uint32_t>(*v);
  }
  // Every stored key under the prefix contributes the first component after it, cut from the
  // original spelling so names keep their case, and names equal without regard to case are kept
  // once. For stored keys R\DC\InstallPath and R\10.0, asking for R gives DC and 10.0, in the
  // map's order of upper-cased paths.
  std::vector<std::wstring> subkeyNames(std::wstring_view key, bool view64) const override {
    const std::wstring prefix = text::toUpper(key) + L"\\";
    std::vector<std::wstring> names;
    for (const auto& [path, k] : keys_[view64]) {
      if (!path.starts_with(prefix)) continue;
      std::wstring child = k.path.substr(prefix.size());
      child = child.substr(0, child.find(L'\\'));
      const bool known = std::any_of(names.begin(), names.end(),
                                     [&](const std::wstring& n) { return text::equalsNoCase(n, child); });
      if (!known) names.push_back(child);
    }
    return names;
  }
  // Only the key's own values, in the order they were added; a missing key gives an empty list.
  std::vector<std::wstring> valueNames(std::wstring_view key, bool view64) const override {
    std::vector<std::wstring> names;
    const auto it = keys_[view64].find(text::toUpper(key));
    if (it != keys_[view64].end()) {
      for (const auto& [name, _] : it->second.values) names.push_back(name);
    }
    return names;
  }

 private:
  using Value = std::variant<std::wstring, uint32_t>;
  struct Key {
    std::wstring path;
    std::vector<std::pair<std::wstring, Value>> values;
  };
  // Finds the exact key, then its first value whose name matches without regard to case; an empty
  // name finds a value added with an empty name, the key's default value.
  const Value* find(std::wstring_view key, std::wstring_view name, bool view64) const {
    const auto it = keys_[view64].find(text::toUpper(key));
    if (it == keys_[view64].end()) return nullptr;
    for (const auto& [n, v] : it->second.values) {
      if (text::equalsNoCase(n, name)) return &v;
    }
    return nullptr;
  }
  // Indexed by the view64 flag: [0] holds the 32-bit view, [1] the 64-bit view.
  std::map<std::wstring, Key> keys_[2];
};

// A session for one case: the package's bitness and its setup parameters.
struct SessionFacts {
  bool package64 = false;
  std::wstring_view parameters = {};
};

// Writes SetupParameters into the script's Setup section only when the case gives some; the
// -netruntime and -jreonly cases rely on the detectors reading their switches from there.
void setUp(Session& s, const SessionFacts& facts) {
  s.package64 = facts.package64;
  if (!facts.parameters.empty()) s.script.writeString(L"Setup", L"SetupParameters", std::wstring(facts.parameters));
}

// Each table is checked at a few known indexes, then at -1 and one past its last entry, which must
// give an empty name: for .NET, 22 is 8.0 and 23 is outside.
TEST(RuntimeVersionNames, IndexesOutsideTheTablesHaveNoName) {
  EXPECT_EQ(dotNetVersionName(0), L"1.0");
  EXPECT_EQ(dotNetVersionName(5), L"3.5 SP1 Client");
  EXPECT_EQ(dotNetVersionName(8), L"4.0 Full");
  EXPECT_EQ(dotNetVersionName(18), L"4.8");
  EXPECT_EQ(dotNetVersionName(22), L"8.0");
  EXPECT_EQ(sqlCompactVersionName(3), L"4.0");
  EXPECT_EQ(sqlExpressVersionName(11), L"2008 R2 SP2");
  EXPECT_EQ(sqlExpressVersionName(18), L"2022");
  EXPECT_EQ(visualCppVersionName(0), L"2010");
  EXPECT_EQ(visualCppVersionName(6), L"2022");
  for (int outside : {-1, 23}) EXPECT_EQ(dotNetVersionName(outside), L"");
  for (int outside : {-1, 4}) EXPECT_EQ(sqlCompactVersionName(outside), L"");
  for (int outside : {-1, 19}) EXPECT_EQ(sqlExpressVersionName(outside), L"");
  for (int outside : {-1, 7}) EXPECT_EQ(visualCppVersionName(outside), L"");
}

// ---------------------------------------------------------------------------

constexpr std::wstring_view kDesktop64 =
    L"SOFTWARE\\dotnet\\Setup\\InstalledVersions\\x64\\sharedfx\\Microsoft.WindowsDesktop.App";
constexpr std::wstring_view kCore64 = L"SOFTWARE\\dotnet\\Setup\\InstalledVersions\\x64\\sharedfx\\Microsoft.NETCore.App";
constexpr std::wstring_view kDesktop86 =
    L"SOFTWARE\\dotnet\\Setup\\InstalledVersions\\x86\\sharedfx\\Microsoft.WindowsDesktop.App";
constexpr std::wstring_view kFull = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";
constexpr std::wstring_view kClient = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Client";
constexpr std::wstring_view kNdp35 = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v3.5";
constexpr std::wstring_view kClient35 = L"SOFTWARE\\Microsoft\\NET Framework Setup\\DotNetClient\\v3.5";
constexpr std::wstring_view kFrameworkFolder = L"C:\\Windows\\Microsoft.NET\\Framework64\\v4.0.30319";
// kFrameworkFolder plus RegAsm.exe, the path expected once an InstallPath names that folder.
constexpr std::wstring_view kRegAsm = L"C:\\Windows\\Microsoft.NET\\Framework64\\v4.0.30319\\RegAsm.exe";
// Placed in regAsmExe before each call; a case that still expects it shows the detector left the
// field alone.
constexpr std::wstring_view kRegAsmBefore = L"(found before)";

// detectDotNet is expected to try newer runtimes first, then .NET Framework 4, then older
// frameworks, returning a dotNetVersionName index or -1. Newer runtimes are value names under the
// sharedfx key, read in the 32-bit view, whose value is the DWORD 1; the highest major counts, 5
// to 8 giving 19 to 22 and any later major 22. For 6.0.25 and 8.0.1 the major is 8, so 22.
// -netruntime reads Microsoft.NETCore.App instead, and a 32-bit package reads the x86 key.
TEST(RuntimeDotNet, NewerRuntimesThenFrameworkThenOlderFrameworks) {
  struct Case {
    const char* what;
    SessionFacts facts;
    FakeRegistry registry;
    int expected;
    std::wstring_view regAsm = kRegAsmBefore;
  };
  // Framework 4 is read in the package's view. With Install 1 under Full, Release picks the index:
  // 378388 gives 4.0 (8), 378389 gives 4.5 (9), 461814 gives 4.7.2 (17), 533320 gives 4.8 (18),
  // and no Release gives 8. Without Full, Client gives 7. Older frameworks follow: 3.5 with SP 1
  // gives 6, and the 3.5 client profile gives 5 only when SP1 of the full 3.5 is absent.
  const Case cases[] = {
      {"nothing", {true}, {}, -1},
      {"desktop runtimes 6.0.25 and 8.0.1",
       {true},
       {{k32, kDesktop64, L"6.0.25", 1u}, {k32, kDesktop64, L"8.0.1", 1u}},
       22},
      {"a later major still counts as 8.0", {true}, {{k32, kDesktop64, L"9.0.0", 1u}}, 22},
      {"only values that are the number 1 count",
       {true},
       {{k32, kDesktop64, L"8.0.1", 0u}, {k32, kDesktop64, L"7.0.5", L"1"}, {k32, kDesktop64, L"6.0.2", 1u}},
       20},
      {"a value name that is no number counts as 0", {true}, {{k32, kDesktop64, L"preview", 1u}}, -1},
      {"a runtime before 5 is none", {true}, {{k32, kDesktop64, L"3.1.32", 1u}}, -1},
      {"-netruntime reads the core runtime",
       {true, L"-netruntime"},
       {{k32, kDesktop64, L"8.0.1", 1u}, {k32, kCore64, L"7.0.5", 1u}},
       21},
      {"a 32-bit package reads the x86 runtimes",
       {false},
       {{k32, kDesktop64, L"8.0.1", 1u}, {k32, kDesktop86, L"5.0.17", 1u}},
       19},
      {"runtimes are read in the 32-bit view only", {true}, {{k64, kDesktop64, L"8.0.1", 1u}}, -1},
      // With a newer runtime found, Release is not consulted, but RegAsm is still found.
      {"newer runtime wins over the framework",
       {true},
       {{k32, kDesktop64, L"6.0.25", 1u},
        {k64, kFull, L"Install", 1u},
        {k64, kFull, L"Release", 528040u},
        {k64, kFull, L"InstallPath", kFrameworkFolder}},
       20,
       kRegAsm},
      {"Release 461814 is 4.7.2", {true}, {{k64, kFull, L"Install", 1u}, {k64, kFull, L"Release", 461814u}}, 17},
      {"Release 378389 is 4.5", {true}, {{k64, kFull, L"Install", 1u}, {k64, kFull, L"Release", 378389u}}, 9},
      {"Release 378388 is 4.0", {true}, {{k64, kFull, L"Install", 1u}, {k64, kFull, L"Release", 378388u}}, 8},
      {"Release of 4.8.1 is 4.8", {true}, {{k64, kFull, L"Install", 1u}, {k64, kFull, L"Release", 533320u}}, 18},
      {"no Release is 4.0 Full", {true}, {{k64, kFull, L"Install", 1u}}, 8},
      {"InstallPath with its backslash",
       {true},
       {{k64, kFull, L"Install", 1u}, {k64, kFull, L"InstallPath", L"C:\\Windows\\Microsoft.NET\\Framework64\\v4.0.30319\\"}},
       8,
       kRegAsm},
      {"an empty InstallPath finds no RegAsm", {true}, {{k64, kFull, L"Install", 1u}, {k64, kFull, L"InstallPath", L""}},
       8},
      {"Full not installed, client profile is",
       {true},
       {{k64, kFull, L"Install", 0u}, {k64, kFull, L"Release", 528040u}, {k64, kClient, L"Install", 1u}},
       7},
      {"a 64-bit package reads the 64-bit view", {true}, {{k32, kFull, L"Install", 1u}}, -1},
      {"a 32-bit package reads the 32-bit view",
       {false},
       {{k64, kFull, L"Install", 1u}, {k32, kClient, L"Install", 1u}},
       7},
      {"1.0 by its policy key", {false}, {{k32, L"SOFTWARE\\Microsoft\\.NETFramework\\Policy\\v1.0"}}, 0},
      {"1.1 and 1.0",
       {false},
       {{k32, L"SOFTWARE\\Microsoft\\.NETFramework\\Policy\\v1.0"},
        {k32, L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v1.1.4322", L"Install", 1u}},
       1},
      {"2.0", {false}, {{k32, L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v2.0.50727", L"Install", 1u}}, 2},
      {"3.0",
       {false},
       {{k32, L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v3.0\\Setup", L"InstallSuccess", 1u}},
       3},
      {"3.5", {false}, {{k32, kNdp35, L"Install", 1u}}, 4},
      {"3.5 SP1", {false}, {{k32, kNdp35, L"Install", 1u}, {k32, kNdp35, L"SP", 1u}}, 6},
      {"3.5 SP1 client profile", {false}, {{k32, kClient35, L"Install", 1u}}, 5},
      {"3.5 and its SP1 client profile", {false}, {{k32, kNdp35, L"Install", 1u}, {k32, kClient35, L"Install", 1u}},
       5},
      // The client profile beside the full framework must not hide it: a
      // requirement of "3.5 SP1" is met on this machine.
      {"3.5 SP1 and the client profile",
       {false},
       {{k32, kNdp35, L"Install", 1u}, {k32, kNdp35, L"SP", 1u}, {k32, kClient35, L"Install", 1u}},
       6},
      {"an Install flag that is text counts for nothing", {false}, {{k32, kNdp35, L"Install", L"1"}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    setUp(s, c.facts);
    // Set after setUp and before each call, so every case starts from the same known RegAsm value.
    s.regAsmExe = kRegAsmBefore;
    EXPECT_EQ(detectDotNet(s, c.registry), c.expected);
    EXPECT_EQ(s.regAsmExe, c.regAsm);
  }
}

// ---------------------------------------------------------------------------

constexpr std::wstring_view kReader = L"SOFTWARE\\Adobe\\Acrobat Reader";
// The DC install folder is this key's default value, the empty value name in the tables below.
constexpr std::wstring_view kReaderDcPath = L"SOFTWARE\\Adobe\\Acrobat Reader\\DC\\InstallPath";

// Without a DC program, detectAdobeReader is expected to take the subkey names of Acrobat Reader
// in the 32-bit view: names like 11.0 compare by value, so 10.5 is above 10.10; four-digit names
// count as years and give their last two digits, so 2015 gives 15 and beats 11.0; any other name
// is skipped. With nothing usable the result is "0".
TEST(RuntimeAdobeReader, HighestNumberedKeyWithoutTheDcProgram) {
  struct Case {
    const char* what;
    std::vector<std::wstring> subkeys;
    std::wstring_view expected;
    bool view64 = k32;
  };
  const Case cases[] = {
      {"nothing", {}, L"0"},
      {"only names that are no numbers", {L"DC", L"x11", L"1.2.3", L"11."}, L"0"},
      {"one version", {L"9.0"}, L"9.0"},
      // A four-character version like "11.0" is not a year: it must not become ".0".
      {"the highest version, by value", {L"9.0", L"11.0", L"10.0", L"DC"}, L"11.0"},
      {"fractions compare as numbers", {L"10.10", L"10.5"}, L"10.5"},
      {"a year-named release by its last two digits", {L"11.0", L"2015"}, L"15"},
      {"the newest year", {L"2015", L"2017", L"abc"}, L"17"},
      {"a DC key without a program to read", {L"DC\\InstallPath", L"10.0"}, L"10.0"},
      {"the 64-bit view is not read", {L"11.0"}, L"0", k64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::wstring> keys;
    // Each name becomes a full key path; the entries carry no values, so the fake reports them
    // only as keys and subkeys.
    for (const auto& k : c.subkeys) keys.push_back(std::wstring(kReader) + L"\\" + k);
    std::vector<Entry> entries;
    // The Entry views point into keys, which lives until the FakeRegistry below has copied them.
    for (const auto& k : keys) entries.push_back({c.view64, k});
    Session s;
    EXPECT_EQ(detectAdobeReader(s, FakeRegistry(entries)), c.expected);
  }
}

TEST(RuntimeAdobeReader, DcProgramVersionFromItsInstallFolder) {
  test::ScratchFolder dir(L"reader");
  const std::wstring versioned = dir / L"versioned";
  const std::wstring plain = dir / L"plain";
  const std::wstring empty = dir / L"empty";
  for (const auto& folder : {versioned, plain, empty}) ASSERT_TRUE(platform::createFolder(folder));
  // Any program with a version resource stands in for the reader.
  ASSERT_TRUE(platform::copyFile(platform::systemFolder() + L"\\kernel32.dll", versioned + L"\\AcroRd32.exe"));
  // Text content has no version resource, which gives the case where no version can be read from
  // the program.
  test::writeFile(plain + L"\\AcroRd32.exe", "no resources here");
  // The expected text comes from the same fileVersionText, so the cases do not depend on which
  // kernel32.dll was copied.
  const std::wstring version = fileVersionText(versioned + L"\\AcroRd32.exe");
  ASSERT_FALSE(version.empty());
  // The same folder ending in a backslash, to check that such a folder still leads to the program.
  const std::wstring versionedSlash = versioned + L"\\";

  struct Case {
    const char* what;
    std::vector<Entry> entries;
    std::wstring expected;
  };
  const Case cases[] = {
      {"the program's file version", {{k32, kReaderDcPath, L"", versioned}}, version},
      {"a folder written with its backslash", {{k32, kReaderDcPath, L"", versionedSlash}}, version},
      {"a program without a version is 15", {{k32, kReaderDcPath, L"", plain}}, L"15"},
      {"the DC program wins over numbered keys",
       {{k32, kReaderDcPath, L"", versioned}, {k32, L"SOFTWARE\\Adobe\\Acrobat Reader\\2020"}},
       version},
      {"a folder without the program falls back to the numbered keys",
       {{k32, kReaderDcPath, L"", empty}, {k32, L"SOFTWARE\\Adobe\\Acrobat Reader\\11.0"}},
       L"11.0"},
      {"the 64-bit view is not read", {{k64, kReaderDcPath, L"", versioned}}, L"0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    // A 64-bit package, yet the last case shows the reader is still looked up in the 32-bit view
    // only.
    s.package64 = true;
    EXPECT_EQ(detectAdobeReader(s, FakeRegistry(c.entries)), c.expected);
  }
}

// ---------------------------------------------------------------------------

constexpr std::wstring_view kJre = L"SOFTWARE\\JavaSoft\\JRE";
constexpr std::wstring_view kJdk = L"SOFTWARE\\JavaSoft\\JDK";
constexpr std::wstring_view kOldJre = L"SOFTWARE\\JavaSoft\\Java Runtime Environment";
constexpr std::wstring_view kOldJdk = L"SOFTWARE\\JavaSoft\\Java Development Kit";

// detectJava is expected to read CurrentVersion under the new JDK and JRE keys in the 64-bit view
// whatever the package, preferring JDK unless -jreonly is given, and to fall back to the older
// Java Runtime Environment and Java Development Kit keys, in the package's own view, only when the
// new keys give nothing. A version starting 1. loses that prefix and anything after the next dot,
// so 1.8.0_202 gives 8, while the two-character 1. stays whole. An empty version counts as none;
// nothing found gives "0".
TEST(RuntimeJava, NewKeysThenOlderKeys) {
  struct Case {
    const char* what;
    SessionFacts facts;
    FakeRegistry registry;
    std::wstring_view expected;
  };
  const Case cases[] = {
      {"nothing", {}, {}, L"0"},
      {"Java 17 under JDK", {}, {{k64, kJdk, L"CurrentVersion", L"17"}}, L"17"},
      {"the development kit wins", {}, {{k64, kJre, L"CurrentVersion", L"11"}, {k64, kJdk, L"CurrentVersion", L"17"}},
       L"17"},
      {"-jreonly ignores the development kit",
       {false, L"-jreonly"},
       {{k64, kJre, L"CurrentVersion", L"11"}, {k64, kJdk, L"CurrentVersion", L"17"}},
       L"11"},
      {"the new keys are read in the 64-bit view, whatever the package",
       {false},
       {{k32, kJre, L"CurrentVersion", L"11"}, {k64, kJdk, L"CurrentVersion", L"21"}},
       L"21"},
      {"Java 1.8 only under the older key", {}, {{k32, kOldJre, L"CurrentVersion", L"1.8"}}, L"8"},
      {"the older development kit wins",
       {},
       {{k32, kOldJre, L"CurrentVersion", L"1.7"}, {k32, kOldJdk, L"CurrentVersion", L"1.8.0_202"}},
       L"8"},
      {"-jreonly with the older keys",
       {false, L"-jreonly"},
       {{k32, kOldJre, L"CurrentVersion", L"1.7"}, {k32, kOldJdk, L"CurrentVersion", L"1.8"}},
       L"7"},
      {"-jreonly and only a development kit", {false, L"-jreonly"}, {{k64, kJdk, L"CurrentVersion", L"17"}}, L"0"},
      {"the older keys only when the new ones give nothing",
       {},
       {{k64, kJre, L"CurrentVersion", L"11"}, {k32, kOldJdk, L"CurrentVersion", L"1.8"}},
       L"11"},
      {"an empty version is none", {}, {{k64, kJre, L"CurrentVersion", L""}, {k32, kOldJre, L"CurrentVersion", L"1.6"}},
       L"6"},
      {"a 64-bit package reads the older keys in the 64-bit view",
       {true},
       {{k32, kOldJre, L"CurrentVersion", L"1.6"}, {k64, kOldJre, L"CurrentVersion", L"1.8"}},
       L"8"},
      {"a 32-bit package reads them in the 32-bit view", {false}, {{k64, kOldJre, L"CurrentVersion", L"1.8"}}, L"0"},
      {"two characters stay whole", {}, {{k64, kJre, L"CurrentVersion", L"1."}}, L"1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    setUp(s, c.facts);
    EXPECT_EQ(detectJava(s, c.registry), c.expected);
  }
}

// ---------------------------------------------------------------------------

constexpr std::wstring_view kCompact35 = L"SOFTWARE\\Microsoft\\Microsoft SQL Server Compact Edition\\v3.5\\ENU";
constexpr std::wstring_view kCompact40 = L"SOFTWARE\\Microsoft\\Microsoft SQL Server Compact Edition\\v4.0\\ENU";

// detectSqlCompact is expected to read the ENU keys in the package's view: a DesktopRuntimeVersion
// of 3.5 under the v3.5 key gives 0 plus the service pack level, which may be text or a DWORD, so
// level 2 gives 2. A service pack without that version gives nothing, and a 4.0 version gives 3
// and wins over 3.5.
TEST(RuntimeSqlCompact, VersionAndServicePack) {
  struct Case {
    const char* what;
    bool package64;
    FakeRegistry registry;
    int expected;
  };
  const Case cases[] = {
      {"nothing", false, {}, -1},
      {"3.5", false, {{k32, kCompact35, L"DesktopRuntimeVersion", L"3.5.5692.0"}}, 0},
      {"3.5 SP1",
       false,
       {{k32, kCompact35, L"DesktopRuntimeVersion", L"3.5.5692.0"},
        {k32, kCompact35, L"DesktopRuntimeServicePackLevel", L"1"}},
       1},
      {"3.5 SP2 as a number",
       false,
       {{k32, kCompact35, L"DesktopRuntimeVersion", L"3.5.8080.0"},
        {k32, kCompact35, L"DesktopRuntimeServicePackLevel", 2u}},
       2},
      {"a service pack without 3.5", false, {{k32, kCompact35, L"DesktopRuntimeServicePackLevel", L"2"}}, -1},
      {"another version under the 3.5 key", false, {{k32, kCompact35, L"DesktopRuntimeVersion", L"3.0.1"}}, -1},
      {"4.0", true, {{k64, kCompact40, L"DesktopRuntimeVersion", L"4.0.8876.1"}}, 3},
      {"4.0 beside 3.5 SP2",
       true,
       {{k64, kCompact35, L"DesktopRuntimeVersion", L"3.5.8080.0"},
        {k64, kCompact35, L"DesktopRuntimeServicePackLevel", L"2"},
        {k64, kCompact40, L"DesktopRuntimeVersion", L"4.0.8876.1"}},
       3},
      {"a 64-bit package reads the 64-bit view", true, {{k32, kCompact40, L"DesktopRuntimeVersion", L"4.0.8876.1"}},
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    s.package64 = c.package64;
    EXPECT_EQ(detectSqlCompact(s, c.registry), c.expected);
  }
}

// ---------------------------------------------------------------------------

constexpr std::wstring_view kExpressInstance =
    L"SOFTWARE\\Microsoft\\Microsoft SQL Server\\SQLEXPRESS\\MSSQLServer\\CurrentVersion";

// The SQLEXPRESS instance's CurrentVersion is expected to map to a sqlExpressVersionName index by
// major and build: 9.00 builds run from 0 for 1399 to 4 for 5000, 10.50.4000.0 gives 11, and the
// 11.0 and 11.00 spellings of one build both give 13. Majors above 16 take the top index 18, while
// 8.00 and non-numeric text give -1.
TEST(RuntimeSqlExpress, InstanceVersion) {
  const struct {
    std::wstring_view version;
    int expected;
  } cases[] = {
      {L"9.00.1399.06", 0},  {L"9.00.2047.00", 1}, {L"9.00.3042.00", 2}, {L"9.00.4035.00", 3},
      {L"9.00.5000.00", 4},  {L"10.0.1600.22", 5}, {L"10.00.2531.00", 6}, {L"10.00.4000.00", 7},
      {L"10.00.5500.00", 8}, {L"10.50.1600.1", 9}, {L"10.50.2500.0", 10}, {L"10.50.4000.0", 11},
      {L"11.0.2100.60", 12}, {L"11.0.3000.0", 13}, {L"11.00.3000.00", 13}, {L"12.0.2000.8", 14},
      {L"13.0.1601.5", 15},  {L"14.0.1000.169", 16}, {L"15.0.2000.5", 17}, {L"16.0.1000.6", 18},
      {L"17.0.100.1", 18},   {L"8.00.194", -1},     {L"Express", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.version));
    Session s;
    // Each version is tried in the package's own view and then only in the other view, where it
    // must not be found.
    for (bool package64 : {false, true}) {
      s.package64 = package64;
      EXPECT_EQ(detectSqlExpress(s, FakeRegistry{{package64, kExpressInstance, L"CurrentVersion", c.version}}),
                c.expected);
      // The other view is never read.
      EXPECT_EQ(detectSqlExpress(s, FakeRegistry{{!package64, kExpressInstance, L"CurrentVersion", c.version}}), -1);
    }
  }
}

// Ends in a backslash, so sqlKey only appends the rest.
constexpr std::wstring_view kSql = L"SOFTWARE\\Microsoft\\Microsoft SQL Server\\";

std::wstring sqlKey(std::wstring_view rest) { return std::wstring(kSql) + std::wstring(rest); }

// Without a usable instance, detectSqlExpress is expected to go through release folders from
// newest to oldest: the client tools' CurrentVersion counts only when it belongs to that folder's
// release, and otherwise the product key's Version, then its CurrentVersion, is tried. A known
// instance version ends the search even when newer client tools exist, while an instance of
// unknown major leaves it to the client tools. A Session left at its defaults reads the 32-bit
// view.
TEST(RuntimeSqlExpress, ClientToolsAndProductKeysNewestFirst) {
  const std::wstring client160 = sqlKey(L"160\\Tools\\ClientSetup\\CurrentVersion");
  const std::wstring client150 = sqlKey(L"150\\Tools\\ClientSetup\\CurrentVersion");
  const std::wstring client120 = sqlKey(L"120\\Tools\\ClientSetup\\CurrentVersion");
  const std::wstring client100 = sqlKey(L"100\\Tools\\ClientSetup\\CurrentVersion");
  const std::wstring client90 = sqlKey(L"90\\Tools\\ClientSetup\\CurrentVersion");
  const std::wstring product130 = sqlKey(L"130\\SQLServer2016\\CurrentVersion");
  const std::wstring product110 = sqlKey(L"110\\SQLServer2012\\CurrentVersion");
  const std::wstring product100 = sqlKey(L"100\\SQLServer2008\\CurrentVersion");
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    int expected;
  };
  const Case cases[] = {
      {"2022 by any client version", {{k32, client160, L"CurrentVersion", L"16.0.1000.6"}}, 18},
      {"2019", {{k32, client150, L"CurrentVersion", L"15.0.2000.5"}}, 17},
      {"a product key when the client tools say nothing", {{k32, product130, L"Version", L"13.0.1601.5"}}, 15},
      {"a client version of another release gives nothing; older releases follow",
       {{k32, client120, L"CurrentVersion", L"11.0.2100.60"}, {k32, product110, L"Version", L"11.00.3000.00"}},
       13},
      {"2012 without a service pack", {{k32, product110, L"Version", L"11.0.2100.60"}}, 12},
      {"2008 R2 SP2 from the product's CurrentVersion",
       {{k32, product100, L"Version", L"9.0"}, {k32, product100, L"CurrentVersion", L"10.50.4000.0"}},
       11},
      {"2008 SP1", {{k32, client100, L"CurrentVersion", L"10.00.2531.00"}}, 6},
      {"2008", {{k32, client100, L"CurrentVersion", L"10.0.1600.22"}}, 5},
      {"2005 SP3", {{k32, client90, L"CurrentVersion", L"9.00.4035.00"}}, 3},
      {"2005", {{k32, client90, L"CurrentVersion", L"9.00.1399.06"}}, 0},
      {"the newest release is found first",
       {{k32, client90, L"CurrentVersion", L"9.00.5000.00"}, {k32, client150, L"CurrentVersion", L"15.0.2000.5"}},
       17},
      {"an instance of unknown major leaves it to the client tools",
       {{k32, kExpressInstance, L"CurrentVersion", L"8.00.194"}, {k32, client100, L"CurrentVersion", L"10.00.4000.00"}},
       7},
      {"the instance ends the search",
       {{k32, kExpressInstance, L"CurrentVersion", L"9.00.5000.00"},
        {k32, client150, L"CurrentVersion", L"15.0.2000.5"}},
       4},
      {"a release key without versions", {{k32, sqlKey(L"150")}}, -1},
      {"a 32-bit package reads the 32-bit view", {{k64, client150, L"CurrentVersion", L"15.0.2000.5"}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    EXPECT_EQ(detectSqlExpress(s, FakeRegistry(c.entries)), c.expected);
  }
}

// ---------------------------------------------------------------------------

constexpr std::wstring_view kRuntimes14x86 = L"SOFTWARE\\Microsoft\\VisualStudio\\14.0\\VC\\Runtimes\\x86";
constexpr std::wstring_view kRuntimes14x64 = L"SOFTWARE\\Microsoft\\VisualStudio\\14.0\\VC\\Runtimes\\x64";
constexpr std::wstring_view kRuntimes14ia64 = L"SOFTWARE\\Microsoft\\VisualStudio\\14.0\\VC\\Runtimes\\ia64";
constexpr std::wstring_view kRedist10x86 = L"SOFTWARE\\Microsoft\\VisualStudio\\10.0\\VC\\VCRedist\\x86";
constexpr std::wstring_view kRuntimes12x86 = L"SOFTWARE\\Microsoft\\VisualStudio\\12.0\\VC\\Runtimes\\x86";
constexpr std::wstring_view kRuntimes12x64 = L"SOFTWARE\\Microsoft\\VisualStudio\\12.0\\VC\\Runtimes\\x64";
constexpr std::wstring_view kRuntimes15x86 = L"SOFTWARE\\Microsoft\\VisualStudio\\15.0\\VC\\Runtimes\\x86";

// detectVisualCpp is expected to read keys in the 32-bit view for the package's platform: x86 for
// a 32-bit package, x64 and then ia64 for a 64-bit one. 10.0 VCRedist gives 0, 12.0 Runtimes 2 and
// the 15.0 key 6. The shared 14.0 key decides by its Version, with or without a leading v of
// either case: 14.0 gives 3, 14.16 gives 4, 14.29 gives 5, 14.36 and 14.38 give 6, and this
// overrides the 15.0 key. A shared key without a Version claims nothing, so older keys decide;
// alone, an unknown form gives -1.
TEST(RuntimeVisualCpp, KeysPerPlatformAndTheSharedKeyVersion) {
  struct Case {
    const char* what;
    bool package64;
    FakeRegistry registry;
    int expected;
  };
  const Case cases[] = {
      {"nothing", false, {}, -1},
      {"Visual Studio key only", false, {{k32, L"SOFTWARE\\Microsoft\\VisualStudio\\9.0"}}, -1},
      {"2010", false, {{k32, kRedist10x86}}, 0},
      {"2010 and 2013", false, {{k32, kRedist10x86}, {k32, kRuntimes12x86}}, 2},
      {"v14.29.30133.00 is 2019", false, {{k32, kRuntimes14x86, L"Version", L"v14.29.30133.00"}}, 5},
      {"v14.38 is 2022", false, {{k32, kRuntimes14x86, L"Version", L"v14.38.33130.00"}}, 6},
      {"v14.16 is 2017", false, {{k32, kRuntimes14x86, L"Version", L"V14.16.27012.06"}}, 4},
      {"14.0 is 2015, over older keys", false, {{k32, kRedist10x86}, {k32, kRuntimes14x86, L"Version", L"14.0.24215"}},
       3},
      {"the shared key overrides the 15.0 key",
       false,
       {{k32, kRuntimes15x86}, {k32, kRuntimes14x86, L"Version", L"v14.0.24215"}},
       3},
      {"15.0 key", false, {{k32, kRuntimes15x86}}, 6},
      // A shared key with no version to read claims no release of its own.
      {"shared key without a version", false, {{k32, kRuntimes12x86}, {k32, kRuntimes14x86}}, 2},
      {"shared key with a version of no known form", false, {{k32, kRuntimes14x86, L"Version", L"unknown"}}, -1},
      {"a 32-bit package ignores the x64 keys", false, {{k32, kRuntimes14x64, L"Version", L"v14.38"}}, -1},
      {"a 64-bit package reads the x64 keys",
       true,
       {{k32, kRuntimes12x64}, {k32, kRuntimes14x86, L"Version", L"v14.38"}},
       2},
      {"x64 in the 32-bit view", true, {{k32, kRuntimes14x64, L"Version", L"v14.36.32532.00"}}, 6},
      {"x64 in the 64-bit view is not read", true, {{k64, kRuntimes14x64, L"Version", L"v14.36.32532.00"}}, -1},
      {"ia64 without x64", true, {{k32, kRuntimes14ia64, L"Version", L"v14.29.30133.00"}}, 5},
      {"x64 before ia64",
       true,
       {{k32, kRuntimes14x64, L"Version", L"v14.0.24215"}, {k32, kRuntimes14ia64, L"Version", L"v14.29.30133.00"}},
       3},
      {"no ia64 for a 32-bit package", false, {{k32, kRuntimes14ia64, L"Version", L"v14.29.30133.00"}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    s.package64 = c.package64;
    EXPECT_EQ(detectVisualCpp(s, c.registry), c.expected);
  }
}

// ---------------------------------------------------------------------------

TEST(RuntimeVersionAtLeast, LeadingNumbersAndProductNames) {
  // versionAtLeast is expected to compare only the number before the first dot of each side, so
  // 7.9 is below 8 and 8 meets 8.5. A required product name maps to a number: DC 2021 to 21, met
  // by 23 but not 20; XI (11.0) to 11; X (10.0) to 10. Names match with exact case, so dc 2021
  // counts as 0 and is met by anything; empty or non-numeric text likewise counts as 0.
  const struct {
    std::wstring_view installed, required;
    bool expected;
  } cases[] = {
      {L"23.8.20470.0", L"DC 2021", true},
      {L"20.1", L"DC 2021", false},
      {L"15", L"DC 2015", true},
      {L"11.0", L"XI (11.0)", true},
      {L"10.0", L"XI (11.0)", false},
      {L"10", L"X (10.0)", true},
      {L"9.0", L"X (10.0)", false},
      {L"19", L"DC 2021", false},
      {L"19", L"dc 2021", true},  // names match exactly: this one is no number, so 0
      {L"8", L"8", true},
      {L"17", L"8", true},
      {L"7.9", L"8", false},  // only the numbers before the first "." count
      {L"8", L"8.5", true},
      {L"0", L"8", false},
      {L"", L"1", false},
      {L"abc", L"0", true},
      {L"5.0", L"", true},
  };
  for (const auto& c : cases) {
    // The trace reads like the comparison under test, e.g. 7.9 >= 8.
    SCOPED_TRACE(narrow(std::wstring(c.installed) + L" >= " + std::wstring(c.required)));
    EXPECT_EQ(versionAtLeast(c.installed, c.required), c.expected);
  }
}

// ---------------------------------------------------------------------------

TEST(RuntimeSystemRegistry, ReadsTheMachineInTheViewAsked) {
  // A name of its own under SOFTWARE\QX Tests, e.g. runtimes-4120-1, so concurrent runs do not
  // share keys.
  const std::wstring path = L"SOFTWARE\\QX Tests\\" + test::uniqueTestName(L"runtimes-");
  const std::wstring sub = path + L"\\Child";
  // The default value, Text, Number and Child go into the 64-bit view and Only32 alone into the
  // 32-bit view, so the two views hold different keys at the same path.
  test::setString(HKEY_LOCAL_MACHINE, path, L"", L"default", test::kView64);
  test::setString(HKEY_LOCAL_MACHINE, path, L"Text", L"C:\\Program", test::kView64);
  test::setDword(HKEY_LOCAL_MACHINE, path, L"Number", 7, test::kView64);
  test::createKey(HKEY_LOCAL_MACHINE, sub, test::kView64);
  test::setDword(HKEY_LOCAL_MACHINE, path, L"Only32", 1, test::kView32);

  // Reads go through the RuntimeRegistry interface that FakeRegistry implements above.
  const RuntimeRegistry& r = systemRuntimeRegistry();
  EXPECT_TRUE(r.keyExists(sub, k64));
  EXPECT_EQ(r.readString(path, L"", k64), L"default");
  EXPECT_EQ(r.readString(path, L"Text", k64), L"C:\\Program");
  EXPECT_EQ(r.readDword(path, L"Number", k64), 7u);
  EXPECT_EQ(r.readDword(path, L"Text", k64), std::nullopt);
  EXPECT_EQ(r.readString(path, L"Number", k64), std::nullopt);
  // Only the direct child; with one name no sort is needed.
  EXPECT_EQ(r.subkeyNames(path, k64), std::vector<std::wstring>{L"Child"});
  std::vector<std::wstring> values = r.valueNames(path, k64);
  std::sort(values.begin(), values.end());
  // The default value is listed under an empty name, which sorts first.
  EXPECT_EQ(values, (std::vector<std::wstring>{L"", L"Number", L"Text"}));

  // Child exists only in the 64-bit view, though path itself exists in both.
  EXPECT_FALSE(r.keyExists(sub, k32));
  EXPECT_EQ(r.readDword(path, L"Only32", k32), 1u);
  EXPECT_EQ(r.readDword(path, L"Only32", k64), std::nullopt);
  EXPECT_EQ(r.readDword(path, L"Number", k32), std::nullopt);

  // EXPECT failures do not leave the test, so this cleanup still runs; the two keyExists checks
  // then confirm nothing is left in either view.
  test::deleteEverywhere(path);
  EXPECT_FALSE(r.keyExists(path, k64));
  EXPECT_FALSE(r.keyExists(path, k32));
}


}  // namespace
}  // namespace qx
