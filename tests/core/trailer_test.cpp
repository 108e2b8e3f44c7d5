#include "core/trailer.h"

#include <gtest/gtest.h>

#include "core/package_layout.h"

namespace qx {
namespace {

// A package of `size` bytes of filler with `text` written at each position.
struct Package {
  std::string bytes;
  explicit Package(size_t size, char filler = '\0') : bytes(size, filler) {}
  Package& put(size_t at, std::string_view text) {
    bytes.replace(at, text.size(), text);
    return *this;
  }
  std::optional<Trailer> find() const {
    MemoryReader reader(bytes);
    return findTrailer(reader);
  }
};

constexpr size_t kLowest = layout::kLowestTrailerPosition;

void expectTrailer(const std::optional<Trailer>& t, uint64_t position, uint32_t size) {
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->position, position);
  EXPECT_EQ(t->setupArchiveSize, size);
}

TEST(Trailer, FormatIsZyxAndTenDigits) {
  EXPECT_EQ(formatTrailer(107849), "ZYX0000107849");
  EXPECT_EQ(formatTrailer(0), "ZYX0000000000");
  EXPECT_EQ(formatTrailer(0xFFFFFFFFu), "ZYX4294967295");
  EXPECT_EQ(formatTrailer(1).size(), layout::kTrailerSize);
}

TEST(Trailer, FoundAsTheLastThirteenBytes) {
  Package p(500000);
  p.put(500000 - 13, formatTrailer(107849));
  expectTrailer(p.find(), 500000 - 13, 107849);
}

TEST(Trailer, FoundBelowAppendedBytes) {
  Package p(460000, 'S');  // a signature block of any bytes after the trailer
  p.put(450000, formatTrailer(5000));
  expectTrailer(p.find(), 450000, 5000);
}

TEST(Trailer, ZyxWithoutANumberIsSkipped) {
  Package p(470000, 'x');
  p.put(450000, formatTrailer(5000));
  size_t at = 455000;
  for (std::string_view fake : {"ZYXabcdefghij", "ZYX12345abcde", "ZYX 000000012", "ZYX-000000012", "ZYX+000000012",
                                "ZYX000000001", "ZYXZYX", "ZYX9999999999", "ZYX4294967296"}) {
    p.put(at, fake);
    at += 1000;
  }
  p.put(p.bytes.size() - 12, "ZYX000000005");  // too close to the end for a whole trailer
  expectTrailer(p.find(), 450000, 5000);
}

TEST(Trailer, TenDigitsReadingAsOneAreNoTrailer) {
  Package p(470000);
  p.put(450000, formatTrailer(5000)).put(460000, "ZYX0000000001");
  expectTrailer(p.find(), 450000, 5000);
  // Only one trailer reading as 1: nothing.
  Package q(470000);
  q.put(460000, "ZYX0000000001");
  EXPECT_FALSE(q.find());
}

TEST(Trailer, TheHighestTrailerWins) {
  Package p(470000);
  p.put(450000, formatTrailer(5000)).put(460000, formatTrailer(6000));
  expectTrailer(p.find(), 460000, 6000);
  // Largest 32-bit size, and size zero, are sizes like any other.
  p.put(465000, formatTrailer(0xFFFFFFFFu));
  expectTrailer(p.find(), 465000, 0xFFFFFFFFu);
  p.put(466000, formatTrailer(0));
  expectTrailer(p.find(), 466000, 0);
}

TEST(Trailer, LowestPositionTriedIs400000) {
  struct Case {
    size_t fileSize;
    size_t trailerAt;
    bool found;
  };
  const Case cases[] = {
      {500000, kLowest, true},            // at the lowest position
      {500000, kLowest - 1, false},       // one below it
      {500000, 1000, false},              // far below it
      {kLowest + 13, kLowest, true},      // the shortest package that can work
      {kLowest + 12, kLowest - 1, false},  // one byte shorter: fails even with a trailer at its end
      {1000, 1000 - 13, false},
      {13, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.fileSize << ", trailer at " << c.trailerAt);
    Package p(c.fileSize);
    p.put(c.trailerAt, formatTrailer(77));
    const auto t = p.find();
    EXPECT_EQ(t.has_value(), c.found);
    if (c.found) expectTrailer(t, c.trailerAt, 77);
  }
  EXPECT_FALSE(Package(0).find());
}

TEST(Trailer, FoundAcrossTheReadBlockBorder) {
  // The search reads 64 KiB blocks of candidate positions backwards from the
  // last one; put the trailer on and around the first block's lower border.
  constexpr size_t kSize = 600000;
  constexpr size_t kTop = kSize - 13;                   // first candidate
  constexpr size_t kBorder = kTop + 1 - 64 * 1024;      // lowest candidate of the first block
  for (size_t at = kBorder - 14; at <= kBorder + 1; ++at) {
    SCOPED_TRACE(testing::Message() << "trailer at border " << static_cast<long long>(at) - static_cast<long long>(kBorder));
    Package p(kSize, '7');  // digits everywhere else, so a misplaced read still sees numbers
    p.put(at, formatTrailer(4242));
    expectTrailer(p.find(), at, 4242);
  }
}

TEST(Trailer, DeepSearchOverManyBlocks) {
  Package p(kLowest + 5 * 64 * 1024 + 100, 'Z');
  p.put(kLowest + 3, formatTrailer(9));
  expectTrailer(p.find(), kLowest + 3, 9);
}

TEST(Trailer, ReadFailureIsNoTrailer) {
  class FailingReader final : public ByteReader {
   public:
    uint64_t size() const override { return 500000; }
    std::optional<size_t> readAt(uint64_t, void*, size_t) override { return std::nullopt; }
  } failing;
  EXPECT_FALSE(findTrailer(failing));
}

}  // namespace
}  // namespace qx
