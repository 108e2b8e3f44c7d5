/*
 * Checks the setup's prerequisite logic through a fixture that loads a minimal script, adds a
 * scratch folder as the variable <Dir>, and loads the shipped English texts. Each check runs with
 * its message boxes answered in turn. The result records the exit code, if the setup ended, and
 * every box that was shown. Condition strings are evaluated directly against real files, version
 * resources and registry keys. The built-in checks (administrator rights, a program to close,
 * internet access, a runtime) and the script's own entries run through checkAll and checkEntry.
 * These read script keys and session flags such as silent from the shared session at call time, so
 * a test sets them before each call.
 */
#include "system/prerequisites.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/exits.h"
#include "commands/download.h"
#include "core/data_sens.h"
#include "core/text.h"
#include "engine/fake_shell.h"
#include "engine/message_boxes.h"
#include "engine/registry_scratch.h"
#include "engine/sleeping_child.h"
#include "engine/system_files.h"
#include "engine/test_session.h"
#include "support/scratch.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "platform/win.h"
#include "script/file_versions.h"
#include "system/prerequisite_conditions.h"
#include "system/processes.h"

namespace qx {
namespace {

using test::systemFile;

using test::FakeShell;
using test::withBoxesAnswered;

using test::CaptionView;
using test::endedWith;
using test::SeenBox;

class Prerequisites : public ::testing::Test {
 protected:
  // The view is attached and a 64-bit Windows assumed before anything runs. The empty script is
  // loaded before <Dir> is added, so every condition string below can name the scratch folder.
  Prerequisites() {
    ts->view = &view;
    ts->windows.is64 = true;
    // Even with no extra keys the script has AppName Demo and AppVersion 1.0, which is where the
    // caption "Demo 1.0 Setup" checked below comes from.
    script(L"");
    // Files live outside the setup temp folder: a setup that ends deletes that.
    s().variables.push_back(L"<Dir>?" + dir.path());
    // The texts the builder ships, so that the tests see what users see.
    const auto lang = platform::readTextFile(QX_FIXTURES_DIR L"\\..\\..\\lang\\Englishqx.lng");
    // The table is replaced only when the file reads; the message assertions below compare against
    // these shipped texts word for word.
    if (lang) ts->language.table = IniDocument::parse(lang->text);
  }
  Session& s() { return ts.session; }
  // The fixed [Setup] head is prepended, so setupKeys must end in a newline when sections follow.
  // For example, L"RunAsAdmin=1\n" yields "[Setup]\nAppName=Demo\nAppVersion=1.0\nRunAsAdmin=1\n".
  void script(std::wstring_view setupKeys, std::wstring_view sections = L"") {
    ts.setScript(L"[Setup]\nAppName=Demo\nAppVersion=1.0\n" + std::wstring(setupKeys) + std::wstring(sections));
  }
  // A full path in the scratch folder, the same folder that <Dir> names inside condition strings.
  std::wstring temp(std::wstring_view name) { return dir / name; }

  // end stays empty when the check returned without ending the setup; boxes keeps every box in the
  // order it was shown.
  struct Outcome {
    std::optional<uint32_t> end;  // the exit code, when the setup ended
    std::vector<SeenBox> boxes;
  };
  // Runs `f` with its message boxes answered (see withBoxesAnswered).
  Outcome outcome(const std::function<void()>& f, std::vector<int> answers = {}, int otherwise = IDOK) {
    Outcome o;
    // endedWith runs inside the answering scope, so boxes raised before the setup ends are still
    // captured. The answers are used in order, and otherwise answers every box after them, as the
    // Retry-three-times case shows.
    o.boxes = withBoxesAnswered([&] { o.end = endedWith(f); }, std::move(answers), otherwise);
    return o;
  }
  Outcome checkAll(std::vector<int> answers = {}, int otherwise = IDOK) {
    // Runs checkPrerequisites on the shared session, so the script keys and flags set just before
    // the call decide what is checked.
    return outcome([&] { checkPrerequisites(s()); }, std::move(answers), otherwise);
  }
  Outcome checkEntry(const std::wstring& entry, std::vector<int> answers = {}, int otherwise = IDOK) {
    // Checks one script entry in its raw form, fields separated by *?, exactly as the custom-entry
    // tests build them.
    return outcome([&] { checkCustomPrerequisite(s(), entry); }, std::move(answers), otherwise);
  }
  // Writes the bytes as given, so \r\n line endings reach the file unchanged.
  void file(std::wstring_view name, std::string_view bytes) { test::writeFile(dir / name, bytes); }

