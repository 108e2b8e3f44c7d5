#pragma once
// Finding and writing the package trailer (see package_layout.h).
#include <cstdint>
#include <optional>
#include <string>

#include "core/byte_io.h"

namespace qx {

struct Trailer {
  uint64_t position = 0;           // P: offset of "ZYX"
  uint32_t setupArchiveSize = 0;   // S
};

// Searches backwards from the last 13 bytes down to kLowestTrailerPosition for
// "ZYX" followed by ten decimal digits that do not read as 1. Nothing when
// there is none, or when the file cannot be read.
std::optional<Trailer> findTrailer(ByteReader& package);

// "ZYX" and the size as ten zero-padded digits.
std::string formatTrailer(uint32_t setupArchiveSize);

}  // namespace qx
