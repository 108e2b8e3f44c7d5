#pragma once
#include "app/session.h"

namespace qx {

// Finds an installed copy of the product and decides what to do with it
// (update in place, reinstall, remove first, install beside it). May end the run.
void handleInstalledCopy(Session& s);

// The preparation step before installing: the installed copy, the updater
// check, the prerequisites and the before-installation commands. Runs once.
void prepareInstallation(Session& s);

}  // namespace qx
