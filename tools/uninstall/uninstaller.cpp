/*
 * Runs one removal from a data file. removeListedItems loads and reads the file and builds one
 * RemovalContext that every step shares. runRemoval then calls the steps in a fixed order, each
 * adding to the same state and log. exitCodeFor turns cancellation and logged failures into the
 * exit code, which the summary returns with the failed items and log lines.
 */
#include "uninstall/uninstaller.h"

#include "platform/files.h"
#include "platform/removal.h"
#include "platform/shell_notify.h"
#include "uninstall/close_programs.h"
#include "uninstall/commands.h"
#include "uninstall/environment_removal.h"
#include "uninstall/exit_codes.h"
#include "uninstall/files_removal.h"
#include "uninstall/ini_removal.h"
#include "uninstall/protected_folders.h"
#include "uninstall/registrations_removal.h"
#include "uninstall/registry_removal.h"

namespace qx::uninstall {

RemovalState runRemoval(const RemovalContext& ctx) {
  RemovalState state;
  // The bar's range is the number of items the document lists.
  ctx.ui.showProgress(ctx.texts.get(Text::Progress), countItems(ctx.doc));
  runCommandSection(ctx, state, section::kExecAtUninstallStart);
  // If closing the programs fails, the run stops before any item is removed; only the start
  // commands have run, and the state is marked cancelled.
  if (!closePrograms(ctx, state)) {
    state.cancelled = true;
    ctx.ui.hideProgress();
    return state;
  }
  runCommandSection(ctx, state, section::kExecBeforeUninstall);
  // Asked only when the behaviour allows it; a SilentUi answers No, so the settings stay.
  if (ctx.behaviour.askSettings && ctx.ui.askYesNo(ctx.texts.get(Text::RemoveSettings)))
    runSettingsCommand(ctx, state);
  unregisterItems(ctx, state);
  removeFiles(ctx, state);
  removeFolders(ctx, state);
  removeRegistryValues(ctx, state);
  removeRegistryKeys(ctx, state);
  removeIniValues(ctx, state);
  undoEnvironment(ctx, state);
  runCommandSection(ctx, state, section::kExecAfterUninstall);
  removeRegistrationKeys(ctx, state);
  if (state.associationsChanged) platform::notifyAssociationsChanged();
  ctx.ui.hideProgress();
  return state;
}

int exitCodeFor(const RemovalState& state, const RemovalLog& log) {
  // Cancellation takes precedence over failures: a cancelled run gives kExitCancelled even when
  // the log holds failures.
  if (state.cancelled) return kExitCancelled;
  return log.hasFailures() ? kExitErrors : kExitRemoved;
}

RemovalSummary removeListedItems(const std::wstring& dataFile, const Invocation& inv, Ui& ui) {
  RemovalSummary summary;
  const DataFile data = loadDataFile(dataFile);
  if (data.status != DataStatus::Ok) {
    // A missing or unreadable data file gives kExitErrors with empty lists, and no step runs.
    summary.exitCode = kExitErrors;
    return summary;
  }
  const GeneralOptions general = readGeneral(data.doc);
  const Behaviour behaviour = decideBehaviour(general, inv);
  const Texts texts(data.doc, general.appName);
  RemovalLog log;
  RemovalContext ctx{data.doc, general, behaviour, texts, ui, log, systemProtectedFolders(),
                     platform::moduleFileName(), {}, 0};
  // The folder of the running program is added to the system's protected folders.
  ctx.protectedFolders.push_back(platform::fullPathName(platform::parentPath(ctx.runningExe)));
  const RemovalState state = runRemoval(ctx);
  summary.exitCode = exitCodeFor(state, log);
  summary.failedItems = log.failedItems();
  summary.logLines = log.lines();
  return summary;
}

}  // namespace qx::uninstall
