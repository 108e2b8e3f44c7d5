#pragma once
// An earlier installation of the same product: finding it through its
// uninstall registration, deciding what to do with it (update in place,
// remove first, install beside it), and the preparation step before the run.
#include "app/session.h"

namespace qx {

// The registry search for the product's uninstall key (the numbered "_qx"
// keys first), in the package's registry view.
void findInstalledCopy(Session& s);

// The decisions right after the search, during start-up. May end the run (11, 12).
void resolveInstalledCopy(Session& s);

// Both, in order: what the start-up sequence calls.
void handleInstalledCopy(Session& s);

// The preparation step before installing, once per run: removal of an
// installed copy, the updater check, the prerequisites, the external data
// archive and the before-installation commands. May end the run.
void prepareInstallation(Session& s);

}  // namespace qx
