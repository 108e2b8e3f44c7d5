// The removal steps called in this process with real data files: folders and
// their rules, registry keys with their content, INI files in their encodings,
// programs that must be closed, and items that cannot be removed.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/text.h"
#include "platform/shell_folders.h"
#include "platform/syscalls.h"
#include "uninstall/exit_codes.h"
#include "uninstall/support.h"
#include "uninstall/uninstaller.h"

namespace qx::uninstall {
namespace {

using test::DataFileWriter;
using test::Scratch;

// Runs the removal for a data file with no dialog shown and returns the summary the tests check.
RemovalSummary removeSilently(const std::wstring& dataFile) {
  Invocation inv;
  inv.silent = true;
  inv.rollback = true;  // nothing of this test program is removed
  SilentUi ui;
  return removeListedItems(dataFile, inv, ui);
}

bool logHas(const RemovalSummary& s, std::wstring_view line) {
  // A log line matches only as a whole, compared without regard to case.
  return std::any_of(s.logLines.begin(), s.logLines.end(), [&](const auto& l) { return text::equalsNoCase(l, line); });
}

TEST(FolderRemoval, EmptyOnlyUnlessUninstallFull) {
  // Each setting runs in its own scratch folder so that the first pass leaves nothing for the
  // second.
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "UninstallFull" : "only when empty");
    Scratch s;
    const std::wstring app = s / L"App";
    test::writeFile(app + L"\\ours.txt", "ours");
    test::writeFile(app + L"\\Data\\mine.txt", "the user's");
    test::makeFolder(app + L"\\Empty");
    DataFileWriter data;
    data.general(L"UninstallFull", full ? L"1" : L"0")
        .add(L"Files", app + L"\\ours.txt")
        .add(L"Folders", app)
        .add(L"Folders", app + L"\\Data")
        .add(L"Folders", app + L"\\Empty")
        .save(s / L"Uninstall.ini");
    // Only ours.txt is listed among the files; mine.txt in Data is not, which keeps Data non-empty
    // unless UninstallFull is set.
    const auto summary = removeSilently(s / L"Uninstall.ini");
    EXPECT_EQ(summary.exitCode, kExitRemoved);
    EXPECT_FALSE(test::fileExists(app + L"\\ours.txt"));
    EXPECT_FALSE(test::folderExists(app + L"\\Empty"));
    // Without UninstallFull, Data stays because of mine.txt, and App stays because it still
    // contains Data; Empty goes in both passes.
    EXPECT_EQ(test::fileExists(app + L"\\Data\\mine.txt"), !full);
    EXPECT_EQ(test::folderExists(app), !full);
    if (!full) {
      EXPECT_TRUE(logHas(summary, L"Folder kept (not empty)=" + app + L"\\Data"));
    }
  }
}

TEST(FolderRemoval, UninstallFullRemovesLinksButNeverWhatTheyPointTo) {
  Scratch s;
  const std::wstring app = s / L"App";
  const std::wstring outside = s / L"Outside";
  test::writeFile(outside + L"\\precious.txt", "keep");
  test::writeFile(app + L"\\a.txt", "a");
  // Creating a directory link can need rights the test run lacks, in which case the test is
  // skipped rather than failed.
  if (!CreateSymbolicLinkW((app + L"\\link").c_str(), outside.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY))
    GTEST_SKIP() << "no directory links here (" << GetLastError() << ")";
  DataFileWriter data;
  data.general(L"UninstallFull", L"1").add(L"Folders", app).save(s / L"Uninstall.ini");
  const auto summary = removeSilently(s / L"Uninstall.ini");
  EXPECT_EQ(summary.exitCode, kExitRemoved);
  EXPECT_FALSE(test::folderExists(app));
  // The link inside App is removed, but the file in the folder it points to must remain.
  EXPECT_TRUE(test::fileExists(outside + L"\\precious.txt"));
}

