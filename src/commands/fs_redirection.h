#pragma once
// The file-system redirection of the setup's thread, switched off and back on
// through the one state the session keeps for the run.
#include "app/session.h"

namespace qx {

// Switches redirection off and keeps the state to restore. While it is already
// off the state saved first is kept, so that one restore brings back what
// there was before any switch. Failures are ignored: a 64-bit process and
// 32-bit Windows have no redirection to switch.
void switchFsRedirectionOff(Session& s);

// Restores the state saved by the last switch; nothing when none is saved.
void restoreFsRedirection(Session& s);

}  // namespace qx
