#include "install/registry_entries.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/list_entry.h"
#include "core/text.h"
#include "install/items.h"
#include "install/uninstall_data.h"
#include "platform/dialogs.h"
#include "platform/registry_write.h"
#include "script/language.h"
#include "script/placeholders_engine.h"

namespace qx {

namespace {

namespace us = uninstall_section;
using platform::RegView;

constexpr size_t kFieldCount = 7;
constexpr size_t kMaxBinaryBytes = 4096;

// Where one entry writes, after the install scope has had its say.
struct Target {
  std::wstring rootName;  // full name, as recorded and reported
  HKEY root = nullptr;
  std::wstring path;
  RegView view = RegView::Wow32;
  wchar_t viewChar = L'D';

  std::wstring key() const { return rootName + L"\\" + path; }
  std::wstring recorded() const { return viewChar + key(); }
};

struct RootName {
  std::wstring_view shortName;
  std::wstring_view fullName;
  HKEY handle;
};

// HKEY_DEFAULT is not a real hive: it stands for the scope's own root.
constexpr std::wstring_view kDefaultRoot = L"HKEY_DEFAULT";

const RootName kRoots[] = {
    {L"HKCU", L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {L"HKLM", L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {L"HKCR", L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {L"HKU", L"HKEY_USERS", HKEY_USERS},
    {L"HKDE", kDefaultRoot, nullptr},
};

const RootName* findRoot(std::wstring_view text) {
  const std::wstring upper = text::toUpper(text);
  for (const RootName& r : kRoots) {
    // Short forms are at most four characters, so a longer text can only be a full name.
    if (upper == (upper.size() < 5 ? r.shortName : r.fullName)) return &r;
  }
  return nullptr;
}

const RootName& rootByFullName(std::wstring_view fullName) {
  for (const RootName& r : kRoots) {
    if (r.fullName == fullName) return r;
  }
  return kRoots[0];
}

// "32-BIT" is what a 32-bit setup program sees; anything but the two explicit
// views follows the package's bitness.
RegView viewOf(const Session& s, std::wstring_view field) {
  const std::wstring upper = text::toUpper(field);
  if (upper == L"32-BIT") return RegView::Wow32;
  if (upper == L"64-BIT") return RegView::Wow64;
  return s.package64 ? RegView::Wow64 : RegView::Wow32;
}

std::optional<Target> resolveTarget(const Session& s, std::wstring keyText, std::wstring_view viewField) {
  if (!keyText.empty() && keyText.back() == L'\\') keyText.pop_back();
  const size_t slash = keyText.find(L'\\');
  if (slash == std::wstring::npos) return std::nullopt;
  const RootName* root = findRoot(std::wstring_view(keyText).substr(0, slash));
  if (!root) return std::nullopt;

  Target t;
  t.path = keyText.substr(slash + 1);
  // Writing values into a hive itself is never what an entry means.
  if (t.path.empty()) return std::nullopt;
  std::wstring_view name = root->fullName;
  if (name == kDefaultRoot) name = s.choices.allUsers ? L"HKEY_LOCAL_MACHINE" : L"HKEY_CURRENT_USER";
  // A user without rights installing for himself cannot write the machine's
  // hives; his own hive carries the same meaning.
  if (!s.choices.allUsers && !s.windows.admin) {
    if (name == L"HKEY_LOCAL_MACHINE") {
      name = L"HKEY_CURRENT_USER";
    } else if (name == L"HKEY_CLASSES_ROOT") {
      name = L"HKEY_CURRENT_USER";
      t.path = L"Software\\Classes\\" + t.path;
    }
  }
  const RootName& resolved = rootByFullName(name);
  t.rootName = std::wstring(resolved.fullName);
  t.root = resolved.handle;
  t.view = viewOf(s, viewField);
  // The uninstaller reads the first character as the view; an empty field
  // would make it eat the root name's "H", so it is recorded as the default.
  t.viewChar = viewField.empty() ? L'D' : text::toUpperChar(viewField.front());
  return t;
}

bool isYes(std::wstring_view field) { return text::toUpper(field) == L"YES"; }

int hexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Hexadecimal pairs, each followed by one separator of any kind (the last
// may go without). A dangling digit, a non-hex pair or more than the supported
// size makes the data unusable.
std::optional<std::vector<uint8_t>> parseBinary(std::wstring_view data) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < data.size(); i += 3) {
    if (i + 1 >= data.size()) return std::nullopt;
    const int high = hexDigit(data[i]);
    const int low = hexDigit(data[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    if (bytes.size() == kMaxBinaryBytes) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return bytes;
}

enum class WriteOutcome { Written, NotWritten, Failed };

WriteOutcome writeValue(HKEY key, std::wstring_view name, std::wstring_view type, std::wstring_view data) {
  const std::wstring upper = text::toUpper(type);
  bool ok;
  if (upper == L"REG_SZ") {
    ok = platform::setRegString(key, name, data, REG_SZ);
  } else if (upper == L"REG_EXPAND_SZ") {
    ok = platform::setRegString(key, name, data, REG_EXPAND_SZ);
  } else if (upper == L"REG_DWORD") {
    const auto number = text::parseInt64(data);
    ok = number && platform::setRegDword(key, name, static_cast<uint32_t>(static_cast<uint64_t>(*number)));
  } else if (upper == L"REG_BINARY") {
    const auto bytes = parseBinary(data);
    ok = bytes && platform::setRegBinary(key, name, *bytes);
  } else {
    return WriteOutcome::NotWritten;
  }
  return ok ? WriteOutcome::Written : WriteOutcome::Failed;
}

// The error box after a failed key or value; true when the user goes on.
bool askToContinue(Session& s, int message, const std::wstring& object) {
  if (s.silent) return true;
  const std::wstring text = formatAndExpand(s, languageText(s, L"Messages", message), object) + L"\r\n\r\n" +
                            expandPlaceholders(s, languageText(s, L"Messages", 36));
  return platform::showMessage(static_cast<HWND>(s.view->ownerWindow()), text, L"Setup",
                               MB_YESNO | MB_ICONERROR) != IDNO;
}

// Records the levels of the key that do not exist yet, parents first.
bool recordMissingLevels(Session& s, const Target& t) {
  if (platform::regKeyExists(t.root, t.path, t.view)) return false;
  bool recorded = false;
  for (size_t end = t.path.find(L'\\');; end = t.path.find(L'\\', end + 1)) {
    const std::wstring level = t.path.substr(0, end);
    if (!platform::regKeyExists(t.root, level, t.view)) {
      recordUninstallItem(s, us::kRegistryKeys, t.viewChar + t.rootName + L"\\" + level);
      recorded = true;
    }
    if (end == std::wstring::npos) break;
  }
  return recorded;
}

}  // namespace

void unrecordCoveringKeys(Session& s, std::wstring_view path) {
  if (s.parameter(L"-nocheckregkeys") || !s.uninstall) return;
  IniDocument& doc = s.uninstall->document();
  // A record covers the path when it names the key itself or a parent of it;
  // a sibling whose name merely begins the same way (Tool, Toolbox) does not.
  std::vector<std::wstring> covering;
  for (const IniEntry& e : doc.entries(us::kRegistryKeys)) {
    if (e.value.empty()) continue;
    if (text::equalsNoCase(path, e.value) || text::startsWithNoCase(path, e.value + L"\\")) covering.push_back(e.key);
  }
  for (const std::wstring& key : covering) doc.writeString(us::kRegistryKeys, key, L"");
}

bool applyRegistryEntry(Session& s, std::wstring_view entry) {
  const std::vector<std::wstring> f = splitListEntry(entry);
  if (f.size() != kFieldCount) return true;
  const auto target = resolveTarget(s, expandPlaceholders(s, f[0]), f[6]);
  if (!target) return true;
  const Target& t = *target;
  const std::wstring name = expandPlaceholders(s, f[1]);
  const std::wstring data = expandPlaceholders(s, f[3]);
  const bool record = isYes(f[5]);

  const bool levelsRecorded = s.recordForUninstall && record && recordMissingLevels(s, t);

  platform::UniqueRegKey key = platform::createRegKey(t.root, t.path, t.view);
  if (!key) {
    s.log.add(L"Error creating registry key: " + t.key());
    s.completedWithError = true;
    const bool goOn = askToContinue(s, 17, t.key());
    if (levelsRecorded) unrecordCoveringKeys(s, t.recorded());
    return goOn;
  }

  if (platform::regValueExists(key.get(), name) && !isYes(f[4])) return true;

  switch (writeValue(key.get(), name, f[2], data)) {
    case WriteOutcome::NotWritten: return true;
    case WriteOutcome::Failed: {
      const std::wstring object = t.key() + L": " + name;
      s.log.add(L"Error writing registry value: " + object);
      s.completedWithError = true;
      return askToContinue(s, 18, object);
    }
    case WriteOutcome::Written: break;
  }
  key.reset();

  if (s.recordForUninstall) {
    if (record) {
      recordUninstallItem(s, us::kRegistryValues, t.recorded() + std::wstring(kListFieldSeparator) + name);
    } else {
      unrecordCoveringKeys(s, t.recorded());
    }
  }
  platform::pumpMessages();
  return true;
}

}  // namespace qx
