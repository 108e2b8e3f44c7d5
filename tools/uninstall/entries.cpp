/*
 * Parses the data file's entry strings, whose fields are separated by "*?", into registry, INI,
 * environment and command records, and decides which registry keys are shared. Registry paths go
 * through findRoot and levels. The shared-key tests compare those levels with fixed tables, read
 * Software\Wow6432Node as Software, and skip the hive level under HKEY_USERS. fileTypeKey reuses
 * the same detection of a classes root to find extension and program identifier keys.
 */
#include "uninstall/entries.h"

#include <array>
#include <vector>

#include "core/text.h"

namespace qx::uninstall {

namespace {

constexpr std::wstring_view kSeparator = L"*?";
constexpr std::wstring_view kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

struct RootName {
  std::wstring_view full;
  std::wstring_view shortForm;
  RegRoot root;
};
constexpr std::array<RootName, 4> kRoots = {{
    {L"HKEY_CURRENT_USER", L"HKCU", RegRoot::CurrentUser},
    {L"HKEY_LOCAL_MACHINE", L"HKLM", RegRoot::LocalMachine},
    {L"HKEY_CLASSES_ROOT", L"HKCR", RegRoot::ClassesRoot},
    {L"HKEY_USERS", L"HKU", RegRoot::Users},
}};

// Full and short names match in any case, so "hklm" and "HKEY_LOCAL_MACHINE" both give
// LocalMachine.
std::optional<RegRoot> findRoot(std::wstring_view name) {
  for (const auto& r : kRoots)
    if (text::equalsNoCase(name, r.full) || text::equalsNoCase(name, r.shortForm)) return r.root;
  return std::nullopt;
}

bool startsWithRoot(std::wstring_view value) {
  // Without a backslash, the whole value is tested as a root name.
  const size_t slash = value.find(L'\\');
  return findRoot(value.substr(0, slash)).has_value();
}

// The path's levels, without empty ones.
std::vector<std::wstring> levels(std::wstring_view path) {
  std::vector<std::wstring> out;
  // Doubled, leading or trailing backslashes vanish, so "\Software\\App\" gives the levels
  // Software and App.
  for (auto& part : text::split(path, L"\\"))
    if (!part.empty()) out.push_back(std::move(part));
  return out;
}

std::wstring join(const std::vector<std::wstring>& parts, size_t from) {
  std::wstring out;
  for (size_t i = from; i < parts.size(); ++i) {
    if (!out.empty()) out += L'\\';
    out += parts[i];
  }
  return out;
}

// Relative to HKEY_CLASSES_ROOT: keys that every file type and COM class
// hangs off, and the shell's own classes. Everything else at that level is a
// file extension or a program identifier.
constexpr std::wstring_view kSharedClassKeys[] = {
    L"CLSID",        L"Interface",  L"TypeLib",      L"AppID",        L"*",
    L"Directory",    L"Folder",     L"Drive",        L"AllFilesystemObjects",
    L"SystemFileAssociations",      L"Applications", L"MIME",         L"Installer",
    L"WOW6432Node",  L"Unknown",    L"Component Categories",          L"Record",
    L"Licenses",     L"Local Settings",              L"Protocols",    L"PackagedCom",
    L"Extensions",   L"DesktopBackground",           L"Network",      L"Printers",
    L"DirectShow",   L"MediaType",  L"Media Type"};

// Relative to HKEY_LOCAL_MACHINE or a user's hive.
constexpr std::array<std::wstring_view, 17> kSharedKeys = {
    L"Software\\Microsoft",
    L"Software\\Classes",
    L"Software\\Policies",
    L"Software\\Wow6432Node",
    L"Software\\Microsoft\\Windows",
    L"Software\\Microsoft\\Windows\\CurrentVersion",
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths",
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer",
    L"Software\\Microsoft\\Windows NT",
    L"Software\\Microsoft\\Windows NT\\CurrentVersion",
    L"SYSTEM\\CurrentControlSet",
    L"SYSTEM\\CurrentControlSet\\Control",
    L"SYSTEM\\CurrentControlSet\\Services",
    L"SYSTEM\\CurrentControlSet\\Control\\Session Manager",
};

// from is the index of the first level below a classes root. With no level there, the key is the
// classes root itself, which is shared. With two or more levels it is never shared, even below
// CLSID. A single level is shared only when kSharedClassKeys names it.
bool isSharedClassKey(const std::vector<std::wstring>& parts, size_t from) {
  if (parts.size() <= from) return true;  // Software\Classes itself
  if (parts.size() - from != 1) return false;
  for (auto k : kSharedClassKeys)
    if (text::equalsNoCase(parts[from], k)) return true;
  return false;
}

// Where the levels below "Software\Classes" (or "Software\Wow6432Node\Classes")
// start when the path from `at` leads there; 0 otherwise.
size_t classesBelowSoftware(const std::vector<std::wstring>& parts, size_t at) {
  // Returns how many levels the classes path takes from at: Software\Classes\.txt gives 2, and
  // Software\Wow6432Node\Classes\.txt gives 3. The size test keeps parts[at + 1] in range.
  if (parts.size() < at + 2 || !text::equalsNoCase(parts[at], L"Software")) return 0;
  size_t i = at + 1;
  if (text::equalsNoCase(parts[i], L"Wow6432Node")) ++i;
  if (parts.size() <= i || !text::equalsNoCase(parts[i], L"Classes")) return 0;
  return i + 1 - at;
}

bool isSharedHiveKey(const std::vector<std::wstring>& parts) {
  // A hive root or a single level such as Software alone is always shared.
  if (parts.size() < 2) return true;
  // The 32-bit view's copy of Software has the same shared keys.
  std::vector<std::wstring> p = parts;
  if (p.size() >= 2 && text::equalsNoCase(p[0], L"Software") && text::equalsNoCase(p[1], L"Wow6432Node")) {
    if (p.size() == 2) return true;
    p.erase(p.begin() + 1);
  }
  // p still holds two or more levels here, and the classes part follows the HKEY_CLASSES_ROOT
  // rules from level 2.
  if (text::equalsNoCase(p[0], L"Software") && text::equalsNoCase(p[1], L"Classes")) return isSharedClassKey(p, 2);
  // The rest needs an exact match, in any case: ...\CurrentVersion\Uninstall is shared, and a
  // product key below it is not.
  const std::wstring path = join(p, 0);
  for (auto k : kSharedKeys)
    if (text::equalsNoCase(path, k)) return true;
  return false;
}

// Gives the ShowWindow values: 3 maximized, 2 minimized, 0 hidden, and 1 (normal) for anything
// else, including an empty field.
int showStateFor(std::wstring_view window) {
  const std::wstring w = text::toUpper(text::trim(window));
  if (w == L"MAXIMIZED") return 3;
  if (w == L"MINIMIZED") return 2;
  if (w == L"HIDE") return 0;
  return 1;
}

bool isYes(std::wstring_view flag) {
  const auto f = text::trim(flag);
  // After trimming, YES in any case or a single "+" is yes; anything else, empty included, is no.
  return text::equalsNoCase(f, L"YES") || f == L"+";
}

}  // namespace

// A character before the root picks the view: '6' gives 64-bit, '3' gives 32-bit, and any other
// character, or none, follows x64Package. So "3HKLM\Software\X" is 32-bit even in a 64-bit
// package.
std::optional<RegistryKeyEntry> parseRegistryKey(std::wstring_view value, bool x64Package) {
  value = text::trim(value);
  if (value.empty()) return std::nullopt;
  wchar_t viewChar = L'D';
  if (!startsWithRoot(value)) {
    viewChar = text::toUpperChar(value[0]);
    value.remove_prefix(1);
  }
  const size_t slash = value.find(L'\\');
  // A root with no backslash after it, or with only empty levels after it, names no key.
  if (slash == std::wstring_view::npos) return std::nullopt;
  const auto root = findRoot(value.substr(0, slash));
  if (!root) return std::nullopt;
  const auto parts = levels(value.substr(slash + 1));
  if (parts.empty()) return std::nullopt;
  RegistryKeyEntry entry;
  entry.root = *root;
  // Stored without empty levels and without leading or trailing backslashes.
  entry.path = join(parts, 0);
  entry.view64 = viewChar == L'6' || (viewChar != L'3' && x64Package);
  return entry;
}

std::optional<RegistryValueEntry> parseRegistryValue(std::wstring_view value, bool x64Package) {
  // Everything after the first "*?" is the value name, kept as written and possibly empty.
  const size_t sep = value.find(kSeparator);
  if (sep == std::wstring_view::npos) return std::nullopt;
  auto key = parseRegistryKey(value.substr(0, sep), x64Package);
  if (!key) return std::nullopt;
  return RegistryValueEntry{std::move(*key), std::wstring(value.substr(sep + kSeparator.size()))};
}

std::wstring rootName(RegRoot root) {
  for (const auto& r : kRoots)
    if (r.root == root) return std::wstring(r.full);
  return {};
}

std::wstring describeKey(const RegistryKeyEntry& key) {
  // Such as "HKEY_LOCAL_MACHINE\Software\X (32-bit)"; a 64-bit key gets no suffix.
  return rootName(key.root) + L"\\" + key.path + (key.view64 ? L"" : L" (32-bit)");
}

// True only for a key directly below ...\CurrentVersion\Uninstall, with or without Wow6432Node
// after Software. ...\Uninstall\{id} counts, while Uninstall itself or a key below a product's key
// does not. The root is not looked at.
bool isRegistrationKey(const RegistryKeyEntry& key) {
  std::wstring_view path = key.path;
  constexpr std::wstring_view kWow = L"Software\\Wow6432Node\\";
  // Both branches leave the path starting at the backslash before Microsoft, which is the form
  // rest takes.
  if (text::startsWithNoCase(path, kWow)) path = path.substr(kWow.size() - 1);
  else if (text::startsWithNoCase(path, L"Software\\")) path = path.substr(8);
  else return false;
  const std::wstring_view rest = kUninstallKey.substr(8);  // "\Microsoft\...\Uninstall\"
  if (!text::startsWithNoCase(path, rest)) return false;
  const std::wstring_view name = path.substr(rest.size());
  return !name.empty() && name.find(L'\\') == std::wstring_view::npos;
}

bool isSharedRegistryKey(const RegistryKeyEntry& key) {
  auto parts = levels(key.path);
  switch (key.root) {
    case RegRoot::ClassesRoot: return isSharedClassKey(parts, 0);
    case RegRoot::Users:
      // The first level is a user's hive; below it, the rules of HKEY_CURRENT_USER.
      if (parts.size() < 2) return true;
      parts.erase(parts.begin());
      return isSharedHiveKey(parts);
    case RegRoot::CurrentUser:
    case RegRoot::LocalMachine: return isSharedHiveKey(parts);
  }
  // A root value outside the cases above counts as shared.
  return true;
}

// Accepts only a key exactly one level below a classes root that is not shared. For HKCU
// Software\Classes\.txt, classes is "Software\Classes", name is ".txt" and the extension flag is
// set. Under HKEY_CLASSES_ROOT, classes is empty.
std::optional<FileTypeKey> fileTypeKey(const RegistryKeyEntry& key) {
  auto parts = levels(key.path);
  size_t from = 0;  // the first level below the classes root
  if (key.root == RegRoot::Users) {
    // Software\Classes below a user's hive.
    const size_t below = classesBelowSoftware(parts, 1);
    if (below == 0) return std::nullopt;
    from = 1 + below;
  } else if (key.root != RegRoot::ClassesRoot) {
    from = classesBelowSoftware(parts, 0);
    if (from == 0) return std::nullopt;
  }
  if (parts.size() != from + 1 || isSharedClassKey(parts, from)) return std::nullopt;
  const std::wstring name = parts[from];
  // A bare "." is not taken as a file type.
  if (name == L".") return std::nullopt;
  parts.pop_back();
  return FileTypeKey{join(parts, 0), name, name.front() == L'.'};
}

RegistryKeyEntry classKey(const RegistryKeyEntry& typeKey, const FileTypeKey& type, std::wstring_view name) {
  RegistryKeyEntry k = typeKey;
  // The root and the view come from typeKey; with classes empty, the name alone is the path, as
  // under HKEY_CLASSES_ROOT.
  k.path = type.classes.empty() ? std::wstring(name) : type.classes + L"\\" + std::wstring(name);
  return k;
}

std::optional<IniValueEntry> parseIniValue(std::wstring_view value) {
  auto fields = text::split(value, kSeparator);
  // Exactly three fields are needed; only the first is trimmed, and it must not be empty.
  if (fields.size() != 3 || text::trim(fields[0]).empty()) return std::nullopt;
  return IniValueEntry{std::wstring(text::trim(fields[0])), std::move(fields[1]), std::move(fields[2])};
}

std::optional<EnvironmentEntry> parseEnvironment(std::wstring_view value) {
  if (value.size() < 3) return std::nullopt;
  EnvironmentEntry entry;
  // First character: W restore, U remove element, D delete; second: S system, U user, both in any
  // case. "*?" and the text follow the name.
  switch (text::toUpperChar(value[0])) {
    case L'W': entry.action = EnvironmentAction::Restore; break;
    case L'U': entry.action = EnvironmentAction::RemoveElement; break;
    case L'D': entry.action = EnvironmentAction::Delete; break;
    default: return std::nullopt;
  }
  switch (text::toUpperChar(value[1])) {
    case L'S': entry.system = true; break;
    case L'U': entry.system = false; break;
    default: return std::nullopt;
  }
  const std::wstring_view rest = value.substr(2);
  const size_t sep = rest.find(kSeparator);
  // Delete needs no separator: without one, the whole rest is the name, so "DSPATHX" deletes the
  // system variable PATHX. With a separator present, the text after it is ignored.
  if (entry.action != EnvironmentAction::Delete) {
    if (sep == std::wstring_view::npos) return std::nullopt;
    entry.text = std::wstring(rest.substr(sep + kSeparator.size()));
  }
  entry.name = std::wstring(rest.substr(0, sep));
  if (entry.name.empty()) return std::nullopt;
  return entry;
}

std::optional<CommandEntry> parseCommand(std::wstring_view value) {
  auto fields = text::split(value, kSeparator);
  if (fields.empty() || text::trim(fields[0]).empty()) return std::nullopt;
  // Missing trailing fields are padded to five empty strings, so a value with a file alone runs
  // with no parameters, a normal window, no wait and no elevation; fields past five are ignored.
  fields.resize(std::max<size_t>(fields.size(), 5));
  CommandEntry entry;
  entry.file = std::wstring(text::trim(fields[0]));
  entry.parameters = std::move(fields[1]);
  entry.showState = showStateFor(fields[2]);
  entry.wait = isYes(fields[3]);
  entry.elevate = isYes(fields[4]);
  return entry;
}

// A leading quote takes the quoted text as the program, or everything after the quote when it is
// never closed. Otherwise the first blank splits, unless wholeIsFile is set. For "C:\A B\x.exe"
// /s, the program is C:\A B\x.exe and the parameters are /s, trimmed.
CommandLineParts splitCommandText(std::wstring_view line, bool wholeIsFile) {
  const std::wstring_view t = text::trim(line);
  if (t.empty()) return {};
  if (t.front() == L'"') {
    const size_t close = t.find(L'"', 1);
    if (close == std::wstring_view::npos) return {std::wstring(t.substr(1)), {}};
    return {std::wstring(t.substr(1, close - 1)), std::wstring(text::trim(t.substr(close + 1)))};
  }
  if (wholeIsFile) return {std::wstring(t), {}};
  const size_t blank = t.find(L' ');
  if (blank == std::wstring_view::npos) return {std::wstring(t), {}};
  return {std::wstring(t.substr(0, blank)), std::wstring(text::trim(t.substr(blank + 1)))};
}

}  // namespace qx::uninstall
