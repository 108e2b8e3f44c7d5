/*
 * Tests how running programs are found and ended by name. Names match on their file part without
 * regard to case, and a find fills WindowsFacts.lastFoundProcessId or resets it to -1. A terminate
 * call pauses at least half a second whether or not the process exists. A sleeping child process
 * is the program that is found and ended, and the setup's own process must never be returned.
 */
#include "system/processes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "core/text.h"
#include "engine/sleeping_child.h"
#include "platform/files.h"

namespace qx {
namespace {

TEST(ProcessNames, MatchFileNamePartWithoutCase) {
  const struct {
    const wchar_t* wanted;
    const wchar_t* exeFile;
    bool matches;
  } cases[] = {
      {L"C:\\Apps\\Viewer.EXE", L"viewer.exe", true},
      {L"viewer.exe", L"VIEWER.EXE", true},
      {L"C:/Apps/viewer.exe", L"viewer.exe", true},
      {L"C:viewer.exe", L"viewer.exe", true},
      {L"\\\\server\\share\\Tool.exe", L"tool.exe", true},
      {L"\xC4PFEL.EXE", L"\xE4pfel.exe", true},  // letters beyond ASCII fold too
      {L"Viewer", L"viewer.exe", false},
      {L"iewer.exe", L"viewer.exe", false},
      {L"viewer.exe.old", L"viewer.exe", false},
      {L"C:\\Apps\\", L"viewer.exe", false},
      {L"", L"viewer.exe", false},
  };
  for (const auto& c : cases) {
    // Only the text after the last \, / or drive colon is compared, in full and without case. So
    // "iewer.exe" or an extra extension does not match, and a path ending in a separator, or an
    // empty name, matches nothing.
    EXPECT_EQ(processNameMatches(c.wanted, c.exeFile), c.matches)
        << text::toUtf8(c.wanted) << " / " << text::toUtf8(c.exeFile);
  }
}

using test::SleepingChild;

TEST(Processes, FindsRunningProgramByPathAndTerminatesIt) {
  SleepingChild child;
  ASSERT_TRUE(child.started());

  WindowsFacts facts;
  // Any folder and any case: only the file name counts.
  EXPECT_TRUE(isProcessRunning(facts, L"C:\\Apps\\" + text::toUpper(child.name())));
  EXPECT_EQ(facts.lastFoundProcessId, child.id());
  EXPECT_EQ(findProcessByName(child.name()), child.id());

  // The clock brackets the call: ending a live process still takes at least 500 ms.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(terminateProcessById(facts.lastFoundProcessId));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(child.exitCode(5000), std::optional<DWORD>(0));

  // A failed search also overwrites lastFoundProcessId with -1.
  EXPECT_FALSE(isProcessRunning(facts, child.name()));
  EXPECT_EQ(facts.lastFoundProcessId, -1);
}

TEST(Processes, NotRunningNamesGiveMinusOne) {
  WindowsFacts facts;
  // A stale id is set first so the reset to -1 is visible. The name carries this process's id, so
  // no running program is likely to have it.
  facts.lastFoundProcessId = 4321;
  EXPECT_FALSE(isProcessRunning(facts, L"QxNoSuchProgram" + text::fromUInt(GetCurrentProcessId()) + L".exe"));
  EXPECT_EQ(facts.lastFoundProcessId, -1);
  EXPECT_EQ(findProcessByName(L""), -1);
  EXPECT_EQ(findProcessByName(L"C:\\Apps\\"), -1);
}

// A product file named like the setup package must not make the setup find,
// and then terminate, itself.
TEST(Processes, OwnProcessIsNeverFound) {
  const std::wstring self = platform::fileName(platform::moduleFileName());
  ASSERT_FALSE(self.empty());
  EXPECT_NE(findProcessByName(self), static_cast<long>(GetCurrentProcessId()));
}

TEST(Processes, UnknownIdIsNotTerminatedButStillPauses) {
  const auto start = std::chrono::steady_clock::now();
  // Even -1, for which nothing can be found, gets the same 500 ms pause.
  EXPECT_FALSE(terminateProcessById(-1));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

}  // namespace
}  // namespace qx
