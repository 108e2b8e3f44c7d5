#include "install/installation.h"

namespace qx {

// Nothing is installed yet: the run only reaches its end.
void runInstallation(Session& s) { s.installationCompleted = true; }

}  // namespace qx
