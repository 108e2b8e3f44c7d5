#pragma once
#include "app/session.h"

namespace qx {

// The start-up sequence; returns the process exit code.
uint32_t runSetup(Session& s);

}  // namespace qx
