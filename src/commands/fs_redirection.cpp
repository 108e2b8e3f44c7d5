/*
 * Keeps at most one saved redirection state in the session: the first switch-off stores it, and
 * restore reverts it and clears it.
 */
#include "commands/fs_redirection.h"

#include "platform/shell_notify.h"

namespace qx {

void switchFsRedirectionOff(Session& s) {
  if (s.fsRedirection) return;
  void* previous = nullptr;
  if (platform::disableFsRedirection(previous)) s.fsRedirection = previous;
}

void restoreFsRedirection(Session& s) {
  if (!s.fsRedirection) return;
  platform::revertFsRedirection(*s.fsRedirection);
  s.fsRedirection.reset();
}

}  // namespace qx
