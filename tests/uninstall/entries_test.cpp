// The data file's entries taken apart: registry views and roots, INI,
// environment and command entries, and the list arithmetic of "U" entries.
#include <gtest/gtest.h>

#include "core/text.h"
#include "uninstall/entries.h"

namespace qx::uninstall {
namespace {

// Feeds single data file entries to the entry parsers and checks the fields they return. A
// registry entry is a view character followed by a root and a path. parseRegistryKey turns it into
// a root, a cleaned path and a 64-bit view flag that can depend on the package's bitness, and the
// parsed key is then judged by isRegistrationKey, isSharedRegistryKey and fileTypeKey. INI values,
// environment entries and commands are fields joined by "*?", each read by its own parser, while
// splitCommandText splits a free-form command line. Each table row carries its input, the package
// bitness and the expected fields.
struct KeyCase {
  const wchar_t* value;
  bool x64Package;
  bool valid;
  RegRoot root;
  const wchar_t* path;
  bool view64;
};

TEST(RegistryEntries, ViewCharacterRootAndPath) {
  const KeyCase cases[] = {
      {L"3HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Tool", true, true, RegRoot::LocalMachine, L"SOFTWARE\\Maker\\Tool", false},
      {L"6HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker", false, true, RegRoot::LocalMachine, L"SOFTWARE\\Maker", true},
      // "D" is the package's own view.
      {L"DHKEY_CURRENT_USER\\Software\\Maker", true, true, RegRoot::CurrentUser, L"Software\\Maker", true},
      {L"DHKEY_CURRENT_USER\\Software\\Maker", false, true, RegRoot::CurrentUser, L"Software\\Maker", false},
      // Any other first letter of the script's view field means the same.
      {L"AHKEY_CLASSES_ROOT\\.xyz", true, true, RegRoot::ClassesRoot, L".xyz", true},
      {L"dHKEY_USERS\\S-1-5-21\\Software\\X", false, true, RegRoot::Users, L"S-1-5-21\\Software\\X", false},
      // An entry written without a view character.
      {L"HKEY_LOCAL_MACHINE\\Software\\Maker", true, true, RegRoot::LocalMachine, L"Software\\Maker", true},
      {L"6HKLM\\Software\\Maker\\", false, true, RegRoot::LocalMachine, L"Software\\Maker", true},
      {L"6HKEY_LOCAL_MACHINE\\Software\\\\Maker\\\\", false, true, RegRoot::LocalMachine, L"Software\\Maker", true},
      // A root alone, an unknown root, nothing: never anything to remove.
      {L"6HKEY_LOCAL_MACHINE", false, false, RegRoot::LocalMachine, L"", false},
      {L"6HKEY_LOCAL_MACHINE\\", false, false, RegRoot::LocalMachine, L"", false},
      {L"6HKEY_LOCAL_MACHINE\\\\\\", false, false, RegRoot::LocalMachine, L"", false},
      {L"6HKEY_NOWHERE\\Software", false, false, RegRoot::LocalMachine, L"", false},
      {L"6", false, false, RegRoot::LocalMachine, L"", false},
      {L"", false, false, RegRoot::LocalMachine, L"", false},
  };
  // The rows show these rules. 3 picks the 32-bit view and 6 the 64-bit view whatever the package.
  // D, and any other letter, follow the package. The short HKLM root is accepted, and doubled or
  // trailing backslashes vanish from the path. An entry needs a known root with at least one path
  // part below it.
  for (const auto& c : cases) {
    SCOPED_TRACE(text::toUtf8(c.value));
    const auto key = parseRegistryKey(c.value, c.x64Package);
    ASSERT_EQ(key.has_value(), c.valid);
    if (!key) continue;
    EXPECT_EQ(key->root, c.root);
    EXPECT_EQ(key->path, c.path);
    EXPECT_EQ(key->view64, c.view64);
  }
}

TEST(RegistryEntries, ValueNameFollowsTheSeparator) {
  // The text after "*?" is the value name. The key part follows the same rules as
  // parseRegistryKey, so 6 gives the 64-bit view.
  auto v = parseRegistryValue(L"6HKEY_CURRENT_USER\\Software\\Maker*?Install Path", false);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->key.path, L"Software\\Maker");
  EXPECT_TRUE(v->key.view64);
  EXPECT_EQ(v->name, L"Install Path");
  // An empty name is the key's default value.
  v = parseRegistryValue(L"3HKEY_CURRENT_USER\\Software\\Maker*?", true);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->name, L"");
  EXPECT_FALSE(v->key.view64);
  // Without "*?" there is no value entry, and a root with no path below it is refused here as
  // well.
  EXPECT_FALSE(parseRegistryValue(L"6HKEY_CURRENT_USER\\Software\\Maker", false));
  EXPECT_FALSE(parseRegistryValue(L"6HKEY_CURRENT_USER*?Name", false));
}

