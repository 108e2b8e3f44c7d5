/*
 * Exercises runCommandEntry and runWizardCommandStage, which read command entries of seven
 * "*?"-separated fields and act on them at a given stage. The CommandList fixture builds a session
 * whose script names the application Demo 1.0, on 64-bit Windows with a 64-bit package; its
 * helpers add variables, run one entry, and read back uninstall records. Where they can, tests see
 * effects without starting anything: haltProbe shows through haltRequested alone that an entry
 * ran, FakeShell collects what goes to the shell, and withBoxesAnswered answers and collects
 * message boxes. Tests that check exit codes run cmd.exe for real, and downloads go to a local
 * TestHttpServer.
 */
#include "commands/command_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/data_sens.h"
#include "core/text.h"
#include "engine/fake_shell.h"
#include "engine/message_boxes.h"
#include "engine/system_files.h"
#include "engine/test_session.h"
#include "install/uninstall_data.h"
#include "platform/current_folder.h"
#include "platform/files.h"
#include "platform/win.h"
#include "script/placeholders_engine.h"
#include "script/variables.h"
#include "support/http_server.h"
#include "support/scratch.h"
#include "wizard/destination.h"
#include "wizard/task_choices.h"

namespace qx {
namespace {

using test::systemFile;

using test::FakeShell;
using test::ShellCall;
using test::withBoxesAnswered;

// An entry from its seven fields.
std::wstring entry(std::wstring_view program, std::wstring_view parameters, std::wstring_view stageName,
                   std::wstring_view window = L"Hide", std::wstring_view wait = L"No", std::wstring_view bitness = L"Any",
                   std::wstring_view admin = L"No") {
  std::wstring e;
  // Fields are joined in entry order (program, parameters, window, stage, wait, bitness, admin),
  // which differs from the argument order: the stage name is the third argument but the fourth
  // field.
  for (const std::wstring_view f : {program, parameters, window, stageName, wait, bitness, admin}) {
    if (!e.empty()) e += L"*?";
    e += f;
  }
  return e;
}

// An entry that does nothing but set `haltRequested`, with no message box in
// any mode: whether it ran is seen without touching the system.
std::wstring haltProbe(std::wstring_view stageName) { return entry(L"IF 1=1", L"HALT()", stageName); }

// Text as a UTF-16 LE file holds it, byte-order mark first.
std::string utf16le(std::wstring_view text) {
  // The byte-order mark FF FE comes first, then each UTF-16 unit as its low byte followed by its
  // high byte, so L"A" adds "A" and a zero byte.
  std::string out("\xFF\xFE");
  for (const wchar_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>((c >> 8) & 0xFF);
  }
  return out;
}

using test::CaptionView;

class CommandList : public ::testing::Test {
 protected:
  // Defaults to 64-bit Windows; the bitness and WOW64 cases change windows.is64 where they need
  // another value.
  CommandList() {
    ts->view = &view;
    ts->windows.is64 = true;
    // <SystemDir> is then the folder of this 64-bit test program's own system files.
    ts->package64 = true;
    // With only the application name and version, message boxes get the caption "Demo 1.0 Setup".
    script(L"");
  }
  Session& s() { return ts.session; }
  void script(std::wstring_view extra) {
    ts.setScript(L"[Setup]\nAppName=Demo\nAppVersion=1.0\n" + std::wstring(extra));
  }
  void define(std::wstring_view name, std::wstring_view value) {
    // Variables are kept as "name?value" strings, the same form GETVARIABLES produces.
    s().variables.push_back(std::wstring(name) + L"?" + std::wstring(value));
  }
  // Runs a single entry as if met at the given stage; the wizard's loop over a whole [Commands]
  // section is runWizardCommandStage.
  void run(int stageCode, std::wstring_view value) { runCommandEntry(s(), stageCode, value); }
  std::vector<std::wstring> recorded(std::wstring_view section) {
    std::vector<std::wstring> out;
    for (const IniEntry& e : s().uninstall->document().entries(section)) out.push_back(e.value);
    return out;
  }
  std::wstring temp(std::wstring_view name) { return s().setupTempFolder + L"\\" + std::wstring(name); }

