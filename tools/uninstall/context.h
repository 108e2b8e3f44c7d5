#pragma once
// What every removal step reads (the data file, the decisions, the texts, the
// user interface, the log) and what the steps leave for the ones after them.
#include <string>
#include <vector>

#include "core/ini.h"
#include "uninstall/data_file.h"
#include "uninstall/entries.h"
#include "uninstall/invocation.h"
#include "uninstall/removal_log.h"
#include "uninstall/texts.h"
#include "uninstall/ui.h"

namespace qx::uninstall {

struct RemovalContext {
  const IniDocument& doc;
  const GeneralOptions& general;
  const Behaviour& behaviour;
  const Texts& texts;
  Ui& ui;
  RemovalLog& log;
  // Full path names of the folders never removed (see protected_folders.h).
  std::vector<std::wstring> protectedFolders;
  // This program: never deleted while it runs, whatever the data file says.
  std::wstring runningExe;
  // The installed uninstaller that goes last, after this program's work
  // (the original when this is the temporary copy); empty for a rollback.
  std::wstring uninstallerExe;
  // The process that started the temporary copy; never closed as a running program.
  uint32_t parentProcessId = 0;
};

struct RemovalState {
  bool cancelled = false;
  bool restartNeeded = false;  // something is deleted at the next restart
  bool environmentChanged = false;
  bool associationsChanged = false;
  // The exit code of the last command waited for, as <ExitCode> gives it.
  std::wstring lastExitCode = L"-1";
  // Folders that hold the installed uninstaller: removed after it.
  std::vector<std::wstring> deferredFolders;
  // The product's entries in the list of installed programs: removed last.
  std::vector<RegistryKeyEntry> registrationKeys;
};

}  // namespace qx::uninstall
