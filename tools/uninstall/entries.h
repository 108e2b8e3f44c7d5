#pragma once
// The values of the uninstall data file's numbered sections, taken apart.
// Pure text: what each value names, not what is done with it.
#include <optional>
#include <string>
#include <string_view>

namespace qx::uninstall {

enum class RegRoot { CurrentUser, LocalMachine, ClassesRoot, Users };

// A registry key as recorded: view character, root name, backslash, key path.
struct RegistryKeyEntry {
  RegRoot root = RegRoot::CurrentUser;
  std::wstring path;    // without the root, no trailing backslash, never empty
  bool view64 = false;  // the 64-bit view, else the 32-bit one
};

// "3" is the 32-bit view and "6" the 64-bit one; "D" (and any other view
// character, or none) is the package's own: 64-bit for a 64-bit package.
// Nothing for an empty value, an unknown root or a root without a key path:
// a root itself is never a thing to remove.
std::optional<RegistryKeyEntry> parseRegistryKey(std::wstring_view value, bool x64Package);

struct RegistryValueEntry {
  RegistryKeyEntry key;
  std::wstring name;  // empty: the key's default value
};
// The key as above, "*?", the value name.
std::optional<RegistryValueEntry> parseRegistryValue(std::wstring_view value, bool x64Package);

std::wstring rootName(RegRoot root);
// "HKEY_LOCAL_MACHINE\Software\Maker" (32-bit view: "... (32-bit)"), for logs and reports.
std::wstring describeKey(const RegistryKeyEntry& key);

// The product's entry in the list of installed programs: a key directly below
// Software\Microsoft\Windows\CurrentVersion\Uninstall.
bool isRegistrationKey(const RegistryKeyEntry& key);

// Keys shared by the whole system that are never deleted with their content,
// whatever the data file says: a root's first level (HKEY_CLASSES_ROOT's
// first level holds the file types and may go), a user's hive, and the
// well-known shared keys (Software\Microsoft, ...\CurrentVersion\Run, CLSID, ...).
bool isSharedRegistryKey(const RegistryKeyEntry& key);

// A file type's own key: a file extension (".xyz") or a program identifier,
// directly below a classes root (HKEY_CLASSES_ROOT; Software\Classes, also
// the 32-bit one below Wow6432Node, of HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER
// or a user's hive), and not one of the shared class keys (CLSID, Interface,
// TypeLib, "*", AppID, Directory, ...).
struct FileTypeKey {
  std::wstring classes;  // the classes root's path ("" for HKEY_CLASSES_ROOT itself)
  std::wstring name;     // ".xyz" or the program identifier
  bool extension = false;
};
std::optional<FileTypeKey> fileTypeKey(const RegistryKeyEntry& key);

// The key of another name beside a file type's key, in its root and view.
RegistryKeyEntry classKey(const RegistryKeyEntry& typeKey, const FileTypeKey& type, std::wstring_view name);

// File path, "*?", section, "*?", key.
struct IniValueEntry {
  std::wstring file;
  std::wstring section;
  std::wstring key;
};
std::optional<IniValueEntry> parseIniValue(std::wstring_view value);

enum class EnvironmentAction {
  Restore,        // W: the variable existed; put its old text back
  RemoveElement,  // U: an element was added to a ";" list; take it out
  Delete,         // D: the variable was created; delete it
};
// Action letter, scope letter ("S" system, "U" user), name, and for W and U
// "*?" and the text.
struct EnvironmentEntry {
  EnvironmentAction action = EnvironmentAction::Delete;
  bool system = false;
  std::wstring name;
  std::wstring text;
};
std::optional<EnvironmentEntry> parseEnvironment(std::wstring_view value);

// File, parameters, window mode, wait flag, elevation flag, joined by "*?".
struct CommandEntry {
  std::wstring file;
  std::wstring parameters;
  int showState = 1;  // SW_SHOWNORMAL; SW_SHOWMAXIMIZED 3, SW_SHOWMINIMIZED 2, SW_HIDE 0
  bool wait = false;
  bool elevate = false;
};
// Missing trailing fields take their defaults (normal window, no wait, not
// elevated); an entry without a file is nothing.
std::optional<CommandEntry> parseCommand(std::wstring_view value);

// Program and parameters of a free-form command line: a quoted first part,
// else the whole text when `wholeIsFile` says it names a file, else the text
// up to the first blank.
struct CommandLineParts {
  std::wstring program;
  std::wstring parameters;
};
CommandLineParts splitCommandText(std::wstring_view text, bool wholeIsFile);

}  // namespace qx::uninstall