  CaptionView view;  // outlives the session that points at it
  test::TestSession ts;
};

// ---------------------------------------------------------------------------
// Which entries belong to a stage.

TEST_F(CommandList, EntryFieldsStageAndBitnessTable) {
  const struct {
    const char* what;
    std::wstring value;
    int stage;
    bool windows64;
    bool runs;
  } cases[] = {
      {"seven fields at its stage", haltProbe(L"Before Installation"), stage::kBeforeInstallation, true, true},
      {"stage name compared after upper-casing", haltProbe(L"after installation"), stage::kAfterInstallation, true,
       true},
      {"a trailing blank matches no stage", haltProbe(L"After Installation "), stage::kAfterInstallation, true, false},
      {"a leading blank matches no stage", haltProbe(L" AFTER INSTALLATION"), stage::kAfterInstallation, true, false},
      {"another stage's entry", haltProbe(L"Before Installation"), stage::kAfterInstallation, true, false},
      {"user information stage", haltProbe(L"at user information dialog"), stage::kUserInformation, true, true},
      {"folder stage, any capitalisation", haltProbe(L"AT FOLDER SELECT DIALOG"), stage::kFolderSelect, true, true},
      {"uninstall stage never runs at installation", haltProbe(L"After Uninstallation"), stage::kAfterInstallation,
       true, false},
      {"no such stage code", haltProbe(L"Before Installation"), 0, true, false},
      {"six fields", L"IF 1=1*?HALT()*?Hide*?Before Installation*?No*?Any", stage::kBeforeInstallation, true, false},
      {"a trailing separator leaves the admin field out: six fields",
       L"IF 1=1*?HALT()*?Hide*?Before Installation*?No*?Any*?", stage::kBeforeInstallation, true, false},
      {"an eighth field is ignored", haltProbe(L"Before Installation") + L"*?extra", stage::kBeforeInstallation,
       true, true},
      {"empty value", L"", stage::kBeforeInstallation, true, false},
      {"32 on 64-bit Windows", entry(L"IF 1=1", L"HALT()", L"Before Installation", L"Hide", L"No", L"32-bit"),
       stage::kBeforeInstallation, true, false},
      {"32 on 32-bit Windows", entry(L"IF 1=1", L"HALT()", L"Before Installation", L"Hide", L"No", L"32-bit"),
       stage::kBeforeInstallation, false, true},
      {"64 on 32-bit Windows", entry(L"IF 1=1", L"HALT()", L"Before Installation", L"Hide", L"No", L"x64"),
       stage::kBeforeInstallation, false, false},
      {"64 on 64-bit Windows", entry(L"IF 1=1", L"HALT()", L"Before Installation", L"Hide", L"No", L"x64"),
       stage::kBeforeInstallation, true, true},
      {"Any on 32-bit Windows", haltProbe(L"Before Installation"), stage::kBeforeInstallation, false, true},
  };
  for (const auto& c : cases) {
    // Cleared before each case so that a true can only come from this case's HALT().
    s().haltRequested = false;
    // Bitness is judged against this flag: "32-bit" runs only on 32-bit Windows, "x64" only on
    // 64-bit, and "Any" on both.
    s().windows.is64 = c.windows64;
    run(c.stage, c.value);
    EXPECT_EQ(s().haltRequested, c.runs) << c.what;
  }
}

TEST_F(CommandList, WindowWaitAndAdminFieldsReachTheShell) {
  // The expected file is the real cmd.exe path, compared without regard to case below.
  const std::wstring cmd = systemFile(L"cmd.exe");
  const struct {
    const wchar_t* window;
    const wchar_t* wait;
    const wchar_t* admin;
    int show;
    bool waits;
    bool elevated;
  } cases[] = {
      {L"Hide", L"No", L"No", SW_HIDE, false, false},
      {L"normal", L"YES", L"+", SW_SHOWNORMAL, true, true},
      {L"MAXIMIZED", L"+", L"yes", SW_SHOWMAXIMIZED, true, true},
      {L"Minimized", L"y", L"Y", SW_SHOWMINIMIZED, false, false},
      {L"Hidden", L"Yes ", L"true", SW_SHOWNORMAL, false, false},  // unknown words mean normal / no
      {L"", L"", L"n", SW_SHOWNORMAL, false, false},  // an empty last field would drop the entry
  };
  for (const auto& c : cases) {
    // A fresh FakeShell per case, so calls() holds this case's single call only.
    FakeShell shell;
    run(stage::kBeforeInstallation,
        entry(L"<SystemDir>\\cmd.exe", L"/c echo <AppName>", L"Before Installation", c.window, c.wait, L"Any", c.admin));
    ASSERT_EQ(shell.calls().size(), 1u) << text::toUtf8(c.window);
    const ShellCall& call = shell.calls()[0];
    EXPECT_TRUE(text::equalsNoCase(call.file.value_or(L""), cmd)) << text::toUtf8(call.file.value_or(L""));
    EXPECT_EQ(call.parameters, std::optional<std::wstring>(L"/c echo Demo"));
    EXPECT_EQ(call.show, c.show) << text::toUtf8(c.window);
    // Only the wait words "YES" and "+" ask for waiting; "y" and "Yes " with a trailing blank
    // count as no.
    EXPECT_EQ(call.wantsProcess(), c.waits) << text::toUtf8(c.wait);
    // Admin "+" and "yes" request the runas verb; "Y", "true" and "n" do not.
    EXPECT_EQ(call.verb, c.elevated ? std::optional<std::wstring>(L"runas") : std::nullopt) << text::toUtf8(c.admin);
  }
}

TEST_F(CommandList, AnythingButAnExistingFileGoesToTheShellAlone) {
  const struct {
    const char* what;
    std::wstring program;
    std::wstring opened;
  } cases[] = {
      {"address", L"http://127.0.0.1:1/page.html", L"http://127.0.0.1:1/page.html"},
      {"missing file", L"<SetupTempDir>\\missing.exe", temp(L"missing.exe")},
      {"a condition without \"=\"", L"IF <AppName>", L"IF Demo"},
      {"a condition whose action is too short", L"IF 1=1", L"IF 1=1"},
      {"an address too short for a download", L"DOWNLOAD:a/b", L"DOWNLOAD:a/b"},
  };
  for (const auto& c : cases) {
    FakeShell shell;
    // An IF program needs an action in the parameters, and "MSG()" is too short to count; the
    // other programs carry HALT(x), which must not act.
    const std::wstring parameters = c.program == L"IF 1=1" ? L"MSG()" : L"HALT(x)";
    // Maximized and Yes are given so the checks show that the shell keeps the window mode but gets
    // neither parameters nor a wait.
    run(stage::kAfterInstallation, entry(c.program, parameters, L"After Installation", L"Maximized", L"Yes"));
    ASSERT_EQ(shell.calls().size(), 1u) << c.what;
    EXPECT_EQ(shell.calls()[0].file, std::optional<std::wstring>(c.opened)) << c.what;
    EXPECT_FALSE(shell.calls()[0].parameters.has_value()) << c.what;
    EXPECT_FALSE(shell.calls()[0].wantsProcess()) << c.what;
    EXPECT_EQ(shell.calls()[0].show, SW_SHOWMAXIMIZED) << c.what;
    EXPECT_FALSE(s().haltRequested) << c.what;
  }
  // An empty program is not handed to the shell, which would open a folder window.
  FakeShell shell;
  run(stage::kAfterInstallation, entry(L"", L"", L"After Installation"));
  EXPECT_TRUE(shell.calls().empty());
}

TEST_F(CommandList, SuppressedInSilentOrUpdateModeByParameter) {
  const struct {
    const wchar_t* parameters;
    bool silent;
    bool update;
    bool runs;
  } cases[] = {
      {L"", true, true, true},
      {L"-nocmdifsilent", true, false, false},
      {L"-nocmdifsilent", false, true, true},
      {L"-nocmdifupdate", false, true, false},
      {L"-nocmdifupdate", true, false, true},
  };
  // -nocmdifsilent applies only to a silent run and -nocmdifupdate only to an update, so each is
  // tried with its own mode and with the other.
  for (const auto& c : cases) {
    script(std::wstring(L"SetupParameters=") + c.parameters + L"\n");
    s().silent = c.silent;
    s().updateMode = c.update;
    s().haltRequested = false;
    // A fresh record list per case, so the count below is this case's alone.
    s().uninstall = std::make_shared<UninstallData>();
    run(stage::kBeforeInstallation, haltProbe(L"Before Installation"));
    // An uninstall-time entry at the records stage, whose count shows it is suppressed along with
    // the rest.
    run(stage::kUninstallRecords, entry(L"x.exe", L"", L"After Uninstallation"));
    EXPECT_EQ(s().haltRequested, c.runs) << text::toUtf8(c.parameters);
    // Suppressed runs record no uninstall commands either.
    EXPECT_EQ(recorded(L"ExecAfterUninstall").size(), c.runs ? 1u : 0u) << text::toUtf8(c.parameters);
  }
}

TEST_F(CommandList, DataSensFieldsAreRestoredBeforeUse) {
  // With DataSens=1 the program and parameters fields are restored before use, so the toggled
  // fields here act as their plain text.
  script(L"DataSens=1\n");
  s().uninstall = std::make_shared<UninstallData>();
  s().choices.installDir = L"C:\\Apps\\Demo";
  run(stage::kBeforeInstallation, entry(toggleDataSens(L"IF <AppName>=Demo"), toggleDataSens(L"HALT()"),
                                        L"Before Installation"));
  EXPECT_TRUE(s().haltRequested);
  run(stage::kUninstallRecords, entry(toggleDataSens(L"<InstallDir>\\clean.exe"), toggleDataSens(L"/key secret"),
                                      L"Before Uninstallation", L"Hide", L"Yes", L"Any", L"No"));
  // The record holds the restored text, with <InstallDir> expanded, in five fields: program,
  // parameters, window, wait and admin.
  EXPECT_EQ(recorded(L"ExecBeforeUninstall"),
            std::vector<std::wstring>{L"C:\\Apps\\Demo\\clean.exe*?/key secret*?Hide*?Yes*?No"});

  // Without DataSens the same fields are taken as written: no condition.
  script(L"");
  // FakeShell is in scope, so whatever this entry hands to the shell starts nothing.
  FakeShell shell;
  s().haltRequested = false;
  run(stage::kBeforeInstallation, entry(toggleDataSens(L"IF <AppName>=Demo"), toggleDataSens(L"HALT()"),
                                        L"Before Installation"));
  EXPECT_FALSE(s().haltRequested);
}

// ---------------------------------------------------------------------------
// Uninstall-time commands.

TEST_F(CommandList, UninstallCommandsAreRecordedWithExitCodeKept) {
  s().uninstall = std::make_shared<UninstallData>();
  s().recordForUninstall = false;  // uninstall-time commands are recorded whatever the record flag says
  s().choices.installDir = L"C:\\Apps\\Demo";
  // Set so the -exitcodeun case below can show the code filled in; without that parameter it is
  // not used.
  s().lastExitCode = L"7";
  FakeShell shell;
  // Both spellings of <ExitCode> are recorded as the placeholder "<ExitCode>", while <AppName> and
  // <InstallDir> are expanded now.
  run(stage::kUninstallRecords, entry(L"<InstallDir>\\cleanup.exe", L"/code <ExitCode> <exitcode> <AppName>",
                                      L"AFTER UNINSTALLATION", L"Minimized", L"+", L"Any", L"Yes"));
  // "start uninstallation" is recorded under ExecAtUninstallStart, and "Before Uninstallation"
  // under ExecBeforeUninstall.
  run(stage::kUninstallRecords, entry(L"<InstallDir>\\first.exe", L"", L"start uninstallation"));
  run(stage::kUninstallRecords, entry(L"IF 1=1", L"HALT(x)", L"Before Uninstallation"));
  // Not recorded: an installation-time entry, a bitness that does not apply, too few fields.
  run(stage::kUninstallRecords, entry(L"after.exe", L"", L"After Installation"));
  // Bitness "32" does not apply on the fixture's 64-bit Windows.
  run(stage::kUninstallRecords, entry(L"x32.exe", L"", L"After Uninstallation", L"Hide", L"No", L"32"));
  // The trailing separator leaves the admin field out, so only six fields count.
  run(stage::kUninstallRecords, L"x.exe*?*?Hide*?After Uninstallation*?No*?Any*?");

  EXPECT_EQ(recorded(L"ExecAfterUninstall"),
            std::vector<std::wstring>{
                L"C:\\Apps\\Demo\\cleanup.exe*?/code <ExitCode> <ExitCode> Demo*?Minimized*?+*?Yes"});
  EXPECT_EQ(recorded(L"ExecAtUninstallStart"), std::vector<std::wstring>{L"C:\\Apps\\Demo\\first.exe*?*?Hide*?No*?No"});
  EXPECT_EQ(recorded(L"ExecBeforeUninstall"), std::vector<std::wstring>{L"IF 1=1*?HALT(x)*?Hide*?No*?No"});
  // Nothing runs at this stage, and the flags are left alone.
  EXPECT_TRUE(shell.calls().empty());
  EXPECT_FALSE(s().haltRequested);

  // With -exitcodeun the code is the setup's own, filled in now.
  script(L"SetupParameters=-exitcodeun\n");
  // The parameter gives "/code 7" from lastExitCode set above.
  run(stage::kUninstallRecords, entry(L"<InstallDir>\\cleanup.exe", L"/code <ExitCode>", L"After Uninstallation"));
  EXPECT_EQ(recorded(L"ExecAfterUninstall").back(), L"C:\\Apps\\Demo\\cleanup.exe*?/code 7*?Hide*?No*?No");
}

// ---------------------------------------------------------------------------
// Conditions and questions.

TEST_F(CommandList, ConditionFormsTable) {
  // <V> expands to 1 in conditions and in message text alike.
  define(L"<V>", L"1");
  const struct {
    const char* what;
    const wchar_t* condition;
    const wchar_t* action;
    bool silent;
    std::vector<std::wstring> boxes;
    bool halt;
    bool stop;
  } cases[] = {
      {"equal: message", L"IF <V>=1", L"MSG(Index <V> chosen)", false, {L"Index 1 chosen"}, false, false},
      {"different: nothing", L"IF <V>=2", L"MSG(two)", false, {}, false, false},
      {"blanks belong to the sides", L"IF <V> = 1", L"MSG(never)", false, {}, false, false},
      {"case-sensitive comparison", L"IF <AppName>=demo", L"MSG(never)", false, {}, false, false},
      {"either side may hold placeholders", L"IF 1=<V>", L"MSG(right)", false, {L"right"}, false, false},
      {"lower-case keywords", L"if <AppName>=Demo", L"msg(yes)", false, {L"yes"}, false, false},
      {"text cut at the first )", L"IF 1=1", L"MSG(a) b)", false, {L"a"}, false, false},
      {"text without )", L"IF 1=1", L"MSG(open end", false, {L"open end"}, false, false},
      {"halt with message", L"IF 1=1", L"HALT(Cannot go on)", false, {L"Cannot go on"}, true, false},
      {"halt without message shows nothing", L"IF 1=1", L"HALT()", false, {}, true, false},
      {"stop with message", L"IF 1=1", L"STOP(Please correct the folder)", false, {L"Please correct the folder"}, false,
       true},
      {"unknown action: nothing", L"IF 1=1", L"RUN(something)", false, {}, false, false},
      {"silent: no message", L"IF 1=1", L"MSG(hello)", true, {}, false, false},
      {"silent: halt still set", L"IF 1=1", L"HALT(Cannot go on)", true, {}, true, false},
      {"silent: stop still set", L"IF 1=1", L"STOP(wrong)", true, {}, false, true},
      {"silent: no question", L"IF 1=1", L"IFMSG(Run?)cmd.exe /c exit 9", true, {}, false, false},
  };
  for (const auto& c : cases) {
    s().silent = c.silent;
    // Set before: every entry of the stage clears both flags before it acts.
    s().haltRequested = s().stopRequested = true;
    FakeShell shell;
    // Boxes are answered IDNO, which matters only for the IFMSG case; silent, that case asks
    // nothing and starts nothing.
    const auto seen = withBoxesAnswered(
        [&] { run(stage::kFolderSelect, entry(c.condition, c.action, L"At Folder Select dialog")); }, IDNO);
    std::vector<std::wstring> messages;
    for (const auto& b : seen) {
      messages.push_back(b.message);
      EXPECT_EQ(b.caption, L"Demo 1.0 Setup") << c.what;
    }
    EXPECT_EQ(messages, c.boxes) << c.what;
    EXPECT_EQ(s().haltRequested, c.halt) << c.what;
    EXPECT_EQ(s().stopRequested, c.stop) << c.what;
    // No case reaches the shell: a false or unknown action does nothing, and MSG, HALT and STOP
    // only show boxes or set flags.
    EXPECT_TRUE(shell.calls().empty()) << c.what;
  }
}

TEST_F(CommandList, ConditionalQuestionRunsItsCommandOnYes) {
  const std::wstring condition = L"IF <AppName>=Demo";
  // The question sits between "IFMSG(" and ")", and the command follows it in the same field;
  // cmd.exe runs for real here.
  const std::wstring action = L"IFMSG(Run <AppName> tool?)<SystemDir>\\cmd.exe /c exit 4";
  for (const int answer : {IDNO, IDYES}) {
    // Reset each round, so "4" can only come from this round's waited command after IDYES.
    s().lastExitCode = L"-1";
    const auto seen = withBoxesAnswered(
        [&] { run(stage::kAfterInstallation, entry(condition, action, L"After Installation", L"Hide", L"Yes")); },
        answer);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, L"Run Demo tool?");
    EXPECT_EQ(s().lastExitCode, answer == IDYES ? L"4" : L"-1");
  }
}

TEST_F(CommandList, QuestionIsAskedEvenSilentAndYesRunsTheCommand) {
  s().silent = true;
  define(L"<Tool>", L"the tool");
  for (const int answer : {IDNO, IDYES}) {
    s().lastExitCode = L"-1";
    const auto seen = withBoxesAnswered(
        [&] {
          // Here IFMSG is the program field itself and the command is the parameters field, unlike
          // the IF form, where both follow the condition in the parameters.
          run(stage::kBeforeInstallation, entry(L"IFMSG(Start <Tool>?)", L"<SystemDir>\\cmd.exe /c exit 5",
                                                L"Before Installation", L"Hide", L"Yes"));
        },
        answer);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, L"Start the tool?");
    EXPECT_EQ(seen[0].caption, L"Demo 1.0 Setup");
    EXPECT_EQ(s().lastExitCode, answer == IDYES ? L"5" : L"-1");
  }
  // Without a command there is no question: the entry is a program name for the shell.
  FakeShell shell;
  const auto seen = withBoxesAnswered(
      [&] { run(stage::kBeforeInstallation, entry(L"IFMSG(Start?)", L"", L"Before Installation")); });
  EXPECT_TRUE(seen.empty());
  ASSERT_EQ(shell.calls().size(), 1u);
  EXPECT_EQ(shell.calls()[0].file, std::optional<std::wstring>(L"IFMSG(Start?)"));
}

