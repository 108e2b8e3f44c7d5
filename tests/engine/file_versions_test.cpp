/*
 * Tests fileVersionText, isNewerFile and versionRules. Files are built in a Scratch folder under
 * the temp folder, either as plain bytes or through writeVersionedFile, and their last-write times
 * are set directly, so versions and times can be chosen case by case. When both files carry a
 * version, isNewerFile decides by version. Otherwise it compares the entry's DosDateTime with the
 * installed file's write time, and a missing installed file counts as replaceable. versionRules
 * reads its flags from the session's SetupParameters.
 */
#include "script/file_versions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

#include "engine/system_files.h"
#include "platform/files.h"
#include "platform/version_info.h"
#include "platform/win.h"

namespace qx {
namespace {

using test::systemFile;
using test::versionWords;
using test::writeVersionedFile;

// Used only for trace messages: printable ASCII is kept and anything else becomes '?'.
std::string narrow(std::wstring_view s) {
  std::string out;
  for (wchar_t c : s) out.push_back(c >= 32 && c < 127 ? static_cast<char>(c) : '?');
  return out;
}

// A folder of its own under the temporary folder, removed with its files.
class Scratch {
 public:
  // Tries suffixes _0, _1, … until createFolder succeeds, so a folder left by an earlier run with
  // the same process id does not collide.
  Scratch() {
    for (int i = 0;; ++i) {
      path_ = platform::tempFolder() + L"\\qxver" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(i);
      if (platform::createFolder(path_)) break;
    }
  }
  ~Scratch() { removeTree(path_); }
  // Only builds the path; nothing is created.
  std::wstring operator/(std::wstring_view name) const { return path_ + L"\\" + std::wstring(name); }
  const std::wstring& path() const { return path_; }

