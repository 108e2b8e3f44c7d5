/*
 * Decides whether a newly unpacked file replaces an installed one, and maps setup parameters onto
 * version rules. Version resources decide first. When either file lacks one, the archive entry's
 * stored date is validated and compared with the installed file's local last-write time.
 */
#include "script/file_versions.h"

#include <optional>

#include "platform/files.h"
#include "platform/version_info.h"

namespace qx {
namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The stored time of an archive entry, when its fields make a real date.
std::optional<platform::LocalDateTime> entryTime(const DosDateTime& t) {
  // February gets one extra day in leap years: 2024 and 2000 have 29 days, while 1900 (divisible
  // by 100 but not 400) has 28.
  static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int month = t.month();
  if (month < 1 || month > 12) return std::nullopt;
  const int days = kDaysInMonth[month - 1] + (month == 2 && isLeapYear(t.year()) ? 1 : 0);
  // Any field out of range gives nothing, and isNewerFile then lets the new file replace.
  if (t.day() < 1 || t.day() > days || t.hour() > 23 || t.minute() > 59 || t.second() > 59) return std::nullopt;
  return platform::LocalDateTime{t.year(), month, t.day(), t.hour(), t.minute(), t.second()};
}

}  // namespace

VersionRules versionRules(const Session& s) {
  VersionRules rules;
  rules.doubleDots = s.parameter(L"-doubledots");
  rules.hyphenIsSeparator = s.parameter(L"-verhyphen");
  rules.simpleVersioning = s.parameter(L"-simpleversioning");
  rules.keepMetadata = s.parameter(L"-noremovemetadata");
  return rules;
}

std::wstring fileVersionText(std::wstring_view path) {
  if (!platform::fileExists(path)) return {};
  const auto words = platform::fileVersionWords(path);
  if (!words) return {};
  return formatFileVersion(words->mostSignificant, words->leastSignificant);
}

bool isNewerFile(std::wstring_view newFile, std::wstring_view existingFile, const DosDateTime& newFileDate) {
  const std::wstring newVersion = fileVersionText(newFile);
  const std::wstring existingVersion = fileVersionText(existingFile);
  // The versions decide only when both files have one. If either lacks a version, the times
  // decide, even when the other file has one.
  if (!newVersion.empty() && !existingVersion.empty()) {
    return isNewerVersion(newVersion, existingVersion, false);
  }
  const auto entry = entryTime(newFileDate);
  const auto existing = platform::lastWriteLocalTime(existingFile);
  // A missing installed file or an impossible entry date cannot be compared, so the new file
  // replaces.
  if (!entry || !existing) return true;
  // The comparison is strict, so an entry stamped at the same second as the installed file does
  // not replace it.
  return *entry > *existing;
}

}  // namespace qx
