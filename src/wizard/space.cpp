/*
 * Computes the byte counts and texts the destination page shows. formatSize turns a count into
 * text in the largest whole unit, and freeDiskSpace asks the system about a drive root. The
 * component functions read field 3 of each [Components] entry, where "$SIZE" stands for one of the
 * package sizes held in the session. selectedComponentsSpace walks the checked items of the
 * choices model, and recalculateRequiredSpace stores its sum only when the script asks for it.
 */
#include "wizard/space.h"

#include <cstdio>

#include "core/list_entry.h"
#include "core/text.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "script/components.h"

namespace qx {

namespace {

constexpr size_t npos = std::wstring::npos;

// Divides in floating point, prints two decimals, then swaps the printed point for the user's
// separator: 1536 bytes over 1024 gives "1.50", or "1,50" with a comma.
std::wstring twoDecimals(int64_t bytes, int64_t unit, std::wstring_view decimalSeparator) {
  wchar_t buffer[64];
  std::swprintf(buffer, 64, L"%.2f", static_cast<double>(bytes) / static_cast<double>(unit));
  return text::replaceAll(buffer, L".", decimalSeparator);
}

std::wstring componentEntry(const Session& s, size_t k) {
  return s.script.readString(L"Components", text::fromUInt(k));
}

int64_t number(std::wstring_view field) { return text::parseInt64(field).value_or(0); }

// The size of the content an entry names, for a "$SIZE" field.
int64_t markerSize(const Session& s, std::wstring_view upperEntry) {
  // The tests run in this order, so an entry naming both $SOURCEDIR and $ALLFILES counts the
  // total; an entry with none of these markers counts 0.
  if (upperEntry.find(L"$ALLFILES") != npos || upperEntry.find(L"$TOTALFILES") != npos) return s.sizes.totalSize;
  if (upperEntry.find(L"$SOURCEDIR") != npos) return s.sizes.sourceSize;
  if (upperEntry.find(L"$ADDONFILES") != npos) return s.sizes.addonSize;
  if (upperEntry.find(L"$DATAFILE") != npos) return s.sizes.totalSize;
  return 0;
}

}  // namespace

std::wstring formatSize(int64_t bytes, std::wstring_view decimalSeparator) {
  constexpr int64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
  // Integer division picks the largest unit with at least one whole multiple: 5767168 bytes gives
  // 5 at MB, so "5.50 MB"; 1023 bytes reaches no unit and reads "1023 bytes".
  if (bytes / kGB > 0) return twoDecimals(bytes, kGB, decimalSeparator) + L" GB";
  if (bytes / kMB > 0) return twoDecimals(bytes, kMB, decimalSeparator) + L" MB";
  if (bytes / kKB > 0) return twoDecimals(bytes, kKB, decimalSeparator) + L" KB";
  if (bytes != 0) return text::fromInt(bytes) + L" bytes";
  return L"0 byte";
}

std::wstring formatSize(int64_t bytes) { return formatSize(bytes, platform::userDecimalSeparator()); }

uint64_t freeDiskSpace(std::wstring_view path) {
  // Only a path starting with a drive letter and colon has a root to ask about: "D:\Games" asks
  // for "D:\", while a share path gives 0.
  if (path.size() < 2 || path[1] != L':') return 0;
  return platform::freeBytesForUser(std::wstring(1, path[0]) + L":\\").value_or(0);
}

int64_t componentSize(const Session& s, size_t k) {
  const std::wstring size = componentField(s, k, 3);
  if (size.empty()) return 0;
  if (text::equalsNoCase(size, L"$SIZE")) return markerSize(s, text::toUpper(componentEntry(s, k)));
  return number(size);
}

int64_t selectedComponentsSpace(const Session& s) {
  int64_t sum = 0;
  const std::vector<ComponentChoice>& items = s.choices.components;
  for (size_t k = 0; k < items.size(); ++k) {
    if (!items[k].checked) continue;
    const std::wstring entry = text::toUpper(componentEntry(s, k));
    if (entry.empty()) continue;
    const std::wstring size = text::toUpper(componentField(s, k, 3));
    const auto value = [&](int64_t marker) { return size.find(L"$SIZE") != npos ? marker : number(size); };
    // An all-files entry assigns rather than adds: with 100 from a $SOURCEDIR item before it and a
    // total of 500, the sum becomes 500, and later checked items add on top.
    if (entry.find(L"$ALLFILES") != npos || entry.find(L"TOTALFILES") != npos) {
      sum = value(s.sizes.totalSize);
    } else if (entry.find(L"$SOURCEDIR") != npos) {
      sum += value(s.sizes.sourceSize);
    } else if (entry.find(L"$ADDONFILES") != npos) {
      sum += value(s.sizes.addonSize);
    } else if (!size.empty() && size != L"$SIZE") {
      sum += number(size);
    }
  }
  return sum;
}

bool recalculateRequiredSpace(Session& s) {
  if (!s.script.readBool(L"Setup", L"CalcCompoSize", false)) return false;
  s.sizes.requiredSpace = selectedComponentsSpace(s);
  return true;
}

}  // namespace qx
