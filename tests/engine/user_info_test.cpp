// The user information fields (set-up, checks, browse button) and the custom
// drop-down list as the choices model holds them.
#include "wizard/user_info.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/text.h"
#include "engine/message_boxes.h"
#include "engine/test_session.h"
#include "platform/win.h"
#include "support/scratch.h"
#include "support/ui_driver.h"
#include "wizard/task_choices.h"

namespace qx::test {
namespace {

// A view whose window owns the message boxes, as the wizard window does.
class OwnerView : public WizardView {
 public:
  // An unshown 10×10 popup STATIC window, used only as the owner of message boxes.
  OwnerView()
      : hwnd_(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr)) {}
  // The window lives as long as the view. The session holds a raw pointer to the view, so the view
  // must outlive every call that uses it.
  ~OwnerView() override { DestroyWindow(hwnd_); }
  void* ownerWindow() const override { return hwnd_; }

 private:
  HWND hwnd_;
};

// Stores a variable in the same "name?value" form the session's variable list uses.
void define(Session& s, std::wstring_view name, std::wstring_view value) {
  s.variables.push_back(std::wstring(name) + L"?" + std::wstring(value));
}

// ---------------------------------------------------------------- set-up

struct FieldLook {
  // Whether the field is shown, whether it is enabled, and the label text returned for it.
  bool visible;
  bool enabled;
  std::wstring label;
  bool operator==(const FieldLook&) const = default;
};

// Lets gtest print a FieldLook as shown/enabled/label, with the label in UTF-8, when EXPECT_EQ
// fails.
std::ostream& operator<<(std::ostream& o, const FieldLook& f) {
  return o << (f.visible ? "shown" : "hidden") << "/" << (f.enabled ? "enabled" : "disabled") << "/"
           << text::toUtf8(f.label);
}

// <AppName> in a label is expanded, and a required field gets a trailing "*". QueryTextDis and
// QueryCustomDis keep the field shown but disabled. A Hide key hides its field only in update
// mode. Custom types 2 and 3 get a browse button, and types 0 and 1 do not.
TEST(UserInfoSetUp, ShowsLabelsAndHidesFields) {
  struct Case {
    const char* what;
    const wchar_t* setup;
    bool updateMode;
    FieldLook name, custom;
    bool browse;
  };
  const Case cases[] = {
      {"no field", L"", false, {false, true, L""}, {false, true, L""}, false},
      {"name field, label expanded", L"QueryText=1\nQueryTextName=Your <AppName> name:\n", false,
       {true, true, L"Your Demo name:"}, {false, true, L""}, false},
      {"required marks the label", L"QueryText=1\nQueryTextName=Name\nQueryTextReq=1\n", false,
       {true, true, L"Name*"}, {false, true, L""}, false},
      {"disabled", L"QueryText=1\nQueryTextName=Name\nQueryTextDis=1\n", false, {true, false, L"Name"},
       {false, true, L""}, false},
      {"hide key outside update mode", L"QueryText=1\nQueryTextName=Name\nQueryTextHide=1\n", false,
       {true, true, L"Name"}, {false, true, L""}, false},
      {"hide key in update mode", L"QueryText=1\nQueryTextHide=1\nQueryCustom=1\nQueryCustomName=Key\n", true,
       {false, true, L""}, {true, true, L"Key"}, false},
      {"both hidden in update mode", L"QueryText=1\nQueryTextHide=1\nQueryCustom=1\nQueryCustomHide=1\n", true,
       {false, true, L""}, {false, true, L""}, false},
      {"custom text field", L"QueryCustom=1\nQueryCustomName=Serial\nQueryCustomReq=1\n", false,
       {false, true, L""}, {true, true, L"Serial*"}, false},
      {"custom number field", L"QueryCustom=1\nQueryCustomType=1\n", false, {false, true, L""}, {true, true, L""},
       false},
      {"custom file field", L"QueryCustom=1\nQueryCustomType=2\n", false, {false, true, L""}, {true, true, L""},
       true},
      {"custom folder field, disabled", L"QueryCustom=1\nQueryCustomType=3\nQueryCustomDis=1\n", false,
       {false, true, L""}, {true, false, L""}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestSession t(std::wstring(L"[Setup]\nAppName=Demo\n") + c.setup);
    // Update mode must be set before set-up, because the Hide keys depend on it.
    t->updateMode = c.updateMode;
    const UserInfoLabels labels = setUpUserInfoFields(*t);
    const Choices& ch = t->choices;
    EXPECT_EQ((FieldLook{ch.queryTextVisible, ch.queryTextEnabled, labels.name}), c.name);
    EXPECT_EQ((FieldLook{ch.queryCustomVisible, ch.queryCustomEnabled, labels.custom}), c.custom);
    EXPECT_EQ(labels.customBrowse, c.browse);
    // In every case, the page has fields exactly when at least one of the two fields is shown.
    EXPECT_EQ(userInfoPageHasFields(*t), c.name.visible || c.custom.visible);
  }
}

// German is selected, so the #German[...] variant of the label is used.
TEST(UserInfoSetUp, LabelTakesTheLanguageVariant) {
  TestSession t(L"[Setup]\nQueryCustom=1\nQueryCustomName=Folder#German[Ordner]\n");
  t->language.names = {L"English", L"German"};
  t->language.selected = 1;
  EXPECT_EQ(setUpUserInfoFields(*t).custom, L"Ordner");
}

TEST(UserInfoSetUp, EnableVariablesAndTheirParameters) {
  struct Case {
    const char* what;
    const wchar_t* setup;     // after QueryText=1
    const wchar_t* variable;  // value of <QueryTextEnabled>; nullptr: not defined
    bool enabled;
  };
  // A defined <QueryTextEnabled> overrides QueryTextDis either way. Under the default rule, "1" or
  // "true" in any case enables, and anything else, empty included, disables. The -enabledifvar0
  // option makes "0" enable and "1" disable. The -disablediffalse option makes "False" disable and
  // "0" and "1" enable, even when it comes after -enabledifvar0. Without the variable,
  // QueryTextDis decides.
  const Case cases[] = {
      {"no variable, not disabled", L"", nullptr, true},
      {"no variable, disabled", L"QueryTextDis=1\n", nullptr, false},
      {"1 enables a disabled field", L"QueryTextDis=1\n", L"1", true},
      {"true in any case enables", L"QueryTextDis=1\n", L"TRUE", true},
      {"0 disables", L"", L"0", false},
      {"anything else disables", L"", L"yes", false},
      {"empty disables", L"", L"", false},
      {"-enabledifvar0: 0 enables", L"QueryTextDis=1\nSetupParameters=-enabledifvar0\n", L"0", true},
      {"-enabledifvar0: 1 disables", L"SetupParameters=-enabledifvar0\n", L"1", false},
      {"-disablediffalse: 0 enables", L"QueryTextDis=1\nSetupParameters=-disablediffalse\n", L"0", true},
      {"-disablediffalse: False disables", L"SetupParameters=-disablediffalse\n", L"False", false},
      {"-disablediffalse after -enabledifvar0", L"SetupParameters=-enabledifvar0 -disablediffalse\n", L"1", true},
      {"-disablediffalse without the variable", L"QueryTextDis=1\nSetupParameters=-disablediffalse\n", nullptr,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestSession t(std::wstring(L"[Setup]\nQueryText=1\n") + c.setup);
    if (c.variable) define(*t, L"<QueryTextEnabled>", c.variable);
    setUpUserInfoFields(*t);
    EXPECT_EQ(t->choices.queryTextEnabled, c.enabled);
  }

  // Each field reads its own variable.
  TestSession t(L"[Setup]\nQueryText=1\nQueryCustom=1\nQueryCustomType=2\n");
  // The variable is defined in lower case, and the custom field is still disabled by it while the
  // name field stays enabled.
  define(*t, L"<queryCustomEnabled>", L"0");
  setUpUserInfoFields(*t);
  EXPECT_TRUE(t->choices.queryTextEnabled);
  EXPECT_FALSE(t->choices.queryCustomEnabled);
}

// ---------------------------------------------------------------- checks

TEST(UserInfoCheck, RejectsWhatTheScriptForbids) {
  // serial.key gives the cases an existing file, and the scratch folder itself gives an existing
  // folder.
  ScratchFolder scratch(L"ui");
  writeFile(scratch / L"serial.key", "key");
  using F = UserInfoField;
  struct Case {
    const char* what;
    const wchar_t* setup;
    const wchar_t* name;
    const wchar_t* custom;  // "{file}" and "{folder}" stand for an existing file and folder
    std::optional<UserInfoRejection> expected;
  };
  // Each rejection has a field, then the [UserInformation] message number, then a flag. An empty
  // or blank required field gets 7. A number that is not a whole signed 64-bit value gets 8. A
  // missing file or a folder given for a file gets 9, and a missing folder gets 10. Hidden fields
  // and disabled fields pass. Under -noallowifdisabledcustom, disabled fields are checked too,
  // format included. Existence is checked only for required file and folder fields.
  const Case cases[] = {
      {"nothing required", L"QueryText=1\nQueryCustom=1\nQueryCustomType=1\n", L"", L"abc", std::nullopt},
      {"required name empty", L"QueryText=1\nQueryTextReq=1\n", L"", L"", UserInfoRejection{F::Name, 7, false}},
      {"required name of blanks", L"QueryText=1\nQueryTextReq=1\n", L" \t ", L"",
       UserInfoRejection{F::Name, 7, false}},
      {"required name filled", L"QueryText=1\nQueryTextReq=1\n", L"Ann", L"", std::nullopt},
      {"required name disabled passes", L"QueryText=1\nQueryTextReq=1\nQueryTextDis=1\n", L"", L"", std::nullopt},
      {"required name disabled, -noallowifdisabledcustom",
       L"QueryText=1\nQueryTextReq=1\nQueryTextDis=1\nSetupParameters=-noallowifdisabledcustom\n", L"", L"",
       UserInfoRejection{F::Name, 7, false}},
      {"required name hidden", L"QueryTextReq=1\n", L"", L"", std::nullopt},
      {"the name field is checked first", L"QueryText=1\nQueryTextReq=1\nQueryCustom=1\nQueryCustomReq=1\n", L"",
       L"", UserInfoRejection{F::Name, 7, false}},
      {"required custom empty", L"QueryCustom=1\nQueryCustomReq=1\nQueryCustomType=3\n", L"", L"  ",
       UserInfoRejection{F::Custom, 7, false}},
      {"required custom disabled passes", L"QueryCustom=1\nQueryCustomReq=1\nQueryCustomDis=1\n", L"", L"",
       std::nullopt},
      {"required custom disabled, -noallowifdisabledcustom",
       L"QueryCustom=1\nQueryCustomReq=1\nQueryCustomDis=1\nQueryCustomType=1\n"
       L"SetupParameters=-noallowifdisabledcustom\n",
       L"", L"x", UserInfoRejection{F::Custom, 8, true}},
      {"number: text", L"QueryCustom=1\nQueryCustomReq=1\nQueryCustomType=1\n", L"", L"12a",
       UserInfoRejection{F::Custom, 8, true}},
      {"number: blanks around", L"QueryCustom=1\nQueryCustomReq=1\nQueryCustomType=1\n", L"", L" -42 ",
       std::nullopt},
      {"number: lowest 64-bit", L"QueryCustom=1\nQueryCustomReq=1\nQueryCustomType=1\n", L"",
       L"-9223372036854775808", std::nullopt},
      {"number: beyond 64 bits", L"QueryCustom=1\nQueryCustomReq=1\nQueryCustomType=1\n", L"",
       L"9223372036854775808", UserInfoRejection{F::Custom, 8, true}},
      {"number: decimal fraction", L"QueryCustom=1\nQueryCustomReq=1\nQueryCustomType=1\n", L"", L"1.5",
       UserInfoRejection{F::Custom, 8, true}},
      {"file must exist: missing", L"QueryCustom=1\nQueryCustomReq=1\nQueryCustomType=2\nQueryCustomMustExists=1\n",
       L"", L"{folder}\\none.key", UserInfoRejection{F::Custom, 9, true}},
      {"file must exist: a folder is no file",
       L"QueryCustom=1\nQueryCustomReq=1\nQueryCustomType=2\nQueryCustomMustExists=1\n", L"", L"{folder}",
       UserInfoRejection{F::Custom, 9, true}},
      {"file must exist: present", L"QueryCustom=1\nQueryCustomReq=1\nQueryCustomType=2\nQueryCustomMustExists=1\n",
       L"", L"{file}", std::nullopt},
      {"file need not exist", L"QueryCustom=1\nQueryCustomReq=1\nQueryCustomType=2\n", L"", L"{folder}\\none.key",
       std::nullopt},
      {"folder must exist: missing",
       L"QueryCustom=1\nQueryCustomReq=1\nQueryCustomType=3\nQueryCustomMustExists=1\n", L"", L"{folder}\\none",
       UserInfoRejection{F::Custom, 10, true}},
      {"folder must exist: present",
       L"QueryCustom=1\nQueryCustomReq=1\nQueryCustomType=3\nQueryCustomMustExists=1\n", L"", L"{folder}",
       std::nullopt},
      {"must exist, not required", L"QueryCustom=1\nQueryCustomType=3\nQueryCustomMustExists=1\n", L"",
       L"{folder}\\none", std::nullopt},
      {"must exist means nothing for text", L"QueryCustom=1\nQueryCustomReq=1\nQueryCustomMustExists=1\n", L"",
       L"{folder}\\none", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestSession t(std::wstring(L"[Setup]\n") + c.setup);
    // Set-up runs first, because the checks depend on the visibility and enabled state it sets.
    setUpUserInfoFields(*t);
    t->choices.queryText = c.name;
    // Swaps the placeholders for the real scratch paths. For example, "{folder}\none.key" becomes
    // the scratch path followed by \none.key.
    t->choices.queryCustom =
        text::replaceAll(text::replaceAll(c.custom, L"{file}", scratch / L"serial.key"), L"{folder}", scratch.path());
    EXPECT_EQ(checkUserInfoFields(*t), c.expected);
  }
}

// Only the shown name field is trimmed. The hidden custom field keeps its blanks and is not
// checked.
TEST(UserInfoCheck, TrimsTheVisibleFieldsOnly) {
  TestSession t(L"[Setup]\nQueryText=1\n");
  setUpUserInfoFields(*t);
  t->choices.queryText = L"  Ann Smith\t";
  t->choices.queryCustom = L"  hidden  ";
  EXPECT_EQ(checkUserInfoFields(*t), std::nullopt);
  EXPECT_EQ(t->choices.queryText, L"Ann Smith");
  EXPECT_EQ(t->choices.queryCustom, L"  hidden  ");
  // The checks are no edit by the user.
  EXPECT_FALSE(t->choices.userInfoEdited);
}

// A rejection number found in the language table, here 8, shows that line with <AppName> expanded.
// Numbers 7 and 10, missing from the table, show fixed English texts. Every box takes the product
// name and version as its caption and is owned by the view's window.
TEST(UserInfoCheck, MessageBoxBelongsToTheWindowWithTheProductCaption) {
  TestSession t(L"[Setup]\nAppName=Demo\n");
  OwnerView view;
  t->view = &view;
  t->language.appNameVersion = L"Demo 2.1";
  t->language.table = IniDocument::parse(L"[UserInformation]\n8=Numbers only in <AppName>\n");
  // Collects the message, caption and owner of each box shown while the lambda runs.
  const auto seen = withBoxesAnswered([&] {
    showUserInfoRejection(*t, {UserInfoField::Name, 7, false});
    showUserInfoRejection(*t, {UserInfoField::Custom, 8, true});
    showUserInfoRejection(*t, {UserInfoField::Custom, 10, true});
  });
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].message, L"Please fill in all the required fields.");
  EXPECT_EQ(seen[1].message, L"Numbers only in Demo");
  EXPECT_EQ(seen[2].message, L"Folder does not exist.");
  for (const SeenBox& box : seen) {
    EXPECT_EQ(box.caption, L"Demo 2.1");
    EXPECT_TRUE(box.owned);
  }
}

// ---------------------------------------------------------------- browse button

// Answers the first dialog of this process by typing `file` into its file
// name box and pressing Open.
std::vector<std::wstring> withFileTyped(const std::function<void()>& action, const std::wstring& file) {
  constexpr int kFileNameBox = 0x47c;  // cmb13 of the common file dialog
  std::vector<std::wstring> captions;
  // Set by this thread once action returns. The driver thread polls it to know when to stop.
  std::atomic<bool> done{false};
  // The dialog is modal and blocks the calling thread, so a second thread watches this process's
  // windows and fills in the dialog.
  std::thread driver([&] {
    const UiDriver ui(GetCurrentProcessId());
    while (!done) {
      for (const auto& w : ui.windows()) {
        // "#32770" is the window class of standard dialog boxes. Every other window is passed
        // over.
        if (w.className != L"#32770") continue;
        // Written only by the driver thread and read only after join, so no lock is needed.
        captions.push_back(w.caption);
        UiDriver::setText(w.hwnd, kFileNameBox, file);
        ui.click(w.hwnd, IDOK);
        // Waits up to 200 × 25 ms, which is 5 seconds, for Open to close the dialog. If it is
        // still open, Cancel is pressed so that action can return.
        for (int i = 0; i < 200 && IsWindow(w.hwnd); ++i) Sleep(25);
        if (IsWindow(w.hwnd)) ui.click(w.hwnd, IDCANCEL);
      }
      // Short pause between scans of the window list.
      Sleep(20);
    }
  });
  // Runs on this thread, and returns only once the dialog is closed.
  action();
  done = true;
  // The driver thread must finish before captions is returned, because it writes to that vector
  // and holds references to locals.
  driver.join();
  return captions;
}

// Types 0 and 1 open no dialog and leave the field alone. Cancelling the file dialog of type 2
// keeps "C:\keep", while cancelling the folder dialog of type 3 empties the field.
TEST(UserInfoBrowse, CancelKeepsAFileAndEmptiesAFolder) {
  struct Case {
    const char* what;
    int type;
    bool dialog;
    const wchar_t* after;
  };
  const Case cases[] = {
      {"text field: no dialog", 0, false, L"C:\\keep"},
      {"number field: no dialog", 1, false, L"C:\\keep"},
      {"file: cancel keeps the field", 2, true, L"C:\\keep"},
      {"folder: cancel empties the field", 3, true, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestSession t(L"[Setup]\nQueryCustom=1\nQueryCustomType=" + text::fromInt(c.type) + L"\n");
    t->windows.major = 10;
    t->choices.queryCustom = L"C:\\keep";
    bool changed = true;
    // Every box or dialog shown is answered with Cancel. The count tells whether browsing opened a
    // dialog.
    const auto seen = withBoxesAnswered([&] { changed = browseCustomField(*t); }, IDCANCEL);
    EXPECT_EQ(seen.size(), c.dialog ? 1u : 0u);
    EXPECT_EQ(t->choices.queryCustom, c.after);
    // The return value is true exactly when the field's text changed, as the folder case shows.
    EXPECT_EQ(changed, t->choices.queryCustom != L"C:\\keep");
  }
}

// The typed path of an existing file, confirmed with Open, replaces "old". The result is compared
// ignoring case.
TEST(UserInfoBrowse, ConfirmedFileFillsTheField) {
  ScratchFolder scratch(L"ui");
  const std::wstring file = scratch / L"licence.key";
  writeFile(file, "key");
  TestSession t(L"[Setup]\nQueryCustom=1\nQueryCustomType=2\n");
  t->choices.queryCustom = L"old";
  bool changed = false;
  const auto dialogs = withFileTyped([&] { changed = browseCustomField(*t); }, file);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_TRUE(changed);
  EXPECT_TRUE(text::equalsNoCase(t->choices.queryCustom, file)) << text::toUtf8(t->choices.queryCustom);
}

// ---------------------------------------------------------------- drop-down list

struct Combo {
  // The listed items, the chosen index, with -1 for no choice, and whether the list is enabled.
  std::vector<std::wstring> items;
  int index;
  bool enabled;
  bool operator==(const Combo&) const = default;
};

// Prints the items, separated by "|", then the index and the enabled state, for gtest failure
// messages.
std::ostream& operator<<(std::ostream& o, const Combo& c) {
  o << "[";
  for (const auto& i : c.items) o << text::toUtf8(i) << "|";
  return o << "] index " << c.index << (c.enabled ? " enabled" : " disabled");
}

TEST(UserInfoCombo, PreparesItemsChoiceAndLock) {
  const std::vector<std::wstring> rgb = {L"Red", L"Green", L"Blue"};
  struct Case {
    const char* what;
    const wchar_t* setup;  // after CustomComboBox=1 and the three colours
    std::vector<std::pair<const wchar_t*, const wchar_t*>> variables;
    bool updateMode;
    Combo expected;
  };
  // A start item outside 0 to 2, or one that is not a number, gives index -1. A start item given
  // by a variable is expanded first. An item preset matching an item in any case wins over the
  // start item, while one naming no item leaves the start item. An index preset also wins. The
  // -enablecombobox option disables the list only when a start item is set, and -disablecombobox
  // disables it even alongside -enablecombobox. ComboBoxDisableOnUpgrade disables the list only in
  // update mode.
  const Case cases[] = {
      {"no start item", L"", {}, false, {rgb, -1, true}},
      {"start item", L"CustomComboDefItem=2\n", {}, false, {rgb, 2, true}},
      {"start item beyond the list", L"CustomComboDefItem=3\n", {}, false, {rgb, -1, true}},
      {"start item not a number", L"CustomComboDefItem=two\n", {}, false, {rgb, -1, true}},
      {"start item below -1", L"CustomComboDefItem=-2\n", {}, false, {rgb, -1, true}},
      {"start item from a variable", L"CustomComboDefItem=<Pick>\n", {{L"<Pick>", L"1"}}, false, {rgb, 1, true}},
      {"item preset in another case wins", L"CustomComboDefItem=2\n", {{L"<ComboBox>", L"gREEN"}}, false,
       {rgb, 1, true}},
      {"item preset naming no item", L"CustomComboDefItem=2\n", {{L"<ComboBox>", L"Purple"}}, false,
       {rgb, 2, true}},
      {"index preset wins over the start item", L"CustomComboDefItem=2\n", {{L"<ComboBoxIndex>", L"0"}}, false,
       {rgb, 0, true}},
      {"<ENABLECOMBOBOX> empty enables", L"", {{L"<EnableComboBox>", L""}}, false, {rgb, -1, true}},
      {"<ENABLECOMBOBOX> set disables", L"", {{L"<ENABLECOMBOBOX>", L"1"}}, false, {rgb, -1, false}},
      {"-enablecombobox without a preset", L"SetupParameters=-enablecombobox\n", {}, false, {rgb, -1, true}},
      {"-enablecombobox with a start item", L"CustomComboDefItem=0\nSetupParameters=-enablecombobox\n", {}, false,
       {rgb, 0, false}},
      {"-enablecombobox beats <ENABLECOMBOBOX>", L"SetupParameters=-enablecombobox\n",
       {{L"<ENABLECOMBOBOX>", L"1"}}, false, {rgb, -1, true}},
      {"-disablecombobox", L"SetupParameters=-disablecombobox -enablecombobox\n", {}, false, {rgb, -1, false}},
      {"update mode alone", L"", {}, true, {rgb, -1, true}},
      {"ComboBoxDisableOnUpgrade outside update mode", L"ComboBoxDisableOnUpgrade=1\n", {}, false, {rgb, -1, true}},
      {"ComboBoxDisableOnUpgrade in update mode", L"ComboBoxDisableOnUpgrade=1\n", {}, true, {rgb, -1, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestSession t(std::wstring(L"[Setup]\nCustomComboBox=1\nCustomComboBoxItems=Red##Green##Blue\n") + c.setup);
    t->updateMode = c.updateMode;
    // <ComboBox> and <ComboBoxIndex> go into the presets of Choices rather than into the
    // variables. The dereference holds because every index value in the table is a number.
    for (const auto& [name, value] : c.variables) {
      if (text::equalsNoCase(name, L"<ComboBox>"))
        t->choices.comboItemPreset = value;
      else if (text::equalsNoCase(name, L"<ComboBoxIndex>"))
        t->choices.comboIndexPreset = *text::parseInt32(value);
      else
        define(*t, name, value);
    }
    prepareTaskControls(*t);
    const Choices& ch = t->choices;
    EXPECT_TRUE(ch.comboVisible);
    EXPECT_EQ((Combo{ch.comboItems, ch.comboIndex, ch.comboEnabled}), c.expected);
  }
}

// With German selected, each item takes its German variant where it has one, and <AppName> is
// expanded. "Server<#>Cluster" becomes two items. The start item "0#German[1]" gives 1.
TEST(UserInfoCombo, ItemsAndCaptionInTheCurrentLanguage) {
  TestSession t(
      L"[Setup]\nAppName=Demo\nCustomComboBox=1\nCustomComboBoxName=Edition of <AppName>?#German[Ausgabe?]\n"
      L"CustomComboBoxItems=Home#German[Privat]##<AppName> Pro##Server<#>Cluster##\n"
      L"CustomComboDefItem=0#German[1]\n");
  t->language.names = {L"English", L"German"};
  t->language.selected = 1;
  prepareTaskControls(*t);
  const Choices& c = t->choices;
  EXPECT_EQ(c.comboCaption, L"Ausgabe?");
  // A trailing "##" adds no item; a line break from the expansion splits an item.
  EXPECT_EQ(c.comboItems, (std::vector<std::wstring>{L"Privat", L"Demo Pro", L"Server", L"Cluster"}));
  EXPECT_EQ(c.comboIndex, 1);

  t->language.selected = 0;
  // The first preparation stored the German start item 1 as the index preset. Clearing the preset
  // lets the English start item 0 apply.
  t->choices.comboIndexPreset = -1;
  prepareTaskControls(*t);
  EXPECT_EQ(c.comboCaption, L"Edition of Demo?");
  EXPECT_EQ(c.comboItems.front(), L"Home");
  EXPECT_EQ(c.comboIndex, 0);
}

// The first preparation copies the expanded start item into comboIndexPreset. Later preparations
// take the index from that preset, not from the variable.
TEST(UserInfoCombo, StartItemStaysThePresetForLaterPreparations) {
  TestSession t(L"[Setup]\nCustomComboBox=1\nCustomComboBoxItems=A##B##C\nCustomComboDefItem=<Pick>\n");
  define(*t, L"<Pick>", L"1");
  prepareTaskControls(*t);
  EXPECT_EQ(t->choices.comboIndexPreset, 1);
  EXPECT_EQ(t->choices.comboIndex, 1);

  // Variables read again give another start item: the first one stays.
  t->variables.clear();
  define(*t, L"<Pick>", L"2");
  // The user's choice 0 and the new <Pick> value 2 are both ignored; the index goes back to the
  // stored 1.
  t->choices.comboIndex = 0;  // the user's choice is re-initialised too
  prepareTaskControls(*t);
  EXPECT_EQ(t->choices.comboIndex, 1);
}

// Without CustomComboBox=1 the list is hidden, gets no items, and has index -1, despite
// CustomComboDefItem=1.
TEST(UserInfoCombo, HiddenWithoutCustomComboBox) {
  TestSession t(L"[Setup]\nCustomComboBoxItems=A##B\nCustomComboDefItem=1\n");
  prepareTaskControls(*t);
  EXPECT_FALSE(t->choices.comboVisible);
  EXPECT_TRUE(t->choices.comboItems.empty());
  EXPECT_EQ(t->choices.comboIndex, -1);
}

}  // namespace
}  // namespace qx::test