TEST(RegistryEntries, RegistrationKeyIsTheKeyDirectlyBelowUninstall) {
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"DHKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{AB-12}", true},
      {L"DHKEY_CURRENT_USER\\SOFTWARE\\microsoft\\windows\\currentversion\\uninstall\\{AB-12}_qx2", true},
      {L"3HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\X", true},
      {L"DHKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", false},
      {L"DHKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\X\\Sub", false},
      {L"DHKEY_LOCAL_MACHINE\\Software\\Maker\\Uninstall\\X", false},
  };
  // Only a key exactly one level below ...\CurrentVersion\Uninstall counts, found without regard
  // to case and under Wow6432Node too. The Uninstall key itself does not count, nor does a key
  // below an entry or an Uninstall key in another tree.
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(text::toUtf8(value));
    const auto key = parseRegistryKey(value, true);
    ASSERT_TRUE(key);
    EXPECT_EQ(isRegistrationKey(*key), expected);
  }
}

TEST(RegistryEntries, SharedKeysAreNeverDeletedWithTheirContent) {
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"6HKEY_LOCAL_MACHINE\\SOFTWARE", true},
      {L"6HKEY_CURRENT_USER\\Environment", true},
      {L"6HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft", true},
      {L"6HKEY_LOCAL_MACHINE\\Software\\Classes", true},
      {L"6HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID", true},
      {L"6HKEY_LOCAL_MACHINE\\Software\\Wow6432Node", true},
      {L"6HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Microsoft", true},
      {L"6HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", true},
      {L"6HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services", true},
      {L"3HKEY_CLASSES_ROOT\\CLSID", true},
      {L"3HKEY_CLASSES_ROOT\\*", true},
      {L"6HKEY_USERS\\S-1-5-21-1", true},
      {L"6HKEY_USERS\\S-1-5-21-1\\Software", true},
      {L"6HKEY_USERS\\S-1-5-21-1\\Software\\Microsoft", true},
      // The product's own keys.
      {L"6HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker", false},
      {L"6HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Maker", false},
      {L"6HKEY_CURRENT_USER\\Software\\Classes\\.xyz", false},
      {L"3HKEY_CLASSES_ROOT\\.xyz", false},
      {L"3HKEY_CLASSES_ROOT\\Maker.Document", false},
      {L"3HKEY_CLASSES_ROOT\\CLSID\\{0000-1111}", false},
      {L"6HKEY_USERS\\S-1-5-21-1\\Software\\Maker", false},
      {L"6HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{AB}", false},
  };
  // The true rows are the common parent keys themselves, down to a user's hive and its Software
  // and Microsoft keys. The false rows show that one level further down, such as a single CLSID or
  // a key below SOFTWARE, a key is no longer shared, and neither is a registration key below
  // Uninstall.
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(text::toUtf8(value));
    const auto key = parseRegistryKey(value, true);
    ASSERT_TRUE(key);
    EXPECT_EQ(isSharedRegistryKey(*key), expected);
  }
}

