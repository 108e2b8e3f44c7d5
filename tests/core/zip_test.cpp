/*
 * Tests a ZIP writer and reader that work on in-memory byte streams: archives are written, read
 * back and compared, ZIP64 records are built by hand byte by byte, headers are damaged at known
 * offsets, and archives made by other tools are extracted. writeZip sends items through ZipWriter
 * into a MemoryWriter. extract and extractOnly run ZipReader::extract into a MemoryWriter and keep
 * both the error and whatever bytes arrived. centralHeader and entryData follow the end record and
 * the central directory to find fields, which patch16 and patch32 then overwrite, so each damage
 * test can expect one ZipError and a limit on the bytes written.
 */
#include "core/zip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "core/archive_names.h"
#include "core/text.h"
#include "core/zip_format.h"

namespace qx {

// Error names in failure messages instead of numbers.
static void PrintTo(ZipError e, std::ostream* os) { *os << zipErrorText(e); }

namespace {

using namespace zipfmt;

// One entry for writeZip: level 0 gives a stored entry and any other level a deflated one (see the
// method check in the round trip), and a folder ignores data.
struct Item {
  std::wstring name;
  std::string data;
  int level = 6;
  bool folder = false;
  DosDateTime modified{};
  uint32_t attributes = 0x20;
};

// The prefix goes into the same writer before the ZipWriter starts, and bytesWritten must equal
// the output minus the prefix, so the writer counts only its own bytes. Failures are non-fatal
// EXPECTs, so the bytes are returned even then.
std::string writeZip(const std::vector<Item>& items, std::string_view comment = {}, std::string_view prefix = {}) {
  MemoryWriter out;
  out.write(prefix);
  ZipWriter writer(out);
  for (const auto& item : items) {
    const ZipFileInfo info{item.name, item.modified, item.attributes, item.level};
    if (item.folder) {
      EXPECT_EQ(writer.addFolder(info), ZipError::None);
    } else {
      MemoryReader content(item.data);
      EXPECT_EQ(writer.addFile(info, content), ZipError::None);
    }
  }
  EXPECT_EQ(writer.finish(comment), ZipError::None);
  EXPECT_EQ(writer.bytesWritten(), out.bytes().size() - prefix.size());
  return out.bytes();
}

// Builds a ZipFileInfo holding only a name; every other field keeps the default that ZipFileInfo
// declares.
ZipFileInfo named(std::wstring name) {
  ZipFileInfo info;
  info.name = std::move(name);
  return info;
}

// Keeps partial output alongside the error, so damage tests can limit how much a failing
// extraction wrote.
struct Extracted {
  ZipError error;
  std::string bytes;
};

Extracted extract(const ZipReader& reader, const ZipEntry& entry) {
  MemoryWriter out;
  const ZipError error = reader.extract(entry, out);
  return {error, out.bytes()};
}

// Opens `zip` and extracts its only entry.
Extracted extractOnly(const std::string& zip) {
  // If open fails, open's own error comes back with no bytes, which lets damage tests see failures
  // from either open or extract.
  MemoryReader in(zip);
  ZipError error = ZipError::None;
  auto reader = ZipReader::open(in, &error);
  if (!reader) return {error, {}};
  EXPECT_EQ(reader->entries().size(), 1u);
  // Stops before entries()[0] is indexed on an empty list, after the count EXPECT has already
  // recorded the failure.
  if (reader->entries().empty()) return {ZipError::Corrupt, {}};
  return extract(*reader, reader->entries()[0]);
}

// Each byte is the low 8 bits of one generator output, so a seed always yields the same content;
// different seeds keep the test files apart.
std::string randomBytes(size_t n, uint32_t seed) {
  std::mt19937 generator(seed);  // its output is fixed by the C++ standard: the same bytes everywhere
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(generator() & 0xFF);
  return s;
}

std::string textBytes(size_t n) {
  std::string s;
  for (int line = 0; s.size() < n; ++line) s += "Line " + std::to_string(line) + ": the quick brown fox.\r\n";
  s.resize(n);
  return s;
}

// zlib's crc32 with a starting value of 0 is the plain CRC-32 that ZIP headers store.
uint32_t crcOf(std::string_view s) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// Negative window bits produce a raw deflate stream with no zlib header or checksum, which is the
// form ZIP method 8 stores. deflateBound sizes the buffer so that one Z_FINISH call finishes the
// stream.
std::string rawDeflate(std::string_view plain) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, static_cast<uLong>(plain.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// get16 and get32 read from unsigned byte pointers, so offsets into a std::string go through this.
const unsigned char* at(const std::string& s, size_t offset) {
  return reinterpret_cast<const unsigned char*>(s.data()) + offset;
}
// Overwrites two bytes in place using put16's encoding, so the archive keeps its length.
void patch16(std::string& s, size_t offset, uint16_t v) {
  std::string b;
  put16(b, v);
  s.replace(offset, 2, b);
}
void patch32(std::string& s, size_t offset, uint32_t v) {
  std::string b;
  put32(b, v);
  s.replace(offset, 4, b);
}

// Offset of the central directory header of entry `index` (archives without ZIP64 records).
size_t centralHeader(const std::string& zip, size_t index) {
  // Uses the last end-record signature in the string. The directory offset at +16 counts from the
  // string's start, so this assumes archives with no prefix.
  const size_t eocd = zip.rfind(std::string("PK\x05\x06", 4));
  size_t pos = get32(at(zip, eocd + 16));
  // A central header is kCentralHeaderSize bytes plus its name, extra and comment, whose lengths
  // are at +28, +30 and +32; the walk skips one whole header for each index.
  for (size_t i = 0; i < index; ++i) pos += kCentralHeaderSize + get16(at(zip, pos + 28)) + get16(at(zip, pos + 30)) + get16(at(zip, pos + 32));
  return pos;
}

// Offset of the data of entry `index`, through its local header.
size_t entryData(const std::string& zip, size_t index) {
  // Offset +42 of a central header holds the entry's local header offset.
  const size_t local = get32(at(zip, centralHeader(zip, index) + 42));
  // Data follows the fixed local header, the name (length at +26) and the extra field (length at
  // +28). For example, "stored.txt" with a 20-byte ZIP64 extra gives 30 + 10 + 20, and its 28 data
  // bytes then put the next header at 88.
  return local + kLocalHeaderSize + get16(at(zip, local + 26)) + get16(at(zip, local + 28));
}

TEST(ZipRoundTrip, WriterOutputReadsBackExactly) {
  // Second 31 is stored in two-second units and reads back as 30 (checked at the end).
  const DosDateTime when = DosDateTime::fromCivil(2024, 5, 17, 13, 45, 31);
  const std::vector<Item> items = {
      {L"empty.txt", ""},
      {L"empty-stored.txt", "", 0},
      {L"small.txt", "Hello, world!\r\n", 6, false, when, 0x21},  // read-only + archive
      {L"random.bin", randomBytes(1 << 20, 1)},                     // incompressible, 4 buffers
      {L"text.txt", textBytes(700 * 1024), 9},                       // compressible, several buffers
      {L"stored.bin", randomBytes(300 * 1024, 2), 0},               // stored, larger than a buffer
      {L"dir", "", 6, true, when, 0x10},
      {L"dir\\sub\\b.txt", "backslashes become slashes"},
      {L"Ünïcödé/Grüße Ωμέγα \U0001D11E.txt", "non-ASCII name"},
  };
  const std::string zip = writeZip(items);

  MemoryReader in(zip);
  ZipError error = ZipError::Corrupt;
  auto reader = ZipReader::open(in, &error);
  ASSERT_TRUE(reader) << zipErrorText(error);
  EXPECT_EQ(error, ZipError::None);
  const auto& entries = reader->entries();
  ASSERT_EQ(entries.size(), items.size());

  // These are the names as stored: backslashes turned into slashes, and folders given a trailing
  // slash.
  const std::wstring names[] = {L"empty.txt", L"empty-stored.txt", L"small.txt", L"random.bin", L"text.txt",
                                L"stored.bin", L"dir/", L"dir/sub/b.txt", L"Ünïcödé/Grüße Ωμέγα \U0001D11E.txt"};
  for (size_t i = 0; i < items.size(); ++i) {
    const ZipEntry& e = entries[i];
    const Item& item = items[i];
    SCOPED_TRACE(testing::PrintToString(e.name));
    EXPECT_EQ(e.name, names[i]);
    // find returns a pointer into entries(), so it is compared by identity with the entry.
    EXPECT_EQ(reader->find(names[i]), &e);
    EXPECT_EQ(e.hostSystem(), 0);  // DOS/Windows: readers apply the attributes as DOS bits
    EXPECT_EQ(e.modified.date, item.modified.date);
    EXPECT_EQ(e.modified.time, item.modified.time);
    EXPECT_EQ(e.isDirectory(), item.folder);
    // A folder always carries the directory bit 0x10, whether or not its attributes included it.
    EXPECT_EQ(e.dosAttributes(), item.folder ? (item.attributes | 0x10) : item.attributes);
    EXPECT_EQ(e.method, (item.folder || item.level == 0) ? kMethodStored : kMethodDeflate);
    // Of all the names, only the last one is non-ASCII.
    EXPECT_EQ((e.flags & kFlagUtf8) != 0, i == items.size() - 1);  // flagged only when not ASCII
    // The writer puts CRC and sizes straight into the headers, so it never sets the
    // data-descriptor flag, and it never encrypts.
    EXPECT_EQ(e.flags & (kFlagEncrypted | kFlagDataDescriptor), 0);
    EXPECT_EQ(e.uncompressedSize, item.data.size());
    EXPECT_EQ(e.crc32, crcOf(item.data));
    const Extracted x = extract(*reader, e);
    EXPECT_EQ(x.error, ZipError::None);
    EXPECT_TRUE(x.bytes == item.data) << "extracted " << x.bytes.size() << " bytes, expected " << item.data.size();
  }
  EXPECT_EQ(entries[2].modified.year(), 2024);
  EXPECT_EQ(entries[2].modified.month(), 5);
  EXPECT_EQ(entries[2].modified.day(), 17);
  EXPECT_EQ(entries[2].modified.hour(), 13);
  EXPECT_EQ(entries[2].modified.minute(), 45);
  EXPECT_EQ(entries[2].modified.second(), 30);  // two-second steps
  EXPECT_EQ(reader->find(L"DIR/"), nullptr);    // names compare as stored
}

TEST(ZipRoundTrip, ArchiveBehindOtherBytesAndWithComment) {
  // The data archive follows the program image: its offsets count from its own start.
  const std::string image(5000, 'M');
  // The image goes in front through writeZip's prefix, and the comment ends up as the last bytes
  // of the file.
  const std::string zip = writeZip({{L"0", "payload zero"}, {L"1", textBytes(20000)}}, "a comment", image);
  ASSERT_EQ(zip.compare(0, image.size(), image), 0);
  ASSERT_EQ(zip.substr(zip.size() - 9), "a comment");

  MemoryReader whole(zip);
  // The slice shows only the archive bytes. Opening both the whole file and the slice checks that
  // the reader finds the archive's base either way, even though the whole file has 5000 extra
  // bytes in front.
  SliceReader slice(whole, image.size(), zip.size() - image.size());
  for (ByteReader* in : {static_cast<ByteReader*>(&whole), static_cast<ByteReader*>(&slice)}) {
    auto reader = ZipReader::open(*in);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->entries().size(), 2u);
    EXPECT_EQ(extract(*reader, reader->entries()[0]).bytes, "payload zero");
    EXPECT_EQ(extract(*reader, reader->entries()[1]).bytes, textBytes(20000));
  }
}

TEST(ZipRoundTrip, ProgressCountsUpAndCanCancel) {
  const std::string data = randomBytes(600 * 1024, 3);
  const std::string zip = writeZip({{L"big.bin", data}});
  MemoryReader in(zip);
  auto reader = ZipReader::open(in);
  ASSERT_TRUE(reader);
  const ZipEntry& e = reader->entries()[0];

  std::vector<uint64_t> seen;
  MemoryWriter out;
  // The callback gets the running count of uncompressed bytes written, and returning true lets
  // extraction go on.
  EXPECT_EQ(reader->extract(e, out, [&](uint64_t n) { seen.push_back(n); return true; }), ZipError::None);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // The last report equals the full size, so progress covers the whole entry.
  EXPECT_EQ(seen.back(), data.size());

  MemoryWriter cancelled;
  // The first report at or past 300 KiB returns false, which stops extraction with Cancelled
  // before all 600 KiB are written.
  EXPECT_EQ(reader->extract(e, cancelled, [](uint64_t n) { return n < 300 * 1024; }), ZipError::Cancelled);
  EXPECT_LT(cancelled.bytes().size(), data.size());
}

TEST(ZipRoundTrip, DestinationAndSourceFailuresAreReported) {
  class RefusingWriter final : public ByteWriter {
   public:
    // Rejects every write, whether appending or positioned.
    bool write(const void*, size_t) override { return false; }
    uint64_t position() const override { return 0; }
    bool writeAt(uint64_t, const void*, size_t) override { return false; }
  };
  // Fails every read that touches [badBegin, badEnd).
  class FailingReader final : public ByteReader {
   public:
    FailingReader(std::string_view bytes, uint64_t badBegin, uint64_t badEnd)
        : bytes_(bytes), badBegin_(badBegin), badEnd_(badEnd) {}
    uint64_t size() const override { return bytes_.size(); }
    std::optional<size_t> readAt(uint64_t offset, void* buffer, size_t n) override {
      // A read fails when [offset, offset+n) overlaps [badBegin, badEnd) by even one byte.
      if (offset < badEnd_ && offset + n > badBegin_) return std::nullopt;
      // Otherwise the read goes to a temporary MemoryReader over the same bytes, so the results
      // match an undamaged source.
      return MemoryReader(bytes_).readAt(offset, buffer, n);
    }

   private:
    std::string_view bytes_;
    uint64_t badBegin_;
    uint64_t badEnd_;
  };

  // Large enough that the end-record search does not read the entry's data.
  const std::string data = randomBytes(100 * 1024, 5);
  const std::string zip = writeZip({{L"a.bin", data, 0}});
  {
    MemoryReader in(zip);
    auto reader = ZipReader::open(in);
    ASSERT_TRUE(reader);
    RefusingWriter refusing;
    EXPECT_EQ(reader->extract(reader->entries()[0], refusing), ZipError::WriteFailed);
  }
  {
    // Only the last byte is unreadable, but the end-record search reads the tail, so open itself
    // fails with ReadFailed.
    FailingReader in(zip, zip.size() - 1, zip.size());  // the end record cannot be read
    ZipError error = ZipError::None;
    EXPECT_FALSE(ZipReader::open(in, &error));
    EXPECT_EQ(error, ZipError::ReadFailed);
  }
  {
    // Ten bytes into the stored data, a spot that only extraction reads, so open must succeed and
    // extract must fail.
    const size_t at = entryData(zip, 0) + 10;  // the entry's data cannot be read
    FailingReader in(zip, at, at + 1);
    auto reader = ZipReader::open(in);
    ASSERT_TRUE(reader);
    EXPECT_EQ(extract(*reader, reader->entries()[0]).error, ZipError::ReadFailed);
  }
  {
    MemoryWriter out;
    ZipWriter writer(out);
    // The content's first byte is unreadable, so addFile fails when it reads its source.
    FailingReader content("some content", 0, 1);
    EXPECT_EQ(writer.addFile(named(L"x"), content), ZipError::ReadFailed);
  }
}

TEST(ZipRoundTrip, ManyEntriesGetZip64EndRecords) {
  // One entry more than the classic end record can count.
  constexpr size_t kCount = 0xFFFF;
  MemoryWriter out;
  ZipWriter writer(out);
  for (size_t i = 0; i < kCount; ++i) ASSERT_EQ(writer.addFolder(named(L"d" + std::to_wstring(i))), ZipError::None);
  ASSERT_EQ(writer.finish(), ZipError::None);
  const std::string& zip = out.bytes();
  EXPECT_NE(zip.find(std::string("PK\x06\x06", 4)), std::string::npos);

  MemoryReader in(zip);
  auto reader = ZipReader::open(in);
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->entries().size(), kCount);
  // Indexes run 0 to 65534, and folders get a trailing slash.
  EXPECT_EQ(reader->entries().back().name, L"d65534/");
  EXPECT_EQ(extract(*reader, reader->entries().back()).error, ZipError::None);
}

// An archive written by hand with ZIP64 fields: "stored.txt" with every size
// and its offset in the ZIP64 extra field (after another extra field), and
// "deflated.txt" with only its offset there; ZIP64 end record and locator,
// and an end record whose fields are all saturated.
std::string handMadeZip64(std::string_view prefix, bool shortExtra = false) {
  const std::string stored = "stored through ZIP64 fields\n";
  const std::string plain = textBytes(3000);
  const std::string deflated = rawDeflate(plain);
  std::string z;

  // Writes a local header: version 45 (needed for ZIP64), no flags, the method, one fixed time and
  // date pair, CRC, 32-bit sizes, the name and extra lengths, then the name and extra.
  const auto local = [&](std::string_view name, uint16_t method, uint32_t crc, uint32_t csize, uint32_t usize,
                         std::string_view extra) {
    put32(z, kLocalHeaderSig);
    put16(z, 45);
    put16(z, 0);
    put16(z, method);
    put16(z, 0x6000);
    put16(z, 0x58B1);
    put32(z, crc);
    put32(z, csize);
    put32(z, usize);
    put16(z, static_cast<uint16_t>(name.size()));
    put16(z, static_cast<uint16_t>(extra.size()));
    z += name;
    z += extra;
  };
  // A ZIP64 extra body of 16 bytes: the uncompressed size, then the compressed size (equal here).
  // The 0xFFFFFFFF sizes in the header tell readers to take them from here.
  std::string localExtra;
  put16(localExtra, kZip64ExtraId);
  put16(localExtra, 16);
  put64(localExtra, stored.size());
  put64(localExtra, stored.size());
  local("stored.txt", kMethodStored, crcOf(stored), 0xFFFFFFFF, 0xFFFFFFFF, localExtra);
  z += stored;
  // The second local header's offset (88), recorded for its central header.
  const uint64_t second = z.size();
  local("deflated.txt", kMethodDeflate, crcOf(plain), static_cast<uint32_t>(deflated.size()),
        static_cast<uint32_t>(plain.size()), {});
  z += deflated;

  const uint64_t cdOffset = z.size();
  // Central header order: signature, version made by and version needed, flags, method, time,
  // date, CRC, two sizes, name, extra and comment lengths, disk number, internal attributes,
  // external attributes 0x20, and local header offset.
  const auto central = [&](std::string_view name, uint16_t method, uint32_t crc, uint32_t csize, uint32_t usize,
                           uint32_t offset, std::string_view extra) {
    put32(z, kCentralHeaderSig);
    put16(z, 45);
    put16(z, 45);
    put16(z, 0);
    put16(z, method);
    put16(z, 0x6000);
    put16(z, 0x58B1);
    put32(z, crc);
    put32(z, csize);
    put32(z, usize);
    put16(z, static_cast<uint16_t>(name.size()));
    put16(z, static_cast<uint16_t>(extra.size()));
    put16(z, 0);
    put16(z, 0);
    put16(z, 0);
    put32(z, 0x20);
    put32(z, offset);
    z += name;
    z += extra;
  };
  std::string extra1;
  put16(extra1, 0x5455);  // an extended timestamp first, to be stepped over
  put16(extra1, 5);
  extra1 += std::string("\x01\x00\x00\x00\x60", 5);
  put16(extra1, kZip64ExtraId);
  // The extra length matches how many 64-bit values follow. With shortExtra the offset is missing
  // even though the header's offset is saturated, and the reader must reject that.
  put16(extra1, shortExtra ? 16 : 24);
  put64(extra1, stored.size());
  put64(extra1, stored.size());
  if (!shortExtra) put64(extra1, 0);
  // Sizes and offset are all saturated, so all three come from the ZIP64 extra, in that order.
  central("stored.txt", kMethodStored, crcOf(stored), 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, extra1);
  std::string extra2;
  put16(extra2, kZip64ExtraId);
  // Only the offset is saturated in this header, so the ZIP64 extra carries just that one value.
  put16(extra2, 8);
  put64(extra2, second);
  central("deflated.txt", kMethodDeflate, crcOf(plain), static_cast<uint32_t>(deflated.size()),
          static_cast<uint32_t>(plain.size()), 0xFFFFFFFF, extra2);
  const uint64_t cdSize = z.size() - cdOffset;

  const uint64_t z64 = z.size();
  // The record's size field counts the bytes after itself, hence kZip64EndSize - 12. Then come the
  // versions, two disk numbers, the entry counts on this disk and in total, and the directory's
  // size and offset.
  put32(z, kZip64EndSig);
  put64(z, kZip64EndSize - 12);
  put16(z, 45);
  put16(z, 45);
  put32(z, 0);
  put32(z, 0);
  put64(z, 2);
  put64(z, 2);
  put64(z, cdSize);
  put64(z, cdOffset);
  // The locator gives the record's disk, its offset counted from the archive start without any
  // prefix, and a total of one disk.
  put32(z, kZip64LocatorSig);
  put32(z, 0);
  put64(z, z64);
  put32(z, 1);
  // Both counts are 0xFFFF and both directory fields are 0xFFFFFFFF, so every value must come from
  // the ZIP64 record.
  put32(z, kEndOfCentralDirSig);
  put16(z, 0);
  put16(z, 0);
  put16(z, 0xFFFF);
  put16(z, 0xFFFF);
  put32(z, 0xFFFFFFFF);
  put32(z, 0xFFFFFFFF);
  put16(z, 0);
  // The prefix is put in front only after all offsets are fixed, so every stored offset stays
  // relative to the archive.
  return std::string(prefix) + z;
}

TEST(ZipZip64, HandMadeRecordsRead) {
  // With bytes in front, the locator's offset (relative to the archive) points
  // into them, and the record is found right before the locator instead.
  for (size_t prefix : {size_t{0}, size_t{1000}}) {
    SCOPED_TRACE(testing::Message() << "prefix " << prefix);
    const std::string zip = handMadeZip64(std::string(prefix, 'P'));
    MemoryReader in(zip);
    ZipError error = ZipError::None;
    auto reader = ZipReader::open(in, &error);
    ASSERT_TRUE(reader) << zipErrorText(error);
    ASSERT_EQ(reader->entries().size(), 2u);
    const ZipEntry& a = reader->entries()[0];
    const ZipEntry& b = reader->entries()[1];
    EXPECT_EQ(a.name, L"stored.txt");
    // 28 is the length of the stored text, taken from the ZIP64 extra rather than from the
    // saturated header.
    EXPECT_EQ(a.uncompressedSize, 28u);
    EXPECT_EQ(a.compressedSize, 28u);
    EXPECT_EQ(a.localHeaderOffset, 0u);
    EXPECT_EQ(b.name, L"deflated.txt");
    EXPECT_EQ(b.uncompressedSize, 3000u);
    EXPECT_EQ(b.localHeaderOffset, 30u + 10 + 20 + 28);
    const Extracted xa = extract(*reader, a);
    EXPECT_EQ(xa.error, ZipError::None);
    EXPECT_EQ(xa.bytes, "stored through ZIP64 fields\n");
    const Extracted xb = extract(*reader, b);
    EXPECT_EQ(xb.error, ZipError::None);
    EXPECT_EQ(xb.bytes, textBytes(3000));
  }
}

TEST(ZipZip64, DamagedRecordsAreCorrupt) {
  {
    // The ZIP64 extra field lacks the offset that the header says is there.
    const std::string zip = handMadeZip64({}, true);
    MemoryReader in(zip);
    ZipError error = ZipError::None;
    EXPECT_FALSE(ZipReader::open(in, &error));
    EXPECT_EQ(error, ZipError::Corrupt);
  }
  {
    // A locator whose record is nowhere.
    std::string zip = handMadeZip64({});
    // Changing one signature byte makes both the locator's offset and the spot just before the
    // locator miss a ZIP64 record.
    zip[zip.find(std::string("PK\x06\x06", 4)) + 3] = 'X';
    MemoryReader in(zip);
    ZipError error = ZipError::None;
    EXPECT_FALSE(ZipReader::open(in, &error));
    EXPECT_EQ(error, ZipError::Corrupt);
  }
}

TEST(ZipDamage, FlippedCompressedByteNeverExtractsCleanly) {
  const std::string plain = textBytes(4000);
  const std::string zip = writeZip({{L"text.txt", plain}});
  const size_t data = entryData(zip, 0);
  // Offset +20 of the central header is the compressed size, which limits the loop to the deflate
  // stream itself.
  const size_t length = get32(at(zip, centralHeader(zip, 0) + 20));
  ASSERT_GT(length, 50u);
  for (size_t i = 0; i < length; ++i) {
    SCOPED_TRACE(testing::Message() << "flipped byte " << i << " of " << length);
    std::string damaged = zip;
    // Inverting a byte changes all 8 bits. Inflate, the CRC or the size check must catch each such
    // flip, and no more than the plain size may reach the writer.
    damaged[data + i] = static_cast<char>(damaged[data + i] ^ 0xFF);
    const Extracted x = extractOnly(damaged);
    EXPECT_TRUE(x.error == ZipError::Corrupt || x.error == ZipError::CrcMismatch || x.error == ZipError::SizeMismatch)
        << zipErrorText(x.error);
    EXPECT_LE(x.bytes.size(), plain.size());
  }
}

TEST(ZipDamage, CentralDirectoryLiesAreCaught) {
  const std::string text = textBytes(5000);
  const std::string zeros(1 << 20, '\0');  // a megabyte that deflates to about a kilobyte
  struct Case {
    const char* what;
    std::string data;
    int level;
    // Central header fields used below: +8 flags, +10 method, +16 CRC, +20 compressed size, +24
    // uncompressed size, +42 local header offset.
    size_t offset;  // in the central header
    uint32_t value;
    int width;
    ZipError expected;
    // The output limit holds even when extraction fails. For example, zeros declared as 1000 bytes
    // may write at most 1000, so inflation must stop at the declared size and not produce the
    // whole megabyte.
    uint64_t maxBytes;  // most bytes the destination may receive
  };
  const Case cases[] = {
      {"wrong CRC, deflated", text, 6, 16, 0x12345678, 32, ZipError::CrcMismatch, 5000},
      {"wrong CRC, stored", text, 0, 16, 0x12345678, 32, ZipError::CrcMismatch, 5000},
      {"inflates to more than declared", text, 6, 24, 100, 32, ZipError::SizeMismatch, 100},
      {"declared empty", text, 6, 24, 0, 32, ZipError::SizeMismatch, 0},
      {"a megabyte of zeros declared as 1000 bytes", zeros, 9, 24, 1000, 32, ZipError::SizeMismatch, 1000},
      {"declared larger than the data", text, 6, 24, 5001, 32, ZipError::SizeMismatch, 5001},
      {"stored with sizes that differ", text, 0, 24, 4000, 32, ZipError::SizeMismatch, 4000},
      {"compressed data cut short", text, 6, 20, 10, 32, ZipError::Corrupt, 5000},
      {"compressed data running into the directory", text, 6, 20, 0x7FFFFFFF, 32, ZipError::Corrupt, 0},
      {"encrypted", text, 6, 8, kFlagEncrypted, 16, ZipError::Unsupported, 0},
      {"bzip2", text, 6, 10, 12, 16, ZipError::Unsupported, 0},
      {"unknown method", text, 6, 10, 99, 16, ZipError::Unsupported, 0},
      {"local header beyond the data", text, 6, 42, 0x7FFFFFF0, 32, ZipError::Corrupt, 0},
      {"local header offset into the data", text, 6, 42, 7, 32, ZipError::Corrupt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string zip = writeZip({{L"entry.bin", c.data, c.level}});
    const size_t header = centralHeader(zip, 0);
    // width picks whether a 16-bit or a 32-bit field is overwritten.
    if (c.width == 16) patch16(zip, header + c.offset, static_cast<uint16_t>(c.value));
    else patch32(zip, header + c.offset, c.value);
    const Extracted x = extractOnly(zip);
    EXPECT_EQ(x.error, c.expected);
    EXPECT_LE(x.bytes.size(), c.maxBytes);
  }
}

TEST(ZipDamage, BrokenEndRecordsAndDirectories) {
  const std::string good = writeZip({{L"a.txt", "alpha"}, {L"b.txt", textBytes(3000)}});
  // End record fields patched below: +10 total entries, +12 directory size, +16 directory offset.
  const size_t eocd = good.rfind(std::string("PK\x05\x06", 4));
  struct Case {
    const char* what;
    std::string zip;
    ZipError expected;
  };
  std::vector<Case> cases = {
      {"empty file", "", ZipError::NotAnArchive},
      {"not an archive", randomBytes(5000, 4), ZipError::NotAnArchive},
      {"only an end record", good.substr(eocd), ZipError::Corrupt},
  };
  auto patched = [&](const char* what, size_t offset, uint32_t value, int width) {
    std::string z = good;
    if (width == 16) patch16(z, offset, static_cast<uint16_t>(value));
    else patch32(z, offset, value);
    cases.push_back({what, z, ZipError::Corrupt});
  };
  patched("more entries than the directory holds", eocd + 10, 3, 16);
  patched("directory larger than the file", eocd + 12, 0x10000000, 32);
  // A directory starting at the end record's own position leaves no room for the directory size it
  // claims.
  patched("directory offset past its position", eocd + 16, static_cast<uint32_t>(eocd), 32);
  patched("directory header signature", centralHeader(good, 1), 0x12345678, 32);
  // Name length 0xFFFF makes the second header's name run past the end of the directory.
  patched("name running past the directory", centralHeader(good, 1) + 28, 0xFFFF, 16);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryReader in(c.zip);
    ZipError error = ZipError::None;
    EXPECT_FALSE(ZipReader::open(in, &error));
    EXPECT_EQ(error, c.expected);
  }
}

TEST(ZipDamage, EveryTruncationFailsCleanly) {
  const std::string zip = writeZip({{L"a.txt", "alpha"}, {L"b.txt", textBytes(3000)}, {L"dir", "", 6, true}}, "note");
  // Every proper prefix, down to an empty one, must fail to open with one of the three errors,
  // never succeed or fail some other way.
  for (size_t length = 0; length < zip.size(); ++length) {
    SCOPED_TRACE(testing::Message() << "truncated to " << length << " of " << zip.size());
    const std::string cut = zip.substr(0, length);
    MemoryReader in(cut);
    ZipError error = ZipError::None;
    auto reader = ZipReader::open(in, &error);
    EXPECT_FALSE(reader);
    EXPECT_TRUE(error == ZipError::NotAnArchive || error == ZipError::Corrupt || error == ZipError::ReadFailed)
        << zipErrorText(error);
  }
}

// Archives written by other tools; see fixtures/make_zip_fixtures.sh.
struct Fixture {
  const char* archive;
  bool descriptors;  // some entry has a data descriptor
  bool stored;       // some file entry is stored
  bool deflated;     // some entry is deflated
};

// Expectations for each archive; the flags are compared with what the entries actually show, so
// each fixture is proven to exercise its feature.
const Fixture kFixtures[] = {
    {"infozip_deflate.zip", false, true, true}, {"infozip_stored.zip", false, true, false},
    {"infozip_stream.zip", true, false, true},  {"infozip_zip64.zip", false, true, true},
    {"7z_deflate.zip", false, true, true},      {"7z_stored.zip", false, true, false},
    {"python_mixed.zip", false, true, true},    {"python_stream.zip", true, true, true},
};

// Lets the parameterized test print the archive name in place of raw bytes.
void PrintTo(const Fixture& f, std::ostream* os) { *os << f.archive; }

class ZipFixtures : public testing::TestWithParam<Fixture> {};

TEST_P(ZipFixtures, ExtractsByteForByte) {
  const std::filesystem::path dir = std::filesystem::path(QX_FIXTURES_DIR) / "zip";
  const std::filesystem::path archive = dir / GetParam().archive;
  std::string listing;
  // Each non-empty line of the .list file beside the archive is "entry name<TAB>expected file"; an
  // empty expected file marks a directory.
  ASSERT_TRUE(readWholeFile(std::filesystem::path(archive).replace_extension(".list"), listing));
  std::vector<std::pair<std::wstring, std::string>> expected;  // entry name, expected file
  for (const auto& line : text::split(text::fromUtf8(listing), L"\n")) {
    if (line.empty()) continue;
    const auto tab = line.find(L'\t');
    ASSERT_NE(tab, std::wstring::npos);
    expected.emplace_back(line.substr(0, tab), text::toUtf8(line.substr(tab + 1)));
  }
  ASSERT_FALSE(expected.empty());

  auto file = StdFileReader::open(archive);
  ASSERT_TRUE(file) << archive.string();
  ZipError error = ZipError::None;
  auto reader = ZipReader::open(*file, &error);
  ASSERT_TRUE(reader) << zipErrorText(error);

  std::vector<std::wstring> names;
  for (const auto& e : reader->entries()) names.push_back(e.name);
  std::vector<std::wstring> wanted;
  for (const auto& entry : expected) wanted.push_back(entry.first);
  std::sort(names.begin(), names.end());
  std::sort(wanted.begin(), wanted.end());
  // Both lists are sorted first, so the set of names must match exactly while the order may
  // differ.
  ASSERT_EQ(names, wanted);

  bool descriptors = false, stored = false, deflated = false;
  for (const auto& [name, expectedFile] : expected) {
    SCOPED_TRACE(testing::PrintToString(name));
    const ZipEntry* e = reader->find(name);
    ASSERT_NE(e, nullptr);
    // Names written by other tools must also pass the archive-name check.
    EXPECT_TRUE(isSafeArchiveName(e->name));
    EXPECT_EQ(e->isDirectory(), expectedFile.empty());
    descriptors |= (e->flags & kFlagDataDescriptor) != 0;
    stored |= !e->isDirectory() && e->method == kMethodStored;
    deflated |= e->method == kMethodDeflate;
    std::string want;
    // Directories expect no bytes, so want stays empty for them.
    if (!expectedFile.empty()) {
      ASSERT_TRUE(readWholeFile(dir / "expected" / expectedFile, want)) << expectedFile;
    }
    const Extracted x = extract(*reader, *e);
    EXPECT_EQ(x.error, ZipError::None) << zipErrorText(x.error);
    EXPECT_TRUE(x.bytes == want) << "extracted " << x.bytes.size() << " bytes, expected " << want.size();
  }
  EXPECT_EQ(descriptors, GetParam().descriptors);
  EXPECT_EQ(stored, GetParam().stored);
  EXPECT_EQ(deflated, GetParam().deflated);
}

// Test names are the archive name up to its first dot, with hyphens turned into underscores so
// they form valid gtest names; "7z_deflate.zip" becomes "7z_deflate".
INSTANTIATE_TEST_SUITE_P(Tools, ZipFixtures, testing::ValuesIn(kFixtures), [](const auto& info) {
  std::string name = info.param.archive;
  name = name.substr(0, name.find('.'));
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

}  // namespace
}  // namespace qx

namespace qx {
namespace {

TEST(ZipLevel, IncompressibleContentIsStored) {
  std::string random(200000, '\0');
  uint32_t x = 12345;
  for (auto& c : random) {
    // A linear congruential step. Taking bits 24 to 31 uses the generator's high bits, and the
    // 200000 bytes this gives do not compress.
    x = x * 1103515245 + 12345;
    c = static_cast<char>(x >> 24);
  }
  std::string text;
  while (text.size() < 200000) text += "the quick brown fox jumps over the lazy dog\r\n";
  MemoryReader r(random), t(text), tiny("abc");
  // Random content gives 0 (stored), text gives the default 6 or the level passed in (9), and
  // "abc" gives the default.
  EXPECT_EQ(chooseDeflateLevel(r), 0);
  EXPECT_EQ(chooseDeflateLevel(t), 6);
  EXPECT_EQ(chooseDeflateLevel(t, 9), 9);
  EXPECT_EQ(chooseDeflateLevel(tiny), 6);
}

}  // namespace
}  // namespace qx
