#pragma once
#include "app/session.h"

namespace qx {

// The prerequisite checks before installing: rights, connection, programs
// that must be closed, runtimes and the script's own prerequisites. May end the run.
void checkPrerequisites(Session& s);

}  // namespace qx
