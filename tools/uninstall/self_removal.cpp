/*
 * Lets the uninstaller delete its own file. The original copies itself into a new temporary folder
 * and starts the copy with its own switches, plus /QXCOPY, its path, an inheritable pipe end and a
 * handle to itself. It then blocks until the copy writes an exit code. The copy reports that code,
 * waits for the original to end, and deletes the installed uninstaller and the data file; whatever
 * stays locked is marked for deletion at restart.
 */
#include "uninstall/self_removal.h"

#include "core/text.h"
#include "platform/child_process.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process_list.h"
#include "platform/removal.h"
#include "uninstall/files_removal.h"

namespace qx::uninstall {

namespace {

// A new folder of our own: creating it fails when the name is taken.
std::optional<std::wstring> newTempFolder() {
  const std::wstring temp = platform::tempFolder();
  if (temp.empty()) return std::nullopt;
  // Numbering starts from the process id modulo 100000, so runs at the same time seldom collide;
  // up to 1000 following numbers are tried.
  const uint32_t start = platform::currentProcessId() % 100000;
  for (uint32_t i = 0; i < 1000; ++i) {
    const std::wstring folder = temp + L"\\qxun" + text::fromUInt(start + i);
    if (platform::createFolder(folder)) return folder;
    // A create that fails and leaves no folder behind is no name clash but an unusable temporary
    // folder, so the search stops.
    if (!platform::pathExists(folder)) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> handOffToCopy(const std::wstring& exe, const Invocation& inv, RemovalLog& log) {
  const auto folder = newTempFolder();
  if (!folder) {
    log.add(L"No temporary folder for the copy", platform::tempFolder());
    return std::nullopt;
  }
  const std::wstring copy = *folder + L"\\" + platform::fileName(exe);
  auto pipe = platform::createResultPipe();
  auto self = platform::inheritableSelfHandle();
  // Any failure undoes the copy and its folder and returns nothing, so the caller removes in
  // place.
  if (!platform::copyFile(exe, copy) || !pipe || !self) {
    log.add(L"Could not copy the uninstaller", copy);
    platform::deleteFile(copy);
    platform::removeFolder(*folder);
    return std::nullopt;
  }
  std::wstring line = quoteArgument(copy);
  const std::wstring switches = passedOnSwitches(inv);
  if (!switches.empty()) line += L" " + switches;
  line += L" /QXCOPY " + quoteArgument(exe) + L" " + platform::handleToText(pipe->write.get()) + L" " +
          platform::handleToText(self.get());
  auto child = platform::startProcessInheriting(copy, line);
  // The copy holds its own ends now; ours would keep the pipe open forever.
  pipe->write.reset();
  self.reset();
  if (!child.started()) {
    log.add(L"Could not start the copy", copy + L" (" + platform::systemErrorText(child.error) + L")");
    platform::deleteFile(copy);
    platform::removeFolder(*folder);
    return std::nullopt;
  }
  if (auto code = platform::readResult(pipe->read.get())) return static_cast<int>(*code);
  // The copy ended without a word (it crashed): its own exit code is all there is.
  platform::waitFor(child.process.get(), 0xFFFFFFFF);
  // When the copy wrote no result, its process exit code is used, and a fixed fallback code is
  // used when even that cannot be read.
  return static_cast<int>(platform::exitCodeOf(child.process.get()).value_or(2));
}

void reportToOriginal(const Invocation& inv, int exitCode) {
  if (!inv.isCopy()) return;
  // Only a copy has a result pipe; its handle is recovered from the text passed on the command
  // line.
  if (const auto pipe = platform::adoptHandleText(inv.resultPipe))
    platform::writeResult(pipe.get(), static_cast<uint32_t>(exitCode));
}

void removeUninstaller(const RemovalContext& ctx, RemovalState& state, const Invocation& inv,
                       const std::wstring& dataFile) {
  const std::wstring& uninstaller = ctx.uninstallerExe;
  bool stillThere = false;
  if (inv.isCopy()) {
    // The wait is bounded, so a stuck original cannot hold the copy forever.
    if (const auto parent = platform::adoptHandleText(inv.parent)) platform::waitFor(parent.get(), 60000);
    // An elevated relaunch was started by the original, which ends just after it.
    platform::RemoveResult r;
    // Up to 40 attempts with a pause of 250 between them; a file that is already absent ends the
    // loop too.
    for (int attempt = 0; attempt < 40; ++attempt) {
      r = platform::removeFile(uninstaller);
      if (r.outcome == platform::RemoveOutcome::Removed || r.outcome == platform::RemoveOutcome::Absent) break;
      platform::pumpingSleep(250);
    }
    if (r.outcome == platform::RemoveOutcome::Removed) {
      ctx.log.add(L"Deleted the uninstaller", uninstaller);
    } else if (r.outcome != platform::RemoveOutcome::Absent) {
      stillThere = true;
      if (platform::deleteAtRestart(uninstaller)) {
        ctx.log.add(L"Uninstaller deleted at restart", uninstaller);
        state.restartNeeded = true;
      } else {
        ctx.log.failure(L"Error deleting the uninstaller", uninstaller, platform::systemErrorText(r.error));
      }
    }
  } else {
    // A process running in place cannot delete its own running file, so deletion at restart is the
    // only way.
    stillThere = true;
    if (platform::deleteAtRestart(uninstaller)) {
      ctx.log.add(L"Uninstaller deleted at restart", uninstaller);
      state.restartNeeded = true;
    } else {
      ctx.log.failure(L"Error deleting the uninstaller", uninstaller);
    }
  }
  // The data file goes in both cases; one that is already missing is not an error.
  const auto r = platform::removeFile(dataFile);
  if (r.outcome == platform::RemoveOutcome::Removed) ctx.log.add(L"Deleted the data file", dataFile);
  else if (r.outcome != platform::RemoveOutcome::Absent)
    ctx.log.failure(L"Error deleting the data file", dataFile, platform::systemErrorText(r.error));
  removeDeferredFolders(ctx, state, stillThere);
}

void leaveCopyForRestart(const std::wstring& copyExe, RemovalLog& log) {
  // Best effort: without administrator rights the temporary folder keeps it.
  if (platform::deleteAtRestart(copyExe) && platform::deleteAtRestart(platform::parentPath(copyExe)))
    log.add(L"Temporary copy deleted at restart", copyExe);
  else
    log.add(L"Temporary copy left", copyExe);
}

}  // namespace qx::uninstall
