#pragma once
// The script's [Commands], run at fixed stages.
#include <string_view>

#include "app/session.h"

namespace qx {

namespace stage {
inline constexpr int kBeforeInstallation = 1;
inline constexpr int kUserInformation = 2;
inline constexpr int kFolderSelect = 3;
inline constexpr int kAfterInstallation = 4;
inline constexpr int kUninstallRecords = 5;
}  // namespace stage

// Runs one [Commands] entry if it belongs to the stage. At the uninstall
// records stage nothing runs: an entry for one of the three uninstall stages
// is written into the uninstall data instead. A command may set
// `haltRequested` or `stopRequested`; the caller decides what they mean.
void runCommandEntry(Session& s, int stageCode, std::wstring_view entry);

enum class StageOutcome {
  Completed,  // the wizard goes on to the next page
  Stopped,    // a command asked the wizard to stay on its page
  Halted,     // a command asked the setup to end
};

// The command stage of the user information page (stage::kUserInformation) or
// of the destination page (stage::kFolderSelect): every [Commands] entry in
// the order the section lists them, until one stops or halts. Ending the
// setup on a halt is left to the caller.
StageOutcome runWizardCommandStage(Session& s, int stageCode);

}  // namespace qx
