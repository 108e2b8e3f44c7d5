#pragma once
// What an HTTP server said about its answer, read from an open request.
#include <cstdint>
#include <optional>

#include "platform/internet.h"

namespace qx::platform {

// The status code; nothing for an address that is not HTTP(S) or when none came.
std::optional<uint32_t> httpStatusCode(const InternetHandle& request);

// The announced length of the body; nothing when the server did not say.
std::optional<uint64_t> httpContentLength(const InternetHandle& request);

}  // namespace qx::platform