// ---------------------------------------------------------------------------
// Downloads.

TEST_F(CommandList, DownloadIntoTheTargetWithQuotesRemoved) {
  test::TestHttpServer server;
  server.serve("/data.txt", "downloaded bytes");
  // The target is quoted in the parameters field; the file lands at the unquoted path.
  run(stage::kBeforeInstallation,
      entry(L"DOWNLOAD:" + server.url(L"/data.txt"), L"\"<SetupTempDir>\\got.txt\"", L"Before Installation"));
  EXPECT_EQ(platform::readFileBytes(temp(L"got.txt")), std::optional<std::string>("downloaded bytes"));
  EXPECT_EQ(server.requests("/data.txt"), 1);
}

TEST_F(CommandList, FailedDownloadConsequencesByParameter) {
  test::TestHttpServer server;
  const struct {
    const wchar_t* parameters;
    bool reachable;  // a 404 page is a download like any other
    bool error;
    bool halt;
  } cases[] = {
      {L"", false, false, false},
      {L"-errorifdwnfail", false, true, false},
      {L"-haltifdwnfail", false, false, true},
      {L"-errorifdwnfail -haltifdwnfail", false, true, true},
      {L"-errorifdwnfail -haltifdwnfail", true, false, false},
  };
  // haltRequested is not reset between cases, yet the last case expects false after the one before
  // set it, so the entry itself clears the flag.
  for (const auto& c : cases) {
    script(std::wstring(L"SetupParameters=") + c.parameters + L"\n");
    s().completedWithError = false;
    // The unreachable case uses port 1 on the loopback address; the reachable one asks the test
    // server for a page it does not serve.
    const std::wstring url = c.reachable ? server.url(L"/no-such-file") : L"http://127.0.0.1:1/file.bin";
    run(stage::kAfterInstallation, entry(L"DOWNLOAD:" + url, temp(L"file.bin"), L"After Installation"));
    EXPECT_EQ(s().completedWithError, c.error) << text::toUtf8(c.parameters) << " " << c.reachable;
    EXPECT_EQ(s().haltRequested, c.halt) << text::toUtf8(c.parameters) << " " << c.reachable;
  }
}