TEST(RegistryRemoval, KeysWithContentGoOnlyUnderUninstallFull) {
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "UninstallFull" : "only when empty");
    test::RegistryScratch reg;
    // Tool holds a value and a nested subkey, so it is not empty; Empty has neither.
    test::regSet(HKEY_CURRENT_USER, reg.key(L"Tool\\Sub\\Deep"), L"v", L"1", KEY_WOW64_64KEY);
    test::regSet(HKEY_CURRENT_USER, reg.key(L"Tool"), L"Setting", L"x", KEY_WOW64_64KEY);
    test::regCreate(HKEY_CURRENT_USER, reg.key(L"Empty"), KEY_WOW64_64KEY);
    Scratch s;
    DataFileWriter data;
    // x64 set to 1 matches the 64-bit view the keys were written in.
    data.general(L"x64", L"1")
        .general(L"UninstallFull", full ? L"1" : L"0")
        .add(L"RegistryKeys", L"DHKEY_CURRENT_USER\\" + reg.key(L"Tool"))
        .add(L"RegistryKeys", L"")  // withdrawn by the setup
        .add(L"RegistryKeys", L"DHKEY_CURRENT_USER\\" + reg.key(L"Empty"))
        .save(s / L"Uninstall.ini");
    const auto summary = removeSilently(s / L"Uninstall.ini");
    EXPECT_EQ(summary.exitCode, kExitRemoved);
    EXPECT_FALSE(test::regKeyExists(HKEY_CURRENT_USER, reg.key(L"Empty"), KEY_WOW64_64KEY));
    EXPECT_EQ(test::regKeyExists(HKEY_CURRENT_USER, reg.key(L"Tool"), KEY_WOW64_64KEY), !full);
    EXPECT_EQ(test::regKeyExists(HKEY_CURRENT_USER, reg.key(L"Tool\\Sub\\Deep"), KEY_WOW64_64KEY), !full);
    // The key above the recorded ones was never recorded.
    EXPECT_TRUE(test::regKeyExists(HKEY_CURRENT_USER, reg.key(), KEY_WOW64_64KEY));
  }
}

// Name labels the trace; before is written to the INI file and after is the exact byte content
// expected once the key is removed.
struct EncodingCase {
  const char* name;
  std::string before;
  std::string after;
};

