// [Environments]: one environment variable of the whole system or of the
// current user, created, replaced, extended as a ";" list or removed, in the
// registry where Windows keeps them. The run tells Windows once after all
// entries. What is recorded is exactly what the uninstaller undoes: W puts an
// old text back, U takes an added element out, D deletes a new variable.
#include <optional>
#include <string>
#include <vector>

#include "core/environment_list.h"
#include "core/list_entry.h"
#include "core/text.h"
#include "install/item_failure.h"
#include "install/items.h"
#include "install/uninstall_data.h"
#include "platform/registry_delete.h"
#include "platform/registry_write.h"
#include "script/language.h"
#include "script/placeholders_engine.h"

namespace qx {

namespace {

constexpr size_t kFieldCount = 5;
constexpr std::wstring_view kSystemKey = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr std::wstring_view kUserKey = L"Environment";

// The variables of one scope. The key is opened, never created: a machine
// without it is not one to invent it on. An unknown scope has no key, so
// nothing is found in it and every write to it fails.
class Variables {
 public:
  Variables(HKEY root, std::wstring_view path, platform::RegView view) : root_(root), path_(path), view_(view) {
    if (root_) key_ = platform::openRegKey(root_, path_, KEY_QUERY_VALUE | KEY_SET_VALUE, view_);
  }
  bool opened() const { return static_cast<bool>(key_); }
  bool exists(std::wstring_view name) const { return platform::regValueExists(key_.get(), name); }
  std::optional<std::wstring> read(std::wstring_view name) const { return platform::readRegString(key_.get(), name); }
  // REG_SZ would turn a "%" reference into plain text, so such values (and
  // PATH, which holds them as a rule) are written as REG_EXPAND_SZ.
  bool write(std::wstring_view name, std::wstring_view text) {
    return platform::setRegString(key_.get(), name, text, needsExpandType(name, text) ? REG_EXPAND_SZ : REG_SZ);
  }
  bool remove(std::wstring_view name) {
    return key_ && platform::deleteRegValue(root_, path_, name, view_).outcome == platform::RegDeleteOutcome::Deleted;
  }

 private:
  HKEY root_;
  std::wstring_view path_;
  platform::RegView view_;
  platform::UniqueRegKey key_;
};

struct Entry {
  std::wstring name;
  std::wstring value;
  std::wstring action;  // upper case
  wchar_t scopeLetter = 0;
  bool recording = false;
};

void recordChange(Session& s, const Entry& e, wchar_t action, std::optional<std::wstring_view> text = {}) {
  if (!e.recording) return;
  std::wstring value{action, e.scopeLetter};
  value += e.name;
  if (text) value += std::wstring(kListFieldSeparator) + std::wstring(*text);
  recordUninstallItem(s, uninstall_section::kEnvironment, value);
}

// Writes the value whole; false when the system refused.
bool overwrite(Session& s, const Entry& e, Variables& vars, bool exists) {
  if (!exists) {
    if (!vars.write(e.name, e.value)) return false;
    recordChange(s, e, L'D');
    return true;
  }
  const auto old = vars.read(e.name);
  if (!old || !vars.write(e.name, e.value)) return false;
  recordChange(s, e, L'W', *old);
  return true;
}

// False when a read, write or deletion was refused.
bool apply(Session& s, const Entry& e, Variables& vars) {
  const bool exists = vars.exists(e.name);
  if (e.action == L"REMOVE") {
    // PATH is never taken away whole: too much of the system depends on it.
    if (!exists || text::equalsNoCase(e.name, L"PATH")) return true;
    const auto old = vars.read(e.name);
    if (e.recording && !old) return false;
    if (!vars.remove(e.name)) return false;
    recordChange(s, e, L'W', old.value_or(std::wstring()));
    return true;
  }
  if (e.action == L"OVERWRITE" || (!exists && (e.action == L"APPEND" || e.action == L"PREPEND")))
    return overwrite(s, e, vars, exists);
  if (e.action != L"APPEND" && e.action != L"PREPEND") return true;

  const auto current = vars.read(e.name);
  if (!current) return false;
  // An empty element would only leave a stray ";" that nothing takes out again.
  if (e.value.empty()) return true;
  if (e.action == L"APPEND") {
    const auto appended = appendListElement(*current, e.value);
    if (!appended) return true;
    if (!vars.write(e.name, *appended)) return false;
    recordChange(s, e, L'U', e.value);
    return true;
  }
  const PrependResult prepended = prependListElement(*current, e.value);
  if (prepended.outcome == PrependResult::Outcome::AlreadyFirst) return true;
  if (!vars.write(e.name, prepended.text)) return false;
  // An element that only moved to the front was there before: it stays at uninstall.
  if (prepended.outcome == PrependResult::Outcome::Added) recordChange(s, e, L'U', e.value);
  return true;
}

void reportFailure(Session& s, std::wstring_view scopeField, const std::wstring& name) {
  reportItemFailure(s, L"Access Denied: Unable to set environment variable (" + std::wstring(scopeField) + L"): " + name,
                    expandPlaceholders(s, languageText(s, L"Messages", 32)) + L" " + name + L"\r\n\r\n" +
                        expandPlaceholders(s, languageText(s, L"Messages", 27)));
}

}  // namespace

void applyEnvironmentEntry(Session& s, std::wstring_view entry) {
  const std::vector<std::wstring> f = splitListEntry(entry);
  if (f.size() != kFieldCount) return;
  Entry e;
  e.name = expandPlaceholders(s, f[0]);
  e.value = expandPlaceholders(s, f[1]);
  e.action = text::toUpper(f[2]);
  e.recording = s.recordForUninstall && text::equalsNoCase(f[3], L"YES");
  // An empty name would address the key's default value, which is no variable.
  if (e.name.empty()) return;

  std::wstring scope = text::toUpper(f[4]);
  if (scope == L"DEFAULT") scope = s.choices.allUsers ? L"SYSTEM" : L"USER";
  HKEY root = nullptr;
  std::wstring_view path;
  if (scope == L"SYSTEM") {
    root = HKEY_LOCAL_MACHINE;
    path = kSystemKey;
    e.scopeLetter = L'S';
  } else if (scope == L"USER") {
    root = HKEY_CURRENT_USER;
    path = kUserKey;
    e.scopeLetter = L'U';
  }
  // The uninstaller reads the same keys in the same view.
  Variables vars(root, path, s.package64 ? platform::RegView::Wow64 : platform::RegView::Wow32);
  if ((root && !vars.opened()) || !apply(s, e, vars)) reportFailure(s, f[4], e.name);
}

}  // namespace qx
