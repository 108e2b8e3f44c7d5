#pragma once
// Which versions of the runtimes a package may demand are installed: .NET,
// Adobe Reader, Java, SQL Server Compact and Express, Visual C++. Everything
// is read from HKEY_LOCAL_MACHINE (and one file version); nothing is changed.
//
// The answers come in two forms: an index into a fixed table of version
// names (-1 when nothing is found; a requirement is met by any index at least
// as high), or a version text compared with versionAtLeast.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"

namespace qx {

// Read-only view of HKEY_LOCAL_MACHINE for the detections; `view64` chooses the 64-bit view.
class RuntimeRegistry {
 public:
  virtual ~RuntimeRegistry() = default;
  virtual bool keyExists(std::wstring_view key, bool view64) const = 0;
  // A string value; "" name = default value. Nothing when missing or not a string.
  virtual std::optional<std::wstring> readString(std::wstring_view key, std::wstring_view name,
                                                 bool view64) const = 0;
  // A REG_DWORD value. Nothing when missing or of another type.
  virtual std::optional<uint32_t> readDword(std::wstring_view key, std::wstring_view name, bool view64) const = 0;
  virtual std::vector<std::wstring> subkeyNames(std::wstring_view key, bool view64) const = 0;
  virtual std::vector<std::wstring> valueNames(std::wstring_view key, bool view64) const = 0;
};

// The machine's HKLM.
const RuntimeRegistry& systemRuntimeRegistry();

// .NET index: the newest .NET (Core) runtime, else the .NET Framework. With
// the setup parameter -netruntime the core runtime counts instead of the
// desktop runtime. Also sets s.regAsmExe when the Framework 4 names its
// install folder.
int detectDotNet(Session& s, const RuntimeRegistry& r = systemRuntimeRegistry());
// Adobe Reader's version text, "0" when none.
std::wstring detectAdobeReader(const Session& s, const RuntimeRegistry& r = systemRuntimeRegistry());
// Java's version text ("8", "17"), "0" when none; -jreonly ignores development kits.
std::wstring detectJava(const Session& s, const RuntimeRegistry& r = systemRuntimeRegistry());
int detectSqlCompact(const Session& s, const RuntimeRegistry& r = systemRuntimeRegistry());
int detectSqlExpress(const Session& s, const RuntimeRegistry& r = systemRuntimeRegistry());
int detectVisualCpp(const Session& s, const RuntimeRegistry& r = systemRuntimeRegistry());

// Whether an installed version text meets a required one. Only the numbers
// before the first "." count; the required text may be a product name such
// as "XI (11.0)" or "DC 2021".
bool versionAtLeast(std::wstring_view installed, std::wstring_view required);

// Names of the version indexes as shown to the user; empty for an index outside the table.
std::wstring_view dotNetVersionName(int index);
std::wstring_view sqlCompactVersionName(int index);
std::wstring_view sqlExpressVersionName(int index);
std::wstring_view visualCppVersionName(int index);

}  // namespace qx
