/*
 * Tests how command text becomes a started program. planCommand turns text and CommandOptions into
 * a file, parameters, a show state and a suppressed flag, and commandOptions reads those options
 * from the session's SetupParameters. launchFile starts a file through the system call table,
 * optionally elevated and waited for, stores the exit code in lastExitCode and animates the wizard
 * view's labels while it waits. runCommandLine joins these: it plans the text, launches an
 * existing file or hands the text to the shell, and may then ask a Retry/Cancel question.
 * RecordingView and FakeShell record what the code asked for, and the Launch fixture hands the
 * view to the session.
 */
#include "commands/launch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/command_text.h"
#include "core/text.h"
#include "engine/fake_shell.h"
#include "engine/system_files.h"
#include "engine/test_session.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/syscalls.h"
#include "script/placeholders_engine.h"
#include "support/ui_driver.h"

namespace qx {
namespace {

using test::systemFile;

// ---------------------------------------------------------------------------
// The text decisions.

TEST(CommandText, PlanTable) {
  // A default CommandOptions means a 32-bit system with every switch off, so on32 is plain itself.
  const CommandOptions plain;
  CommandOptions on32 = plain;
  CommandOptions on64 = plain;
  on64.windows64 = true;
  CommandOptions noSplit = plain;
  noSplit.noCmdProcess = true;
  CommandOptions noBitness = on64;
  noBitness.noCmdBitness = true;

  // Splitting happens at the first " /", or else at " \"". For example, "a.exe /x \"y z\" /w"
  // gives file a.exe and parameters "/x \"y z\" /w", while text with neither separator stays one
  // file name. For bitness, on 64-bit only X64[...] is chosen and on 32-bit X86[...] or X32[...].
  // Text outside the chosen brackets is dropped, and text with no matching variant is used
  // unchanged.
  const struct {
    const char* what;
    const wchar_t* text;
    CommandOptions options;
    const wchar_t* file;
    const wchar_t* parameters;
  } cases[] = {
      // Splitting.
      {"quoted path, slash switch", L"\"C:\\Program Files\\App\\setup.exe\" /S", plain,
       L"C:\\Program Files\\App\\setup.exe", L"/S"},
      {"blank and quote separate", L"C:\\Tools\\view.exe \"C:\\Data\\a.txt\"", plain, L"C:\\Tools\\view.exe",
       L"\"C:\\Data\\a.txt\""},
      {"no separator: one name", L"C:\\Tools\\view.exe C:\\Data\\a.txt", plain, L"C:\\Tools\\view.exe C:\\Data\\a.txt",
       L""},
      {"a path quoted as a whole loses its quotes", L"\"C:\\Program Files\\App\\app.exe\"", plain,
       L"C:\\Program Files\\App\\app.exe", L""},
      {"quotes around part of a name stay", L"\"C:\\A\"\\b.exe", plain, L"\"C:\\A\"\\b.exe", L""},
      {"first blank-slash wins", L"a.exe /x \"y z\" /w", plain, L"a.exe", L"/x \"y z\" /w"},
      {"blank-slash preferred to an earlier blank-quote", L"a.exe -q \"y\" /z", plain, L"a.exe -q y", L"/z"},
      {"address with a path", L"http://127.0.0.1:1/a/b", plain, L"http://127.0.0.1:1/a/b", L""},
      {"-nocmdprocess never splits", L"\"C:\\Program Files\\App\\setup.exe\" /S", noSplit,
       L"\"C:\\Program Files\\App\\setup.exe\" /S", L""},
      // Bitness variants.
      {"x86 variant on 32-bit", L"X86[a.exe]X64[b.exe]", on32, L"a.exe", L""},
      {"x64 variant on 64-bit", L"X86[a.exe]X64[b.exe]", on64, L"b.exe", L""},
      {"prefixes without case, then split", L"x86[a.exe /q]x64[b.exe /q]", on32, L"a.exe", L"/q"},
      {"x32 counts as 32-bit", L"X32[c.exe]", on32, L"c.exe", L""},
      {"x32 on 64-bit is left alone", L"X32[c.exe]", on64, L"X32[c.exe]", L""},
      {"only an x64 variant on 32-bit is used unchanged", L"X64[b.exe]", on32, L"X64[b.exe]", L""},
      {"text around the variant is dropped", L"run X64[b.exe] now", on64, L"b.exe", L""},
      {"no closing bracket at all: unchanged", L"X86[a.exe", on32, L"X86[a.exe", L""},
      {"variant left open runs to the end", L"]X86[a.exe", on32, L"a.exe", L""},
      {"brackets without a prefix", L"tool[1].exe", on64, L"tool[1].exe", L""},
      {"-nocmdbitness keeps the text", L"X86[a.exe]X64[b.exe]", noBitness, L"X86[a.exe]X64[b.exe]", L""},
  };
  for (const auto& c : cases) {
    const CommandPlan plan = planCommand(c.text, c.options);
    // No option here asks for suppression, so every plan must come out runnable.
    EXPECT_FALSE(plan.suppressed) << c.what;
    EXPECT_EQ(plan.file, c.file) << c.what;
    EXPECT_EQ(plan.parameters, c.parameters) << c.what;
  }
}

// A command is suppressed only by -nocmdifsilent in silent mode or -nocmdifupdate in update mode.
// Silent mode hides the program unless -cmdnohideifsilent is set.
TEST(CommandText, SuppressionAndShowState) {
  const struct {
    bool silent, update, noIfSilent, noIfUpdate, noHideIfSilent;
    bool suppressed;
    uint16_t show;
  } cases[] = {
      {false, false, false, false, false, false, show::kNormal},
      {true, false, false, false, false, false, show::kHidden},
      {true, false, false, false, true, false, show::kNormal},
      {false, false, false, false, true, false, show::kNormal},
      {true, false, true, false, false, true, 0},
      {false, false, true, false, false, false, show::kNormal},   // -nocmdifsilent outside silent mode
      {false, true, false, true, false, true, 0},
      {false, true, false, false, false, false, show::kNormal},   // update mode alone
      {true, false, false, true, false, false, show::kHidden},    // -nocmdifupdate outside update mode
  };
  for (const auto& c : cases) {
    CommandOptions o;
    o.silent = c.silent;
    o.updateMode = c.update;
    o.noCmdIfSilent = c.noIfSilent;
    o.noCmdIfUpdate = c.noIfUpdate;
    o.cmdNoHideIfSilent = c.noHideIfSilent;
    // The command stays the same and only the options change. The row text names the case in a
    // failure message.
    const CommandPlan plan = planCommand(L"a.exe /x", o);
    const std::string row = "silent=" + std::to_string(c.silent) + " update=" + std::to_string(c.update) +
                            " params=" + std::to_string(c.noIfSilent) + std::to_string(c.noIfUpdate) +
                            std::to_string(c.noHideIfSilent);
    EXPECT_EQ(plan.suppressed, c.suppressed) << row;
    if (!c.suppressed) {
      EXPECT_EQ(plan.showState, c.show) << row;
    }
  }
}

TEST(CommandText, OptionsComeFromTheSetupParameters) {
  // The parameters are found without a blank between them and in any letter case, as
  // "-nocmdifsilent-NOCMDPROCESS" shows.
  test::TestSession t(L"[Setup]\nSetupParameters=-nocmdifsilent-NOCMDPROCESS -cmdnohideifsilent\n");
  t->silent = true;
  t->windows.is64 = true;
  const CommandOptions o = commandOptions(*t);
  EXPECT_TRUE(o.silent);
  EXPECT_TRUE(o.windows64);
  EXPECT_TRUE(o.noCmdIfSilent);
  EXPECT_TRUE(o.noCmdProcess);
  EXPECT_TRUE(o.cmdNoHideIfSilent);
  EXPECT_FALSE(o.noCmdIfUpdate);
  EXPECT_FALSE(o.noCmdBitness);

  t.setScript(L"[Setup]\nSetupParameters=-nocmdifupdate -nocmdbitness\n");
  const CommandOptions p = commandOptions(*t);
  EXPECT_TRUE(p.noCmdIfUpdate);
  EXPECT_TRUE(p.noCmdBitness);
  EXPECT_FALSE(p.noCmdIfSilent);
}

// ---------------------------------------------------------------------------
// Test doubles: a wizard view that records its labels, and a shell that
// records what it was asked and starts nothing.

class RecordingView : public WizardView {
 public:
  // Only showings are counted, so one wait that shows and hides the label counts once.
  void setWaitVisible(bool v) override {
    visible = v;
    if (v) ++timesShown;
  }
  bool waitVisible() const override { return visible; }
  // Counts text changes made while the label is hidden. The long-running test expects none, so the
  // label must be shown before it animates.
  void setWaitText(const std::wstring& t) override {
    wait = t;
    waitSteps.push_back(t);
    if (!visible) ++changedWhileHidden;
  }
  std::wstring waitText() const override { return wait; }
  void setTaskText(const std::wstring& t) override {
    task = t;
    taskSteps.push_back(t);
  }
  std::wstring taskText() const override { return task; }
  // One repaint is expected for each animation step.
  void repaint() override { ++repaints; }
  // A fixed caption; the retry question must use it as its box caption.
  std::wstring caption() const override { return L"Product 2.0 Setup"; }