  // Members are destroyed in reverse order, so the scratch folder outlives the session and its
  // files stay until the session is gone.
  test::ScratchFolder dir;
  CaptionView view;  // outlives the session that points at it
  test::TestSession ts;
};

// ---------------------------------------------------------------------------
// Conditions.

TEST_F(Prerequisites, ConditionTypesTable) {
  // Two CRLF lines: type 21 finds "BETA" in "Beta line" without regard to case and finds "gamma"
  // in neither, which is why type 22 holds for gamma.
  file(L"a.txt", "alpha\r\nBeta line\r\n");
  const std::wstring versioned = temp(L"v.dll");
  // A file with a version resource, compared below by types 5 and 6 against 2.5.1 and its
  // neighbours.
  test::writeVersionedFile(versioned, test::versionWords(2, 5), test::versionWords(1, 0));

  // A machine-wide key in the 64-bit view only, so that the view shows.
  const std::wstring key = L"Software\\QX Tests\\" + test::uniqueTestName(L"Prereq");
  // Two subkeys, 1.2 and 3.0, for type 19, written through the 64-bit view. Reading with a 32-bit
  // package misses the key, as the "Any" row expects.
  test::createKey(HKEY_LOCAL_MACHINE, key + L"\\1.2", test::kView64);
  test::createKey(HKEY_LOCAL_MACHINE, key + L"\\3.0", test::kView64);
  HKEY k = nullptr;
  // Opened with the same view flag, so the values below go to the same key as the subkeys.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS | test::kView64, &k), ERROR_SUCCESS);
  const std::wstring version = L"2.5.1";
  // The byte size counts the terminating null: "2.5.1" is 5 characters plus 1, times
  // sizeof(wchar_t), which is 12 bytes on Windows.
  RegSetValueExW(k, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                 static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t)));
  const DWORD one = 1;
  // Value names 4.1 and 2.0 serve type 20, which matches names; the data of 1 plays no part.
  for (const wchar_t* name : {L"4.1", L"2.0"})
    RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  RegCloseKey(k);
  // The short root form; the rows below also use the 64/32 prefixes and the long
  // HKEY_LOCAL_MACHINE name to force or keep a view.
  const std::wstring hklm = L"HKLM\\" + key;

  // bitness is passed as the package bitness and defaults to 64-Bit; only the registry rows vary
  // it.
  const struct {
    std::wstring conditions;
    bool holds;
    std::wstring_view bitness = L"64-Bit";
  } cases[] = {
      {L"1.File|<Dir>\\a.txt||;", true},
      {L"1.File|\"<Dir>\\a.txt\"||;", true},  // quotes removed below type 7
      {L"1.File|<Dir>\\b.txt||;", false},
      {L"2.No file|<Dir>\\b.txt||;", true},
      {L"3.Folder|<Dir>||;", true},
      {L"4.No folder|<Dir>||;", false},
      {L"5.Version|" + versioned + L"|2.5.1|;", true},
      {L"5.Version|" + versioned + L"|2.6|;", false},
      {L"5.Version|<Dir>\\b.txt|0|;", false},
      {L"6.Not newer|" + versioned + L"|2.5.1.0|;", true},
      {L"6.Not newer|" + versioned + L"|2.5|;", false},
      {L"7.|2.0|1.9|;", true},
      {L"7.|2.0|2.0|;", true},
      {L"7.||1.0|;", false},
      {L"8.|1.5|2.0|;", true},
      {L"8.|2.1|2.0|;", false},
      {L"9.|Hello World|WORLD|;", true},
      {L"9.|Hello||;", false},
      {L"10.|Hello|xyz|;", true},
      {L"10.|Hello|ELL|;", false},
      {L"21.|<Dir>\\a.txt|BETA|;", true},
      {L"21.|<Dir>\\a.txt|gamma|;", false},
      {L"22.|<Dir>\\a.txt|gamma|;", true},
      {L"22.|<Dir>\\b.txt|alpha|;", true},
      {L"11.Key|" + hklm + L"||;", true},
      {L"11.Key|" + hklm + L"||;", false, L"Any"},       // a 32-bit package reads the 32-bit view
      {L"11.Key|64HKLM\\" + key + L"||;", true, L"x"},   // the root forces the view
      {L"11.Key|32HKEY_LOCAL_MACHINE\\" + key + L"||;", false},
      {L"12.No key|" + hklm + L"\\Missing||;", true},
      {L"13.Value|" + hklm + L"\\Version||;", true},
      {L"14.No value|" + hklm + L"\\Missing||;", true},
      {L"14.No value|HKLM\\Software\\QX No Such Key\\Version||;", true},
      {L"15.Contains|" + hklm + L"\\Version|5.1|;", true},
      {L"16.Lacks|" + hklm + L"\\Version|9.9|;", true},
      {L"16.Lacks|HKLM\\Software\\QX No Such Key\\Version|9.9|;", true},
      {L"17.At least|" + hklm + L"\\Version|2.5|;", true},
      {L"17.At least|" + hklm + L"\\Version|2.6|;", false},
      {L"18.Not newer|" + hklm + L"\\Version|2.5.1|;", true},
      {L"18.Not newer|" + hklm + L"\\Version|2.5|;", false},
      {L"19.Subkeys|" + hklm + L"|3.0|;", true},
      {L"19.Subkeys|" + hklm + L"|3.1|;", false},
      {L"20.Value names|" + hklm + L"|4.1|;", true},
      {L"20.Value names|" + hklm + L"|4.2|;", false},
      {L"1|<Dir>\\a.txt||;", false},  // no "." in the type: type 0, never holds
      {L"", false},                            // no condition at all
  };
  // Each condition is a number, a dot and an optional label, then two |-separated operands, closed
  // by ;. For example, "7.|2.0|1.9|;" compares the two literal texts. The false argument selects
  // any-of mode, which with a single condition gives the same result as all-of.
  for (const auto& c : cases) {
    EXPECT_EQ(prerequisiteConditionsHold(s(), c.conditions, false, c.bitness), c.holds)
        << text::toUtf8(c.conditions) << " / " << text::toUtf8(c.bitness);
  }
  // Removes the uniquely named key once the whole table has run.
  test::deleteEverywhere(key);
}

