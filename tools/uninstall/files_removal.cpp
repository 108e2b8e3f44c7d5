/*
 * Removes the recorded files and folders, newest entry first, and logs each outcome. `removeFiles`
 * skips the running program and the installed uninstaller. `removeFolders` puts each folder
 * holding the uninstaller into `state.deferredFolders` instead of removing it.
 * `removeDeferredFolders` later handles those folders, then the install folder: it removes them at
 * once when the uninstaller is gone, or asks for removal at restart while it is still there.
 * `removeFolder` holds the shared rules. Any removal scheduled for restart sets
 * `state.restartNeeded`.
 */
#include "uninstall/files_removal.h"

#include "core/text.h"
#include "platform/files.h"
#include "platform/removal.h"
#include "uninstall/protected_folders.h"

namespace qx::uninstall {

namespace {

std::wstring reasonOf(DWORD error) { return platform::systemErrorText(error); }

// An empty `b` never matches, so when a path of this program cannot be resolved, no file is held
// back for it.
bool samePath(const std::wstring& a, const std::wstring& b) { return !b.empty() && text::equalsNoCase(a, b); }

}  // namespace

void removeFiles(const RemovalContext& ctx, RemovalState& state) {
  const auto values = sectionValues(ctx.doc, section::kFiles);
  const std::wstring running = platform::fullPathName(ctx.runningExe);
  const std::wstring uninstaller = platform::fullPathName(ctx.uninstallerExe);
  for (auto it = values.rbegin(); it != values.rend(); ++it, ctx.ui.step()) {
    // `fullPathName` gives an empty string for an entry it cannot resolve, and such an entry is a
    // logged failure.
    const std::wstring path = platform::fullPathName(*it);
    if (path.empty()) {
      ctx.log.failure(L"Not a full path", *it);
      continue;
    }
    if (samePath(path, running) || samePath(path, uninstaller)) {
      ctx.log.add(L"Left for the end", path);
      continue;
    }
    const auto r = platform::removeFile(path);
    switch (r.outcome) {
      case platform::RemoveOutcome::Removed: ctx.log.add(L"Deleted file", path); break;
      case platform::RemoveOutcome::Absent: ctx.log.add(L"File already gone", path); break;
      // Both outcomes ask for deletion at restart unless the error is ERROR_DIRECTORY. When that
      // request fails too, the error is logged as a failure.
      case platform::RemoveOutcome::NotEmpty:
      case platform::RemoveOutcome::Failed:
        // A file in use goes at the next restart when Windows lets us ask for it.
        if (r.error != ERROR_DIRECTORY && platform::deleteAtRestart(path)) {
          ctx.log.add(L"File deleted at restart", path);
          state.restartNeeded = true;
        } else {
          ctx.log.failure(L"Error deleting file", path, reasonOf(r.error));
        }
        break;
    }
  }
}

void removeFolder(const RemovalContext& ctx, const std::wstring& path, bool recorded) {
  // The protected check comes before any removal. For the unrecorded install folder it is only a
  // note.
  if (isProtectedFolder(path, ctx.protectedFolders)) {
    // Listed by the data file, refused by rule: the user should know.
    if (recorded) ctx.log.failure(L"Protected folder kept", path);
    else ctx.log.add(L"Protected folder kept", path);
    return;
  }
  platform::RemoveResult r;
  std::vector<std::wstring> leftovers;
  // Whole-tree removal needs both a recorded folder and UninstallFull; every other case removes
  // the folder only when it is empty.
  if (recorded && ctx.general.uninstallFull) r = platform::removeFolderTree(path, leftovers);
  else r = platform::removeEmptyFolder(path);
  switch (r.outcome) {
    case platform::RemoveOutcome::Removed: ctx.log.add(L"Removed folder", path); break;
    case platform::RemoveOutcome::Absent: ctx.log.add(L"Folder already gone", path); break;
    case platform::RemoveOutcome::NotEmpty:
      // No leftovers means an empty-only removal found content, which is a kept folder and not an
      // error. Leftovers come from a tree removal that failed on some items, and each of them is
      // listed before the failure.
      if (leftovers.empty()) {
        ctx.log.add(L"Folder kept (not empty)", path);
        break;
      }
      [[fallthrough]];
    case platform::RemoveOutcome::Failed:
      for (const auto& item : leftovers) ctx.log.add(L"Could not delete", item);
      // An error code of zero gives an empty reason.
      ctx.log.failure(L"Error removing folder", path, r.error ? reasonOf(r.error) : std::wstring());
      break;
  }
}

void removeFolders(const RemovalContext& ctx, RemovalState& state) {
  const auto values = sectionValues(ctx.doc, section::kFolders);
  const std::wstring uninstaller = platform::fullPathName(ctx.uninstallerExe);
  for (auto it = values.rbegin(); it != values.rend(); ++it, ctx.ui.step()) {
    const std::wstring path = platform::fullPathName(*it);
    if (path.empty()) {
      ctx.log.failure(L"Not a full path", *it);
      continue;
    }
    // Deferred paths keep this last-first order, so children are still handled before their
    // parents later.
    if (!uninstaller.empty() && isInside(uninstaller, path)) {
      state.deferredFolders.push_back(path);
      continue;
    }
    removeFolder(ctx, path, true);
  }
}

void removeDeferredFolders(const RemovalContext& ctx, RemovalState& state, bool uninstallerStillThere) {
  const auto handle = [&](const std::wstring& path, bool recorded) {
    // A folder that no longer exists is skipped without any log line.
    if (!platform::folderExists(path)) return;
    if (!uninstallerStillThere) {
      removeFolder(ctx, path, recorded);
      return;
    }
    // It can only be empty once the uninstaller is gone: ask Windows to remove
    // it at the restart that deletes the uninstaller.
    if (!isProtectedFolder(path, ctx.protectedFolders) && platform::deleteAtRestart(path)) {
      ctx.log.add(L"Folder removed at restart", path);
      state.restartNeeded = true;
    } else if (recorded) {
      ctx.log.failure(L"Error removing folder", path);
    }
  };
  for (const auto& path : state.deferredFolders) handle(path, true);
  const std::wstring installDir = platform::fullPathName(ctx.general.installDir);
  // The install folder comes after the deferred folders because they may lie inside it.
  if (!installDir.empty()) handle(installDir, false);
}

}  // namespace qx::uninstall