// ---------------------------------------------------------------------------
// Keyword commands.

TEST_F(CommandList, CmdVarFillsInLinesKeepingTheEncoding) {
  define(L"<Port>", L"8080");
  // A placeholder line, a plain line and another placeholder line; <Port> comes from define above
  // and <AppName> from the script.
  const std::string utf16 = utf16le(L"name=<AppName>\r\nplain\r\nport=<Port>");
  const std::string expected16 = utf16le(L"name=Demo\r\nplain\r\nport=8080");
  ASSERT_TRUE(platform::writeFileBytes(temp(L"utf16.cfg"), utf16));
  run(stage::kAfterInstallation, entry(L"CMDVAR", L"\"<SetupTempDir>\\utf16.cfg\"", L"After Installation"));
  EXPECT_EQ(platform::readFileBytes(temp(L"utf16.cfg")), std::optional<std::string>(expected16));

  // ANSI text stays ANSI (a character outside ASCII keeps its single byte),
  // and each line keeps its own line break.
  ASSERT_TRUE(platform::writeFileBytes(temp(L"ansi.cfg"), "caf\xE9 <AppName>\nport=<Port>\r\nlast"));
  // A lower-case keyword and an unquoted path work as well.
  run(stage::kAfterInstallation, entry(L"cmdvar", L"<SetupTempDir>\\ansi.cfg", L"After Installation"));
  EXPECT_EQ(platform::readFileBytes(temp(L"ansi.cfg")), std::optional<std::string>("caf\xE9 Demo\nport=8080\r\nlast"));

  // A missing file is not created.
  FakeShell shell;
  run(stage::kAfterInstallation, entry(L"CMDVAR", L"<SetupTempDir>\\missing.cfg", L"After Installation"));
  EXPECT_FALSE(platform::pathExists(temp(L"missing.cfg")));
  // No shell call: CMDVAR stays a keyword even when its file is missing.
  EXPECT_TRUE(shell.calls().empty());
}

