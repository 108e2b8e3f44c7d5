#include "uninstall/registry_removal.h"

#include "core/text.h"
#include "platform/files.h"
#include "platform/registry_delete.h"

namespace qx::uninstall {

namespace {

HKEY rootKey(RegRoot root) {
  switch (root) {
    case RegRoot::CurrentUser: return HKEY_CURRENT_USER;
    case RegRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
    case RegRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    case RegRoot::Users: return HKEY_USERS;
  }
  return HKEY_CURRENT_USER;
}

platform::RegView viewOf(const RegistryKeyEntry& key) {
  return key.view64 ? platform::RegView::Wow64 : platform::RegView::Wow32;
}

// Keys of file types and COM classes: the shell is told once at the end.
bool isClassesKey(const RegistryKeyEntry& key) {
  return key.root == RegRoot::ClassesRoot || text::containsNoCase(key.path, L"Software\\Classes\\");
}

}  // namespace

void removeRegistryValues(const RemovalContext& ctx, RemovalState& state) {
  const auto values = sectionValues(ctx.doc, section::kRegistryValues);
  for (auto it = values.rbegin(); it != values.rend(); ++it, ctx.ui.step()) {
    const auto entry = parseRegistryValue(*it, ctx.general.x64);
    if (!entry) {
      ctx.log.failure(L"Unreadable registry value entry", *it);
      continue;
    }
    const std::wstring item = describeKey(entry->key) + L": " + entry->name;
    const auto r = platform::deleteRegValue(rootKey(entry->key.root), entry->key.path, entry->name, viewOf(entry->key));
    switch (r.outcome) {
      case platform::RegDeleteOutcome::Deleted:
        ctx.log.add(L"Deleted registry value", item);
        if (isClassesKey(entry->key)) state.associationsChanged = true;
        break;
      case platform::RegDeleteOutcome::Absent: ctx.log.add(L"Registry value already gone", item); break;
      case platform::RegDeleteOutcome::NotEmpty:
      case platform::RegDeleteOutcome::Failed:
        ctx.log.failure(L"Error deleting registry value", item, platform::systemErrorText(r.error));
        break;
    }
  }
}

namespace {

void deleteKey(const RemovalContext& ctx, RemovalState& state, const RegistryKeyEntry& key, bool withContent) {
  const std::wstring item = describeKey(key);
  const auto r = withContent ? platform::deleteRegKeyTree(rootKey(key.root), key.path, viewOf(key))
                             : platform::deleteRegKeyIfEmpty(rootKey(key.root), key.path, viewOf(key));
  switch (r.outcome) {
    case platform::RegDeleteOutcome::Deleted:
      ctx.log.add(L"Deleted registry key", item);
      if (isClassesKey(key)) state.associationsChanged = true;
      break;
    case platform::RegDeleteOutcome::Absent: ctx.log.add(L"Registry key already gone", item); break;
    case platform::RegDeleteOutcome::NotEmpty: ctx.log.add(L"Registry key kept (not empty)", item); break;
    case platform::RegDeleteOutcome::Failed:
      ctx.log.failure(L"Error deleting registry key", item, platform::systemErrorText(r.error));
      break;
  }
}

}  // namespace

void removeRegistryKeys(const RemovalContext& ctx, RemovalState& state) {
  const auto values = sectionValues(ctx.doc, section::kRegistryKeys);
  for (auto it = values.rbegin(); it != values.rend(); ++it, ctx.ui.step()) {
    const auto key = parseRegistryKey(*it, ctx.general.x64);
    if (!key) {
      ctx.log.failure(L"Unreadable registry key entry", *it);
      continue;
    }
    if (isRegistrationKey(*key)) {
      state.registrationKeys.push_back(*key);
      continue;
    }
    deleteKey(ctx, state, *key, ctx.general.uninstallFull && !isSharedRegistryKey(*key));
  }
}

void removeRegistrationKeys(const RemovalContext& ctx, RemovalState& state) {
  // The product's own key: its values are the registration, so it goes whole.
  for (const auto& key : state.registrationKeys) deleteKey(ctx, state, key, true);
}

}  // namespace qx::uninstall
