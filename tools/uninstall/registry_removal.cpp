#include "uninstall/registry_removal.h"

#include <optional>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/registry_delete.h"
#include "platform/registry_move.h"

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

platform::RegDeleteOutcome deleteKey(const RemovalContext& ctx, RemovalState& state, const RegistryKeyEntry& key,
                                     bool withContent) {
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
  return r.outcome;
}

bool sameKey(const RegistryKeyEntry& a, const RegistryKeyEntry& b) {
  return a.root == b.root && a.view64 == b.view64 && text::equalsNoCase(a.path, b.path);
}

bool recorded(const std::vector<RegistryKeyEntry>& keys, const RegistryKeyEntry& key) {
  for (const auto& k : keys)
    if (sameKey(k, key)) return true;
  return false;
}

// The program identifier another program has since tied the extension to:
// one that exists and that this installation did not record. Nothing while
// the extension still opens with one of ours, with none, or with one whose
// key is gone.
std::optional<std::wstring> otherOwner(const RegistryKeyEntry& key, const FileTypeKey& type,
                                       const std::vector<RegistryKeyEntry>& progIds) {
  const auto value = platform::readRegString(rootKey(key.root), key.path, L"", viewOf(key));
  if (!value) return std::nullopt;
  const std::wstring owner(text::trim(*value));
  if (owner.empty() || owner.find(L'\\') != std::wstring::npos) return std::nullopt;
  const RegistryKeyEntry ownerKey = classKey(key, type, owner);
  if (recorded(progIds, ownerKey) || !platform::regKeyExists(rootKey(key.root), ownerKey.path, viewOf(key)))
    return std::nullopt;
  return owner;
}

// An extension another program took over stays: only our program
// identifiers leave its list of programs that open it.
void keepTakenOverExtension(const RemovalContext& ctx, RemovalState& state, const RegistryKeyEntry& key,
                            const FileTypeKey& type, const std::vector<RegistryKeyEntry>& progIds,
                            const std::wstring& owner) {
  RegistryKeyEntry openWith = key;
  openWith.path += L"\\OpenWithProgIds";
  for (const auto& p : progIds) {
    const auto t = fileTypeKey(p);
    if (!t || p.root != key.root || p.view64 != key.view64 || !text::equalsNoCase(t->classes, type.classes)) continue;
    const auto r = platform::deleteRegValue(rootKey(key.root), openWith.path, t->name, viewOf(key));
    if (r.outcome == platform::RegDeleteOutcome::Deleted) {
      ctx.log.add(L"Deleted registry value", describeKey(openWith) + L": " + t->name);
      state.associationsChanged = true;
    }
  }
  ctx.log.add(L"Registry key kept (now opens with " + owner + L")", describeKey(key));
}

// The setup keeps a program identifier it replaced beside it as
// "<ProgID>_copy": with ours gone, the old one takes its name back.
void restoreReplacedProgId(const RemovalContext& ctx, RemovalState& state, const RegistryKeyEntry& key,
                           const FileTypeKey& type) {
  const RegistryKeyEntry copy = classKey(key, type, type.name + L"_copy");
  if (!platform::regKeyExists(rootKey(copy.root), copy.path, viewOf(copy))) return;
  if (!platform::moveRegKeyTree(rootKey(key.root), copy.path, key.path, viewOf(key))) {
    ctx.log.failure(L"Error restoring registry key", describeKey(key), describeKey(copy));
    return;
  }
  ctx.log.add(L"Restored registry key", describeKey(key));
  state.associationsChanged = true;
}

// A file type's key never is empty (the extension names its program
// identifier, which holds the description, icon and open command) and holds
// nothing but the type, so it goes with its content, with or without
// UninstallFull. Two exceptions keep other programs' types intact: an
// extension another program has since taken over stays, and a program
// identifier the setup replaced comes back.
void removeFileType(const RemovalContext& ctx, RemovalState& state, const RegistryKeyEntry& key,
                    const FileTypeKey& type, const std::vector<RegistryKeyEntry>& progIds) {
  if (type.extension) {
    if (const auto owner = otherOwner(key, type, progIds))
      keepTakenOverExtension(ctx, state, key, type, progIds, *owner);
    else
      deleteKey(ctx, state, key, true);
    return;
  }
  const auto outcome = deleteKey(ctx, state, key, true);
  if (outcome == platform::RegDeleteOutcome::Deleted || outcome == platform::RegDeleteOutcome::Absent)
    restoreReplacedProgId(ctx, state, key, type);
}

}  // namespace

void removeRegistryKeys(const RemovalContext& ctx, RemovalState& state) {
  const auto values = sectionValues(ctx.doc, section::kRegistryKeys);
  std::vector<RegistryKeyEntry> progIds;
  for (const auto& v : values)
    if (const auto key = parseRegistryKey(v, ctx.general.x64))
      if (const auto type = fileTypeKey(*key); type && !type->extension) progIds.push_back(*key);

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
    if (const auto type = fileTypeKey(*key)) {
      removeFileType(ctx, state, *key, *type, progIds);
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
