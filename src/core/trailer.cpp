#include "core/trailer.h"

#include <cstring>
#include <vector>

#include "core/package_layout.h"
#include "core/text.h"

namespace qx {

namespace {

// Candidate trailer at buffer position `at` (13 bytes available there).
std::optional<uint32_t> trailerSizeAt(const char* at) {
  if (std::memcmp(at, layout::kTrailerMagic.data(), 3) != 0) return std::nullopt;
  auto value = text::parseDecimalU64(std::string_view(at + 3, layout::kTrailerDigits));
  if (!value || *value > 0xFFFFFFFFull || *value == layout::kNotATrailerSize) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

}  // namespace

std::optional<Trailer> findTrailer(ByteReader& package) {
  const uint64_t length = package.size();
  if (length < layout::kLowestTrailerPosition + layout::kTrailerSize) return std::nullopt;
  const uint64_t lowest = layout::kLowestTrailerPosition;
  uint64_t top = length - layout::kTrailerSize;  // highest candidate position P

  // Read backwards in blocks; each block carries the 12 bytes after its last
  // candidate so that a trailer across a block border is seen whole.
  constexpr size_t kBlock = 64 * 1024;
  std::vector<char> buffer(kBlock + layout::kTrailerSize);
  while (true) {
    const uint64_t count = std::min<uint64_t>(kBlock, top - lowest + 1);  // candidates in this block
    const uint64_t first = top + 1 - count;
    const size_t bytes = static_cast<size_t>(count) + layout::kTrailerSize - 1;
    if (!package.readExact(first, buffer.data(), bytes)) return std::nullopt;
    for (uint64_t i = count; i-- > 0;) {
      if (auto size = trailerSizeAt(buffer.data() + i)) return Trailer{first + i, *size};
    }
    if (first == lowest) return std::nullopt;
    top = first - 1;
  }
}

std::string formatTrailer(uint32_t setupArchiveSize) {
  std::string digits = std::to_string(setupArchiveSize);
  return std::string(layout::kTrailerMagic) + std::string(layout::kTrailerDigits - digits.size(), '0') + digits;
}

}  // namespace qx
