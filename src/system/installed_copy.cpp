#include "system/installed_copy.h"

namespace qx {

// An installed copy is not looked for yet: every run is a fresh installation.
void handleInstalledCopy(Session&) {}

void prepareInstallation(Session& s) { s.checksPending = false; }

}  // namespace qx