TEST_F(Prerequisites, AllOrOneConditionAndUnknownRoots) {
  file(L"a.txt", "x");
  // Conditions concatenate, each closed by its own ;, so file + folder is a two-condition list.
  const std::wstring file = L"1.|<Dir>\\a.txt||;";
  const std::wstring folder = L"3.|<Dir>||;";
  const std::wstring missing = L"1.|<Dir>\\missing.txt||;";
  // HKXX is no known root. badRoot + file fails in any-of mode even though file alone holds, so
  // the walk stops at the bad root instead of skipping it.
  const std::wstring badRoot = L"11.|HKXX\\Software||;";
  const struct {
    std::wstring conditions;
    bool all;
    bool holds;
  } cases[] = {
      {file + folder, true, true},     {missing + folder, true, false}, {file + missing, true, false},
      {missing + folder, false, true}, {missing + missing, false, false},
      {file + badRoot, false, true},   // one is enough: the first that holds ends it
      {file + badRoot, true, false},   // an unknown root ends the evaluation as not met
      {badRoot + file, false, false},
  };
  // "Any" as bitness keeps registry views out of these rows; only files and folders are touched.
  for (const auto& c : cases)
    EXPECT_EQ(prerequisiteConditionsHold(s(), c.conditions, c.all, L"Any"), c.holds)
        << text::toUtf8(c.conditions) << (c.all ? " ALL" : " ANY");
}

TEST(PrerequisiteTexts, SplitRegistryPath) {
  const struct {
    const wchar_t* path;
    const wchar_t* key;
    const wchar_t* value;
  } cases[] = {
      {L"HKLM\\SOFTWARE\\Vendor\\App\\Version", L"SOFTWARE\\Vendor\\App", L"Version"},
      {L"64HKLM\\SOFTWARE\\Version", L"SOFTWARE", L"Version"},
      {L"HKCU\\Version", L"Version", L"Version"},
      {L"HKCU", L"HKCU", L"HKCU"},
  };
  // false asks for the key part and true for the value name. The last segment is the value and the
  // text between the root and it is the key. With one segment after the root both answers are that
  // segment, and a bare root gives itself back.
  for (const auto& c : cases) {
    EXPECT_EQ(splitRegistryPath(c.path, false), c.key) << text::toUtf8(c.path);
    EXPECT_EQ(splitRegistryPath(c.path, true), c.value) << text::toUtf8(c.path);
  }
}

