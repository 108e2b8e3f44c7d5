// [Extensions]: one file type per entry, tied to a program identifier (ProgID)
// with its description, icon and open command. A ProgID key that the entry
// replaces is kept as "<ProgID>_copy", and the per-user settings that would
// hide the new association are cleared.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/list_entry.h"
#include "core/text.h"
#include "install/item_failure.h"
#include "install/items.h"
#include "install/uninstall_data.h"
#include "platform/dialogs.h"
#include "platform/registry_delete.h"
#include "platform/registry_move.h"
#include "platform/registry_write.h"
#include "script/language.h"
#include "script/placeholders_engine.h"

namespace qx {

namespace {

using platform::RegView;

constexpr size_t kFieldCount = 8;

// File types go to the 32-bit view whatever the package's bitness (Windows
// shares these class keys between both views), and are recorded with it.
constexpr RegView kView = RegView::Wow32;
constexpr wchar_t kViewChar = L'3';

constexpr std::wstring_view kClasses = L"SOFTWARE\\Classes\\";
constexpr std::wstring_view kUserClasses = L"Software\\Classes\\";
constexpr std::wstring_view kFileExts = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";

// Class keys the whole system shares. An entry naming one as its ProgID would
// have the handler delete it with everything below it.
constexpr std::array<std::wstring_view, 14> kSystemClassKeys = {
    L"*",      L"AllFilesystemObjects", L"AppID", L"Applications", L"CLSID",   L"Directory",
    L"Drive",  L"Folder",               L"Installer", L"Interface", L"MIME",   L"SystemFileAssociations",
    L"TypeLib", L"Unknown"};

struct Association {
  std::wstring extension;  // without its dot
  std::wstring program;
  std::wstring description;
  std::wstring progId;
  std::wstring contentType;
  std::wstring perceivedType;
  std::wstring icon;
  int iconIndex = 0;
};

std::wstring scriptField(const Session& s, std::wstring_view field) {
  return expandPlaceholders(s, languageVariant(s, field));
}

Association parse(const Session& s, const std::vector<std::wstring>& f) {
  Association a;
  a.extension = f[0];
  if (!a.extension.empty() && a.extension.front() == L'.') a.extension.erase(0, 1);
  a.program = scriptField(s, f[1]);
  a.description = scriptField(s, f[2]);
  a.progId = scriptField(s, f[3]);
  if (a.progId.empty()) a.progId = a.extension + L"file";
  a.contentType = std::wstring(text::trim(scriptField(s, f[4])));
  a.perceivedType = std::wstring(text::trim(scriptField(s, f[5])));
  a.icon = scriptField(s, f[6]);
  if (a.icon.empty()) a.icon = a.program;
  a.iconIndex = text::parseInt32(f[7]).value_or(0);
  return a;
}

// Both names become one level below the classes key, and the ProgID key is
// deleted before it is written: a name that is empty, reaches further down or
// names a key of the system would take other keys with it.
bool safeNames(const Association& a) {
  if (a.extension.empty() || a.extension.find(L'\\') != std::wstring::npos) return false;
  if (a.progId.find(L'\\') != std::wstring::npos) return false;
  for (std::wstring_view k : kSystemClassKeys)
    if (text::equalsNoCase(a.progId, k)) return false;
  return true;
}

// A quote is added at either end that lacks one, so a quoted program stays as it is.
std::wstring openCommand(std::wstring program) {
  if (program.empty() || program.front() != L'"') program.insert(0, 1, L'"');
  if (program.size() < 2 || program.back() != L'"') program += L'"';
  return program + L" \"%1\"";
}

using Values = std::vector<std::pair<std::wstring_view, std::wstring_view>>;

// Creates the key when missing and writes the string values. False as soon as
// the key cannot be made or a value cannot be written.
bool writeKey(HKEY root, const std::wstring& key, const Values& values) {
  const platform::UniqueRegKey k = platform::createRegKey(root, key, kView);
  if (!k) return false;
  for (const auto& [name, data] : values)
    if (!platform::setRegString(k.get(), name, data)) return false;
  return true;
}

void deleteIfPresent(HKEY root, const std::wstring& key) { platform::deleteRegKeyTree(root, key, kView); }

}  // namespace

void createFileAssociation(Session& s, std::wstring_view entry) {
  const std::vector<std::wstring> fields = splitListEntry(entry);
  if (fields.size() != kFieldCount) return;
  const Association a = parse(s, fields);
  const std::wstring dotted = L"." + a.extension;
  const auto fail = [&] {
    reportItemFailure(s, L"Error creating association: " + dotted,
                      formatAndExpand(s, languageText(s, L"Messages", 20), dotted));
  };
  if (!safeNames(a)) return fail();

  const HKEY root = s.choices.allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  const std::wstring rootName = s.choices.allUsers ? L"HKEY_LOCAL_MACHINE" : L"HKEY_CURRENT_USER";
  const std::wstring extKey = std::wstring(kClasses) + dotted;
  const std::wstring progIdKey = std::wstring(kClasses) + a.progId;
  const bool extExisted = platform::regKeyExists(root, extKey, kView);

  // The type's previous ProgID: kept in OpenWithProgIds, and when it is the
  // one being replaced, its key survives as "<ProgID>_copy".
  std::wstring oldProgId;
  if (extExisted && s.recordForUninstall && !s.updateMode && !s.parameter(L"-noextbackup")) {
    oldProgId = platform::readRegString(root, extKey, L"", kView).value_or(L"");
    if (!oldProgId.empty() && text::equalsNoCase(oldProgId, a.progId) &&
        platform::regKeyExists(root, progIdKey, kView))
      platform::moveRegKeyTree(root, progIdKey, progIdKey + L"_copy", kView);
  }

  if (extExisted && s.parameter(L"-delext")) deleteIfPresent(root, extKey);
  Values extValues{{L"", a.progId}};
  if (!a.contentType.empty()) extValues.emplace_back(L"Content Type", a.contentType);
  if (!a.perceivedType.empty()) extValues.emplace_back(L"PerceivedType", a.perceivedType);
  Values openWith{{a.progId, L""}};
  // An empty name would be the key's default value, not a ProgID.
  if (!oldProgId.empty()) openWith.emplace_back(oldProgId, L"");
  // A key that cannot be made fails the entry like a value that cannot be
  // written: either way the association does not exist.
  bool ok = writeKey(root, extKey, extValues) && writeKey(root, extKey + L"\\OpenWithProgIds", openWith);
  if (ok) {
    deleteIfPresent(root, progIdKey);
    ok = writeKey(root, progIdKey, {{L"", a.description}}) &&
         writeKey(root, progIdKey + L"\\DefaultIcon", {{L"", a.icon + L"," + text::fromInt(a.iconIndex)}}) &&
         writeKey(root, progIdKey + L"\\shell\\open\\command", {{L"", openCommand(a.program)}});
  }
  if (!ok) return fail();

  if (!extExisted) recordUninstallItem(s, uninstall_section::kRegistryKeys, kViewChar + rootName + L"\\" + extKey);
  recordUninstallItem(s, uninstall_section::kRegistryKeys, kViewChar + rootName + L"\\" + progIdKey);
  platform::pumpMessages();

  // The current user's own classes and remembered choice would hide a
  // machine-wide association; failures here change nothing about it.
  if (s.choices.allUsers && !s.parameter(L"-nodeluserext")) {
    deleteIfPresent(HKEY_CURRENT_USER, std::wstring(kUserClasses) + dotted);
    deleteIfPresent(HKEY_CURRENT_USER, std::wstring(kUserClasses) + a.progId);
  }
  if (!s.parameter(L"-nodeluserprefext")) deleteIfPresent(HKEY_CURRENT_USER, std::wstring(kFileExts) + dotted);
  platform::pumpMessages();
}

}  // namespace qx