 private:
  // Depth first: a folder's contents are removed before the folder itself, so it is empty when
  // removeFolder runs.
  static void removeTree(const std::wstring& folder) {
    for (const auto& item : platform::listFolder(folder)) {
      const std::wstring p = folder + L"\\" + item.name;
      if (item.isFolder()) removeTree(p);
      else platform::deleteFile(p);
    }
    platform::removeFolder(folder);
  }
  std::wstring path_;
};

// The file has no version resource, so it counts as unversioned. A failed ASSERT returns only from
// this helper.
void writePlainFile(const std::wstring& path) { ASSERT_TRUE(platform::writeFileBytes(path, "no resources here")); }

// Sets a file's last-write time from a local time to the second, as another
// program might have left it (not necessarily on the two-second grid of ZIP).
void setLocalWriteTime(const std::wstring& path, const platform::LocalDateTime& t) {
  // Value-initialising the struct leaves milliseconds and the weekday at zero.
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(t.year);
  st.wMonth = static_cast<WORD>(t.month);
  st.wDay = static_cast<WORD>(t.day);
  st.wHour = static_cast<WORD>(t.hour);
  st.wMinute = static_cast<WORD>(t.minute);
  st.wSecond = static_cast<WORD>(t.second);
  FILETIME local, utc;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &local));
  // SetFileTime takes UTC, so the local time is converted first.
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
  // extendedPath lets deep paths open. FILE_WRITE_ATTRIBUTES is the only access needed to set
  // times.
  platform::UniqueHandle h(CreateFileW(platform::extendedPath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(h);
  // Only the last-write time changes; the creation and access times are passed as null and stay as
  // they were.
  ASSERT_TRUE(SetFileTime(h.get(), nullptr, nullptr, &utc));
}

bool looksLikeFourNumbers(const std::wstring& v) {
  int dots = 0;
  bool digitSinceDot = false;
  for (wchar_t c : v) {
    if (c == L'.') {
      if (!digitSinceDot) return false;
      ++dots;
      digitSinceDot = false;
    } else if (std::iswdigit(c)) {
      digitSinceDot = true;
    } else {
      return false;
    }
  }
  return dots == 3 && digitSinceDot;
}

TEST(FileVersionText, ReadsTheFileVersionOfTheResource) {
  Scratch dir;
  const std::wstring plain = dir / L"plain.dll";
  writePlainFile(plain);
  const std::wstring v1234 = dir / L"v1234.dll";
  writeVersionedFile(v1234, versionWords(1, 2), versionWords(3, 4));
  const std::wstring vMax = dir / L"vmax.dll";
  // Each 16-bit half is printed as an unsigned decimal: 0xFFFFFFFF gives 65535.65535, and 0x8000
  // gives 32768, not a negative number.
  writeVersionedFile(vMax, 0xFFFFFFFF, versionWords(0x8000, 0));

  EXPECT_EQ(fileVersionText(v1234), L"1.2.3.4");
  EXPECT_EQ(fileVersionText(vMax), L"65535.65535.32768.0");
  // Every failure, whether no resource, a missing file, a folder or an empty path, yields an empty
  // string.
  EXPECT_EQ(fileVersionText(plain), L"");
  EXPECT_EQ(fileVersionText(dir / L"missing.dll"), L"");
  EXPECT_EQ(fileVersionText(dir.path()), L"");
  EXPECT_EQ(fileVersionText(L""), L"");

  // The system file's version varies between machines, so only its shape is checked.
  const std::wstring system = fileVersionText(systemFile(L"kernel32.dll"));
  EXPECT_TRUE(looksLikeFourNumbers(system)) << narrow(system);
}

TEST(FileVersionText, ReadsFilesBeyondTheShortPathLimit) {
  Scratch dir;
  std::wstring folder = dir.path();
  // Each level adds 41 characters until the path reaches at least 300, past the classic
  // 260-character limit.
  while (folder.size() < 300) {
    folder += L"\\" + std::wstring(40, L'd');
    ASSERT_TRUE(platform::createFolder(folder));
  }
  const std::wstring file = folder + L"\\deep.dll";
  writeVersionedFile(file, versionWords(7, 0), versionWords(1, 65535));
  EXPECT_EQ(fileVersionText(file), L"7.0.1.65535");
}

TEST(NewerFileVersion, VersionsDecideWhenBothFilesHaveThem) {
  Scratch dir;
  struct Case {
    uint32_t newMs, newLs, oldMs, oldLs;
    bool expected;
  };
  // The entry's time is later than the installed file's in every row: a
  // version on both sides overrides the times either way.
  const Case cases[] = {
      {versionWords(10, 0), 0, versionWords(9, 0), 0, true},
      {versionWords(2, 0), 0, versionWords(10, 0), 0, false},  // compared as numbers, not as text
      {versionWords(1, 2), versionWords(3, 5), versionWords(1, 2), versionWords(3, 4), true},
      {versionWords(1, 2), versionWords(3, 4), versionWords(1, 2), versionWords(3, 4), false},  // equal versions do not replace
  };
  // Every row uses a 2030 entry time against an installed file stamped 2001.
  const DosDateTime later = DosDateTime::fromCivil(2030, 1, 1, 0, 0, 0);
  for (const auto& c : cases) {
    const std::wstring newer = dir / L"new.dll";
    const std::wstring old = dir / L"old.dll";
    writeVersionedFile(newer, c.newMs, c.newLs);
    writeVersionedFile(old, c.oldMs, c.oldLs);
    // Set again in each row, because writeVersionedFile rewrites the file.
    setLocalWriteTime(old, {2001, 1, 1, 0, 0, 0});
    SCOPED_TRACE(narrow(fileVersionText(newer) + L" over " + fileVersionText(old)));
    EXPECT_EQ(isNewerFile(newer, old, later), c.expected);
  }

  // An older version with a later entry time still does not replace, and a
  // newer version with an earlier entry time does.
  writeVersionedFile(dir / L"a.dll", versionWords(3, 0), 0);
  writeVersionedFile(dir / L"b.dll", versionWords(4, 0), 0);
  setLocalWriteTime(dir / L"a.dll", {2030, 6, 1, 0, 0, 0});
  // a.dll is version 3.0 stamped 2030 and the entry time is 1990, yet b.dll at 4.0 still counts as
  // newer.
  EXPECT_TRUE(isNewerFile(dir / L"b.dll", dir / L"a.dll", DosDateTime::fromCivil(1990, 1, 1, 0, 0, 0)));
}

TEST(NewerFileVersion, EntryTimeDecidesWithoutVersionsOnBothSides) {
  Scratch dir;
  const std::wstring plainNew = dir / L"new.txt";
  writePlainFile(plainNew);
  const std::wstring versionedNew = dir / L"new.dll";
  writeVersionedFile(versionedNew, versionWords(99, 0), 0);
  const std::wstring existing = dir / L"existing.txt";
  writePlainFile(existing);
  const std::wstring versionedExisting = dir / L"existing.dll";
  writeVersionedFile(versionedExisting, versionWords(1, 0), 0);

  struct Case {
    const char* what;
    platform::LocalDateTime existingTime;
    DosDateTime entry;
    bool expected;
  };
  // The DOS date packs (year - 1980) << 9 | month << 5 | day, so 40 << 9 | 2 << 5 | 30 reads as 30
  // February 2020. The time keeps the hour from bit 11 up, so 25 << 11 is hour 25. The odd-second
  // rows show that times are compared to the second, not on a two-second grid.
  const Case cases[] = {
      {"entry later", {2020, 5, 17, 12, 0, 0}, DosDateTime::fromCivil(2020, 5, 17, 12, 0, 2), true},
      {"entry earlier", {2020, 5, 17, 12, 0, 0}, DosDateTime::fromCivil(2020, 5, 17, 11, 59, 58), false},
      {"same time", {2020, 5, 17, 12, 0, 0}, DosDateTime::fromCivil(2020, 5, 17, 12, 0, 0), false},
      {"a year apart", {2021, 1, 1, 0, 0, 0}, DosDateTime::fromCivil(2020, 12, 31, 23, 59, 58), false},
      // Installed file on an odd second: the entry's two-second grid must not round it away.
      {"odd second, entry before", {2020, 5, 17, 12, 0, 1}, DosDateTime::fromCivil(2020, 5, 17, 12, 0, 0), false},
      {"odd second, entry after", {2020, 5, 17, 12, 0, 1}, DosDateTime::fromCivil(2020, 5, 17, 12, 0, 2), true},
      // Stored fields that make no date cannot be compared: the new file replaces.
      {"no month", {2020, 5, 17, 12, 0, 0}, DosDateTime{0x0000, 0x0000}, true},
      {"30 February", {2020, 5, 17, 12, 0, 0}, DosDateTime{static_cast<uint16_t>(40 << 9 | 2 << 5 | 30), 0}, true},
      {"hour 25", {2020, 5, 17, 12, 0, 0}, DosDateTime{DosDateTime::fromCivil(2020, 1, 1, 0, 0, 0).date, 25 << 11},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setLocalWriteTime(existing, c.existingTime);
    setLocalWriteTime(versionedExisting, c.existingTime);
    // All three pairings must agree, because a version on one side only is ignored.
    EXPECT_EQ(isNewerFile(plainNew, existing, c.entry), c.expected);
    // A version on one side only does not count.
    EXPECT_EQ(isNewerFile(versionedNew, existing, c.entry), c.expected);
    EXPECT_EQ(isNewerFile(plainNew, versionedExisting, c.entry), c.expected);
  }
}

TEST(NewerFileVersion, FileStampedFromTheEntryIsNotNewer) {
  // Extraction stamps files with the entry's time; installing the same package
  // again must find them up to date, whatever the time zone's daylight rules.
  Scratch dir;
  const std::wstring newer = dir / L"new.txt";
  const std::wstring existing = dir / L"existing.txt";
  writePlainFile(newer);
  // Both stamps fall on even seconds, as a DOS time can hold only even seconds.
  const DosDateTime summer = DosDateTime::fromCivil(2019, 7, 1, 3, 30, 10);
  const DosDateTime winter = DosDateTime::fromCivil(2019, 1, 1, 0, 0, 0);
  for (const DosDateTime entry : {summer, winter}) {
    auto out = platform::FileWriter::create(existing);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->write("x", 1));
    // The time is set through the open handle before close, the way extraction stamps a file.
    ASSERT_TRUE(platform::setLastWriteTime(out->handle(), entry));
    ASSERT_TRUE(out->close());
    EXPECT_FALSE(isNewerFile(newer, existing, entry));
    DosDateTime next = entry;
    // The low five bits of a DOS time count seconds halved, so adding 1 moves the time forward by
    // two seconds.
    next.time = static_cast<uint16_t>(next.time + 1);  // two seconds later
    EXPECT_TRUE(isNewerFile(newer, existing, next));
  }
}

TEST(NewerFileVersion, MissingInstalledFileIsReplaced) {
  Scratch dir;
  writePlainFile(dir / L"new.txt");
  // Even the earliest DOS date, 1 January 1980, replaces a file that is not there.
  EXPECT_TRUE(isNewerFile(dir / L"new.txt", dir / L"gone.txt", DosDateTime::fromCivil(1980, 1, 1, 0, 0, 0)));
}

TEST(VersionRulesFromSession, FollowTheSetupParameters) {
  struct Case {
    const wchar_t* parameters;
    VersionRules expected;
  };
  // A null pointer means the key is never written, as opposed to being written empty. Flags match
  // without regard to case, and unrelated ones such as -nosavelog are ignored.
  const Case cases[] = {
      {nullptr, {}},
      {L"", {}},
      {L"-nosavelog -DoubleDots", {.doubleDots = true}},
      {L"-verhyphen", {.hyphenIsSeparator = true}},
      {L"-SIMPLEVERSIONING", {.simpleVersioning = true}},
      {L"-noremovemetadata", {.keepMetadata = true}},
      {L"-doubledots -verhyphen -simpleversioning -noremovemetadata", {true, true, true, true}},
  };
  for (const auto& c : cases) {
    // A fresh Session per case, so no earlier case's parameters carry over.
    Session s;
    if (c.parameters != nullptr) s.script.writeString(L"Setup", L"SetupParameters", c.parameters);
    SCOPED_TRACE(c.parameters == nullptr ? "(no key)" : narrow(c.parameters));
    const VersionRules r = versionRules(s);
    EXPECT_EQ(r.doubleDots, c.expected.doubleDots);
    EXPECT_EQ(r.hyphenIsSeparator, c.expected.hyphenIsSeparator);
    EXPECT_EQ(r.simpleVersioning, c.expected.simpleVersioning);
    EXPECT_EQ(r.keepMetadata, c.expected.keepMetadata);
  }
}

}  // namespace
}  // namespace qx