TEST(PrerequisiteTexts, MessageWithoutItsQuestion) {
  const struct {
    const wchar_t* message;
    const wchar_t* shown;
  } cases[] = {
      {L"This installation requires %s or newer to be installed on your computer.<#>Installation cannot "
       L"continue.<#><#>Would you like to install it now?",
       L"This installation requires %s or newer to be installed on your computer.<#>Installation cannot "
       L"continue.<#><#>"},
      {L"%s is missing.\\nInstall it now?", L"%s is missing."},
      {L"%s is missing. Install it now?", L"%s is missing. Install it now?"},  // nothing to cut at
      {L"%s is missing.<#>", L"%s is missing.<#>"},                            // no question
  };
  // The text after the last break is dropped. A <#> marker stays in the result, while a literal \n
  // goes with the question: "%s is missing.\nInstall it now?" becomes "%s is missing.". A message
  // with no break, or with nothing after its last one, is returned unchanged.
  for (const auto& c : cases) EXPECT_EQ(withoutQuestion(c.message), c.shown) << text::toUtf8(c.message);
}

TEST(PrerequisiteTexts, LinkInAMessage) {
  const struct {
    const wchar_t* message;
    const wchar_t* link;
  } cases[] = {
      {L"Get it from https://example.com/get\r\nthen click Retry.", L"https://example.com/get"},
      {L"Get it from http://example.com/get\nthen click Retry.", L"http://example.com/get"},
      {L"Run \"D:\\Setup\\vc.exe\" now", L"D:\\Setup\\vc.exe now"},
      {L"Download at http://a.b/x or run C:\\x.exe", L"C:\\x.exe"},  // the path wins
      {L"HTTP is not an address", L""},
      {L"Nothing here", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(linkInMessage(c.message), c.link) << text::toUtf8(c.message);
}

// ---------------------------------------------------------------------------
// The built-in checks.

TEST_F(Prerequisites, AdministratorRightsTable) {
  const struct {
    bool admin, scopeChoice, silent;
    bool ends;
  } cases[] = {
      {false, false, false, true},
      {false, false, true, true},
      {false, true, false, false},  // the user may choose a per-user installation instead
      {true, false, false, false},
  };
  // RunAsAdmin=1 turns the rights check on for every row; the rows then vary only the three
  // session flags.
  script(L"RunAsAdmin=1\n");
  for (const auto& c : cases) {
    s().windows.admin = c.admin;
    s().choices.scopeChoiceVisible = c.scopeChoice;
    s().silent = c.silent;
    const Outcome o = checkAll();
    // Refusal ends the setup with code 5; a silent run ends the same way but shows no box.
    EXPECT_EQ(o.end, c.ends ? std::optional<uint32_t>(5) : std::nullopt);
    ASSERT_EQ(o.boxes.size(), c.ends && !c.silent ? 1u : 0u);
    if (!o.boxes.empty()) {
      EXPECT_EQ(o.boxes[0].caption, L"Demo 1.0 Setup");
      EXPECT_EQ(o.boxes[0].message,
                L"This installation requires Administrator Privileges.\r\n\r\nInstallation cannot continue.");
    }
  }
}

TEST_F(Prerequisites, ProgramToCloseIsEndedWhenSilentAndAskedForOtherwise) {
  // A real child process, so the check has to find it by name in the system's process list.
  test::SleepingChild child;
  ASSERT_TRUE(child.started());
  script(L"CloseApp=1\nCloseAppFile=" + child.name() + L"\nCloseAppText=The Viewer\n");

  // Asked three times, then the check stops asking and the setup goes on.
  Outcome o = checkAll({}, IDRETRY);
  EXPECT_EQ(o.end, std::nullopt);
  ASSERT_EQ(o.boxes.size(), 3u);
  EXPECT_EQ(o.boxes[0].message, L"Please close \"The Viewer\", then click Retry to continue.");
  // Retry alone never ends the program: after three rounds it is still running.
  EXPECT_GE(findProcessByName(child.name()), 0);

  // Cancel ends the setup...
  EXPECT_EQ(checkAll({}, IDCANCEL).end, std::optional<uint32_t>(5));
  // ...unless going on is allowed; without a text the file name is shown.
  script(L"CloseApp=1\nCloseAppFile=" + child.name() + L"\nAllowInstallIfPrereqFailed=1\n");
  o = checkAll({}, IDCANCEL);
  EXPECT_EQ(o.end, std::nullopt);
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_EQ(o.boxes[0].message, L"Please close \"" + child.name() + L"\", then click Retry to continue.");

  // Silent: ended without a question.
  s().silent = true;
  o = checkAll();
  EXPECT_EQ(o.end, std::nullopt);
  EXPECT_TRUE(o.boxes.empty());
  // Silent mode ends the child instead of asking; an exit code within 5000 ms shows it really
  // stopped.
  EXPECT_EQ(child.exitCode(5000), std::optional<DWORD>(0));
}

TEST_F(Prerequisites, NoInternetConnection) {
  // Nothing listens on port 1: no connection.
  const ConnectivityProbesOverride offline({L"http://127.0.0.1:1/", L"http://127.0.0.1:1/"});
  // message replaces text 5 of the Messages section. A text without a question makes the box offer
  // Retry and Cancel instead of Yes and No, hence two boxes in the last row.
  const struct {
    const char* what;
    bool silent;
    std::wstring message;  // "" keeps the shipped text with its question
    std::vector<int> answers;
    std::optional<uint32_t> end;
    size_t boxes;
  } cases[] = {
      {"silent", true, L"", {}, 5, 0},
      {"question declined", false, L"", {IDNO}, 5, 1},
      {"question accepted", false, L"", {IDYES}, std::nullopt, 1},
      {"no question: retry, then cancel", false, L"No connection.", {IDRETRY, IDCANCEL}, 5, 2},
  };
  for (const auto& c : cases) {
    script(L"Internet=1\n");
    // Only the last row writes its own text, so the earlier rows all see the shipped question.
    if (!c.message.empty()) s().language.table.writeString(L"Messages", L"5", c.message);
    s().silent = c.silent;
    const Outcome o = checkAll(c.answers);
    EXPECT_EQ(o.end, c.end) << c.what;
    EXPECT_EQ(o.boxes.size(), c.boxes) << c.what;
  }
}

TEST_F(Prerequisites, MissingRuntimeIsOfferedOrExplained) {
  // No Visual C++ redistributable in a fresh Wine prefix.
  script(L"VisualCpp=1\nVisualCppVersion=5\nSystemType=1\n");
  s().package64 = true;
  // No link: the question's text without the question, then the end.
  Outcome o = checkAll();
  EXPECT_EQ(o.end, std::optional<uint32_t>(5));
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_EQ(o.boxes[0].message,
            L"This installation requires Microsoft Visual C++ 2019 Redistributable Package (x64) or newer to be "
            L"installed on your computer.\r\nInstallation cannot continue.\r\n\r\n");

  // Allowed to go on: the same, then the warning that it was not installed.
  script(L"VisualCpp=1\nVisualCppVersion=5\nAllowInstallIfPrereqFailed=1\nSetupParameters=-noplatform\n");
  o = checkAll();
  EXPECT_EQ(o.end, std::nullopt);
  ASSERT_EQ(o.boxes.size(), 2u);
  EXPECT_TRUE(o.boxes[0].message.starts_with(
      L"This installation requires Microsoft Visual C++ 2019 Redistributable Package  or newer"));
  EXPECT_TRUE(o.boxes[1].message.starts_with(
      L"\"Microsoft Visual C++ 2019 Redistributable Package \" was not installed on your computer."))
      << text::toUtf8(o.boxes[1].message);

  // A web link, declined: the question, then the end.
  script(L"VisualCpp=1\nVisualCppVersion=5\nLinkVisualCpp=https://example.com/vc\n");
  // FakeShell records launches instead of making them, so calls() shows whether the link was
  // opened.
  FakeShell shell;
  // With a link the explanation becomes a Yes/No question; No ends the setup and the link is never
  // opened.
  o = checkAll({}, IDNO);
  EXPECT_EQ(o.end, std::optional<uint32_t>(5));
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_TRUE(o.boxes[0].message.ends_with(L"Would you like to install it now?"));
  EXPECT_TRUE(shell.calls().empty());

  // Silent with a web link: nobody to read it.
  s().silent = true;
  EXPECT_EQ(checkAll().end, std::optional<uint32_t>(5));
  EXPECT_TRUE(shell.calls().empty());
}

// ---------------------------------------------------------------------------
// The script's own prerequisites.

TEST_F(Prerequisites, CustomEntryInstallerRunsUntilTheConditionHolds) {
  // The "installer" creates the file the condition looks for.
  const std::wstring installer = L"\"" + systemFile(L"cmd.exe") + L"\" /c echo x";
  // Silent, so the installer command runs without any box in between.
  s().silent = true;
  // The entry fields, split by *?, are: name, command, bitness, ALL or ANY, the Yes/No field that
  // lets the setup go on, then the conditions. Here the command's output redirect creates the very
  // file that the condition looks for.
  EXPECT_EQ(checkEntry(L"Tool*?" + installer + L"> \"<Dir>\\tool.txt\"*?Any*?ALL*?No*?1.|<Dir>\\tool.txt||;").end,
            std::nullopt);
  EXPECT_TRUE(platform::fileExists(temp(L"tool.txt")));

  // An installer that does not help is started twice, then the setup gives up.
  EXPECT_EQ(checkEntry(L"Tool*?" + installer + L">> \"<Dir>\\runs.txt\"*?Any*?ALL*?No*?1.|<Dir>\\never||;").end,
            std::optional<uint32_t>(5));
  // Each run appended one "x\r\n", so two lines prove the installer ran exactly twice before the
  // entry failed.
  EXPECT_EQ(platform::readFileBytes(temp(L"runs.txt")), std::optional<std::string>("x\r\nx\r\n"));
}

TEST_F(Prerequisites, CustomEntryFieldsTable) {
  file(L"a.txt", "x");
  const std::wstring missing = L"1.|<Dir>\\missing||;";
  const std::wstring present = L"1.|<Dir>\\a.txt||;";
  const struct {
    const char* what;
    std::wstring entry;
    bool silent;
    std::optional<uint32_t> end;
    size_t boxes;
  } cases[] = {
      {"met", L"Tool*?*?Any*?ALL*?No*?" + present, false, std::nullopt, 0},
      {"five fields: ignored", L"Tool*?*?Any*?ALL*?" + missing, false, std::nullopt, 0},
      {"other bitness: skipped", L"Tool*?*?32-bit*?ALL*?No*?" + missing, false, std::nullopt, 0},
      {"missing, no link: explained, then the end", L"Tool*?*?Any*?ALL*?No*?" + missing, false, 5, 1},
      {"missing, silent, no link", L"Tool*?*?Any*?ALL*?No*?" + missing, true, 5, 0},
      {"one is enough", L"Tool*?*?Any*?ANY*?No*?" + missing + present, false, std::nullopt, 0},
      {"flags too short: one is enough", L"Tool*?*?Any*?AL*?No*?" + missing + present, false, std::nullopt, 0},
  };
  // silent is set on every row because the fixture's session carries it from one row to the next.
  for (const auto& c : cases) {
    s().silent = c.silent;
    const Outcome o = checkEntry(c.entry);
    EXPECT_EQ(o.end, c.end) << c.what;
    EXPECT_EQ(o.boxes.size(), c.boxes) << c.what;
  }
}

TEST_F(Prerequisites, CustomEntryMayGoOnAfterTheOffer) {
  // MSGR( with an address: Retry opens it, then the entry may go on with a warning.
  const std::wstring entry =
      L"The Tool*?MSGR(Get the tool at http://127.0.0.1:1/tool\r\nthen click Retry.)*?Any*?ALL*?Yes*?"
      L"1.|<Dir>\\missing||;";
  // The shell is faked, so the launch made by Retry is recorded, not opened.
  FakeShell shell;
  // Only the offer gets Retry; the warning that follows takes the default OK.
  Outcome o = checkEntry(entry, {IDRETRY});
  EXPECT_EQ(o.end, std::nullopt);
  ASSERT_EQ(o.boxes.size(), 2u);
  EXPECT_EQ(o.boxes[0].message, L"Get the tool at http://127.0.0.1:1/tool\r\nthen click Retry.");
  EXPECT_TRUE(o.boxes[1].message.starts_with(L"\"The Tool\" was not installed on your computer."));
  EXPECT_FALSE(o.boxes[1].owned);  // that warning has no owner window
  ASSERT_EQ(shell.calls().size(), 1u);
  // The address is cut at the \r\n, so the launched file holds only the link.
  EXPECT_EQ(shell.calls()[0].file, std::optional<std::wstring>(L"http://127.0.0.1:1/tool"));

  // Cancel: the setup ends.
  EXPECT_EQ(checkEntry(entry, {}, IDCANCEL).end, std::optional<uint32_t>(5));
}

TEST_F(Prerequisites, DataSensFieldsAreRestored) {
  file(L"a.txt", "x");
  // With DataSens=1 the message and condition fields are given in toggled form. An end of nullopt
  // shows that the check read the toggled condition back as one that holds for a.txt.
  script(L"DataSens=1\n");
  const std::wstring entry =
      L"Tool*?" + toggleDataSens(L"MSG(missing)") + L"*?Any*?ALL*?No*?" + toggleDataSens(L"1.|<Dir>\\a.txt||;");
  EXPECT_EQ(checkEntry(entry).end, std::nullopt);
}

}  // namespace
}  // namespace qx
