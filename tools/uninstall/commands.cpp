/*
 * Starts programs and runs the recorded command sections, and passes exit codes between commands
 * through RemovalState.lastExitCode. launch hands each start to the shell and, when asked to wait,
 * polls the process every 50 ms until it ends. runCommandSection takes a section's values in
 * number order, replaces <ExitCode>, and starts each command. runSettingsCommand does the same for
 * the single free-form settings command, and always waits for it.
 */
#include "uninstall/commands.h"

#include "core/text.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process.h"

namespace qx::uninstall {

LaunchResult launch(const RemovalContext& ctx, std::wstring_view file, std::wstring_view parameters, int showState,
                    bool wait, bool elevate) {
  auto start = platform::shellStart(static_cast<HWND>(ctx.ui.owner()), file, parameters, showState, wait, elevate);
  LaunchResult result;
  result.started = start.started;
  // Without a wait, a successful start or a process handle, no exit code is returned; the wait
  // itself has no time limit.
  if (!start.started || !wait || !start.process) return result;
  while (true) {
    if (auto code = platform::exitCodeIfEnded(start.process.get())) {
      result.exitCode = *code;
      return result;
    }
    platform::pumpingSleep(50);
  }
}

void runCommandSection(const RemovalContext& ctx, RemovalState& state, std::wstring_view section) {
  if (!ctx.behaviour.runCommands) return;
  for (const auto& value : sectionValues(ctx.doc, section)) {
    const auto entry = parseCommand(value);
    if (!entry) {
      ctx.log.add(L"Unreadable command entry", value);
      continue;
    }
    // <ExitCode> takes the code left by the previous waited command, so a command can react to the
    // one before it.
    const std::wstring file = text::replaceAllNoCase(entry->file, L"<ExitCode>", state.lastExitCode);
    const std::wstring parameters = text::replaceAllNoCase(entry->parameters, L"<ExitCode>", state.lastExitCode);
    ctx.log.add(L"Command", parameters.empty() ? file : file + L" " + parameters);
    // 0 hides the window; hideCommands overrides the entry's own show state.
    const int show = ctx.behaviour.hideCommands ? 0 : entry->showState;
    const auto r = launch(ctx, file, parameters, show, entry->wait, entry->elevate);
    if (!r.started) {
      // Commands are the product's own business: not an item left behind.
      ctx.log.add(L"Error starting command", file);
      // Only a command that was to be waited for resets the code to -1; a failed command without a
      // wait leaves the previous code.
      if (entry->wait) state.lastExitCode = L"-1";
      continue;
    }
    if (r.exitCode) {
      state.lastExitCode = text::fromUInt(*r.exitCode);
      ctx.log.add(L"Exit code", state.lastExitCode);
    }
  }
}

void runSettingsCommand(const RemovalContext& ctx, RemovalState& state) {
  const std::wstring& command = ctx.general.settingsCommand;
  // When the whole trimmed text names an existing file, it is the program, so an unquoted path
  // with blanks is not cut at its first blank.
  const auto parts = splitCommandText(command, platform::fileExists(std::wstring(text::trim(command))));
  if (parts.program.empty()) return;
  ctx.log.add(L"Settings command", command);
  const auto r = launch(ctx, parts.program, parts.parameters, ctx.behaviour.hideCommands ? 0 : 1, true, false);
  // Unlike section commands, a failed settings command goes to log.failure.
  if (!r.started) ctx.log.failure(L"Error starting settings command", command);
  else if (r.exitCode) state.lastExitCode = text::fromUInt(*r.exitCode);
}

}  // namespace qx::uninstall
