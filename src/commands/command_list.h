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

// Runs one [Commands] entry if it belongs to the stage.
void runCommandEntry(Session& s, int stageCode, std::wstring_view entry);

}  // namespace qx