TEST_F(CommandList, GetVariablesEvaluatesTheDefinitionsAgain) {
  const std::wstring source = temp(L"values.txt");
  // Two [Variables] entries read the same file; the first takes its first line into <Dir>, which
  // feeds InstallDir, and the second its second line, which drives the custom check box.
  const std::wstring scriptText = L"InstallDir=<Dir>\nInfoCustomBox=1\n[Variables]\n0=<Dir>*?" + source +
                                  L"*?0*?STRING*?none*?DEFAULT\n1=<ENABLECHECKBOX>*?" + source +
                                  L"*?1*?STRING*?none*?DEFAULT\n";
  for (const bool keepFolder : {false, true}) {
    script((keepFolder ? L"SetupParameters=-noinstalldirupdate\n" : L"") + scriptText);
    // First contents, read by the normal start-up sequence below.
    ASSERT_TRUE(platform::writeFileBytes(source, "C:\\First\r\n1\r\n"));
    s().variables.clear();
    defineAllVariables(s());
    prepareTaskControls(s());
    computeInstallDir(s());
    ASSERT_EQ(s().choices.installDir, L"C:\\First");
    ASSERT_FALSE(s().choices.customCheckBoxEnabled);

    // Changed contents, which only a fresh evaluation can pick up.
    ASSERT_TRUE(platform::writeFileBytes(source, "C:\\Second\r\n0\r\n"));
    run(stage::kUserInformation, entry(L"GETVARIABLES", L"", L"At User Information Dialog"));
    EXPECT_EQ(s().variables, (std::vector<std::wstring>{L"<Dir>?C:\\Second", L"<ENABLECHECKBOX>?0"}));
    // The check-box flag follows the new value, flipping from false to true.
    EXPECT_TRUE(s().choices.customCheckBoxEnabled);
    // -noinstalldirupdate keeps the folder already computed even though <Dir> changed.
    EXPECT_EQ(s().choices.installDir, keepFolder ? L"C:\\First" : L"C:\\Second");
  }

  // Without a [Variables] section the list is kept.
  script(L"");
  // A list that GETVARIABLES must leave as it is when the script has no [Variables] section.
  s().variables = {L"<X>?kept"};
  run(stage::kUserInformation, entry(L"GetVariables", L"", L"At User Information Dialog"));
  EXPECT_EQ(s().variables, std::vector<std::wstring>{L"<X>?kept"});
}

