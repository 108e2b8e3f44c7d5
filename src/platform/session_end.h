#pragma once
// Ending the Windows session.

namespace qx::platform {

// Restarts Windows, taking the shutdown privilege first. False when the
// privilege or the restart is refused.
bool restartWindows();

}  // namespace qx::platform
