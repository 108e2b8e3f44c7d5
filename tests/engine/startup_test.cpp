// Parts of the start-up sequence that depend on facts Wine cannot vary: the
// elevated relaunch of a standard user, and the scope switches.
#include <gtest/gtest.h>

#include "app/exits.h"
#include "app/startup.h"
#include "engine/test_session.h"
#include "platform/syscalls.h"

namespace qx::test {
namespace {

SHELLEXECUTEINFOW lastRequest;
std::wstring lastFile, lastParameters, lastVerb;

BOOL WINAPI recordShellExecute(SHELLEXECUTEINFOW* info) {
  lastRequest = *info;
  lastFile = info->lpFile ? info->lpFile : L"";
  lastParameters = info->lpParameters ? info->lpParameters : L"";
  lastVerb = info->lpVerb ? info->lpVerb : L"";
  return TRUE;
}

TEST(StartupRelaunch, StandardUserStartsAnElevatedCopyAndEndsWithZero) {
  platform::SystemCallsOverride restore;
  platform::sys().ShellExecuteExW = &recordShellExecute;
  TestSession t;
  t->programPath = L"C:\\Downloads\\tool-setup.exe";
  t->commandLine = CommandLine(splitCommandLine(L"\"C:\\Downloads\\tool-setup.exe\" /RUNAS /S"),
                               L"\"C:\\Downloads\\tool-setup.exe\" /RUNAS /S");
  lastFile.clear();
  uint32_t code = 0xFFFF;
  try {
    relaunchElevatedIfAsked(*t, false);
  } catch (const SetupEnded& e) {
    code = e.exitCode;
  }
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(lastFile, L"C:\\Downloads\\tool-setup.exe");
  EXPECT_EQ(lastVerb, L"runas");
  ASSERT_TRUE(lastParameters.starts_with(L"/RUNAS /S /U "));
  EXPECT_GT(lastParameters.size(), std::wstring(L"/RUNAS /S /U ").size());  // the profile folder name follows
  EXPECT_EQ(lastRequest.nShow, SW_SHOWNORMAL);
  EXPECT_FALSE(lastRequest.fMask & SEE_MASK_NOCLOSEPROCESS);  // not waited for
  // Nothing else was done: no log line, no temp folder chosen by the sequence.
  EXPECT_TRUE(t->log.lines().empty());
}

TEST(StartupRelaunch, AdministratorOrNoSwitchGoesOn) {
  platform::SystemCallsOverride restore;
  platform::sys().ShellExecuteExW = &recordShellExecute;
  TestSession t;
  lastFile.clear();
  t->commandLine = CommandLine(splitCommandLine(L"setup.exe /RUNAS"), L"setup.exe /RUNAS");
  EXPECT_NO_THROW(relaunchElevatedIfAsked(*t, true));
  t->commandLine = CommandLine(splitCommandLine(L"setup.exe /S"), L"setup.exe /S");
  EXPECT_NO_THROW(relaunchElevatedIfAsked(*t, false));
  EXPECT_TRUE(lastFile.empty());
}

TEST(StartupScope, CurrentUserWinsOverAllUsersAndLocksTheChoice) {
  struct Case {
    const wchar_t* commandLine;
    bool scopeChoiceVisible;
    bool allUsersBefore;
    bool allUsers;
    bool locked;
  };
  const Case cases[] = {
      {L"setup.exe /ALL /CU", true, true, false, true},
      {L"setup.exe /CU /ALL", true, true, false, true},  // the order of the switches does not matter
      {L"setup.exe /ALL", true, false, true, true},
      {L"setup.exe /ALL", false, false, true, false},    // no choice offered: nothing to lock
      {L"setup.exe", true, false, false, false},
  };
  for (const Case& c : cases) {
    TestSession t(L"[Setup]\nAppName=Tool\nProgramGroup=Tool\n");
    t->commandLine = CommandLine(splitCommandLine(c.commandLine), c.commandLine);
    t->choices.scopeChoiceVisible = c.scopeChoiceVisible;
    t->choices.allUsers = c.allUsersBefore;
    applyScopeSwitches(*t);
    EXPECT_EQ(t->choices.allUsers, c.allUsers) << c.commandLine;
    EXPECT_EQ(t->choices.scopeLocked, c.locked) << c.commandLine;
    if (c.commandLine != std::wstring(L"setup.exe")) {
      EXPECT_TRUE(t->programGroupPath.ends_with(L"\\Tool")) << c.commandLine;
    }
  }
}

}  // namespace
}  // namespace qx::test
