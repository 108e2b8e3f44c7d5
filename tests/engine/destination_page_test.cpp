/*
 * Tests the destination-folder page of the setup wizard: size formatting, free disk space, folder
 * browsing, component sizes, scope choice and the checks run when the page is left. Each fixture
 * test rebuilds the session through script(), which installs a fresh [Setup] section and language
 * table, then sets choices and sizes directly. validate() runs validateDestination with scripted
 * answers to its message boxes and records the verdict, any end code and each box shown. A
 * script() call discards earlier language-table edits, so tests edit the table only after calling
 * it.
 */
#include "wizard/destination_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/text.h"
#include "engine/fake_shell.h"
#include "engine/message_boxes.h"
#include "engine/system_files.h"
#include "engine/test_session.h"
#include "platform/files.h"
#include "support/scratch.h"
#include "wizard/space.h"

namespace qx {
namespace {

using test::CaptionView;
using test::endedWith;
using test::withBoxesAnswered;

// The second argument is the decimal separator; 0 prints the singular "byte" but 1 does not,
// values below 1024 stay in bytes, 1536 = 1.5 × 1024 gives "1,50 KB", 5767168 = 5.5 × 1048576
// gives "5,50 MB", and negatives are never scaled.
TEST(DestinationSpace, FormatSizeTable) {
  const struct {
    int64_t bytes;
    const wchar_t* text;
  } cases[] = {
      {0, L"0 byte"},
      {1, L"1 bytes"},
      {1023, L"1023 bytes"},
      {1536, L"1,50 KB"},
      {5767168, L"5,50 MB"},
      {1073741824, L"1,00 GB"},
      {5LL * 1073741824 + 536870912, L"5,50 GB"},
      {-2048, L"-2048 bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatSize(c.bytes, L","), c.text) << c.bytes;
  EXPECT_EQ(formatSize(1536, L"."), L"1.50 KB");
}

// Only a drive-letter path gets a figure, and this assumes the test machine has a C: drive; UNC,
// relative and empty paths all give 0.
TEST(DestinationSpace, FreeDiskSpaceOnlyForDriveLetters) {
  EXPECT_GT(freeDiskSpace(L"C:\\Program Files\\App"), 0u);
  EXPECT_EQ(freeDiskSpace(L"\\\\server\\share\\app"), 0u);
  EXPECT_EQ(freeDiskSpace(L"app"), 0u);
  EXPECT_EQ(freeDiskSpace(L""), 0u);
}

// Mode 0 appends the current folder's last name to the pick (without doubling a root backslash),
// mode 1 takes the pick as is, adding a backslash to a bare drive, and mode 2 keeps only the drive
// root. An unchanged, empty or drive-less pick gives nullopt, while a current folder with no
// backslash is appended whole.
TEST(DestinationBrowse, BrowsedFolderTable) {
  const struct {
    const wchar_t* current;
    const wchar_t* picked;
    int mode;
    std::optional<std::wstring> result;
  } cases[] = {
      {L"C:\\Program Files\\App", L"D:\\Tools", 0, L"D:\\Tools\\App"},
      {L"C:\\Program Files\\App", L"D:\\", 0, L"D:\\App"},
      {L"C:\\Program Files\\App", L"D:\\Tools", 1, L"D:\\Tools"},
      {L"C:\\Program Files\\App", L"D:\\Tools", 2, L"D:\\"},
      {L"C:\\Program Files\\App", L"D:", 1, L"D:\\"},
      {L"C:\\Program Files\\App", L"C:\\Program Files\\App", 0, std::nullopt},  // the same folder: no change
      {L"C:\\Program Files\\App", L"", 0, std::nullopt},
      {L"C:\\Program Files\\App", L"D", 1, std::nullopt},
      {L"App", L"E:\\Work", 0, L"E:\\Work\\App"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(browsedFolder(c.current, c.picked, c.mode), c.result) << text::toUtf8(c.picked) << " mode " << c.mode;
  // browseStart trims spaces and one trailing backslash, so a doubled backslash keeps one.
  EXPECT_EQ(browseStart(L"  C:\\Apps\\Tool\\  "), L"C:\\Apps\\Tool");
  EXPECT_EQ(browseStart(L"C:\\Apps\\\\"), L"C:\\Apps\\");
}

class DestinationPage : public ::testing::Test {
 protected:
  // Admin rights are on by default so the elevated-restart question stays out of tests that do not
  // set it up; sizes start at 1000 bytes.
  DestinationPage() {
    ts->view = &view;
    script(L"");
    ts->windows.admin = true;
    ts->sizes.totalSize = ts->sizes.requiredSpace = 1000;
  }
  Session& s() { return ts.session; }
  // setupKeys lands after the fixed AppName and AppVersion lines and sections after that; the
  // language table holds messages 1, 5, 6, 7 of [DestinationFolder] and 31, 34 of [Messages].
  void script(std::wstring_view setupKeys, std::wstring_view sections = L"") {
    ts.setScript(L"[Setup]\nAppName=Demo\nAppVersion=1.0\n" + std::wstring(setupKeys) + std::wstring(sections));
    ts->language.table = IniDocument::parse(
        L"[DestinationFolder]\n1=Please choose a folder.\n5=Space required: %s\n6=Space available: %s\n"
        L"7=Not enough space on %s.\n[Messages]\n31=Restart as administrator?\n"
        L"34=Please select at least one component.\n");
  }
  struct Outcome {
    std::optional<DestinationVerdict> verdict;  // nothing when the setup ended
    std::optional<uint32_t> end;
    std::vector<test::SeenBox> boxes;
  };
  // Answers go to the boxes in the order shown, and otherwise answers any box after they run out;
  // end is set only if the session ends.
  Outcome validate(std::vector<int> answers = {}, int otherwise = IDOK) {
    Outcome o;
    o.boxes = withBoxesAnswered([&] { o.end = endedWith([&] { o.verdict = validateDestination(s()); }); },
                                std::move(answers), otherwise);
    return o;
  }

  CaptionView view;
  test::TestSession ts;
};

// Component entries split on "*?" into name, description, content, size and two flags; $SIZE
// resolves by content ($ALLFILES to totalSize, $SOURCEDIR to sourceSize), while a plain number
// wins even over $ADDONFILES, so addonSize 40 never appears.
TEST_F(DestinationPage, ComponentSizesAndRequiredSpace) {
  s().sizes.totalSize = 5000;
  s().sizes.sourceSize = 300;
  s().sizes.addonSize = 40;
  script(L"",
         L"[Components]\n"
         L"0=All*?Everything*?$ALLFILES*?$SIZE*?YES*?YES\n"
         L"1=Plain*?A plain part*?docs\\*?100*?YES*?YES\n"
         L"2=Sources*?*?$SOURCEDIR*?$SIZE*?YES*?NO\n"
         L"3=Addons*?*?$ADDONFILES*?7*?YES*?NO\n"
         L"4=Odd*?*?x*?lots*?YES*?NO\n"
         L"5=Marker*?*?x*?$size*?YES*?NO\n");
  EXPECT_EQ(componentSize(s(), 0), 5000);
  EXPECT_EQ(componentSize(s(), 1), 100);
  EXPECT_EQ(componentSize(s(), 2), 300);
  EXPECT_EQ(componentSize(s(), 3), 7);
  EXPECT_EQ(componentSize(s(), 4), 0);  // not a number
  EXPECT_EQ(componentSize(s(), 5), 0);  // "$SIZE" of no known content
  EXPECT_EQ(componentSize(s(), 9), 0);
  EXPECT_EQ(componentField(s(), 1, 1), L"A plain part");
  EXPECT_EQ(componentField(s(), 1, 5), L"");  // no separator after the last field
  EXPECT_EQ(componentField(s(), 9, 1), L"");

  const auto required = [&](std::vector<bool> checks) {
    s().choices.components.clear();
    for (const bool c : checks) s().choices.components.push_back({L"item", c, true});
    return selectedComponentsSpace(s());
  };
  // All 5000 plus Plain 100; the repeat shows the sum is computed afresh on each call and not
  // accumulated.
  EXPECT_EQ(required({true, true, false, false, false, false}), 5100);
  EXPECT_EQ(required({true, true, false, false, false, false}), 5100);  // the same again
  // Odd and Marker add nothing, so only 100 + 300 + 7 remains.
  EXPECT_EQ(required({false, true, true, true, true, true}), 100 + 300 + 7);
  EXPECT_EQ(required({false, false, false, false, false, false}), 0);

  // Only with CalcCompoSize does the choice become the required space.
  s().sizes.requiredSpace = 77;
  // Without CalcCompoSize the call reports false and leaves requiredSpace alone.
  EXPECT_FALSE(recalculateRequiredSpace(s()));
  EXPECT_EQ(s().sizes.requiredSpace, 77);
  script(L"CalcCompoSize=1\n", L"[Components]\n0=Plain*?*?docs\\*?100*?YES*?YES\n");
  s().choices.components = {{L"Plain", true, true}};
  EXPECT_TRUE(recalculateRequiredSpace(s()));
  EXPECT_EQ(s().sizes.requiredSpace, 100);

  // The all-files component replaces what came before it.
  script(L"", L"[Components]\n0=Plain*?*?docs\\*?100*?YES*?YES\n1=All*?*?$ALLFILES*?$SIZE*?YES*?YES\n");
  EXPECT_EQ(required({true, true}), 5000);
}

// Level 2 maps all users to InstallDir and per-user to AltInstallDir, level 3 swaps them, and in
// every case the program group path is rebuilt to end in the group name.
TEST_F(DestinationPage, ChoosingTheScopeMovesFolderAndProgramGroup) {
  const struct {
    int level;
    bool allUsers;
    const wchar_t* folder;
  } cases[] = {
      {2, true, L"C:\\Main"}, {2, false, L"C:\\Alt"}, {3, true, L"C:\\Alt"}, {3, false, L"C:\\Main"},
      {1, false, L"C:\\Typed"},  // one folder only: the scope alone changes
  };
  for (const auto& c : cases) {
    script(L"InstallLevel=" + text::fromInt(c.level) + L"\nInstallDir=C:\\Main\nAltInstallDir=C:\\Alt\nProgramGroup=Demo\n");
    s().choices.installDir = L"C:\\Typed";
    chooseScope(s(), c.allUsers);
    EXPECT_EQ(s().choices.allUsers, c.allUsers);
    EXPECT_EQ(s().choices.installDir, c.folder) << c.level << " " << c.allUsers;
    EXPECT_TRUE(s().programGroupPath.ends_with(L"\\Demo"));
  }
  // A fixed folder stays, and so does the program group.
  script(L"InstallLevel=2\nInstallDir=C:\\Main\nAltInstallDir=C:\\Alt\n");
  s().choices.installDir = L"C:\\Typed";
  s().programGroupPath = L"C:\\Group";
  s().choices.installDirLocked = true;
  // The lock keeps both paths, yet the scope flag itself still changes.
  chooseScope(s(), false);
  EXPECT_FALSE(s().choices.allUsers);
  EXPECT_EQ(s().choices.installDir, L"C:\\Typed");
  EXPECT_EQ(s().programGroupPath, L"C:\\Group");
}

// INT64_MAX as required space forces a shortage on any local drive; each case also checks that the
// folder is stored trimmed.
TEST_F(DestinationPage, FolderAndSpaceChecks) {
  const struct {
    const char* what;
    std::wstring folder;
    int64_t required;
    std::wstring spaceText;
    std::vector<int> answers;
    DestinationVerdict verdict;
    std::vector<std::wstring> messages;
  } cases[] = {
      {"empty", L"  ", 0, L"", {}, DestinationVerdict::StayOnFolder, {L"Please choose a folder."}},
      {"one character", L"C", 0, L"", {}, DestinationVerdict::StayOnFolder, {L"Please choose a folder."}},
      {"enough space", L" C:\\Apps\\Demo ", 1000, L"", {}, DestinationVerdict::Valid, {}},
      {"too little: a hard stop", L"C:\\Apps\\Demo", INT64_MAX, L"", {}, DestinationVerdict::Stay,
       {L"Not enough space on C:."}},
      {"too little: the user goes on", L"c:\\Apps", INT64_MAX, L"Not enough space on %s. Continue?", {IDYES},
       DestinationVerdict::Valid, {L"Not enough space on c:. Continue?"}},
      {"too little: the user stays", L"C:\\Apps", INT64_MAX, L"Not enough space on %s. Continue?", {IDNO},
       DestinationVerdict::Stay, {L"Not enough space on C:. Continue?"}},
      {"network path: no space check", L"\\\\server\\share\\app", INT64_MAX, L"", {}, DestinationVerdict::Valid, {}},
  };
  for (const auto& c : cases) {
    script(L"");
    if (!c.spaceText.empty()) s().language.table.writeString(L"DestinationFolder", L"7", c.spaceText);
    s().choices.installDir = c.folder;
    s().sizes.requiredSpace = c.required;
    const Outcome o = validate(c.answers);
    EXPECT_EQ(o.verdict, c.verdict) << c.what;
    std::vector<std::wstring> messages;
    for (const auto& b : o.boxes) messages.push_back(b.message);
    EXPECT_EQ(messages, c.messages) << c.what;
    EXPECT_EQ(s().choices.installDir, std::wstring(text::trim(c.folder))) << c.what;
  }
}

// IfInstalled=3 asks before installing into an existing folder, quoting appNameVersion and the
// folder; No keeps the page, Yes accepts it.
TEST_F(DestinationPage, BesideAnInstalledCopyAsksFirst) {
  test::ScratchFolder dir;
  script(L"IfInstalled=3\n");
  s().language.appNameVersion = L"Demo 1.0";
  s().choices.installDir = dir.path();
  Outcome o = validate({IDNO});
  EXPECT_EQ(o.verdict, DestinationVerdict::Stay);
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_EQ(o.boxes[0].message, L"Are you sure you want to install \"Demo 1.0\" in folder:\r\n" + dir.path());
  EXPECT_EQ(validate({IDYES}).verdict, DestinationVerdict::Valid);

  // A folder that names the version, a new folder, or an upgrade: no question.
  for (const std::wstring& folder : {dir / L"1.0", dir / L"new"}) {
    s().choices.installDir = folder;
    platform::createFolder(dir / L"1.0");
    EXPECT_TRUE(validate().boxes.empty()) << text::toUtf8(folder);
  }
  script(L"IfInstalled=3\nUpgradeMode=1\n");
  s().choices.installDir = dir.path();
  EXPECT_TRUE(validate().boxes.empty());
}

// All users chosen without admin rights asks message 31; No keeps the page, changes no scope and
// starts nothing.
TEST_F(DestinationPage, AllUsersWithoutRightsOffersAnElevatedRestart) {
  s().choices.scopeChoiceVisible = true;
  s().choices.allUsers = true;
  s().windows.admin = false;
  s().choices.installDir = L"C:\\Apps\\Demo";
  s().programPath = L"C:\\Downloads\\demo-setup.exe";
  s().commandLine = CommandLine(splitCommandLine(L"demo-setup.exe /L"), L"demo-setup.exe /L");

  test::FakeShell shell;
  Outcome o = validate({IDNO});
  EXPECT_EQ(o.verdict, DestinationVerdict::Stay);
  EXPECT_EQ(o.boxes.size(), 1u);
  EXPECT_TRUE(shell.calls().empty());
  EXPECT_TRUE(s().choices.allUsers);

  // Yes relaunches the program through runas with its own arguments plus /All and the quoted
  // folder, then ends the session with code 1.
  o = validate({IDYES});
  EXPECT_EQ(o.end, std::optional<uint32_t>(1));
  ASSERT_EQ(shell.calls().size(), 1u);
  EXPECT_EQ(shell.calls()[0].verb, std::optional<std::wstring>(L"runas"));
  EXPECT_EQ(shell.calls()[0].file, std::optional<std::wstring>(L"C:\\Downloads\\demo-setup.exe"));
  EXPECT_EQ(shell.calls()[0].parameters, std::optional<std::wstring>(L" /L /All /D \"C:\\Apps\\Demo\""));

  // A start that fails keeps the page, without a message of its own.
  test::FakeShell refusing(FALSE, ERROR_CANCELLED);
  o = validate({IDYES});
  EXPECT_EQ(o.verdict, DestinationVerdict::Stay);
  EXPECT_EQ(o.boxes.size(), 1u);
}

// A visible, enabled list with no item chosen shows its caption and returns to the list; disabling
// it or choosing index 1 passes.
TEST_F(DestinationPage, ComboAndComponentChoices) {
  s().choices.installDir = L"C:\\Apps\\Demo";
  s().choices.comboVisible = true;
  s().choices.comboCaption = L"Which edition?";
  s().choices.comboItems = {L"Home", L"Pro"};
  Outcome o = validate();
  EXPECT_EQ(o.verdict, DestinationVerdict::StayOnCombo);
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_EQ(o.boxes[0].message, L"Which edition?");
  s().choices.comboEnabled = false;  // a disabled list needs no choice
  EXPECT_EQ(validate().verdict, DestinationVerdict::Valid);
  s().choices.comboEnabled = true;
  s().choices.comboIndex = 1;
  EXPECT_EQ(validate().verdict, DestinationVerdict::Valid);

  // With CompoMustSelect every component unchecked stops the page with message 34.
  script(L"CompoMustSelect=1\n");
  s().choices.componentsVisible = true;
  s().choices.components = {{L"Core", false, false}, {L"Docs", false, true}};
  o = validate();
  EXPECT_EQ(o.verdict, DestinationVerdict::Stay);
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_EQ(o.boxes[0].message, L"Please select at least one component.");
  s().choices.components[0].checked = true;  // a greyed item counts
  EXPECT_EQ(validate().verdict, DestinationVerdict::Valid);
  script(L"");
  s().choices.components[0].checked = false;
  EXPECT_EQ(validate().verdict, DestinationVerdict::Valid);  // no choice needed
}

// A UNC folder has no free space figure, so the text shows 0 formatted with the singular unit.
TEST_F(DestinationPage, SpaceTexts) {
  s().sizes.requiredSpace = 1536;
  s().choices.installDir = L"\\\\server\\share";
  EXPECT_EQ(requiredSpaceText(s()), L"Space required: " + formatSize(1536));
  EXPECT_EQ(freeSpaceText(s()), L"Space available: 0 byte");
}

}  // namespace
}  // namespace qx