TEST(RegistryEntries, FileTypeKeysAreExtensionsAndProgramIdentifiersDirectlyBelowAClassesRoot) {
  struct Case {
    const wchar_t* value;
    const wchar_t* classes;  // nullptr: no file type's key
    const wchar_t* name;
    bool extension;
  };
  const Case cases[] = {
      // As the setup records an association.
      {L"3HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.xyz", L"SOFTWARE\\Classes", L".xyz", true},
      {L"3HKEY_CURRENT_USER\\SOFTWARE\\Classes\\Maker.Document.2", L"SOFTWARE\\Classes", L"Maker.Document.2", false},
      {L"3HKEY_CLASSES_ROOT\\xyzfile", L"", L"xyzfile", false},
      {L"6HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Classes\\.xyz", L"Software\\Wow6432Node\\Classes", L".xyz",
       true},
      {L"6HKEY_USERS\\S-1-5-21-1\\Software\\Classes\\.xyz", L"S-1-5-21-1\\Software\\Classes", L".xyz", true},
      // The classes every type hangs off, whatever the root.
      {L"3HKEY_CLASSES_ROOT\\CLSID", nullptr, nullptr, false},
      {L"3HKEY_CLASSES_ROOT\\*", nullptr, nullptr, false},
      {L"3HKEY_CLASSES_ROOT\\.", nullptr, nullptr, false},
      {L"3HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\TypeLib", nullptr, nullptr, false},
      {L"3HKEY_CURRENT_USER\\Software\\Classes\\directory", nullptr, nullptr, false},
      {L"3HKEY_CURRENT_USER\\Software\\Classes\\Unknown", nullptr, nullptr, false},
      {L"3HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes", nullptr, nullptr, false},
      // Deeper keys belong to a type but are not one.
      {L"3HKEY_CLASSES_ROOT\\CLSID\\{0000-1111}", nullptr, nullptr, false},
      {L"3HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.xyz\\OpenWithProgIds", nullptr, nullptr, false},
      {L"3HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\xyzfile\\shell", nullptr, nullptr, false},
      // No classes root.
      {L"3HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\.xyz", nullptr, nullptr, false},
      {L"3HKEY_LOCAL_MACHINE\\Classes\\.xyz", nullptr, nullptr, false},
      {L"6HKEY_USERS\\.xyz", nullptr, nullptr, false},
  };
  // fileTypeKey accepts a key only directly below a classes root: HKCR itself, Software\Classes
  // under HKLM or HKCU, Software\Wow6432Node\Classes, or a user's Software\Classes under
  // HKEY_USERS. It returns that root's path within the hive (empty for HKCR), the type's name, and
  // whether the name starts with a dot. Class names such as CLSID, *, ., TypeLib, Directory and
  // Unknown are refused, whatever their case.
  for (const auto& c : cases) {
    SCOPED_TRACE(text::toUtf8(c.value));
    const auto key = parseRegistryKey(c.value, false);
    ASSERT_TRUE(key);
    const auto type = fileTypeKey(*key);
    ASSERT_EQ(type.has_value(), c.classes != nullptr);
    if (!type) continue;
    EXPECT_EQ(type->classes, c.classes);
    EXPECT_EQ(type->name, c.name);
    EXPECT_EQ(type->extension, c.extension);
    // A file type's key is never a shared one, so it may go with its content.
    EXPECT_FALSE(isSharedRegistryKey(*key));
    // classKey, given the classes root and the type's own name, gives back the key's original
    // path.
    EXPECT_EQ(classKey(*key, *type, type->name).path, key->path);
  }
}

TEST(OtherEntries, IniValueHasExactlyThreeFields) {
  // An entry is exactly file, section and key joined by "*?"; two or four fields, or an empty file
  // name, give no entry.
  auto e = parseIniValue(L"C:\\App\\app.ini*?Options*?Color");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->file, L"C:\\App\\app.ini");
  EXPECT_EQ(e->section, L"Options");
  EXPECT_EQ(e->key, L"Color");
  EXPECT_FALSE(parseIniValue(L"C:\\App\\app.ini*?Options"));
  EXPECT_FALSE(parseIniValue(L"C:\\App\\app.ini*?Options*?Color*?x"));
  EXPECT_FALSE(parseIniValue(L"*?Options*?Color"));
}