  bool visible = false;
  int timesShown = 0;
  int changedWhileHidden = 0;
  int repaints = 0;
  // Starting texts; the animation adds dots to these texts without their trailing dots.
  std::wstring wait = L"Please wait";
  std::wstring task = L"Extracting files...";
  std::vector<std::wstring> waitSteps, taskSteps;
};

using test::FakeShell;
using test::ShellCall;

class Launch : public ::testing::Test {
 protected:
  // view is declared before t, so it is built first and destroyed last: the session's pointer to
  // it stays valid for the session's whole life.
  Launch() { t->view = &view; }
  RecordingView view;
  test::TestSession t;
};

// ---------------------------------------------------------------------------
// launchFile.

TEST_F(Launch, WaitedExitCodesAreUnsignedDecimal) {
  // Codes are stored as unsigned decimal: -1073741819 as a 32-bit unsigned value is 4294967296 -
  // 1073741819 = 3221225477. 259 is the value Windows reports as STILL_ACTIVE, so the wait cannot
  // rely on the code alone to tell when the program has ended.
  const struct {
    const wchar_t* parameters;
    const wchar_t* recorded;
  } cases[] = {
      {L"/c exit 7", L"7"},
      {L"/c exit 0", L"0"},
      {L"/c exit -1073741819", L"3221225477"},  // 0xC0000005
      // The code that also means "still running": the wait must end anyway.
      {L"/c exit 259", L"259"},
  };
  for (const auto& c : cases) {
    t->lastExitCode = L"-1";
    // The last two arguments are wait and elevate; a waited launch stores the code, an unwaited
    // one leaves it.
    EXPECT_TRUE(launchFile(*t, nullptr, L"cmd.exe", c.parameters, show::kHidden, true, false));
    EXPECT_EQ(t->lastExitCode, c.recorded) << text::toUtf8(c.parameters);
    // The recorded code is what <ExitCode> expands to.
    EXPECT_EQ(expandPlaceholders(*t, L"code <exitcode>"), std::wstring(L"code ") + c.recorded);
    EXPECT_FALSE(view.visible);
  }
}

TEST_F(Launch, FailedStartRecordsMinusOneOnlyWhenWaiting) {
  const std::wstring missing = t->setupTempFolder + L"\\no such program.exe";
  t->lastExitCode = L"42";
  // An unwaited start that fails leaves the earlier code; a waited one stores -1.
  EXPECT_FALSE(launchFile(*t, nullptr, missing, L"/S", show::kNormal, false, false));
  EXPECT_EQ(t->lastExitCode, L"42");
  EXPECT_FALSE(launchFile(*t, nullptr, missing, L"/S", show::kNormal, true, false));
  EXPECT_EQ(t->lastExitCode, L"-1");
  EXPECT_EQ(view.timesShown, 0);
}

TEST_F(Launch, RefusedStartThroughTheSystemCallTable) {
  FakeShell shell(FALSE, ERROR_ACCESS_DENIED);
  // Any handle value will do: it only has to reach the shell call unchanged.
  HWND owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
  t->lastExitCode = L"0";
  EXPECT_FALSE(launchFile(*t, owner, L"C:\\Setup\\prereq.exe", L"/quiet", show::kMaximized, true, true));
  EXPECT_EQ(t->lastExitCode, L"-1");
  EXPECT_FALSE(view.visible);

  ASSERT_EQ(FakeShell::calls().size(), 1u);
  const ShellCall& call = FakeShell::calls()[0];
  EXPECT_EQ(call.owner, owner);
  EXPECT_EQ(call.verb, L"runas");
  EXPECT_EQ(call.file, L"C:\\Setup\\prereq.exe");
  EXPECT_EQ(call.parameters, L"/quiet");
  // show::kMaximized becomes SW_SHOWMAXIMIZED.
  EXPECT_EQ(call.show, SW_SHOWMAXIMIZED);
  // A waited launch asks for SEE_MASK_NOCLOSEPROCESS, so that the shell hands back a process
  // handle to wait on.
  EXPECT_EQ(call.mask, static_cast<ULONG>(SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC | SEE_MASK_NOCLOSEPROCESS));
}

TEST_F(Launch, UnwaitedStartUsesTheDefaultVerbAndKeepsNoProcess) {
  FakeShell shell(TRUE);
  t->lastExitCode = L"9";
  EXPECT_TRUE(launchFile(*t, nullptr, L"C:\\App\\app.exe", L"", show::kNormal, false, false));
  EXPECT_EQ(t->lastExitCode, L"9");
  ASSERT_EQ(FakeShell::calls().size(), 1u);
  EXPECT_EQ(FakeShell::calls()[0].verb, std::nullopt);
  // An unwaited launch has no verb and no NOCLOSEPROCESS, so no process handle is asked for.
  EXPECT_EQ(FakeShell::calls()[0].mask, static_cast<ULONG>(SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC));
}

// The shell started the file but has no process to watch: nothing to wait
// for, and the code of an earlier program must not stay as this one's.
TEST_F(Launch, WaitedStartWithoutProcessRecordsZero) {
  FakeShell shell(TRUE);
  t->lastExitCode = L"5";
  EXPECT_TRUE(launchFile(*t, nullptr, L"C:\\Docs\\manual.pdf", L"", show::kNormal, true, false));
  EXPECT_EQ(t->lastExitCode, L"0");
  EXPECT_FALSE(view.visible);
}

TEST_F(Launch, LongRunningProgramIsWaitedForWhileTheLabelAnimates) {
  // ping with -n 3 takes about two seconds; the 1500 ms lower bound proves the wait really
  // happened.
  const auto start = std::chrono::steady_clock::now();
  // ping waits a second between its three echoes.
  EXPECT_TRUE(launchFile(*t, nullptr, L"ping.exe", L"-n 3 127.0.0.1", show::kHidden, true, false));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(1500));
  EXPECT_EQ(t->lastExitCode, L"0");

