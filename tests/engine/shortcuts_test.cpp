// Shortcuts made from [Shortcuts] entries, read back through the shell's own
// link object: every field, the task choices, the scope, the updater route,
// the run-as flag, the uninstall records and the failures.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/list_entry.h"
#include "core/placeholders.h"
#include "core/text.h"
#include "engine/test_session.h"
#include "install/items.h"
#include "install/uninstall_data.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/shell_links.h"
#include "platform/syscalls.h"
#include "platform/win.h"
#include "script/placeholders_engine.h"

namespace qx::test {
namespace {

// Per-user compatibility-layer key. The run-as tests read a value named after the program's full
// path here, and TearDown deletes every value that layer() was asked for.
constexpr wchar_t kLayersKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";

// Injected failures.
HANDLE WINAPI lnkLockedForWriting(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                                  DWORD disposition, DWORD flags, HANDLE templ) {
  // Only an open for writing of a path ending in .lnk fails, with a sharing violation. Every other
  // open goes on to the real CreateFileW, so the layer tests still find the link file itself saved
  // and only the step that opens it through this call fails.
  if (text::endsWithNoCase(path, L".lnk") && (access & GENERIC_WRITE)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  return ::CreateFileW(path, access, share, sa, disposition, flags, templ);
}
// Replaces CreateDirectoryW so that every folder creation fails with access denied.
BOOL WINAPI folderDenied(LPCWSTR, LPSECURITY_ATTRIBUTES) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}
// Stands in for CoCreateInstance. The class is reported as not registered and the out pointer is
// nulled, so no shell link object can be made.
HRESULT WINAPI noClass(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID* out) {
  *out = nullptr;
  return REGDB_E_CLASSNOTREG;
}

// Keeps each text passed to setFileText, in order, so a test can see which shortcut file names the
// view was given.
struct FileTextView : WizardView {
  void setFileText(const std::wstring& t) override { shown.push_back(t); }
  std::vector<std::wstring> shown;
};

struct ShortcutTest : ::testing::Test {
  // Each test starts silent and records for uninstall into a fresh UninstallData. Both task boxes
  // are ticked, the session runs as administrator, and the install folder is dir\app.
  void SetUp() override {
    // A fresh out folder under the session's temp folder. SetUp fails if it cannot be made.
    dir = t->setupTempFolder + L"\\out";
    ASSERT_TRUE(platform::createFolder(dir));
    t->silent = true;
    t->recordForUninstall = true;
    t->uninstall = std::make_shared<UninstallData>();
    t->choices.installDir = dir + L"\\app";
    t->choices.startMenuShortcuts = true;
    t->choices.desktopShortcut = true;
    t->windows.admin = true;
    target = dir + L"\\tool.exe";
    // The target must exist on disk, since the defaults case expects an existing target's folder
    // as the working folder.
    ASSERT_TRUE(platform::writeFileBytes(target, "MZ"));
  }
  // Removes only the values that layer() recorded. A key that cannot be opened is skipped.
  void TearDown() override {
    for (const std::wstring& name : layerValues) {
      HKEY key;
      if (RegOpenKeyExW(HKEY_CURRENT_USER, kLayersKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, name.c_str());
        RegCloseKey(key);
      }
    }
  }

  // The ten fields: folder, name, target, description, arguments, working
  // folder, icon file, icon index, window, run as administrator.
  static std::wstring entry(std::vector<std::wstring> fields) { return joinListEntry(fields); }
  // Sets only folder, name and target. The other seven fields are empty, so each falls back to its
  // default.
  std::wstring simple(const std::wstring& folder, const std::wstring& name) {
    return entry({folder, name, target, L"", L"", L"", L"", L"", L"", L""});
  }

  // Each entry of the section as key=value in document order. The keys are the running indices 0,
  // 1, 2 and so on.
  std::vector<std::wstring> records(std::wstring_view section) const {
    std::vector<std::wstring> out;
    for (const IniEntry& e : t->uninstall->document().entries(section)) out.push_back(e.key + L"=" + e.value);
    return out;
  }
  // The name is recorded before reading, so TearDown deletes the value whether or not the code
  // under test wrote it.
  std::optional<std::wstring> layer(const std::wstring& program) {
    layerValues.push_back(program);
    return platform::readRegString(HKEY_CURRENT_USER, kLayersKey, program, platform::RegView::Default);
  }

