// Version texts: reading and comparing arbitrary texts never fails, the order
// is antisymmetric, and a formatted version reads back as itself.
//
// Input: one byte of rule switches, then UTF-8 texts separated by line breaks;
// the first two are compared, all of them go to highestVersionName.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "core/versions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  qx::VersionRules rules;
  rules.doubleDots = (data[0] & 1) != 0;
  rules.hyphenIsSeparator = (data[0] & 2) != 0;
  rules.simpleVersioning = (data[0] & 4) != 0;
  rules.keepMetadata = (data[0] & 8) != 0;
  const std::wstring input = qx::text::fromUtf8(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  const std::vector<std::wstring> names = qx::text::split(input, L"\n");

  for (const std::wstring& name : names) {
    const qx::VersionParts parts = qx::parseVersion(name, rules);
    for (uint32_t part : parts) {
      if (part > 2147483647u) std::abort();
    }
    if (qx::parseVersion(qx::formatVersion(parts), rules) != parts) std::abort();
    if (qx::compareVersions(name, name, rules) != 0) std::abort();
  }

  const std::wstring& a = names[0];
  const std::wstring& b = names.size() > 1 ? names[1] : names[0];
  const int ab = qx::compareVersions(a, b, rules);
  const int ba = qx::compareVersions(b, a, rules);
  if ((ab > 0) != (ba < 0) || (ab == 0) != (ba == 0)) std::abort();
  if (qx::isNewerVersion(a, b, false, rules) != (ab > 0)) std::abort();
  if (qx::isNewerVersion(a, b, true, rules) != (ab >= 0)) std::abort();

  const std::wstring best = qx::highestVersionName(names, rules);
  bool found = best == L"0";
  for (const std::wstring& name : names) found = found || name == best;
  if (!found) std::abort();
  for (const std::wstring& name : names) {
    if (qx::parseVersion(name, rules) > qx::parseVersion(best, rules) && names.size() > 1) std::abort();
  }
  return 0;
}