TEST_F(CommandList, SetCurrentDirTakesAnExistingFolder) {
  const std::wstring before = platform::currentFolder();
  test::ScratchFolder a(L"cwd"), b(L"cwd");
  // b is the install folder, which the empty parameter below falls back to.
  s().choices.installDir = b.path();
  run(stage::kBeforeInstallation, entry(L"SetCurrentDir", L"\"" + a.path() + L"\"", L"Before Installation"));
  const std::wstring afterQuoted = platform::currentFolder();
  // A missing folder leaves the current one unchanged.
  run(stage::kBeforeInstallation, entry(L"SetCurrentDir", a.path() + L"\\missing", L"Before Installation"));
  const std::wstring afterMissing = platform::currentFolder();
  run(stage::kBeforeInstallation, entry(L"setcurrentdir", L"", L"Before Installation"));
  const std::wstring afterEmpty = platform::currentFolder();
  // Restored before the checks so that later tests run in the original folder whatever the
  // outcome.
  platform::setCurrentFolder(before);
  EXPECT_TRUE(text::equalsNoCase(afterQuoted, a.path())) << text::toUtf8(afterQuoted);
  EXPECT_TRUE(text::equalsNoCase(afterMissing, a.path())) << text::toUtf8(afterMissing);
  EXPECT_TRUE(text::equalsNoCase(afterEmpty, b.path())) << text::toUtf8(afterEmpty);
}

