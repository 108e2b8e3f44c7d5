// The trailer search over the tail of a package. The input is placed behind
// a run of zeros so that it lies around the lowest trailer position, and
// followed by zeros so that trailers land on and across the search's block
// borders; every result is checked against a plain byte-by-byte search.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/package_layout.h"
#include "core/trailer.h"

namespace {

// zeros(front) + body + zeros(back), without holding the zeros in memory.
class PaddedReader final : public qx::ByteReader {
 public:
  PaddedReader(std::string_view body, uint64_t front, uint64_t back) : body_(body), front_(front), back_(back) {}
  uint64_t size() const override { return front_ + body_.size() + back_; }
  std::optional<size_t> readAt(uint64_t offset, void* buffer, size_t n) override {
    if (offset >= size()) return size_t{0};
    if (n > size() - offset) n = static_cast<size_t>(size() - offset);
    auto* out = static_cast<char*>(buffer);
    std::memset(out, 0, n);
    const uint64_t bodyEnd = front_ + body_.size();
    const uint64_t from = std::max(offset, front_);
    const uint64_t to = std::min<uint64_t>(offset + n, bodyEnd);
    if (from < to) std::memcpy(out + (from - offset), body_.data() + (from - front_), static_cast<size_t>(to - from));
    return n;
  }
  uint64_t front() const { return front_; }
  uint64_t bodySize() const { return body_.size(); }
  char byteAt(uint64_t pos) const {
    if (pos < front_ || pos >= front_ + body_.size()) return 0;
    return body_[static_cast<size_t>(pos - front_)];
  }

 private:
  std::string_view body_;
  uint64_t front_;
  uint64_t back_;
};

// The rule itself, one position at a time from the top.
std::optional<qx::Trailer> referenceSearch(const PaddedReader& r) {
  namespace layout = qx::layout;
  const uint64_t size = r.size();
  if (size < layout::kLowestTrailerPosition + layout::kTrailerSize) return std::nullopt;
  // The padding is zeros, so only a position inside the body can hold "ZYX".
  const uint64_t highest = std::min(size - layout::kTrailerSize, r.front() + r.bodySize());
  const uint64_t lowest = std::max(layout::kLowestTrailerPosition, r.front());
  for (uint64_t p = highest + 1; p-- > lowest;) {
    if (r.byteAt(p) != 'Z' || r.byteAt(p + 1) != 'Y' || r.byteAt(p + 2) != 'X') continue;
    uint64_t value = 0;
    bool digits = true;
    for (uint64_t i = 0; i < layout::kTrailerDigits; ++i) {
      const char c = r.byteAt(p + 3 + i);
      if (c < '0' || c > '9') {
        digits = false;
        break;
      }
      value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (!digits || value == layout::kNotATrailerSize || value > 0xFFFFFFFFull) continue;
    return qx::Trailer{p, static_cast<uint32_t>(value)};
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // First byte: how far below the lowest position the body starts (0..63);
  // second byte: how many zeros follow it, in steps that reach past 64 KiB.
  const uint64_t front = qx::layout::kLowestTrailerPosition - data[0] % 64;
  const uint64_t back = static_cast<uint64_t>(data[1]) * 521;
  const std::string_view body(reinterpret_cast<const char*>(data) + 2, size - 2);
  PaddedReader reader(body, front, back);

  const auto found = qx::findTrailer(reader);
  const auto expected = referenceSearch(reader);
  if (found.has_value() != expected.has_value()) std::abort();
  if (!found) return 0;
  if (found->position != expected->position || found->setupArchiveSize != expected->setupArchiveSize) std::abort();
  if (found->position < qx::layout::kLowestTrailerPosition) std::abort();
  // What was found is what formatTrailer writes for that size.
  const std::string text = qx::formatTrailer(found->setupArchiveSize);
  char bytes[qx::layout::kTrailerSize];
  if (!reader.readExact(found->position, bytes, sizeof bytes)) std::abort();
  if (std::memcmp(bytes, text.data(), text.size()) != 0) std::abort();
  return 0;
}
