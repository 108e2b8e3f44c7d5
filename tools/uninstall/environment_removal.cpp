/*
 * Walks the `Environment` entries from the last to the first, turns each into an action, and
 * either deletes the variable's registry value or writes back a new text: the recorded old text,
 * or the current list without the added element. The registry view is 64-bit for a 64-bit package
 * and 32-bit otherwise. Skipped or failed entries still advance the progress. Each successful
 * change sets `state.environmentChanged`, which the single notification after the loop depends on.
 */
#include "uninstall/environment_removal.h"

#include "core/environment_list.h"
#include "platform/files.h"
#include "platform/registry_delete.h"
#include "platform/registry_write.h"
#include "platform/shell_notify.h"

namespace qx::uninstall {

namespace {

// The system scope reads this key under HKEY_LOCAL_MACHINE; the user scope reads `Environment`
// under HKEY_CURRENT_USER.
constexpr wchar_t kSystemKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr wchar_t kUserKey[] = L"Environment";

}  // namespace

void undoEnvironment(const RemovalContext& ctx, RemovalState& state) {
  const auto values = sectionValues(ctx.doc, section::kEnvironment);
  const auto view = ctx.general.x64 ? platform::RegView::Wow64 : platform::RegView::Wow32;
  // `ctx.ui.step()` sits in the loop increment, so it also runs after every `continue`.
  for (auto it = values.rbegin(); it != values.rend(); ++it, ctx.ui.step()) {
    const auto entry = parseEnvironment(*it);
    if (!entry) {
      ctx.log.failure(L"Unreadable environment entry", *it);
      continue;
    }
    const HKEY root = entry->system ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    const wchar_t* keyPath = entry->system ? kSystemKey : kUserKey;
    const std::wstring item = std::wstring(entry->system ? L"system" : L"user") + L" variable " + entry->name;

    // A delete needs no opened key. An already missing value is logged as a note rather than a
    // failure, and only an actual deletion counts as a change.
    if (entry->action == EnvironmentAction::Delete) {
      const auto r = platform::deleteRegValue(root, keyPath, entry->name, view);
      if (r.outcome == platform::RegDeleteOutcome::Deleted) {
        ctx.log.add(L"Deleted environment variable", item);
        state.environmentChanged = true;
      } else if (r.outcome == platform::RegDeleteOutcome::Absent) {
        ctx.log.add(L"Environment variable already gone", item);
      } else {
        ctx.log.failure(L"Error deleting environment variable", item, platform::systemErrorText(r.error));
      }
      continue;
    }

    // Query rights are needed because RemoveElement reads the current text before writing the
    // shortened one.
    const auto key = platform::openRegKey(root, keyPath, KEY_QUERY_VALUE | KEY_SET_VALUE, view);
    if (!key) {
      ctx.log.failure(L"Error opening the environment", item);
      continue;
    }
    std::wstring newText = entry->text;
    // When the variable is gone, or `removeListElement` returns nothing, the element is logged as
    // already gone and nothing is written.
    if (entry->action == EnvironmentAction::RemoveElement) {
      const auto current = platform::readRegString(key.get(), entry->name);
      const auto shortened = current ? removeListElement(*current, entry->text) : std::nullopt;
      if (!shortened) {
        ctx.log.add(L"Environment element already gone", item + L": " + entry->text);
        continue;
      }
      newText = *shortened;
    }
    // The value type is chosen again from the name and the text about to be written, not taken
    // from the old value.
    const DWORD type = needsExpandType(entry->name, newText) ? REG_EXPAND_SZ : REG_SZ;
    if (!platform::setRegString(key.get(), entry->name, newText, type)) {
      ctx.log.failure(L"Error writing environment variable", item);
      continue;
    }
    // A restore logs the text put back; a removal logs the element taken out, not the list that
    // remains.
    ctx.log.add(entry->action == EnvironmentAction::Restore ? L"Restored environment variable"
                                                            : L"Removed from environment variable",
                item + L": " + (entry->action == EnvironmentAction::Restore ? newText : entry->text));
    state.environmentChanged = true;
  }
  // This tests the shared state, which this function only ever sets to true.
  if (state.environmentChanged) platform::broadcastEnvironmentChange();
}

}  // namespace qx::uninstall