  TestSession t;
  std::wstring dir;
  std::wstring target;
  std::vector<std::wstring> layerValues;
};

TEST_F(ShortcutTest, EveryFieldReadsBack) {
  struct Case {
    const char* what;
    std::vector<std::wstring> fields;
    platform::ShellLink expected;
  };
  const std::wstring icon = dir + L"\\tool.ico";
  const std::wstring missing = dir + L"\\missing.exe";
  const Case cases[] = {
      {"all fields",
       {dir, L"Full", target, L"A tool", L"-x \"y z\"", dir + L"\\work", icon, L"3", L"maximized", L"no"},
       {target, L"-x \"y z\"", L"A tool", dir + L"\\work", icon, 3, platform::kShowMaximized}},
      // No working folder given: the folder of an existing target.
      {"defaults",
       {dir, L"Defaults", target, L"", L"", L"", L"", L"", L"Minimized", L""},
       {target, L"", L"", dir, L"", 0, platform::kShowMinimizedNoActive}},
      // A target that is not there gets no working folder; a bad index is 0.
      {"missing target",
       {dir, L"Missing", missing, L"", L"", L"", icon, L"two", L"HIDDEN", L""},
       {missing, L"", L"", L"", icon, 0, platform::kShowNormal}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The link file is the folder, a backslash, the name field and .lnk, e.g. dir\Full.lnk.
    createShortcut(*t, entry(c.fields));
    const auto read = platform::readShellLink(dir + L"\\" + c.fields[1] + L".lnk");
    ASSERT_TRUE(read.has_value());
    const platform::ShellLink& l = read->link;
    // Paths are compared without regard to case. The utf-8 text is printed on a mismatch.
    EXPECT_TRUE(text::equalsNoCase(l.target, c.expected.target)) << text::toUtf8(l.target);
    EXPECT_EQ(l.arguments, c.expected.arguments);
    EXPECT_EQ(l.description, c.expected.description);
    EXPECT_TRUE(text::equalsNoCase(l.workingFolder, c.expected.workingFolder)) << text::toUtf8(l.workingFolder);
    EXPECT_TRUE(text::equalsNoCase(l.iconFile, c.expected.iconFile)) << text::toUtf8(l.iconFile);
    EXPECT_EQ(l.iconIndex, c.expected.iconIndex);
    EXPECT_EQ(l.showCommand, c.expected.showCommand);
    // Every case has "no" or an empty tenth field, so the run-as bit must be clear.
    EXPECT_EQ(read->flags & platform::kLinkRunAsUser, 0u);
  }
  EXPECT_FALSE(t->completedWithError);
}

TEST_F(ShortcutTest, FieldsTakeTheLanguageVariantAndAreExpanded) {
  // AppName=Demo, so <AppName> expands to Demo and the folder <SetupTempDir>\out\<AppName> becomes
  // dir\Demo.
  t.setScript(L"[Setup]\nAppName=Demo\n");
  t->language.names = {L"English", L"German"};
  // Index 1 selects German, so each field takes its #German[...] variant where one is given.
  t->language.selected = 1;
  // Field 7 takes the variant but is never expanded; fields 8 and 9 are used as written.
  createShortcut(*t, entry({L"<SetupTempDir>\\out\\<AppName>", L"Tool#German[Werkzeug]", target,
                            L"<AppName> tool#German[<AppName>-Werkzeug]", L"--dir \"<InstallDir>\"", L"", target,
                            L"1#German[4]", L"", L""}));
  const auto read = platform::readShellLink(dir + L"\\Demo\\Werkzeug.lnk");
  ASSERT_TRUE(read.has_value());
  // The German variant "<AppName>-Werkzeug" is chosen first and then expanded to "Demo-Werkzeug".
  EXPECT_EQ(read->link.description, L"Demo-Werkzeug");
  // <InstallDir> expands to choices.installDir, which SetUp made dir\app.
  EXPECT_EQ(read->link.arguments, L"--dir \"" + dir + L"\\app\"");
  // "1#German[4]" gives 4. The variant is applied even though this field is not expanded.
  EXPECT_EQ(read->link.iconIndex, 4);
}

TEST_F(ShortcutTest, TaskBoxesLeaveOutTheEntriesThatMentionTheirFolders) {
  struct Case {
    const char* what;
    bool startMenu;
    bool desktop;
    std::wstring description;  // where the entry mentions a shell folder
    bool created;
  };
  // A shell-folder placeholder in the description is enough to tie the entry to that box. Upper or
  // lower case and the all-users forms count the same.
  const Case cases[] = {
      {"desktop box clear", true, false, L"<Desktop>", false},
      {"all-users desktop counts", true, false, L"<commondesktop>", false},
      {"desktop box ticked", true, true, L"<Desktop>", true},
      {"start menu box clear", false, true, L"<ProgramsMenu>", false},
      {"program group", false, true, L"<ProgramGroup>", false},
      {"all-users start menu", false, true, L"<CommonStartMenu>", false},
      {"both clear, no shell folder", false, false, L"plain", true},
  };
  // A fresh name per case, so a link left by an earlier case cannot satisfy a later one.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t->choices.startMenuShortcuts = c.startMenu;
    t->choices.desktopShortcut = c.desktop;
    const std::wstring name = L"Task" + std::to_wstring(n++);
    createShortcut(*t, entry({dir, name, target, c.description, L"", L"", L"", L"", L"", L""}));
    EXPECT_EQ(platform::fileExists(dir + L"\\" + name + L".lnk"), c.created);
  }
  // The start menu box also governs a desktop shortcut whose target lies in the Start menu.
  t->choices.startMenuShortcuts = false;
  t->choices.desktopShortcut = true;
  // The shortcut itself goes to dir, but its target is in the Start menu, and the Start menu box
  // is clear.
  createShortcut(*t, entry({dir, L"Target", L"<StartMenu>\\x.exe", L"", L"", L"", L"", L"", L"", L""}));
  EXPECT_FALSE(platform::fileExists(dir + L"\\Target.lnk"));
  // A skipped entry is not an error and writes no log line.
  EXPECT_TRUE(t->log.lines().empty());
}

TEST_F(ShortcutTest, AnEntryWithoutTenFieldsDoesNothing) {
  // Nine and eleven fields are both rejected. Neither makes the New folder or records anything.
  std::vector<std::wstring> nine = {dir + L"\\New", L"Nine", target, L"", L"", L"", L"", L"", L""};
  std::vector<std::wstring> eleven = {dir + L"\\New", L"Eleven", target, L"", L"", L"", L"", L"", L"", L"", L""};
  createShortcut(*t, entry(nine));
  createShortcut(*t, entry(eleven));
  EXPECT_FALSE(platform::pathExists(dir + L"\\New"));
  EXPECT_TRUE(t->log.lines().empty());
  EXPECT_FALSE(t->completedWithError);
  EXPECT_TRUE(records(L"Files").empty());
  EXPECT_TRUE(records(L"Folders").empty());
}

TEST_F(ShortcutTest, RecordsFoldersParentsFirstAndFilesInOrder) {
  // One earlier file record, so the shortcut files continue from index 1.
  recordUninstallItem(*t, L"Files", L"C:\\payload.txt");
  createShortcut(*t, simple(dir + L"\\Menu\\Sub", L"One"));
  createShortcut(*t, simple(dir + L"\\Menu\\Sub", L"Two"));
  createShortcut(*t, simple(dir, L"Three"));
  // Menu is recorded before Menu\Sub. The second shortcut in Sub adds no folder, and dir already
  // existed, so it is not recorded.
  EXPECT_EQ(records(L"Folders"), (std::vector<std::wstring>{L"0=" + dir + L"\\Menu", L"1=" + dir + L"\\Menu\\Sub"}));
  EXPECT_EQ(records(L"Files"),
            (std::vector<std::wstring>{L"0=C:\\payload.txt", L"1=" + dir + L"\\Menu\\Sub\\One.lnk",
                                       L"2=" + dir + L"\\Menu\\Sub\\Two.lnk", L"3=" + dir + L"\\Three.lnk"}));

  // Without an uninstaller nothing is recorded, but the shortcut is made.
  t->recordForUninstall = false;
  // The Other folder is made too, but neither it nor Four.lnk is recorded; the counts stay 4 and
  // 2.
  createShortcut(*t, simple(dir + L"\\Other", L"Four"));
  EXPECT_TRUE(platform::fileExists(dir + L"\\Other\\Four.lnk"));
  EXPECT_EQ(records(L"Files").size(), 4u);
  EXPECT_EQ(records(L"Folders").size(), 2u);
}

TEST_F(ShortcutTest, ShowsTheShortcutFileUnlessFileNamesAreHidden) {
  FileTextView view;
  t->view = &view;
  createShortcut(*t, simple(dir, L"Shown"));
  t->hideFileNames = true;
  createShortcut(*t, simple(dir, L"Hidden"));
  // Only the first link was shown. With hideFileNames set, the second reaches the view not at all.
  EXPECT_EQ(view.shown, (std::vector<std::wstring>{dir + L"\\Shown.lnk"}));
  // The local view dies with the test, so the session is pointed back at its own empty view.
  t->view = &t->noView;
}

TEST_F(ShortcutTest, MainProgramShortcutGoesThroughTheUpdater) {
  t.setScript(L"[Setup]\nCheckUpdateOnLaunch=1\n");
  // The main program is compared with each shortcut's target to pick the one routed through the
  // updater.
  t->mainExecutable = target;
  const std::wstring other = dir + L"\\other.exe";
  // The target is compared without regard to case; field 4 is dropped, field 7 kept.
  createShortcut(*t, entry({dir, L"Main", text::toUpper(target), L"", L"--own", L"", dir + L"\\x.ico", L"2", L"", L""}));
  createShortcut(*t, entry({dir, L"Other", other, L"", L"--own", L"", L"", L"", L"", L""}));

  const auto main = platform::readShellLink(dir + L"\\Main.lnk");
  ASSERT_TRUE(main.has_value());
  // The main program's shortcut starts installDir\Updater.exe with /L and the quoted original
  // target. The given --own is dropped.
  EXPECT_TRUE(text::equalsNoCase(main->link.target, t->choices.installDir + L"\\Updater.exe"));
  EXPECT_EQ(main->link.arguments, L"/L \"" + target + L"\"");
  // The icon file becomes the original target in place of the given x.ico, while the given index 2
  // is kept.
  EXPECT_TRUE(text::equalsNoCase(main->link.iconFile, target));
  EXPECT_EQ(main->link.iconIndex, 2);
  const auto otherLink = platform::readShellLink(dir + L"\\Other.lnk");
  ASSERT_TRUE(otherLink.has_value());
  // A different target is left untouched, arguments included.
  EXPECT_TRUE(text::equalsNoCase(otherLink->link.target, other));
  EXPECT_EQ(otherLink->link.arguments, L"--own");

  // Without CheckUpdateOnLaunch the main program's shortcut is left alone.
  t.setScript(L"[Setup]\n");
  // mainExecutable is still the target, but without CheckUpdateOnLaunch the link points straight
  // at it.
  createShortcut(*t, entry({dir, L"Plain", target, L"", L"--own", L"", L"", L"", L"", L""}));
  const auto plain = platform::readShellLink(dir + L"\\Plain.lnk");
  ASSERT_TRUE(plain.has_value());
  EXPECT_TRUE(text::equalsNoCase(plain->link.target, target));
  EXPECT_EQ(plain->link.arguments, L"--own");
}

TEST_F(ShortcutTest, RunAsAdministratorSetsTheLinkFlag) {
  createShortcut(*t, entry({dir, L"Admin", target, L"", L"", L"", L"", L"", L"", L"yes"}));
  const auto read = platform::readShellLink(dir + L"\\Admin.lnk");
  ASSERT_TRUE(read.has_value());
  EXPECT_NE(read->flags & platform::kLinkRunAsUser, 0u);
  // When the link flag can be set, no compatibility-layer value is written.
  EXPECT_FALSE(layer(target).has_value());
  // Only that bit changed: the link still reads as before.
  EXPECT_TRUE(text::equalsNoCase(read->link.target, target));
}

TEST_F(ShortcutTest, RunAsAdministratorThroughTheCompatibilityLayer) {
  struct Case {
    const char* what;
    const wchar_t* parameters;
    bool failFlag;  // the .lnk file cannot be opened for the flag
    bool targetExists;
    bool flag;
    bool layer;
  };
  // The three cases: with -shortcutadminreg, the layer is used even though the flag could be set.
  // When the flag step fails, the layer is the fallback only if the target file exists; otherwise
  // neither is set.
  const Case cases[] = {
      {"-shortcutadminreg", L"-shortcutadminreg", false, true, false, true},
      {"flag fails, target there", L"", true, true, false, true},
      {"flag fails, target missing", L"", true, false, false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.setScript(std::wstring(L"[Setup]\nSetupParameters=") + c.parameters + L"\n");
    // A distinct program per case, so a layer value from an earlier case cannot show up in a later
    // one.
    const std::wstring program = dir + L"\\layer" + std::to_wstring(n) + L".exe";
    if (c.targetExists) platform::writeFileBytes(program, "MZ");
    const std::wstring name = L"Layer" + std::to_wstring(n++);
    {
      // The override restores the real calls when the block ends, so readShellLink and the next
      // case use them.
      platform::SystemCallsOverride restore;
      if (c.failFlag) platform::sys().CreateFileW = &lnkLockedForWriting;
      // "YES" in upper case is taken as yes.
      createShortcut(*t, entry({dir, name, program, L"", L"", L"", L"", L"", L"", L"YES"}));
    }
    const auto read = platform::readShellLink(dir + L"\\" + name + L".lnk");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ((read->flags & platform::kLinkRunAsUser) != 0, c.flag);
    const auto value = layer(program);
    EXPECT_EQ(value.has_value(), c.layer);
    if (value) {
      // The value written for the program is RUNASADMIN.
      EXPECT_EQ(*value, L"RUNASADMIN");
    }
    bool recorded = false;
    // The uninstall record names the hive and key, then "*?", then the program path as the value
    // name.
    for (const std::wstring& r : records(L"RegistryValues"))
      recorded |= text::endsWithNoCase(r, std::wstring(L"HKEY_CURRENT_USER\\") + kLayersKey + L"*?" + program);
    EXPECT_EQ(recorded, c.layer);
  }
  // A failed flag, with or without a layer fallback, does not mark the run as failed.
  EXPECT_FALSE(t->completedWithError);
}

TEST_F(ShortcutTest, FolderThatCannotBeCreatedAbandonsTheShortcut) {
  // The override lasts the whole test. The later shortcut succeeds because dir already exists and
  // needs no folder creation.
  platform::SystemCallsOverride restore;
  platform::sys().CreateDirectoryW = &folderDenied;
  createShortcut(*t, simple(dir + L"\\Denied\\Sub", L"Tool"));
  // One line naming the first folder that could not be made, dir\Denied, not the Sub folder below
  // it.
  EXPECT_EQ(t->log.lines(), (std::vector<std::wstring>{L"Error creating directory: " + dir + L"\\Denied"}));
  EXPECT_TRUE(t->completedWithError);
  EXPECT_TRUE(records(L"Files").empty());
  EXPECT_TRUE(records(L"Folders").empty());

  // The run goes on: a shortcut in an existing folder is still made.
  createShortcut(*t, simple(dir, L"Next"));
  EXPECT_TRUE(platform::fileExists(dir + L"\\Next.lnk"));
}

TEST_F(ShortcutTest, ShortcutThatCannotBeSavedIsReportedAndNotRecorded) {
  t.setScript(L"[Setup]\nSetupParameters=-shortcutadminreg\n");
  // A folder where the .lnk file should go cannot be replaced by the link.
  ASSERT_TRUE(platform::createFolder(dir + L"\\Blocked.lnk"));
  createShortcut(*t, entry({dir, L"Blocked", target, L"", L"", L"", L"", L"", L"", L"yes"}));
  // The log names the full .lnk path.
  EXPECT_EQ(t->log.lines(), (std::vector<std::wstring>{L"Error creating shortcut: " + dir + L"\\Blocked.lnk"}));
  EXPECT_TRUE(t->completedWithError);
  EXPECT_TRUE(records(L"Files").empty());
  EXPECT_FALSE(layer(target).has_value());  // no run-as setting after a failure
}

TEST_F(ShortcutTest, NoLinkObjectIsReportedAsAShortcutThatCannotBeSaved) {
  platform::SystemCallsOverride restore;
  platform::sys().CoCreateInstance = &noClass;
  createShortcut(*t, simple(dir + L"\\Made", L"Tool"));
  // A missing link object is logged just like a failed save, with the same message.
  EXPECT_EQ(t->log.lines(), (std::vector<std::wstring>{L"Error creating shortcut: " + dir + L"\\Made\\Tool.lnk"}));
  EXPECT_TRUE(t->completedWithError);
  EXPECT_TRUE(records(L"Files").empty());
  // The folder was made before the link, and stays recorded for removal.
  EXPECT_EQ(records(L"Folders"), (std::vector<std::wstring>{L"0=" + dir + L"\\Made"}));
}

TEST_F(ShortcutTest, SideBySideCopyGetsAFolderWithTheVersion) {
  struct Case {
    const char* what;
    const wchar_t* script;
    bool existing;
    const wchar_t* folder;
  };
  // With IfInstalled=3 and an existing Demo\Demo.lnk, the shortcut moves to a folder named by
  // appNameVersion, "Demo 2.0". -shortcutnomulti, or IfInstalled=1, keeps it in Demo and writes
  // over the old file.
  const Case cases[] = {
      {"first copy", L"[Setup]\nAppName=Demo\nIfInstalled=3\n", false, L"Demo"},
      {"second copy", L"[Setup]\nAppName=Demo\nIfInstalled=3\n", true, L"Demo 2.0"},
      {"-shortcutnomulti", L"[Setup]\nAppName=Demo\nIfInstalled=3\nSetupParameters=-shortcutnomulti\n", true, L"Demo"},
      {"no side-by-side", L"[Setup]\nAppName=Demo\nIfInstalled=1\n", true, L"Demo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.setScript(c.script);
    t->language.appNameVersion = L"Demo 2.0";
    const std::wstring base = t->setupTempFolder + L"\\sbs";
    platform::createFolder(base, true);
    platform::createFolder(base + L"\\Demo", true);
    // Both possible links are removed, so each case starts from the state its existing flag
    // describes.
    platform::deleteFile(base + L"\\Demo\\Demo.lnk");
    platform::deleteFile(base + L"\\Demo 2.0\\Demo.lnk");
    // Only the file's presence matters. Its bytes are not a valid link, yet it is replaced where
    // the folder stays Demo.
    if (c.existing) platform::writeFileBytes(base + L"\\Demo\\Demo.lnk", "old");
    // "<appname>" in lower case still expands to Demo, giving Demo.lnk.
    createShortcut(*t, simple(L"<SetupTempDir>\\sbs\\<AppName>", L"<appname>"));
    EXPECT_TRUE(platform::readShellLink(base + L"\\" + c.folder + L"\\Demo.lnk").has_value());
  }
}

// The one test that writes into the system's shell folders: the placeholders
// of the Start menu, the desktop and the program group resolve, and the
// install scope moves a shortcut between the per-user and all-users forms.
TEST_F(ShortcutTest, ShellFolderPlaceholdersAndTheInstallScope) {
  // The process id makes the folder names unique to this run, keeping them apart from real
  // shortcuts.
  const std::wstring unique = L"QxShortcutTest" + std::to_wstring(GetCurrentProcessId());
  // The program group sits under the per-user Programs menu. The value is empty if the placeholder
  // does not resolve.
  t->programGroupPath = builtInValue(*t, builtin::kProgramsMenu).value_or(L"") + L"\\" + unique + L" Group";
  struct Case {
    const char* what;
    bool allUsers;
    bool admin;
    const wchar_t* parameters;
    std::wstring folder;
    int expectedBase;  // built-in folder the shortcut lands in; 0: the program group
  };
  // How the given folder is moved by scope: without admin rights, all-users becomes per-user. An
  // all-users administrator install turns <StartMenu> into the common one, unless -shortcutcu
  // keeps it per-user. A per-user install as administrator keeps <CommonDesktop>. <PROGRAMGROUP>
  // in any case goes to programGroupPath.
  const Case cases[] = {
      {"per-user without rights", false, false, L"", L"<CommonStartMenu>\\" + unique, builtin::kStartMenu},
      {"all users as administrator", true, true, L"", L"<StartMenu>\\" + unique, builtin::kCommonStartMenu},
      {"-shortcutcu", true, true, L"-shortcutcu", L"<StartMenu>\\" + unique, builtin::kStartMenu},
      {"per-user as administrator", false, true, L"", L"<CommonDesktop>\\" + unique, builtin::kCommonDesktop},
      {"program group", true, false, L"", L"<PROGRAMGROUP>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.setScript(std::wstring(L"[Setup]\nSetupParameters=") + c.parameters + L"\n");
    t->choices.allUsers = c.allUsers;
    t->windows.admin = c.admin;
    const std::wstring folder =
        c.expectedBase ? builtInValue(*t, c.expectedBase).value_or(L"") + L"\\" + unique : t->programGroupPath;
    // Guards against a shell folder that did not resolve, which would leave only "\" and the
    // unique name.
    ASSERT_GT(folder.size(), unique.size() + 3);
    const std::wstring file = folder + L"\\Tool.lnk";
    createShortcut(*t, simple(c.folder, L"Tool"));
    EXPECT_TRUE(platform::readShellLink(file).has_value()) << text::toUtf8(file);
    // Folder records pile up across cases in the shared uninstall data. The newest one, at index
    // size-1, must be this case's folder.
    EXPECT_EQ(records(L"Folders").back(), text::fromInt(static_cast<int64_t>(records(L"Folders").size() - 1)) + L"=" + folder);
    // Removes the link and folder from the real shell folders so later cases and the system are
    // left as before.
    platform::deleteFile(file);
    platform::removeFolder(folder);
  }
  EXPECT_FALSE(t->completedWithError);
}

}  // namespace
}  // namespace qx::test
