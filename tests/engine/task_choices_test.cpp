// The first state of the additional-task boxes and of the component list, as
// a silent installation uses it and the wizard first shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "engine/test_session.h"
#include "wizard/task_choices.h"

namespace qx::test {
namespace {

// Two flags for each shortcut box: whether it is shown and whether it is ticked. The defaulted ==
// lets EXPECT_EQ compare all four at once.
struct Boxes {
  bool startMenuVisible, startMenu, desktopVisible, desktop;
  bool operator==(const Boxes&) const = default;
};

// Copies the four shortcut fields of Choices in the order Boxes declares them, so an expected
// value reads as {start menu shown, ticked, desktop shown, ticked}.
Boxes shortcutBoxes(const Choices& c) {
  return {c.startMenuShortcutsVisible, c.startMenuShortcuts, c.desktopShortcutVisible, c.desktopShortcut};
}

// A box is shown and ticked only when some [Shortcuts] value names a folder of its kind.
// ProgramGroup, ProgramsMenu and CommonStartMenu count as start menu; Desktop and CommonDesktop
// count as desktop, matched in any case. A folder of neither kind, such as InstallDir or AppData,
// leaves both boxes hidden and clear.
TEST(TaskChoices, ShortcutBoxesFollowTheShortcutEntries) {
  struct Case {
    const char* what;
    const wchar_t* shortcuts;  // [Shortcuts] lines
    Boxes expected;
  };
  const Case cases[] = {
      {"no shortcuts", L"", {false, false, false, false}},
      {"program group", L"0=<ProgramGroup>*?Tool\n", {true, true, false, false}},
      {"programs menu", L"0=<ProgramsMenu>\\Maker*?Tool\n", {true, true, false, false}},
      {"all-users start menu", L"0=<CommonStartMenu>*?Tool\n", {true, true, false, false}},
      {"desktop", L"0=<Desktop>*?Tool\n", {false, false, true, true}},
      {"all-users desktop, any case", L"0=<commondesktop>*?Tool\n", {false, false, true, true}},
      // The whole value counts, not only the folder field.
      {"desktop shortcut to a start-menu target", L"0=<Desktop>*?Tool*?<StartMenu>\\x.exe\n", {true, true, true, true}},
      {"other folder", L"0=<InstallDir>*?Tool\n1=<AppData>*?Other\n", {false, false, false, false}},
  };
  // SCOPED_TRACE adds the case name to any failure, because every case runs in the same test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new session for each case, so that choices from one case cannot carry into the next.
    TestSession t(std::wstring(L"[Setup]\n[Shortcuts]\n") + c.shortcuts);
    prepareTaskControls(*t);
    EXPECT_EQ(shortcutBoxes(t->choices), c.expected);
  }
}

// One desktop and one program-group shortcut, an [Extensions] entry and the LaunchOnStatup key, so
// every optional box except the custom check box is asked for.
TEST(TaskChoices, OtherBoxesAndWhatAReloadKeeps) {
  TestSession t(
      L"[Setup]\nLaunchOnStatup=1\n"
      L"[Shortcuts]\n0=<Desktop>*?Tool\n1=<ProgramGroup>*?Tool\n"
      L"[Extensions]\n0=abc*?<InstallDir>\\tool.exe\n");
  prepareTaskControls(*t);
  Choices& c = t->choices;
  EXPECT_TRUE(c.associationsVisible && c.associations);
  EXPECT_TRUE(c.startupTaskVisible && c.startupTask);
  // No InfoCustomBox key, so the custom box stays hidden.
  EXPECT_FALSE(c.customCheckBoxVisible);

  // The user clears every box; a language reload gives back the associate and
  // startup ticks but keeps the shortcut boxes as the user left them.
  c.desktopShortcut = c.startMenuShortcuts = c.associations = c.startupTask = false;
  // This second call plays the language reload. The visibility flags are computed again, and the
  // associate and startup boxes are ticked again. The two shortcut ticks stay false, so the result
  // below is {true, false, true, false}.
  prepareTaskControls(*t);
  EXPECT_EQ(shortcutBoxes(c), (Boxes{true, false, true, false}));
  EXPECT_TRUE(c.associations);
  EXPECT_TRUE(c.startupTask);

  // Without the script asking for them, the associate and startup boxes stay hidden.
  TestSession none(L"[Setup]\n");
  prepareTaskControls(*none);
  EXPECT_FALSE(none->choices.associationsVisible || none->choices.associations);
  EXPECT_FALSE(none->choices.startupTaskVisible || none->choices.startupTask);
}

// Each case gives the setup keys, the checkBoxPreset value, and optionally a <CheckBox> enable
// variable. It then checks the tick and the enabled state after preparation. The -altcheckbox
// option swaps which preset (0 or 1) ticks the box. The -inversecheckbox option leaves it clear,
// with or without a preset.
TEST(TaskChoices, CustomCheckBox) {
  struct Case {
    const char* what;
    const wchar_t* setup;  // [Setup] lines after InfoCustomBox=1
    int preset;            // the <CheckBox> variable's preset, -1 for none
    const wchar_t* enableVariable;
    bool checked;
    bool enabled;
  };
  const Case cases[] = {
      {"plain", L"", -1, nullptr, false, true},
      {"required", L"InfoCustomBoxReq=1\n", -1, nullptr, true, true},
      {"not enabled", L"InfoCustomBoxEnabled=0\n", -1, nullptr, false, false},
      {"preset 0 ticks", L"", 0, nullptr, true, true},
      {"preset 1 clears", L"InfoCustomBoxReq=1\n", 1, nullptr, false, true},
      {"-altcheckbox: 1 ticks", L"SetupParameters=-altcheckbox\n", 1, nullptr, true, true},
      {"-altcheckbox: 0 clears", L"InfoCustomBoxReq=1\nSetupParameters=-altcheckbox\n", 0, nullptr, false, true},
      {"-inversecheckbox", L"SetupParameters=-inversecheckbox\n", 0, nullptr, false, true},
      {"-inversecheckbox without preset", L"SetupParameters=-inversecheckbox\n", -1, nullptr, false, true},
      {"<EnableCheckBox> 0 enables", L"InfoCustomBoxEnabled=0\n", -1, L"0", false, true},
      {"<EnableCheckBox> 1 disables", L"", -1, L"1", false, false},
      {"-disablecheckbox", L"SetupParameters=-disablecheckbox\n", -1, L"0", false, false},
      {"-discheckboxifchecked, ticked", L"InfoCustomBoxReq=1\nSetupParameters=-discheckboxifchecked\n", -1, nullptr,
       true, false},
      {"-discheckboxifchecked, clear", L"InfoCustomBoxEnabled=0\nSetupParameters=-discheckboxifchecked\n", -1,
       nullptr, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestSession t(std::wstring(L"[Setup]\nInfoCustomBox=1\n") + c.setup);
    // The preset goes in before prepareTaskControls, which reads it when it sets the tick.
    t->choices.checkBoxPreset = c.preset;
    // Variables are kept as "name?value" strings. A value of "0" enables the box even with
    // InfoCustomBoxEnabled=0, and "1" disables it. The -disablecheckbox option still disables the
    // box when the value is "0".
    if (c.enableVariable) t->variables.push_back(std::wstring(L"<EnableCheckBox>?") + c.enableVariable);
    prepareTaskControls(*t);
    EXPECT_TRUE(t->choices.customCheckBoxVisible);
    EXPECT_EQ(t->choices.customCheckBox, c.checked);
    // The enabled state is not a field of Choices. customCheckBoxEnabled computes it from the
    // session. With -discheckboxifchecked, a ticked box is disabled, and a clear box is enabled
    // even under InfoCustomBoxEnabled=0.
    EXPECT_EQ(customCheckBoxEnabled(*t), c.enabled);
  }

  // InfoCustomBoxReq alone, without InfoCustomBox=1, neither shows nor ticks the box.
  TestSession off(L"[Setup]\nInfoCustomBoxReq=1\n");
  prepareTaskControls(*off);
  EXPECT_FALSE(off->choices.customCheckBoxVisible || off->choices.customCheckBox);
}

// Both extensions are listed, whether their entry has three fields or two.
TEST(TaskChoices, AssociateCaptionListsTheExtensions) {
  TestSession t(L"[Setup]\nAppName=Demo\n[Extensions]\n0=abc*?a.exe*?A\n1=def*?d.exe\n");
  t->language.table = IniDocument::parse(L"[AdditionalTasks]\n6=Associate %s with <AppName>\n");
  // The list replaces %s and starts with a space, which gives two spaces after "Associate".
  // <AppName> in the language text expands to the script's AppName.
  EXPECT_EQ(associationsCaption(*t), L"Associate  .abc, .def with Demo");
}

// Turns each item into "text|enabled or greyed|ticked or clear", so one vector comparison checks
// all three properties of every item.
std::vector<std::wstring> describe(const std::vector<ComponentChoice>& items) {
  std::vector<std::wstring> out;
  for (const ComponentChoice& i : items)
    out.push_back(i.text + L"|" + (i.enabled ? L"enabled" : L"greyed") + L"|" + (i.checked ? L"ticked" : L"clear"));
  return out;
}

// Fields are counted from 0. Field 4 reading yes, in any case, gives an enabled item, and "no"
// gives a greyed one. Field 5 reading yes, in any case, gives a ticked item, including a variable
// that expands to Yes. Entry 3 stays clear because its field 5 is "yes*?more", not yes. Entry 0
// shows its #German[...] variant because German is the selected language.
TEST(ComponentList, FillsItemsWithTheirInitialState) {
  TestSession t(
      L"[Setup]\nCustomComponents=1\nAppName=Demo\n"
      L"[Components]\n"
      L"0=Program#German[Programm]*?The program*?$SOURCEDIR*?$SIZE*?no*?yes\n"
      L"1=<AppName> help*?Help*?help\\*?100*?YES*?no\n"
      L"2=Samples*?*?samples\\*?*?yes*?<Tick>\n"
      // Field 5 runs to the end of the value, separators included.
      L"3=Extras*?*?extras\\*?*?yes*?yes*?more\n"
      // Too short to hold fields 4 and 5: enabled and clear.
      L"4=Short*?d*?c*?1*?no\n"
      // An empty entry gets no item; the entries after it are still read.
      L"5=\n"
      L"6=Last*?*?x*?*?Yes*?yEs\n");
  // German must be both listed and selected for "Program#German[Programm]" to give "Programm".
  t->language.names = {L"German"};
  t->language.selected = 0;
  // Defines <Tick> as Yes, which ticks entry 2.
  t->variables.push_back(L"<Tick>?Yes");
  fillComponentList(*t);
  EXPECT_TRUE(t->choices.componentsVisible);
  // Six items come from seven entries, because the empty entry 5 is skipped.
  EXPECT_EQ(describe(t->choices.components),
            (std::vector<std::wstring>{L"Programm|greyed|ticked", L"Demo help|enabled|clear",
                                       L"Samples|enabled|ticked", L"Extras|enabled|clear", L"Short|enabled|clear",
                                       L"Last|enabled|ticked"}));

  // Filling again drops the user's ticks; prepareTaskControls fills it too.
  t->choices.components[1].checked = true;
  // prepareTaskControls refills the list. The item ticked by the user comes back clear, and the
  // item count stays 6, so refilling replaces the items rather than appending to them.
  prepareTaskControls(*t);
  EXPECT_FALSE(t->choices.components[1].checked);
  EXPECT_EQ(t->choices.components.size(), 6u);
}

// Without CustomComponents=1 the list is hidden and gets no items, even though [Components] has an
// entry.
TEST(ComponentList, HiddenWithoutCustomComponents) {
  TestSession t(L"[Setup]\n[Components]\n0=Program*?*?$ALLFILES*?*?yes*?yes\n");
  fillComponentList(*t);
  EXPECT_FALSE(t->choices.componentsVisible);
  EXPECT_TRUE(t->choices.components.empty());
}

}  // namespace
}  // namespace qx::test