  // The wait label was shown once and hidden again at the end.
  EXPECT_EQ(view.timesShown, 1);
  EXPECT_FALSE(view.visible);
  EXPECT_EQ(view.changedWhileHidden, 0);
  ASSERT_GE(view.waitSteps.size(), 4u);
  // The animation runs through a cycle of four steps, from one dot to three and then back to plain
  // text; step i must be cycle[i % 4].
  const std::vector<std::wstring> cycle = {L"Please wait.", L"Please wait..", L"Please wait...", L"Please wait"};
  for (size_t i = 0; i < view.waitSteps.size(); ++i) EXPECT_EQ(view.waitSteps[i], cycle[i % 4]) << i;
  EXPECT_EQ(view.repaints, static_cast<int>(view.waitSteps.size()));
  EXPECT_TRUE(view.taskSteps.empty());
}

// Closing the application ends the wait at once; the program goes on running.
TEST_F(Launch, QuitRequestEndsTheWait) {
  // The quit request is posted before launching, so the wait must end at its first check. 259 is
  // what the still-running ping reports.
  PostQuitMessage(0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(launchFile(*t, nullptr, L"ping.exe", L"-n 4 127.0.0.1", show::kHidden, true, false));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_EQ(t->lastExitCode, L"259");
  EXPECT_FALSE(view.visible);
  // The request is left for the main loop.
  MSG msg;
  // The WM_QUIT message is still queued after the wait, so the main loop sees it.
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(Launch, SilentWaitShowsAndAnimatesNothing) {
  t->silent = true;
  EXPECT_TRUE(launchFile(*t, nullptr, L"cmd.exe", L"/c exit 3", show::kHidden, true, false));
  EXPECT_EQ(t->lastExitCode, L"3");
  EXPECT_EQ(view.timesShown, 0);
  EXPECT_TRUE(view.waitSteps.empty());
  EXPECT_TRUE(view.taskSteps.empty());
  EXPECT_EQ(view.repaints, 0);
}

// On page 9 the task line animates, starting from its text without dots. On page 8 the wait label
// animates instead.
TEST_F(Launch, WaitTickAnimatesTheTaskLineOnTheInstallingPage) {
  t->currentPage = 9;
  for (int i = 0; i < 4; ++i) waitTick(*t, false);
  EXPECT_EQ(view.taskSteps,
            (std::vector<std::wstring>{L"Extracting files", L"Extracting files.", L"Extracting files..",
                                       L"Extracting files..."}));
  EXPECT_TRUE(view.waitSteps.empty());

  t->currentPage = 8;
  waitTick(*t, false);
  EXPECT_EQ(view.wait, L"Please wait.");
}

// ---------------------------------------------------------------------------
// runCommandLine.

TEST_F(Launch, CommandLineRunsAnExistingProgramWithItsParameters) {
  t->lastExitCode = L"-1";
  // Arguments after the text are: wait, ask the retry question, elevate.
  EXPECT_TRUE(runCommandLine(*t, nullptr, L"\"" + systemFile(L"cmd.exe") + L"\" /c exit 4", true, false, false));
  EXPECT_EQ(t->lastExitCode, L"4");
}

TEST_F(Launch, CommandLineDispatchTable) {
  // An existing program in a folder with a blank in its name.
  const std::wstring folder = t->setupTempFolder + L"\\App Dir";
  ASSERT_TRUE(platform::createFolder(folder));
  const std::wstring tool = folder + L"\\tool.exe";
  const std::wstring other = folder + L"\\tool64.exe";
  // The files only need to exist; FakeShell starts nothing.
  ASSERT_TRUE(platform::writeFileBytes(tool, "MZ"));
  ASSERT_TRUE(platform::writeFileBytes(other, "MZ"));

  enum Kind { kNothing, kLaunch, kOpen };
  const struct {
    const char* what;
    std::wstring text;
    bool silent;
    const wchar_t* parameters;  // setup parameters
    bool wait, elevate;
    Kind kind;
    std::wstring file;
    std::wstring commandParameters;
    int show;
  } cases[] = {
      {"quoted program and switch", L"\"" + tool + L"\" /S", false, L"", true, false, kLaunch, tool, L"/S",
       SW_SHOWNORMAL},
      {"quoted argument", tool + L" \"C:\\Data\\a.txt\"", false, L"", false, true, kLaunch, tool,
       L"\"C:\\Data\\a.txt\"", SW_SHOWNORMAL},
      {"no separator: the whole text goes to the shell", tool + L" C:\\Data\\a.txt", false, L"", true, false, kOpen,
       tool + L" C:\\Data\\a.txt", L"", SW_SHOWNORMAL},
      {"-nocmdprocess: not split, so not an existing file", L"\"" + tool + L"\" /S", false, L"-nocmdprocess", true,
       false, kOpen, L"\"" + tool + L"\" /S", L"", SW_SHOWNORMAL},
      {"address: shell, never waited", L"http://127.0.0.1:1/setup.exe", false, L"", true, true, kOpen,
       L"http://127.0.0.1:1/setup.exe", L"", SW_SHOWNORMAL},
      {"silent: hidden", L"\"" + tool + L"\" /q", true, L"", false, false, kLaunch, tool, L"/q", SW_HIDE},
      {"silent with -cmdnohideifsilent", L"\"" + tool + L"\" /q", true, L"-cmdnohideifsilent", false, false, kLaunch,
       tool, L"/q", SW_SHOWNORMAL},
      {"silent shell open: hidden too", L"readme.txt", true, L"", false, false, kOpen, L"readme.txt", L"", SW_HIDE},
      {"64-bit variant", L"X86[" + tool + L"]X64[\"" + other + L"\" /x]", false, L"", false, false, kLaunch, other,
       L"/x", SW_SHOWNORMAL},
      {"suppressed when silent", L"\"" + tool + L"\" /S", true, L"-nocmdifsilent", true, false, kNothing, L"", L"",
       0},
  };
  for (const auto& c : cases) {
    FakeShell shell(TRUE);
    t.setScript(L"[Setup]\nSetupParameters=" + std::wstring(c.parameters) + L"\n");
    t->silent = c.silent;
    // A 64-bit system, so the X64 variant is the one chosen.
    t->windows.is64 = true;
    // 77 shows whether the launch overwrote the code.
    t->lastExitCode = L"77";
    const bool result = runCommandLine(*t, nullptr, c.text, c.wait, false, c.elevate);
    EXPECT_EQ(result, c.kind != kNothing) << c.what;
    if (c.kind == kNothing) {
      EXPECT_TRUE(FakeShell::calls().empty()) << c.what;
      continue;
    }
    ASSERT_EQ(FakeShell::calls().size(), 1u) << c.what;
    const ShellCall& call = FakeShell::calls()[0];
    EXPECT_EQ(call.file, c.file) << c.what;
    EXPECT_EQ(call.show, c.show) << c.what;
    if (c.kind == kLaunch) {
      EXPECT_EQ(call.parameters, c.commandParameters) << c.what;
      EXPECT_EQ(call.verb, c.elevate ? std::optional<std::wstring>(L"runas") : std::nullopt) << c.what;
      EXPECT_EQ((call.mask & SEE_MASK_NOCLOSEPROCESS) != 0, c.wait) << c.what;
      // The fake starts no process: a waited launch records "0".
      EXPECT_EQ(t->lastExitCode, c.wait ? L"0" : L"77") << c.what;
    } else {
      // The shell's default verb on the file alone, nothing waited for.
      EXPECT_EQ(call.parameters, std::nullopt) << c.what;
      EXPECT_EQ(call.verb, std::nullopt) << c.what;
      EXPECT_EQ(call.mask & SEE_MASK_NOCLOSEPROCESS, 0u) << c.what;
      // A shell open is never waited for, so the code stays 77.
      EXPECT_EQ(t->lastExitCode, L"77") << c.what;
    }
  }
}

// A document that does not exist goes to the real shell, which fails; the
// outcome is not looked at.
TEST_F(Launch, ShellOpenOutcomeIsIgnored) {
  // The shell fails on the missing document, yet the result is true and the code is untouched.
  t->lastExitCode = L"12";
  EXPECT_TRUE(runCommandLine(*t, nullptr, t->setupTempFolder + L"\\missing.qxdoc", true, false, false));
  EXPECT_EQ(t->lastExitCode, L"12");
  EXPECT_FALSE(view.visible);
}

// Answers the next message box of this process from a second thread, while
// the test thread sits in the box's modal loop.
class BoxAnswerer {
 public:
  // The thread starts at construction and waits up to timeoutMs for a message box of this process.
  // It then clicks the button, or posts WM_CLOSE when it cannot, so the test's modal loop always
  // ends.
  explicit BoxAnswerer(int button, DWORD timeoutMs = 15000)
      : thread_([this, button, timeoutMs] {
          const test::UiDriver driver(GetCurrentProcessId());
          box_ = driver.waitForMessageBox(timeoutMs);
          if (!box_) return;
          // WM_CLOSE answers Cancel if the button cannot be pressed, so the test never hangs.
          if (!driver.click(box_->hwnd, button)) PostMessageW(box_->hwnd, WM_CLOSE, 0, 0);
        }) {}
  // Joins the thread if box() never did, so the answerer's thread has ended before the object is
  // destroyed.
  ~BoxAnswerer() {
    if (thread_.joinable()) thread_.join();
  }
  // Waits for the thread to finish; only then is box_ complete.
  const std::optional<test::WindowInfo>& box() {
    thread_.join();
    return box_;
  }

 private:
  std::optional<test::WindowInfo> box_;
  // thread_ is declared after box_, so box_ already exists when the thread that writes it starts.
  std::thread thread_;
};

TEST_F(Launch, RetryQuestionAfterOpeningAnAddress) {
  const struct {
    int button;
    bool result;
  } cases[] = {{IDRETRY, true}, {IDCANCEL, false}};
  for (const auto& c : cases) {
    // The shell is faked: a real one would start the machine's browser.
    FakeShell shell(TRUE);
    BoxAnswerer answerer(c.button);
    EXPECT_EQ(runCommandLine(*t, nullptr, L"http://127.0.0.1:1/", true, true, false), c.result) << c.button;
    const auto& box = answerer.box();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->caption, L"Product 2.0 Setup");
    EXPECT_EQ(box->message, L"Click Retry to continue, or Cancel to exit.");
    EXPECT_TRUE(box->hasControl(IDRETRY));
    EXPECT_TRUE(box->hasControl(IDCANCEL));
    ASSERT_EQ(FakeShell::calls().size(), 1u);
    EXPECT_EQ(FakeShell::calls()[0].file, L"http://127.0.0.1:1/");
  }
}

// The question follows the shell open only: a program that was started, or
// a suppressed command, asks nothing.
TEST_F(Launch, NoRetryQuestionAfterAStartedProgram) {
  FakeShell shell(TRUE);
  // Cancels a wrong question rather than letting the test hang on it.
  BoxAnswerer watchdog(IDCANCEL, 2000);
  EXPECT_TRUE(runCommandLine(*t, nullptr, L"\"" + systemFile(L"cmd.exe") + L"\" /c exit 0", false, true, false));
  t.setScript(L"[Setup]\nSetupParameters=-nocmdifsilent\n");
  t->silent = true;
  // The command is suppressed, so false is returned and no question follows.
  EXPECT_FALSE(runCommandLine(*t, nullptr, L"http://127.0.0.1:1/", false, true, false));
  EXPECT_FALSE(watchdog.box().has_value());
}

TEST(LaunchPlatform, QuitRequestIsSeenAndLeftQueued) {
  EXPECT_FALSE(platform::quitRequested());
  PostQuitMessage(3);
  // Checking twice still finds the request: quitRequested looks without taking it from the queue.
  EXPECT_TRUE(platform::quitRequested());
  EXPECT_TRUE(platform::quitRequested());
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  // Once the message is removed, no request is seen.
  EXPECT_FALSE(platform::quitRequested());
}

}  // namespace
}  // namespace qx
