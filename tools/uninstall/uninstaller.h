#pragma once
// The removal itself, in its order:
//   1. the "start uninstallation" commands (ExecAtUninstallStart)
//   2. closing the programs named in [General] (close_programs.h)
//   3. the "before uninstallation" commands (ExecBeforeUninstall)
//   4. the product's settings, when the user agrees (UninstallSettingsCommand)
//   5. unregistering ActiveX libraries, .NET assemblies and type libraries,
//      removing fonts and the screen saver choice, while their files exist
//   6. Files (shortcuts included), last first
//   7. Folders, last first
//   8. RegistryValues, then RegistryKeys, last first
//   9. INIValues
//  10. Environment, then one WM_SETTINGCHANGE
//  11. the "after uninstallation" commands, <ExitCode> expanded now
//  12. the product's entry in the list of installed programs
// and, left to the program (self_removal.h): the uninstaller itself, its data
// file, the folders that held it and the install folder when empty.
//
// An item that cannot be removed is logged and the rest goes on; the failures
// are reported once at the end.
#include <string>
#include <vector>

#include "uninstall/context.h"

namespace qx::uninstall {

RemovalState runRemoval(const RemovalContext& ctx);

// The exit code of a finished removal (exit_codes.h).
int exitCodeFor(const RemovalState& state, const RemovalLog& log);

struct RemovalSummary {
  int exitCode = 0;
  std::vector<std::wstring> failedItems;
  std::vector<std::wstring> logLines;
};

// Removes what a data file lists, in this process, as the uninstaller does
// for a rollback: the uninstaller and its data file are not touched. The
// switches of `inv` apply as on the command line; questions go to `ui`.
RemovalSummary removeListedItems(const std::wstring& dataFile, const Invocation& inv, Ui& ui);

}  // namespace qx::uninstall
