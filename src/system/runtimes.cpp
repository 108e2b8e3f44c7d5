/*
 * Detects installed runtimes in HKEY_LOCAL_MACHINE through the RuntimeRegistry interface. For
 * .NET, SQL Server Compact, SQL Server Express and Visual C++ the result is an index into a name
 * table, where a higher index means newer and -1 means none found; scripts give their required
 * version as such an index. Adobe Reader and Java give version text instead, which versionAtLeast
 * compares by the number before the first dot. systemRuntimeRegistry supplies the real registry,
 * while every detect function accepts any RuntimeRegistry. detectDotNet also stores the RegAsm.exe
 * path in the session.
 */
#include "system/runtimes.h"

#include <algorithm>
#include <span>

#include "core/text.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "script/file_versions.h"

namespace qx {

namespace {

constexpr size_t npos = std::wstring_view::npos;

// The positions here are the indexes used by kCoreRuntimes, kFrameworkReleases and
// kOlderFrameworks, so inserting a name shifts all of them.
constexpr std::wstring_view kDotNetNames[] = {
    L"1.0",   L"1.1",   L"2.0",   L"3.0",   L"3.5",   L"3.5 SP1 Client", L"3.5 SP1", L"4.0 Client",
    L"4.0 Full", L"4.5", L"4.5.1", L"4.5.2", L"4.6", L"4.6.1",          L"4.6.2",   L"4.7",
    L"4.7.1", L"4.7.2", L"4.8",   L"5.0",   L"6.0",   L"7.0",            L"8.0",
};
constexpr std::wstring_view kSqlCompactNames[] = {L"3.5", L"3.5 SP1", L"3.5 SP2", L"4.0"};
constexpr std::wstring_view kSqlExpressNames[] = {
    L"2005",    L"2005 SP1",    L"2005 SP2",    L"2005 SP3", L"2005 SP4", L"2008", L"2008 SP1",
    L"2008 SP2", L"2008 SP3",   L"2008 R2",     L"2008 R2 SP1", L"2008 R2 SP2", L"2012", L"2012 SP1",
    L"2014",    L"2016",        L"2017",        L"2019",     L"2022",
};
constexpr std::wstring_view kVisualCppNames[] = {L"2010", L"2012", L"2013", L"2015", L"2017", L"2019", L"2022"};

// An index outside the table, such as -1 for "none found", gives an empty name.
std::wstring_view nameAt(std::span<const std::wstring_view> names, int index) {
  if (index < 0 || static_cast<size_t>(index) >= names.size()) return {};
  return names[static_cast<size_t>(index)];
}

// A version text that begins with `prefix` gives `index`.
struct PrefixIndex {
  std::wstring_view prefix;
  int index;
};

// Rows are tried in order, and an empty prefix matches any text.
std::optional<int> firstMatch(std::wstring_view version, std::span<const PrefixIndex> table) {
  for (const auto& row : table) {
    if (text::startsWithNoCase(version, row.prefix)) return row.index;
  }
  return std::nullopt;
}

// The number in front of the first ".", 0 when that is not a number.
int numberBeforeDot(std::wstring_view s) {
  // Examples: " 12.0.5 " gives 12, "8" (no dot) gives 8, and "abc" gives 0.
  s = text::trim(s);
  return text::parseInt32(s.substr(0, s.find(L'.'))).value_or(0);
}

std::wstring withBackslash(std::wstring folder) {
  // The folder must not be empty, because back() is called on it; both callers check this first.
  if (folder.back() != L'\\') folder += L'\\';
  return folder;
}

// A missing value or any value other than 1 counts as not set.
bool isOne(const RuntimeRegistry& r, std::wstring_view key, std::wstring_view name, bool view64) {
  return r.readDword(key, name, view64) == 1u;
}

// ---------------------------------------------------------------------------
// .NET

// Major version of the newest .NET runtime -> index; the first row also takes every later major.
constexpr struct {
  int major;
  int index;
} kCoreRuntimes[] = {{8, 22}, {7, 21}, {6, 20}, {5, 19}};

constexpr struct {
  uint32_t release;
  int index;
} kFrameworkReleases[] = {
    {528040, 18}, {461808, 17}, {461308, 16}, {460798, 15}, {394802, 14},
    {394254, 13}, {393295, 12}, {379893, 11}, {378675, 10}, {378389, 9},
};
constexpr int kFramework4Full = 8;
constexpr int kFramework4Client = 7;

constexpr std::wstring_view kNdp = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\";

// The frameworks before 4. `flag` (and `flag2`, when given) must be 1; an
// empty flag only asks for the key. A machine may carry several of them: the
// highest counts, so the full 3.5 SP1 framework is not hidden by the 3.5
// client profile that shipped beside it.
constexpr struct {
  std::wstring_view key;
  std::wstring_view flag;
  std::wstring_view flag2;
  int index;
} kOlderFrameworks[] = {
    {L"SOFTWARE\\Microsoft\\.NETFramework\\Policy\\v1.0", L"", L"", 0},
    {L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v1.1.4322", L"Install", L"", 1},
    {L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v2.0.50727", L"Install", L"", 2},
    {L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v3.0\\Setup", L"InstallSuccess", L"", 3},
    {L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v3.5", L"Install", L"", 4},
    {L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v3.5", L"Install", L"SP", 6},
    {L"SOFTWARE\\Microsoft\\NET Framework Setup\\DotNetClient\\v3.5", L"Install", L"", 5},
};

// The newer .NET runtimes register in the 32-bit view whatever their own bitness.
int newestCoreRuntime(const Session& s, const RuntimeRegistry& r) {
  // The package's bitness picks the x64 or x86 subkey. "-netruntime" switches from the desktop
  // runtime to Microsoft.NETCore.App.
  const std::wstring base =
      std::wstring(L"SOFTWARE\\dotnet\\Setup\\InstalledVersions\\") + (s.package64 ? L"x64" : L"x86");
  if (!r.keyExists(base, false)) return -1;
  const std::wstring key = base + (s.parameter(L"-netruntime") ? L"\\sharedfx\\Microsoft.NETCore.App"
                                                               : L"\\sharedfx\\Microsoft.WindowsDesktop.App");
  int largest = 0;
  // Every value name whose DWORD is 1 counts. With "6.0.25" and "8.0.1" both set, largest becomes
  // 8 and the answer is 22; with none set, largest stays 0 and the answer is -1.
  for (const std::wstring& name : r.valueNames(key, false)) {
    if (isOne(r, key, name, false)) largest = std::max(largest, numberBeforeDot(name));
  }
  for (const auto& row : kCoreRuntimes) {
    if (largest >= row.major) return row.index;
  }
  return -1;
}

int framework4Release(uint32_t release) {
  for (const auto& row : kFrameworkReleases) {
    if (release >= row.release) return row.index;
  }
  // A Release value below every row still means the full 4.0 framework.
  return kFramework4Full;
}

int olderFramework(const RuntimeRegistry& r, bool view64) {
  int found = -1;
  for (const auto& row : kOlderFrameworks) {
    const bool present = row.flag.empty() ? r.keyExists(row.key, view64) : isOne(r, row.key, row.flag, view64);
    // Example: v3.5 with Install and SP both 1, plus the client key, gives max(4, 6, 5) = 6.
    if (present && (row.flag2.empty() || isOne(r, row.key, row.flag2, view64))) found = std::max(found, row.index);
  }
  return found;
}

// ---------------------------------------------------------------------------
// Adobe Reader

constexpr std::wstring_view kReader = L"SOFTWARE\\Adobe\\Acrobat Reader";

// A subkey name such as "11.0" or "2015" read as a decimal number: its whole
// part and the digits of its fraction.
struct DecimalName {
  uint64_t whole = 0;
  std::wstring fraction;
};

// Examples: "11.0" gives whole 11 and fraction "0", "2015" gives 2015 with no fraction, and "DC"
// or "11.x" give nothing, so they are never chosen.
std::optional<DecimalName> decimalName(std::wstring_view name) {
  const size_t dot = name.find(L'.');
  const auto whole = text::parseDecimalU64(text::toUtf8(name.substr(0, dot)));
  if (!whole) return std::nullopt;
  DecimalName d{*whole, {}};
  if (dot != npos) {
    d.fraction = std::wstring(name.substr(dot + 1));
    if (!text::parseDecimalU64(text::toUtf8(d.fraction))) return std::nullopt;
  }
  return d;
}

bool greater(const DecimalName& a, const DecimalName& b) {
  if (a.whole != b.whole) return a.whole > b.whole;
  // Fractions compare digit by digit once the shorter is filled up with zeros.
  const size_t n = std::max(a.fraction.size(), b.fraction.size());
  std::wstring fa = a.fraction, fb = b.fraction;
  fa.resize(n, L'0');
  fb.resize(n, L'0');
  return fa > fb;
}

bool allDigits(std::wstring_view s) { return text::parseDecimalU64(text::toUtf8(s)).has_value(); }

// ---------------------------------------------------------------------------
// Java

std::optional<std::wstring> javaVersion(const RuntimeRegistry& r, std::wstring_view key, bool view64) {
  // A missing or blank CurrentVersion counts as absent, so the caller's next key gets its turn.
  auto v = r.readString(key, L"CurrentVersion", view64);
  if (!v || text::trim(*v).empty()) return std::nullopt;
  return v;
}

// ---------------------------------------------------------------------------
// SQL Server Express

constexpr std::wstring_view kSqlServer = L"SOFTWARE\\Microsoft\\Microsoft SQL Server\\";

// The instance's major version gives the release; its beginning can raise it to a service pack.
constexpr struct {
  int major;
  int index;
} kInstanceMajors[] = {{9, 0}, {10, 5}, {11, 12}, {12, 14}, {13, 15}, {14, 16}, {15, 17}, {16, 18}};
constexpr int kNewestExpress = 18;
constexpr PrefixIndex kInstanceRaises[] = {
    {L"9.00.2", 1},  {L"9.00.3", 2},   {L"9.00.4", 3},   {L"9.00.5", 4},  {L"10.00.2", 6},  {L"10.00.4", 7},
    {L"10.00.5", 8}, {L"10.5", 9},     {L"10.50.2", 10}, {L"10.50.4", 11}, {L"11.0.3", 13}, {L"11.00.3", 13},
};

// Trace of "10.50.4000.0": major 10 gives 5, the prefix "10.5" raises it to 9 and "10.50.4" raises
// it to 11. A major above every row, such as 17, gives 18. A major below every row, such as 8,
// gives nothing.
std::optional<int> expressInstance(std::wstring_view version) {
  const int major = numberBeforeDot(version);
  std::optional<int> index;
  if (major >= kInstanceMajors[std::size(kInstanceMajors) - 1].major) index = kNewestExpress;
  for (const auto& row : kInstanceMajors) {
    if (row.major == major) index = row.index;
  }
  if (!index) return std::nullopt;
  for (const auto& raise : kInstanceRaises) {
    if (text::startsWithNoCase(version, raise.prefix)) index = std::max(*index, raise.index);
  }
  return index;
}

// First matching row wins.
constexpr PrefixIndex kTests160[] = {{L"", 18}};
constexpr PrefixIndex kTests150[] = {{L"15.", 17}};
constexpr PrefixIndex kTests140[] = {{L"14.", 16}};
constexpr PrefixIndex kTests130[] = {{L"13.", 15}};
constexpr PrefixIndex kTests120[] = {{L"12.", 14}};
constexpr PrefixIndex kTests110[] = {{L"11.0.3", 13}, {L"11.00.3", 13}, {L"11.", 12}};
constexpr PrefixIndex kTests100[] = {{L"10.50.4", 11}, {L"10.50.2", 10}, {L"10.50", 9}, {L"10.00.5", 8},
                                     {L"10.00.4", 7},  {L"10.00.2", 6},  {L"10.0", 5}};
constexpr PrefixIndex kTests90[] = {{L"9.00.5", 4}, {L"9.00.4", 3}, {L"9.00.3", 2}, {L"9.00.2", 1}, {L"9.0", 0}};

// Per version number, newest first: the client tools' version, then the
// product's own key (none for 90).
constexpr struct {
  std::wstring_view number;
  std::wstring_view product;
  std::wstring_view productValue;
  std::span<const PrefixIndex> tests;
} kSqlReleases[] = {
    {L"160", L"SQLServer2022\\CurrentVersion", L"Version", kTests160},
    {L"150", L"SQLServer2019\\CurrentVersion", L"Version", kTests150},
    {L"140", L"SQLServer2017\\CurrentVersion", L"Version", kTests140},
    {L"130", L"SQLServer2016\\CurrentVersion", L"Version", kTests130},
    {L"120", L"SQLServer2014\\CurrentVersion", L"Version", kTests120},
    {L"110", L"SQLServer2012\\CurrentVersion", L"Version", kTests110},
    {L"100", L"SQLServer2008\\CurrentVersion", L"CurrentVersion", kTests100},
    {L"90", L"", L"", kTests90},
};

// Nothing is returned both when the value is missing and when no prefix matches, so the caller
// goes on to the next source.
std::optional<int> testedValue(const RuntimeRegistry& r, const std::wstring& key, std::wstring_view name,
                               bool view64, std::span<const PrefixIndex> tests) {
  const auto value = r.readString(key, name, view64);
  if (!value) return std::nullopt;
  return firstMatch(*value, tests);
}

// ---------------------------------------------------------------------------
// Visual C++

constexpr std::wstring_view kVisualStudio = L"SOFTWARE\\Microsoft\\VisualStudio";

// Keys of the redistributables before 2015 (and one after), each followed by the platform name.
constexpr struct {
  std::wstring_view key;
  int index;
} kVisualCppKeys[] = {
    {L"\\10.0\\VC\\VCRedist\\", 0},
    {L"\\11.0\\VC\\Runtimes\\", 1},
    {L"\\12.0\\VC\\Runtimes\\", 2},
    {L"\\15.0\\VC\\Runtimes\\", 6},
};
// 2015 and later share one key; its version tells them apart.
constexpr PrefixIndex kVisualCpp14[] = {{L"14.0", 3}, {L"14.1", 4}, {L"14.2", 5}, {L"14.", 6}};

// ---------------------------------------------------------------------------

class SystemRuntimeRegistry final : public RuntimeRegistry {
 public:
  // Every read goes to HKEY_LOCAL_MACHINE; view64 selects the 64-bit view, otherwise the 32-bit
  // one is used.
  bool keyExists(std::wstring_view key, bool view64) const override {
    return platform::regKeyExists(HKEY_LOCAL_MACHINE, key, view(view64));
  }
  std::optional<std::wstring> readString(std::wstring_view key, std::wstring_view name, bool view64) const override {
    return platform::readRegString(HKEY_LOCAL_MACHINE, key, name, view(view64));
  }
  std::optional<uint32_t> readDword(std::wstring_view key, std::wstring_view name, bool view64) const override {
    return platform::readRegDword(HKEY_LOCAL_MACHINE, key, name, view(view64));
  }
  std::vector<std::wstring> subkeyNames(std::wstring_view key, bool view64) const override {
    return platform::regSubkeyNames(HKEY_LOCAL_MACHINE, key, view(view64));
  }
  std::vector<std::wstring> valueNames(std::wstring_view key, bool view64) const override {
    return platform::regValueNames(HKEY_LOCAL_MACHINE, key, view(view64));
  }

 private:
  static platform::RegView view(bool view64) { return view64 ? platform::RegView::Wow64 : platform::RegView::Wow32; }
};

}  // namespace

// A single function-local instance is created on the first call and shared after that.
const RuntimeRegistry& systemRuntimeRegistry() {
  static const SystemRuntimeRegistry registry;
  return registry;
}

int detectDotNet(Session& s, const RuntimeRegistry& r) {
  const bool view64 = s.package64;
  int index = newestCoreRuntime(s, r);
  const std::wstring full = std::wstring(kNdp) + L"v4\\Full";
  if (r.keyExists(full, view64)) {
    // An empty folder would make "\RegAsm.exe", a file at the root of whatever drive is current.
    const auto folder = r.readString(full, L"InstallPath", view64);
    if (folder && !folder->empty()) s.regAsmExe = withBackslash(*folder) + L"RegAsm.exe";
    if (index < 0 && isOne(r, full, L"Install", view64)) {
      const auto release = r.readDword(full, L"Release", view64);
      index = release ? framework4Release(*release) : kFramework4Full;
    }
  }
  if (index < 0 && isOne(r, std::wstring(kNdp) + L"v4\\Client", L"Install", view64)) index = kFramework4Client;
  if (index < 0) index = olderFramework(r, view64);
  return index;
}

// For DC, the InstallPath key's default value names the folder holding AcroRd32.exe, whose file
// version is the answer ("15" when the file has none). Otherwise the answer is the highest decimal
// subkey, and "0" when there is none.
std::wstring detectAdobeReader(const Session&, const RuntimeRegistry& r) {
  const std::wstring dc = std::wstring(kReader) + L"\\DC";
  const std::wstring dcInstallPath = dc + L"\\InstallPath";
  if (r.keyExists(dc, false) && r.keyExists(dcInstallPath, false)) {
    const auto folder = r.readString(dcInstallPath, L"", false);
    if (folder && !folder->empty()) {
      const std::wstring exe = withBackslash(*folder) + L"AcroRd32.exe";
      if (platform::fileExists(exe)) {
        const std::wstring version = fileVersionText(exe);
        return version.empty() ? L"15" : version;
      }
    }
  }

  std::optional<DecimalName> best;
  std::wstring bestName;
  for (const std::wstring& name : r.subkeyNames(kReader, false)) {
    const auto value = decimalName(name);
    if (value && (!best || greater(*value, *best))) {
      best = value;
      bestName = name;
    }
  }
  if (!best) return L"0";
  // Year-named releases ("2015", "2017") count by their last two digits, like
  // the DC file versions; a four-character name like "11.0" is not a year.
  if (bestName.size() == 4 && allDigits(bestName)) return bestName.substr(2);
  return bestName;
}

// The 64-bit JRE key is read first; the JDK key, unless "-jreonly" is given, replaces it when
// present. The older keys in the package's view are consulted only when both gave nothing.
std::wstring detectJava(const Session& s, const RuntimeRegistry& r) {
  const bool jreOnly = s.parameter(L"-jreonly");
  std::wstring result = L"0";
  if (auto v = javaVersion(r, L"SOFTWARE\\JavaSoft\\JRE", true)) result = *v;
  if (!jreOnly) {
    if (auto v = javaVersion(r, L"SOFTWARE\\JavaSoft\\JDK", true)) result = *v;
  }
  if (result == L"0") {
    if (auto v = javaVersion(r, L"SOFTWARE\\JavaSoft\\Java Runtime Environment", s.package64)) result = *v;
    if (!jreOnly) {
      if (auto v = javaVersion(r, L"SOFTWARE\\JavaSoft\\Java Development Kit", s.package64)) result = *v;
    }
  }
  // Java up to 8 calls itself "1.x".
  if (result.size() > 2 && result.starts_with(L"1.")) result = result.substr(2, 1);
  return result;
}

// 3.5 gives 0, raised to 1 or 2 by a service pack level that starts with "1" or "2". A 4.x runtime
// overrides whatever 3.5 gave and yields 3.
int detectSqlCompact(const Session& s, const RuntimeRegistry& r) {
  const bool view64 = s.package64;
  constexpr std::wstring_view kCompact = L"SOFTWARE\\Microsoft\\Microsoft SQL Server Compact Edition\\";
  int index = -1;
  const std::wstring v35 = std::wstring(kCompact) + L"v3.5\\ENU";
  const auto version35 = r.readString(v35, L"DesktopRuntimeVersion", view64);
  if (version35 && version35->starts_with(L"3.5")) {
    index = 0;
    // The service pack level is text on some machines and a number on others.
    std::optional<std::wstring> level = r.readString(v35, L"DesktopRuntimeServicePackLevel", view64);
    if (!level) {
      if (const auto n = r.readDword(v35, L"DesktopRuntimeServicePackLevel", view64)) level = text::fromUInt(*n);
    }
    constexpr PrefixIndex kServicePacks[] = {{L"1", 1}, {L"2", 2}};
    if (level) index = firstMatch(*level, kServicePacks).value_or(index);
  }
  const auto version40 = r.readString(std::wstring(kCompact) + L"v4.0\\ENU", L"DesktopRuntimeVersion", view64);
  if (version40 && version40->starts_with(L"4.")) index = 3;
  return index;
}

// The SQLEXPRESS instance decides when its version is recognised. Otherwise releases are tried
// newest first: for each present key, the client tools version is tested before the product key,
// and the first match wins.
int detectSqlExpress(const Session& s, const RuntimeRegistry& r) {
  const bool view64 = s.package64;
  const auto instance =
      r.readString(std::wstring(kSqlServer) + L"SQLEXPRESS\\MSSQLServer\\CurrentVersion", L"CurrentVersion", view64);
  if (instance) {
    if (const auto index = expressInstance(*instance)) return *index;
  }
  for (const auto& release : kSqlReleases) {
    const std::wstring key = std::wstring(kSqlServer) + std::wstring(release.number);
    if (!r.keyExists(key, view64)) continue;
    if (const auto index =
            testedValue(r, key + L"\\Tools\\ClientSetup\\CurrentVersion", L"CurrentVersion", view64, release.tests))
      return *index;
    if (release.product.empty()) continue;
    if (const auto index =
            testedValue(r, key + L"\\" + std::wstring(release.product), release.productValue, view64, release.tests))
      return *index;
  }
  return -1;
}

int detectVisualCpp(const Session& s, const RuntimeRegistry& r) {
  if (!r.keyExists(kVisualStudio, false)) return -1;
  const std::wstring runtimes14 = std::wstring(kVisualStudio) + L"\\14.0\\VC\\Runtimes\\";
  std::wstring platformName = s.package64 ? L"x64" : L"x86";
  // A 64-bit package falls back to ia64 only when the 14.0 runtimes have an ia64 key and no x64
  // key.
  if (s.package64 && !r.keyExists(runtimes14 + L"x64", false) && r.keyExists(runtimes14 + L"ia64", false))
    platformName = L"ia64";

  int index = -1;
  // The rows ascend by index, so the last key found, which is the newest, decides.
  for (const auto& row : kVisualCppKeys) {
    if (r.keyExists(std::wstring(kVisualStudio) + std::wstring(row.key) + platformName, false)) index = row.index;
  }
  const std::wstring key14 = runtimes14 + platformName;
  if (r.keyExists(key14, false)) {
    std::wstring version = r.readString(key14, L"Version", false).value_or(L"");
    if (version.size() > 1 && text::startsWithNoCase(version, L"v")) version.erase(0, 1);
    const size_t dot = version.find(L'.');
    // Trace: "v14.29.30133" loses its "v" and is cut to "14.2", giving 5 (2019). "14.38.1" becomes
    // "14.3" and matches "14.", giving 6.
    if (dot != npos) version.resize(std::min(version.size(), dot + 2));
    // A key without a readable 14.x version proves no particular release, so
    // it cannot claim the newest one.
    index = firstMatch(version, kVisualCpp14).value_or(index);
  }
  return index;
}

// Examples: installed "11.0.23" against "XI (11.0)" compares 11 >= 11, which holds, and "15"
// against "DC 2020" compares 15 >= 20, which fails. A required text with no leading number counts
// as 0, which any installed version meets.
bool versionAtLeast(std::wstring_view installed, std::wstring_view required) {
  // Product names a script may give for Adobe Reader; exact spelling only.
  static constexpr struct {
    std::wstring_view name;
    std::wstring_view version;
  } kProductNames[] = {
      {L"X (10.0)", L"10"}, {L"XI (11.0)", L"11"}, {L"DC 2015", L"15"}, {L"DC 2018", L"18"},
      {L"DC 2019", L"19"},  {L"DC 2020", L"20"},   {L"DC 2021", L"21"},
  };
  for (const auto& p : kProductNames) {
    if (required == p.name) {
      required = p.version;
      break;
    }
  }
  return numberBeforeDot(installed) >= numberBeforeDot(required);
}

std::wstring_view dotNetVersionName(int index) { return nameAt(kDotNetNames, index); }
std::wstring_view sqlCompactVersionName(int index) { return nameAt(kSqlCompactNames, index); }
std::wstring_view sqlExpressVersionName(int index) { return nameAt(kSqlExpressNames, index); }
std::wstring_view visualCppVersionName(int index) { return nameAt(kVisualCppNames, index); }

}  // namespace qx