TEST(IniRemoval, KeyGoesFileKeepsItsEncodingAndTheRest) {
  // Writes a two-byte mark, then each wchar_t low byte first.
  const auto utf16 = [](std::wstring_view t) {
    std::string out("\xFF\xFE");
    for (wchar_t c : t) {
      out += static_cast<char>(c & 0xFF);
      out += static_cast<char>(c >> 8);
    }
    return out;
  };
  const EncodingCase cases[] = {
      {"ANSI", "; mine\r\n[Opt]\r\nColor=red\r\nSize=3\r\n", "; mine\r\n[Opt]\r\nSize=3\r\n"},
      {"UTF-8", "\xEF\xBB\xBF[Opt]\r\nColor=r\xC3\xA9" "d\r\nName=Andr\xC3\xA9\r\n", "\xEF\xBB\xBF[Opt]\r\nName=Andr\xC3\xA9\r\n"},
      {"UTF-16", utf16(L"[Opt]\r\nColor=red\r\nName=Andr\u00e9\r\n"), utf16(L"[Opt]\r\nName=Andr\u00e9\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    const std::wstring ini = s / L"settings.ini";
    test::writeFile(ini, c.before);
    DataFileWriter data;
    // The entry joins file, section and key with *?; section and key differ in case from the file,
    // so the match must ignore case.
    data.add(L"INIValues", ini + L"*?opt*?COLOR").save(s / L"Uninstall.ini");
    const auto summary = removeSilently(s / L"Uninstall.ini");
    EXPECT_EQ(summary.exitCode, kExitRemoved);
    // A missing file reads as empty and so fails the comparison instead of throwing.
    EXPECT_EQ(test::readFile(ini).value_or(""), c.after);
  }
}

TEST(IniRemoval, EmptiedSectionGoesAndMissingPiecesAreNoFailure) {
  Scratch s;
  const std::wstring ini = s / L"settings.ini";
  test::writeFile(ini, "[Keep]\r\na=1\r\n\r\n[Ours]\r\nx=1\r\ny=2\r\n");
  DataFileWriter data;
  data.add(L"INIValues", ini + L"*?Ours*?x")
      .add(L"INIValues", ini + L"*?Ours*?y")
      .add(L"INIValues", ini + L"*?Ours*?gone")
      .add(L"INIValues", s / L"missing.ini" + L"*?Ours*?x")
      .save(s / L"Uninstall.ini");
  const auto summary = removeSilently(s / L"Uninstall.ini");
  EXPECT_EQ(summary.exitCode, kExitRemoved);
  // With x and y gone the Ours section is empty and its header goes too, while Keep and the blank
  // line after it stay.
  EXPECT_EQ(test::readFile(ini).value_or(""), "[Keep]\r\na=1\r\n\r\n");
  // An entry for a file that does not exist must not create it.
  EXPECT_FALSE(test::fileExists(s / L"missing.ini"));
}

TEST(Failures, AnItemThatCannotBeRemovedIsReportedOnceAndTheRestGoesOn) {
  Scratch s;
  test::RegistryScratch reg;
  const std::wstring locked = s / L"locked.dll";
  test::writeFile(locked, "in use");
  test::writeFile(s / L"free.txt", "x");
  test::regSet(HKEY_CURRENT_USER, reg.key(L"Tool"), L"Ours", L"1", KEY_WOW64_32KEY);
  DataFileWriter data;
  data.add(L"Files", s / L"free.txt")
      .add(L"Files", locked)
      .add(L"Files", L"relative\\file.txt")
      .add(L"RegistryValues", L"3HKEY_CURRENT_USER\\" + reg.key(L"Tool") + L"*?Ours")
      .add(L"RegistryKeys", L"3HKEY_CURRENT_USER\\" + reg.key(L"Tool"))
      .add(L"RegistryKeys", L"6HKEY_NOWHERE\\Software\\Tool")
      .add(L"ActiveX", s / L"missing.ocx")
      .save(s / L"Uninstall.ini");

  // A file that Windows refuses to delete, now or at the next restart.
  platform::SystemCallsOverride restore;
  // The replacement functions cannot capture, since they must convert to plain function pointers,
  // so the path is kept in a static.
  static std::wstring lockedPath;
  lockedPath = locked;
  platform::sys().DeleteFileW = [](LPCWSTR p) -> BOOL {
    if (text::equalsNoCase(p, lockedPath)) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return FALSE;
    }
    return ::DeleteFileW(p);
  };
  // Every move is refused, so no item can be put off to a later removal and each refused one must
  // show as failed.
  platform::sys().MoveFileExW = [](LPCWSTR, LPCWSTR, DWORD) -> BOOL {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  };

  const auto summary = removeSilently(s / L"Uninstall.ini");
  // Any failed item turns the exit code into kExitErrors, even though the other items were
  // removed.
  EXPECT_EQ(summary.exitCode, kExitErrors);
  const std::vector<std::wstring> failed = {locked, L"relative\\file.txt", L"6HKEY_NOWHERE\\Software\\Tool",
                                            s / L"missing.ocx"};
  // Only the set of failed items is checked, not their order, so both lists are sorted before
  // comparing.
  auto sorted = summary.failedItems;
  auto expected = failed;
  std::sort(sorted.begin(), sorted.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted, expected);
  EXPECT_TRUE(test::fileExists(locked));
  EXPECT_FALSE(test::fileExists(s / L"free.txt"));
  // The value and key of the 32-bit view still go despite the failures listed before them.
  EXPECT_FALSE(test::regKeyExists(HKEY_CURRENT_USER, reg.key(L"Tool"), KEY_WOW64_32KEY));
}

TEST(ClosingPrograms, ARunningProgramNamedInTheDataFileIsEndedInSilentMode) {
  Scratch s;
  // A unique file name means processRunning finds this copy only, not any other copy of the same
  // program.
  const std::wstring name = L"QxTool" + test::uniqueId() + L".exe";
  const std::wstring tool = s / name;
  ASSERT_TRUE(CopyFileW((platform::systemFolder() + L"\\notepad.exe").c_str(), tool.c_str(), FALSE));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring line = L"\"" + tool + L"\"";
  ASSERT_TRUE(CreateProcessW(tool.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  // Removal starts only once the program shows in the process list, so it really has to be closed.
  ASSERT_TRUE(test::waitUntil([&] { return test::processRunning(name); }));

  DataFileWriter data;
  data.general(L"CloseApp", tool).general(L"CloseAppName", L"The Tool").add(L"Files", tool).save(s / L"Uninstall.ini");
  const auto summary = removeSilently(s / L"Uninstall.ini");
  const bool ended = WaitForSingleObject(pi.hProcess, 10000) == WAIT_OBJECT_0;
  // A program still running after 10 seconds is ended here so that none is left behind, and the
  // test then fails on ended.
  if (!ended) TerminateProcess(pi.hProcess, 0);
  CloseHandle(pi.hProcess);
  EXPECT_TRUE(ended);
  EXPECT_EQ(summary.exitCode, kExitRemoved);
  // The file can only go once the running copy has been closed.
  EXPECT_FALSE(test::fileExists(tool));
}

}  // namespace
}  // namespace qx::uninstall
