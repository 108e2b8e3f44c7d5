/*
 * Finds running copies of the programs that must close before removal, matching them by file name
 * alone, and ends them or asks the user until they are gone. closePrograms builds its targets from
 * the [General] options. For each target it loops on runningIds: with forceClose, one endAll pass
 * ends the copies and the loop moves on whatever the outcome; otherwise each Retry looks again,
 * and Cancel stops the removal with false.
 */
#include "uninstall/close_programs.h"

#include <vector>

#include "core/text.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process_list.h"

namespace qx::uninstall {

namespace {

struct Target {
  std::wstring fileName;
  std::wstring shownName;
};

std::vector<uint32_t> runningIds(const RemovalContext& ctx, const std::wstring& fileName) {
  std::vector<uint32_t> ids;
  const auto processes = platform::runningProcesses();
  // When the process list cannot be read, no copy counts as running.
  if (!processes) return ids;
  const uint32_t self = platform::currentProcessId();
  for (const auto& p : *processes) {
    // This process and the one that started it are never counted or ended.
    if (p.id == self || p.id == ctx.parentProcessId) continue;
    if (text::equalsNoCase(platform::fileName(p.exeFile), fileName)) ids.push_back(p.id);
  }
  return ids;
}

// Ends the processes and gives them up to five seconds to go.
bool endAll(const RemovalContext& ctx, const Target& target, const std::vector<uint32_t>& ids) {
  for (uint32_t id : ids) {
    platform::terminateProcess(id, 1);
    ctx.log.add(L"Ended program", target.fileName + L" (" + text::fromUInt(id) + L")");
  }
  // 50 checks 100 ms apart give the five seconds; ids that end sooner return true at the next
  // check.
  for (int i = 0; i < 50; ++i) {
    if (runningIds(ctx, target.fileName).empty()) return true;
    platform::pumpingSleep(100);
  }
  return false;
}

}  // namespace

bool closePrograms(const RemovalContext& ctx, RemovalState&) {
  std::vector<Target> targets;
  if (!ctx.general.closeApp.empty()) {
    const std::wstring name = platform::fileName(ctx.general.closeApp);
    targets.push_back({name, ctx.general.closeAppName.empty() ? name : ctx.general.closeAppName});
  }
  if (ctx.general.closeMainExe && !ctx.general.mainExe.empty()) {
    const std::wstring name = platform::fileName(ctx.general.mainExe);
    targets.push_back({name, name});
  }
  for (const auto& target : targets) {
    // A path whose file name part is empty yields no target to look for.
    if (target.fileName.empty()) continue;
    while (true) {
      const auto ids = runningIds(ctx, target.fileName);
      if (ids.empty()) break;
      if (ctx.behaviour.forceClose) {
        // Whatever still runs then keeps its files, which the report names.
        if (!endAll(ctx, target, ids)) ctx.log.add(L"Program still running", target.fileName);
        break;
      }
      // The prompt repeats as long as any copy still runs.
      if (!ctx.ui.askRetryCancel(ctx.texts.get(Text::CloseProgram, target.shownName))) {
        ctx.log.add(L"Cancelled", L"while " + target.fileName + L" was running");
        return false;
      }
    }
  }
  return true;
}

}  // namespace qx::uninstall