TEST_F(CommandList, AddUninstallListsThePathForRemoval) {
  s().uninstall = std::make_shared<UninstallData>();
  s().recordForUninstall = true;
  s().choices.installDir = L"C:\\Apps\\Demo";
  run(stage::kAfterInstallation, entry(L"AddUninstall", L"<InstallDir>\\cache.db", L"After Installation"));
  // Empty parameters add no record.
  run(stage::kAfterInstallation, entry(L"AddUninstall", L"", L"After Installation"));
  EXPECT_EQ(recorded(L"Files"), std::vector<std::wstring>{L"C:\\Apps\\Demo\\cache.db"});
}

// A 64-bit process has no redirection to switch, so the calls themselves fail
// (and are ignored); what is seen is the one state of the run that every
// switch shares.
TEST_F(CommandList, Wow64CommandsShareTheRunsRedirectionState) {
  // A non-null marker, compared only by identity.
  void* const saved = reinterpret_cast<void*>(1);
  const std::wstring off = entry(L"WOW64OFF", L"", L"After Installation");
  const std::wstring on = entry(L"wow64on", L"", L"After Installation");

  // Switched off before (by the installation run, say): a second switch keeps
  // what there was first, and WOW64ON restores it.
  s().fsRedirection = saved;
  run(stage::kAfterInstallation, off);
  // A second WOW64OFF keeps the state saved earlier.
  EXPECT_EQ(s().fsRedirection, std::optional<void*>(saved));
  run(stage::kAfterInstallation, on);
  EXPECT_FALSE(s().fsRedirection.has_value());
  run(stage::kAfterInstallation, off);  // nothing to switch in this process
  EXPECT_FALSE(s().fsRedirection.has_value());

  // On 32-bit Windows both do nothing.
  s().windows.is64 = false;
  s().fsRedirection = saved;
  run(stage::kAfterInstallation, on);
  EXPECT_EQ(s().fsRedirection, std::optional<void*>(saved));
}

TEST_F(CommandList, NoticesAndFontKeywordsRunWithoutStartingAnything) {
  FakeShell shell;
  for (const wchar_t* keyword : {L"SHCNE_ASSOCCHANGED", L"SPI_SETDESKWALLPAPER", L"wm_fontchange",
                                 L"WM_SETTINGCHANGE", L"REGFONT", L"UNREGFONT"}) {
    const auto seen = withBoxesAnswered([&] {
      // The parameter names a missing font file; no keyword may show a box, start a program or set
      // haltRequested for it.
      run(stage::kAfterInstallation, entry(keyword, L"\"<SetupTempDir>\\missing.ttf\"", L"After Installation"));
    });
    EXPECT_TRUE(seen.empty()) << text::toUtf8(keyword);
  }
  EXPECT_TRUE(shell.calls().empty());
  EXPECT_FALSE(s().haltRequested);
}

// ---------------------------------------------------------------------------
// Programs and exit codes.