TEST(OtherEntries, EnvironmentActionScopeNameAndText) {
  struct Case {
    const wchar_t* value;
    bool valid;
    EnvironmentAction action;
    bool system;
    const wchar_t* name;
    const wchar_t* text;
  };
  const Case cases[] = {
      {L"WUTOOL_HOME*?C:\\Old", true, EnvironmentAction::Restore, false, L"TOOL_HOME", L"C:\\Old"},
      {L"USPATH*?C:\\Tool", true, EnvironmentAction::RemoveElement, true, L"PATH", L"C:\\Tool"},
      {L"DUTOOL", true, EnvironmentAction::Delete, false, L"TOOL", L""},
      {L"wsOLD*?", true, EnvironmentAction::Restore, true, L"OLD", L""},  // the old text was empty
      {L"UUPATH*?C:\\a*?b", true, EnvironmentAction::RemoveElement, false, L"PATH", L"C:\\a*?b"},
      {L"WUTOOL", false, EnvironmentAction::Restore, false, L"", L""},  // W needs its old text
      {L"XUTOOL", false, EnvironmentAction::Restore, false, L"", L""},
      {L"DXTOOL", false, EnvironmentAction::Restore, false, L"", L""},
      {L"DU", false, EnvironmentAction::Restore, false, L"", L""},
      {L"WU*?text", false, EnvironmentAction::Restore, false, L"", L""},
  };
  // The first letter picks the action (W restore, U remove a list element, D delete) and the
  // second the scope (U user, S system), in either case. The name runs to the first "*?", and
  // everything after it is the text, later "*?" included. An empty name, an unknown letter, or W
  // without "*?" gives no entry.
  for (const auto& c : cases) {
    SCOPED_TRACE(text::toUtf8(c.value));
    const auto e = parseEnvironment(c.value);
    ASSERT_EQ(e.has_value(), c.valid);
    if (!e) continue;
    EXPECT_EQ(e->action, c.action);
    EXPECT_EQ(e->system, c.system);
    EXPECT_EQ(e->name, c.name);
    EXPECT_EQ(e->text, c.text);
  }
}

TEST(OtherEntries, CommandFieldsWithDefaults) {
  // The fields are file, parameters, show state, wait and elevate, joined by "*?". The show word
  // is matched in any case and gives the matching Windows SW_ number, so Hide is 0; Yes and + both
  // mean true.
  auto c = parseCommand(L"C:\\App\\clean.exe*?/all <ExitCode>*?Hide*?Yes*?+");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->file, L"C:\\App\\clean.exe");
  EXPECT_EQ(c->parameters, L"/all <ExitCode>");
  EXPECT_EQ(c->showState, 0);
  EXPECT_TRUE(c->wait);
  EXPECT_TRUE(c->elevate);
  // Empty parameters are allowed, and both no and No mean false.
  c = parseCommand(L"C:\\x.exe*?*?MAXIMIZED*?no*?No");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->showState, 3);
  EXPECT_FALSE(c->wait);
  EXPECT_FALSE(c->elevate);
  // A missing last field takes its default, false for elevate, while + in the wait field means
  // true.
  c = parseCommand(L"C:\\x.exe*?-p*?minimized*?+");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->showState, 2);
  EXPECT_TRUE(c->wait);
  EXPECT_FALSE(c->elevate);
  // A bare address is a whole command, with the default show state 1, the value of SW_SHOWNORMAL.
  c = parseCommand(L"https://example.invalid/bye");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->showState, 1);
  // An empty file field refuses the entry even when the rest is complete.
  EXPECT_FALSE(parseCommand(L"*?/x*?Hide*?Yes*?No"));
}

TEST(OtherEntries, FreeFormCommandLineSplit) {
  // A quoted program ends at its closing quote and loses the quotes; an unquoted one ends at the
  // first blank.
  auto p = splitCommandText(L"\"C:\\Program Files\\Tool\\tool.exe\" /reset all", false);
  EXPECT_EQ(p.program, L"C:\\Program Files\\Tool\\tool.exe");
  EXPECT_EQ(p.parameters, L"/reset all");
  p = splitCommandText(L"C:\\Tools\\tool.exe /reset", false);
  EXPECT_EQ(p.program, L"C:\\Tools\\tool.exe");
  EXPECT_EQ(p.parameters, L"/reset");
  // With true, the whole text is the program, blanks included, and there are no parameters.
  p = splitCommandText(L"C:\\Program Files\\Tool\\reset.cmd", true);
  EXPECT_EQ(p.program, L"C:\\Program Files\\Tool\\reset.cmd");
  EXPECT_EQ(p.parameters, L"");
  // Text made only of blanks gives an empty program.
  EXPECT_EQ(splitCommandText(L"  ", false).program, L"");
}

}  // namespace
}  // namespace qx::uninstall
