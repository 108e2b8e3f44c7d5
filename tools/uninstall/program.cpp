/*
 * Runs one uninstall from parsed arguments to exit code. It loads the data file beside the
 * installed uninstaller and derives the options, behaviour, texts and UI from it; when the data is
 * unusable it stops without removing anything. The first process may ask for confirmation,
 * relaunch itself elevated and hand off to a temporary copy, and it then returns that process's
 * exit code. The process that does the work builds a RemovalContext, runs the removal, reports its
 * code to the original, removes the uninstaller, saves the log and shows the final messages.
 */
#include "uninstall/program.h"

#include "core/text.h"
#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/removal.h"
#include "platform/session_end.h"
#include "uninstall/elevation.h"
#include "uninstall/exit_codes.h"
#include "uninstall/protected_folders.h"
#include "uninstall/self_removal.h"
#include "uninstall/uninstaller.h"

namespace qx::uninstall {

namespace {

// Without appName, the last part of the install folder names the product.
std::wstring productNameOf(const GeneralOptions& g) {
  if (!g.appName.empty()) return g.appName;
  return platform::fileName(g.installDir);
}

std::wstring statusText(DataStatus s) {
  switch (s) {
    case DataStatus::Ok: return L"read";
    case DataStatus::Missing: return L"missing";
    case DataStatus::Unreadable: return L"unreadable";
    case DataStatus::NothingListed: return L"lists nothing to remove";
  }
  return {};
}

void saveLog(const RemovalLog& log) { log.save(platform::tempFolder() + L"\\" + std::wstring(kLogFileName)); }

}  // namespace

int runUninstallProgram(const std::vector<std::wstring>& args) {
  const Invocation inv = parseInvocation(args);
  const std::wstring running = platform::moduleFileName();
  // A copy works for the original: the data file is found beside the path passed to it, not beside
  // the copy itself.
  const std::wstring installed = inv.isCopy() ? inv.original : running;
  RemovalLog log;
  log.add(L"Uninstaller", running);
  if (inv.isCopy()) log.add(L"Working for", inv.original);

  const DataFile data = loadDataFile(dataFilePathFor(installed));
  log.add(L"Data file", data.path + L" (" + statusText(data.status) + L")");
  const GeneralOptions general = readGeneral(data.doc);
  const Behaviour behaviour = decideBehaviour(general, inv);
  const Texts texts(data.doc, productNameOf(general));
  std::unique_ptr<Ui> ui = behaviour.silent ? std::make_unique<SilentUi>() : makeWindowUi(texts.caption());

  if (data.status != DataStatus::Ok) {
    // Nothing was removed: say so, and leave everything (this program included) in place.
    log.failure(L"Nothing removed", data.path);
    reportToOriginal(inv, kExitErrors);
    saveLog(log);
    if (!behaviour.silent)
      ui->inform(data.status == DataStatus::NothingListed ? texts.get(Text::NothingToRemove)
                                                          : texts.get(Text::DataFileMissing, data.path),
                 true);
    return kExitErrors;
  }

  // Only the first process asks, because a copy or an elevated relaunch is started only after that
  // question was answered.
  const bool firstProcess = !inv.isCopy() && !inv.elevatedRelaunch;
  if (firstProcess && behaviour.confirm && !ui->askYesNo(texts.get(Text::Confirm))) {
    log.add(L"Cancelled", L"before removing");
    if (inv.writeLog) saveLog(log);
    return kExitCancelled;
  }
  // When an elevated process ran, its exit code becomes ours, and a declined prompt counts as
  // cancelled; any other failure goes on with the current rights.
  if (needsElevatedRelaunch(general.admin, runsElevated(), inv)) {
    const ElevatedRun run = relaunchElevated(running, inv);
    if (run.exitCode) return *run.exitCode;
    if (run.declined) return kExitCancelled;
    log.add(L"Elevation failed", L"going on with the current rights");
  }
  // Only the original hands off, and a returned value is the copy's exit code. Without a copy the
  // removal runs here, and the uninstaller can then only be deleted at restart.
  if (!inv.isCopy() && behaviour.removeSelf) {
    if (auto code = handOffToCopy(running, inv, log)) return *code;
    log.add(L"Working in place", running);
  }

  RemovalContext ctx{data.doc, general, behaviour, texts, *ui, log, systemProtectedFolders(), running,
                     behaviour.removeSelf ? installed : std::wstring(), 0};
  // The folder this program runs from stays: the setup's temporary folder for
  // a rollback, the copy's own folder otherwise.
  if (!text::equalsNoCase(running, ctx.uninstallerExe))
    ctx.protectedFolders.push_back(platform::fullPathName(platform::parentPath(running)));
  if (inv.isCopy()) {
    if (HANDLE parent = platform::handleFromText(inv.parent)) ctx.parentProcessId = platform::processIdOf(parent);
  }

  RemovalState state = runRemoval(ctx);
  const int code = exitCodeFor(state, log);
  // Sent before removeUninstaller, which in a copy waits for the original to end and release its
  // file.
  reportToOriginal(inv, code);
  if (!state.cancelled && behaviour.removeSelf) removeUninstaller(ctx, state, inv, data.path);
  if (inv.isCopy()) leaveCopyForRestart(running, log);
  log.add(L"Exit code", text::fromInt(code));
  // Saved after self-removal so that those lines are included; without writeLog it is saved only
  // when something failed.
  if (inv.writeLog || log.hasFailures()) saveLog(log);

  if (behaviour.inform) {
    if (state.cancelled) ui->inform(texts.get(Text::Cancelled), false);
    else if (log.hasFailures())
      ui->inform(texts.get(Text::RemovedWithErrors) + L"\r\n\r\n" + listForReport(log.failedItems()), true);
    else ui->inform(texts.get(Text::Removed), false);
  }
  if (!state.cancelled && behaviour.openUrl) platform::shellOpen(nullptr, general.uninstallUrl, SW_SHOWNORMAL);
  // A cancelled run opens no URL and offers no restart; a restart that removal needs is offered
  // only outside silent runs and reinstalls.
  const bool restart = behaviour.offerRestart || (state.restartNeeded && !behaviour.silent && !inv.reinstall);
  if (!state.cancelled && restart && ui->askOkCancel(texts.get(Text::RestartNeeded))) platform::restartWindows();
  return code;
}

}  // namespace qx::uninstall