TEST_F(CommandList, WaitedExitCodeIsSeenByTheNextEntry) {
  s().lastExitCode = L"-1";
  run(stage::kBeforeInstallation,
      entry(L"<SystemDir>\\cmd.exe", L"/c exit 3", L"Before Installation", L"Hide", L"No"));
  EXPECT_EQ(s().lastExitCode, L"-1");  // not waited for: no code
  run(stage::kBeforeInstallation,
      entry(L"<SystemDir>\\cmd.exe", L"/c exit 3", L"Before Installation", L"Hide", L"Yes"));
  EXPECT_EQ(s().lastExitCode, L"3");
  // <ExitCode> in a later entry's condition expands to the code just stored.
  run(stage::kBeforeInstallation, entry(L"IF <ExitCode>=3", L"HALT()", L"Before Installation"));
  EXPECT_TRUE(s().haltRequested);
}

// ---------------------------------------------------------------------------
// The wizard's stage loop.

TEST_F(CommandList, WizardStageOutcomes) {
  const std::wstring stop = entry(L"IF 1=1", L"STOP()", L"At User Information Dialog");
  const std::wstring halt = entry(L"IF 1=1", L"HALT()", L"At User Information Dialog");
  const std::wstring nothing = entry(L"IF 1=2", L"HALT()", L"At User Information Dialog");
  // tool.exe does not exist, so it goes to the shell, and the FakeShell count tells whether the
  // loop reached it.
  const std::wstring program = entry(L"<SetupTempDir>\\tool.exe", L"", L"At User Information Dialog");
  const struct {
    const char* what;
    std::wstring commands;
    StageOutcome outcome;
    size_t started;  // programs the loop reached
  } cases[] = {
      {"nothing stops", L"0=" + nothing + L"\n1=" + program + L"\n", StageOutcome::Completed, 1},
      {"halt", L"0=" + halt + L"\n1=" + program + L"\n", StageOutcome::Halted, 0},
      {"stop ends the loop", L"0=" + stop + L"\n1=" + program + L"\n", StageOutcome::Stopped, 0},
      {"keys in the order the section lists them", L"1=" + stop + L"\n0=" + halt + L"\n", StageOutcome::Stopped, 0},
      {"entries of other stages pass", L"0=" + haltProbe(L"Before Installation") + L"\n1=" + program + L"\n",
       StageOutcome::Completed, 1},
  };
  for (const auto& c : cases) {
    script(L"[Commands]\n" + c.commands);
    FakeShell shell;
    // Flags left from before are cleared when the loop runs.
    s().stopRequested = s().haltRequested = true;
    // The loop ends at the first entry that halts or stops, before any program entry after it.
    EXPECT_EQ(runWizardCommandStage(s(), stage::kUserInformation), c.outcome) << c.what;
    EXPECT_EQ(shell.calls().size(), c.started) << c.what;
  }
}

TEST_F(CommandList, WizardStageRunsOnlyWhenAnEntryNamesIt) {
  const struct {
    const char* what;
    const wchar_t* stageText;
    int stage;
    StageOutcome outcome;
  } cases[] = {
      {"user information, any capitalisation", L"at user information dialog", stage::kUserInformation,
       StageOutcome::Halted},
      {"folder stage with its exact capitalisation", L"At Folder Select dialog", stage::kFolderSelect,
       StageOutcome::Halted},
      // The entry itself would match, but the loop's own test is case-sensitive.
      {"folder stage in other capitals", L"AT FOLDER SELECT DIALOG", stage::kFolderSelect, StageOutcome::Completed},
      {"no entry of the stage", L"Before Installation", stage::kUserInformation, StageOutcome::Completed},
  };
  for (const auto& c : cases) {
    script(L"[Commands]\n0=" + entry(L"IF 1=1", L"HALT()", c.stageText) + L"\n");
    // Cleared so a Halted outcome can only come from this case's entry.
    s().haltRequested = false;
    EXPECT_EQ(runWizardCommandStage(s(), c.stage), c.outcome) << c.what;
  }
}

TEST_F(CommandList, WizardStageRestoresRedirectionForA64BitPackage) {
  // A single entry whose condition is false, so the stage runs but acts on nothing.
  script(L"[Commands]\n0=" + entry(L"IF 1=2", L"HALT()", L"At Folder Select dialog") + L"\n");
  void* const saved = reinterpret_cast<void*>(1);
  s().package64 = false;
  s().fsRedirection = saved;
  EXPECT_EQ(runWizardCommandStage(s(), stage::kFolderSelect), StageOutcome::Completed);
  EXPECT_EQ(s().fsRedirection, std::optional<void*>(saved));  // a 32-bit package leaves it alone
  s().package64 = true;
  EXPECT_EQ(runWizardCommandStage(s(), stage::kFolderSelect), StageOutcome::Completed);
  // With a 64-bit package the saved redirection state is restored and cleared after the stage.
  EXPECT_FALSE(s().fsRedirection.has_value());
}

}  // namespace
}  // namespace qx
