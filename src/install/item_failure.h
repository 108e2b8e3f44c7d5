#pragma once
// How an item handler reports an item it could not make: the failure is
// logged, the run is marked completed-with-error, and the user is told unless
// the setup runs silently. The run then goes on with the next item.
#include <string>

#include "app/session.h"

namespace qx {

// Adds `logLine`, sets the completed-with-error flag and, unless silent,
// shows `message` in an error box captioned "Setup".
void reportItemFailure(Session& s, std::wstring logLine, const std::wstring& message);

}  // namespace qx
