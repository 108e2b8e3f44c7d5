#include "core/archive_names.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(ArchiveNames, UnsafeNamesAreRefused) {
  const wchar_t* const unsafe[] = {
      // Leaving the folder.
      L"", L"/", L"\\", L"..", L"../a", L"a/..", L"a/../b", L"a\\..\\b", L"..\\x", L".", L"./a", L"a/./b",
      // Windows trims trailing dots and blanks, so these become "." or "..".
      L". ", L"...", L".. ", L" ..", L"a/. /b",
      // Absolute, UNC and drive-relative paths.
      L"/abs", L"\\abs", L"\\\\server\\share\\x", L"//server/share", L"C:x", L"C:\\x", L"c:/x",
      // Alternate data streams.
      L"a:stream", L"file.txt::$DATA", L"dir/a:b",
      // Empty parts.
      L"a//b", L"a\\\\b", L"a//",
      // Device names, with any extension, in any case, in any folder.
      L"con", L"CON", L"nul.txt", L"Nul.tar.gz", L"prn", L"aux", L"COM1", L"com9.log", L"LPT1", L"lpt9.txt",
      L"conin$", L"CONOUT$", L"dir/con", L"con/file", L"con .txt", L"NUL ",
      // Characters Windows does not allow in names.
      L"a<b", L"a>b", L"a|b", L"a?b", L"a*b", L"a\"b", (L"a\x01" L"b"), L"tab\there", L"new\nline",
  };
  for (const wchar_t* name : unsafe) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
    EXPECT_FALSE(isSafeArchiveName(name));
  }
}

TEST(ArchiveNames, OrdinaryNamesAreAccepted) {
  const wchar_t* const safe[] = {
      L"qxsetup.ini", L"Englishqx.lng", L"0", L"123", L"a", L"dir/", L"dir\\", L"dir/sub/file.txt",
      L"dir\\sub\\file.txt", L".hidden", L"a..b", L"..a", L"a..", L"file.", L"console.txt", L"COM", L"com10",
      L"lpt", L"nul_file", L"auxiliary.dat", L"L(Default).rtf", L"a b/c d.txt", L"Grüße.txt",
      L"日本語/ファイル.txt", L"Ωμέγα/\U0001D11E.txt", L"a$b", L"{app}.ini",
  };
  for (const wchar_t* name : safe) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
    EXPECT_TRUE(isSafeArchiveName(name));
  }
}

TEST(ArchiveNames, RelativePathUsesBackslashesWithoutTrailingSeparator) {
  EXPECT_EQ(archiveNameToRelativePath(L"a/b/c.txt"), L"a\\b\\c.txt");
  EXPECT_EQ(archiveNameToRelativePath(L"dir/"), L"dir");
  EXPECT_EQ(archiveNameToRelativePath(L"a\\b/"), L"a\\b");
  EXPECT_EQ(archiveNameToRelativePath(L"file"), L"file");
}

}  // namespace
}  // namespace qx
