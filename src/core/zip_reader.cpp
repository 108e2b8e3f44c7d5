/*
 * Opens a ZIP archive by finding its end record, following a ZIP64 locator when one is present,
 * and parsing the central directory into ZipEntry values with decoded names. It then streams the
 * stored or deflated bytes of an entry into a ByteWriter while checking the size and the CRC-32.
 * open computes bias_, the bytes in front of the archive, and dataLimit_, the start of the central
 * directory. extract adds bias_ to each local header offset and reads nothing at or beyond
 * dataLimit_. One Scratch holds the buffers and the inflate stream; it is created on the first
 * extract and reused for every later entry.
 */
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/text.h"
#include "core/zip.h"
#include "core/zip_format.h"

namespace qx {

using namespace zipfmt;

// Each enumerator has its own text. The final return covers a value outside the enumeration, such
// as one made by a cast.
const char* zipErrorText(ZipError e) {
  switch (e) {
    case ZipError::None: return "no error";
    case ZipError::ReadFailed: return "the archive could not be read";
    case ZipError::NotAnArchive: return "not a ZIP archive";
    case ZipError::Corrupt: return "the archive is damaged";
    case ZipError::Unsupported: return "the entry is encrypted or uses an unsupported compression method";
    case ZipError::CrcMismatch: return "CRC-32 mismatch";
    case ZipError::SizeMismatch: return "the entry's size differs from the declared size";
    case ZipError::WriteFailed: return "the destination could not be written";
    case ZipError::Cancelled: return "cancelled";
    case ZipError::TooLarge: return "too large";
  }
  return "unknown error";
}

// The fields are packed as given. For example, 2024-03-15 gives date (44<<9)|(3<<5)|15 = 22639,
// and 13:45:31 gives time (13<<11)|(45<<5)|15 = 28079, so the odd second rounds down. The year is
// clamped at 2107 because only 7 bits hold it.
DosDateTime DosDateTime::fromCivil(int year, int month, int day, int hour, int minute, int second) {
  DosDateTime d;
  if (year < 1980) return d;  // before the epoch of the format: its first day
  if (year > 2107) year = 2107;
  d.date = static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
  d.time = static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
  return d;
}

namespace {

// A byte b of 0x80 or above decodes to kCp437High[b - 0x80]. Bytes below 0x80 are taken as ASCII
// and never index this table.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Text counts as UTF-8 only when decoding it and encoding it again gives back the same bytes.
// Anything that text::fromUtf8 does not map back exactly falls through to code page 437.
bool isValidUtf8(std::string_view s) {
  return text::toUtf8(text::fromUtf8(s)) == s;
}

// Each byte becomes one wide character, so the output is always as long as the input.
std::wstring decodeCp437(std::string_view s) {
  std::wstring out;
  out.reserve(s.size());
  for (char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    out.push_back(static_cast<wchar_t>(b < 0x80 ? b : kCp437High[b - 0x80]));
  }
  return out;
}

// Entry names: UTF-8 when the entry says so or carries Info-ZIP's Unicode path
// field for this very name; raw names that are valid UTF-8 are taken as UTF-8
// too (what zip tools on Linux write), anything else is code page 437.
std::wstring decodeName(std::string_view raw, uint16_t flags, std::string_view unicodePath) {
  // The flag is checked first, so a flagged name is read as UTF-8 even when a Unicode path is
  // present. open passes a Unicode path only when its CRC matched the raw name.
  if (flags & kFlagUtf8) return text::fromUtf8(raw);
  if (!unicodePath.empty()) return text::fromUtf8(unicodePath);
  if (isValidUtf8(raw)) return text::fromUtf8(raw);
  return decodeCp437(raw);
}

}  // namespace

// Reads the tail of the archive once and scans it for the end record, then reads the whole central
// directory in one block. The size checks before that read limit the allocation to the space
// between the start of the directory and its end. On any failure the error goes to *error when it
// is given, and nothing is returned.
std::optional<ZipReader> ZipReader::open(ByteReader& archive, ZipError* error) {
  auto fail = [&](ZipError e) -> std::optional<ZipReader> {
    if (error) *error = e;
    return std::nullopt;
  };
  // Set first, so a successful return leaves None; fail overwrites it.
  if (error) *error = ZipError::None;

  const uint64_t size = archive.size();
  if (size < kEndOfCentralDirSize) return fail(ZipError::NotAnArchive);

  // The end record sits in the last 22 bytes plus at most a 65535-byte comment.
  const uint64_t tailSize = std::min<uint64_t>(size, kEndOfCentralDirSize + 0xFFFF);
  std::string tail(static_cast<size_t>(tailSize), '\0');
  if (!archive.readExact(size - tailSize, tail.data(), tail.size())) return fail(ZipError::ReadFailed);
  const auto* t = reinterpret_cast<const unsigned char*>(tail.data());
  std::optional<size_t> eocdAt;
  // Scans from the last place an end record can start, moving toward the start of the tail, so the
  // record nearest the end wins. A signature that is really part of a comment is accepted only if
  // its own comment length fits in the bytes after its 22-byte record. For example, with 100 bytes
  // after the record, a comment length of 100 or less is accepted.
  for (size_t i = tail.size() - kEndOfCentralDirSize + 1; i-- > 0;) {
    if (get32(t + i) != kEndOfCentralDirSig) continue;
    const size_t commentLength = get16(t + i + 20);
    if (i + kEndOfCentralDirSize + commentLength <= tail.size()) {
      eocdAt = i;
      break;
    }
  }
  if (!eocdAt) return fail(ZipError::NotAnArchive);
  const unsigned char* e = t + *eocdAt;
  // This is an absolute position, because the tail began at size - tailSize.
  const uint64_t eocdPos = size - tailSize + *eocdAt;
  uint64_t entryCount = get16(e + 10);
  uint64_t cdSize = get32(e + 12);
  uint64_t cdOffset = get32(e + 16);
  // Without ZIP64 the directory ends where the end record starts. With ZIP64 it ends at the ZIP64
  // end record instead.
  uint64_t cdEnd = eocdPos;  // where the central directory (and its ZIP64 records) end

  // ZIP64: a locator right before the end record points at the ZIP64 end record.
  if (eocdPos >= kZip64LocatorSize) {
    unsigned char loc[kZip64LocatorSize];
    if (!archive.readExact(eocdPos - kZip64LocatorSize, loc, sizeof loc)) return fail(ZipError::ReadFailed);
    if (get32(loc) == kZip64LocatorSig) {
      const uint64_t z64Pos = get64(loc + 8);
      unsigned char z64[kZip64EndSize];
      // The stated position is relative to the archive's start; a stub in front
      // shifts it, so also look right before the locator.
      const uint64_t expected = eocdPos - kZip64LocatorSize >= kZip64EndSize
                                    ? eocdPos - kZip64LocatorSize - kZip64EndSize
                                    : UINT64_MAX;
      bool found = false;
      // The stated position is tried first, then the place just before the locator. A candidate
      // outside the file, or without room for the 56-byte record, is skipped. If neither candidate
      // has the signature, the archive is Corrupt.
      for (uint64_t at : {z64Pos, expected}) {
        if (at == UINT64_MAX || at > size || size - at < kZip64EndSize) continue;
        if (!archive.readExact(at, z64, sizeof z64)) return fail(ZipError::ReadFailed);
        if (get32(z64) == kZip64EndSig) {
          // The 64-bit total entry count, directory size and directory offset replace the 16-bit
          // and 32-bit values of the classic record.
          entryCount = get64(z64 + 32);
          cdSize = get64(z64 + 40);
          cdOffset = get64(z64 + 48);
          cdEnd = at;
          found = true;
          break;
        }
      }
      if (!found) return fail(ZipError::Corrupt);
    }
  }

  if (cdSize > cdEnd) return fail(ZipError::Corrupt);
  // The start of the directory comes from its end and its size, not from its stated offset, so the
  // difference between the two measures the prefix. For example, a directory stated at 5000 but
  // found at 6000 gives bias_ 1000. A stated offset past the real start would make the bias
  // negative, so it fails as Corrupt.
  const uint64_t cdStart = cdEnd - cdSize;
  if (cdOffset > cdStart) return fail(ZipError::Corrupt);
  // Each central header takes at least 46 bytes, so more entries than cdSize / 46 cannot fit. This
  // check also bounds the reserve below.
  if (entryCount > cdSize / kCentralHeaderSize) return fail(ZipError::Corrupt);

  ZipReader reader(archive);
  reader.bias_ = cdStart - cdOffset;
  // Entry data must end before the directory starts. extract checks each local header and each
  // data range against this limit.
  reader.dataLimit_ = cdStart;

  std::string cd(static_cast<size_t>(cdSize), '\0');
  if (!archive.readExact(cdStart, cd.data(), cd.size())) return fail(ZipError::ReadFailed);
  const auto* p = reinterpret_cast<const unsigned char*>(cd.data());
  size_t pos = 0;
  reader.entries_.reserve(static_cast<size_t>(entryCount));
  for (uint64_t n = 0; n < entryCount; ++n) {
    // Each record must lie wholly inside the buffer before its fields are read. The subtractions
    // cannot wrap, because pos never goes past cd.size().
    if (cd.size() - pos < kCentralHeaderSize || get32(p + pos) != kCentralHeaderSig) return fail(ZipError::Corrupt);
    const unsigned char* h = p + pos;
    const size_t nameLength = get16(h + 28);
    const size_t extraLength = get16(h + 30);
    const size_t commentLength = get16(h + 32);
    if (cd.size() - pos - kCentralHeaderSize < nameLength + extraLength + commentLength)
      return fail(ZipError::Corrupt);

    ZipEntry entry;
    entry.versionMadeBy = get16(h + 4);
    entry.flags = get16(h + 8);
    entry.method = get16(h + 10);
    entry.modified.time = get16(h + 12);
    entry.modified.date = get16(h + 14);
    entry.crc32 = get32(h + 16);
    // These are the 32-bit values. A value of 0xFFFFFFFF is replaced from the ZIP64 extra field
    // below.
    entry.compressedSize = get32(h + 20);
    entry.uncompressedSize = get32(h + 24);
    entry.externalAttributes = get32(h + 38);
    entry.localHeaderOffset = get32(h + 42);
    const std::string_view rawName(reinterpret_cast<const char*>(h + kCentralHeaderSize), nameLength);

    std::string_view unicodePath;
    const unsigned char* x = h + kCentralHeaderSize + nameLength;
    const unsigned char* xEnd = x + extraLength;
    // Walks the extra field as blocks of id, length and data. A block whose length runs past the
    // end stops the walk without failing, and a trailing piece shorter than 4 bytes is ignored.
    while (xEnd - x >= 4) {
      const uint16_t id = get16(x);
      const size_t len = get16(x + 2);
      const unsigned char* d = x + 4;
      if (static_cast<size_t>(xEnd - d) < len) break;
      if (id == kZip64ExtraId) {
        // Only the fields whose 32-bit value is saturated are present, in this order.
        const unsigned char* q = d;
        const unsigned char* qEnd = d + len;
        // For example, a 2 MB file at offset 5 GB has only its offset saturated, so the block
        // holds one 8-byte value and take() uses it for localHeaderOffset alone. A saturated field
        // with fewer than 8 bytes left fails the archive as Corrupt.
        auto take = [&](uint64_t& field) {
          if (field != 0xFFFFFFFF) return true;
          if (qEnd - q < 8) return false;
          field = get64(q);
          q += 8;
          return true;
        };
        if (!take(entry.uncompressedSize) || !take(entry.compressedSize) || !take(entry.localHeaderOffset))
          return fail(ZipError::Corrupt);
      } else if (id == 0x7075 && len >= 5 && d[0] == 1) {
        const auto nameCrc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(rawName.data()), static_cast<uInt>(rawName.size())));
        if (get32(d + 1) == nameCrc) unicodePath = std::string_view(reinterpret_cast<const char*>(d + 5), len - 5);
      }
      x = d + len;
    }
    entry.name = decodeName(rawName, entry.flags, unicodePath);
    reader.entries_.push_back(std::move(entry));
    // Moves past the fixed header, the name, the extra field and the entry comment; the comment is
    // skipped without being read.
    pos += kCentralHeaderSize + nameLength + extraLength + commentLength;
  }
  return reader;
}

// Searches in directory order, so with duplicate names the first entry is returned. The comparison
// is exact against the decoded name, including case and the slash form.
const ZipEntry* ZipReader::find(std::wstring_view name) const {
  for (const auto& e : entries_)
    if (e.name == name) return &e;
  return nullptr;
}

// Buffers and the decompressor, allocated on the first extraction and reused:
// small entries then cost no allocation and no decompressor set-up each.
struct ZipReader::Scratch {
  // Two buffers of kZipBufferSize bytes: extract reads compressed data into in and inflates into
  // out.
  std::unique_ptr<unsigned char[]> in{new unsigned char[kZipBufferSize]};
  std::unique_ptr<unsigned char[]> out{new unsigned char[kZipBufferSize]};
  z_stream z{};
  bool inflating = false;
  ~Scratch() {
    if (inflating) inflateEnd(&z);
  }
  bool startInflate() {
    // Uses raw deflate (negative window bits) because ZIP entries carry no zlib header. A stream
    // that is already set up is only reset. If init fails, inflating stays false, so the
    // destructor never ends a stream that was not started.
    if (inflating) return inflateReset(&z) == Z_OK;
    inflating = inflateInit2(&z, -MAX_WBITS) == Z_OK;
    return inflating;
  }
};

ZipReader::ZipReader(ByteReader& archive) : archive_(&archive) {}
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;
ZipReader::~ZipReader() = default;

// Checks the entry and the header bounds, then gets the local header together with the start of
// the data in one read. The data then goes straight to emit when stored, or through inflate when
// deflated. Where the data starts comes from the local header's own name and extra lengths, which
// can differ from the central directory's. The sizes, CRC and method still come from the central
// directory entry.
ZipError ZipReader::extract(const ZipEntry& entry, ByteWriter& out, const ZipProgress& progress) const {
  if (entry.flags & kFlagEncrypted) return ZipError::Unsupported;
  if (entry.method != kMethodStored && entry.method != kMethodDeflate) return ZipError::Unsupported;
  const uint64_t headerPos = entry.localHeaderOffset + bias_;
  // The first test catches a uint64_t wrap-around when bias_ is added.
  if (headerPos < entry.localHeaderOffset || headerPos >= dataLimit_) return ZipError::Corrupt;
  if (!scratch_) scratch_ = std::make_unique<Scratch>();
  unsigned char* in = scratch_->in.get();

  // One read brings the local header and, for most entries, all their data.
  const size_t firstRead = static_cast<size_t>(std::min<uint64_t>(kZipBufferSize, dataLimit_ - headerPos));
  if (firstRead < kLocalHeaderSize) return ZipError::Corrupt;
  auto got = archive_->readAt(headerPos, in, firstRead);
  if (!got) return ZipError::ReadFailed;
  if (*got < kLocalHeaderSize) return ZipError::Corrupt;
  if (get32(in) != kLocalHeaderSig) return ZipError::Corrupt;
  // The name length is at offset 26 and the extra length at offset 28. For example, a 10-byte name
  // and no extra field put the data 40 bytes after the header.
  const uint64_t headerLength = kLocalHeaderSize + uint64_t{get16(in + 26)} + get16(in + 28);
  const uint64_t dataPos = headerPos + headerLength;
  // compressedSize is compared with the room that remains instead of being added to dataPos, so a
  // huge declared size cannot wrap past the limit.
  if (dataPos > dataLimit_ || entry.compressedSize > dataLimit_ - dataPos) return ZipError::Corrupt;
  // Data already in the buffer, beyond the header.
  size_t buffered = headerLength < *got ? static_cast<size_t>(*got - headerLength) : 0;
  // For example, a 1000-byte entry with a 40-byte header leaves buffered 1000 at bufferedAt 40.
  // The min with compressedSize drops any bytes of the next entry that the read brought in.
  size_t bufferedAt = static_cast<size_t>(std::min<uint64_t>(headerLength, *got));
  buffered = static_cast<size_t>(std::min<uint64_t>(buffered, entry.compressedSize));

  uLong crc = crc32(0, nullptr, 0);
  uint64_t produced = 0;
  uint64_t consumed = 0;  // compressed bytes taken so far
  // Next chunk of compressed data: first what the header read brought along.
  auto nextInput = [&](const unsigned char*& data, size_t& n) -> ZipError {
    if (buffered > 0) {
      data = in + bufferedAt;
      n = buffered;
      buffered = 0;
    } else {
      n = static_cast<size_t>(std::min<uint64_t>(kZipBufferSize, entry.compressedSize - consumed));
      if (n > 0 && !archive_->readExact(dataPos + consumed, in, n)) return ZipError::ReadFailed;
      data = in;
    }
    consumed += n;
    return ZipError::None;
  };
  // The size is checked before the write, so an entry that inflates to more than it declared stops
  // at the first chunk that goes over. The CRC and the progress count only bytes that were
  // written.
  auto emit = [&](const unsigned char* data, size_t n) -> ZipError {
    if (n > entry.uncompressedSize - produced) return ZipError::SizeMismatch;
    if (!out.write(data, n)) return ZipError::WriteFailed;
    crc = crc32(crc, data, static_cast<uInt>(n));
    produced += n;
    if (progress && !progress(produced)) return ZipError::Cancelled;
    return ZipError::None;
  };

  if (entry.method == kMethodStored) {
    // Stored data must have equal sizes. A zero-length entry skips the loop and goes straight to
    // the final checks.
    if (entry.compressedSize != entry.uncompressedSize) return ZipError::SizeMismatch;
    while (consumed < entry.compressedSize) {
      const unsigned char* data;
      size_t n;
      if (auto e = nextInput(data, n); e != ZipError::None) return e;
      if (auto e = emit(data, n); e != ZipError::None) return e;
    }
  } else {
    if (!scratch_->startInflate()) return ZipError::Corrupt;
    z_stream& z = scratch_->z;
    unsigned char* buf = scratch_->out.get();
    int rc = Z_OK;
    // Input is refilled only after inflate has used all of it. Running out of compressed bytes
    // before Z_STREAM_END means the stream was cut short.
    while (rc != Z_STREAM_END) {
      if (z.avail_in == 0) {
        if (consumed >= entry.compressedSize) return ZipError::Corrupt;  // the data ended inside the stream
        const unsigned char* data;
        size_t n;
        if (auto e = nextInput(data, n); e != ZipError::None) return e;
        z.next_in = const_cast<unsigned char*>(data);
        z.avail_in = static_cast<uInt>(n);
      }
      z.next_out = buf;
      z.avail_out = static_cast<uInt>(kZipBufferSize);
      rc = inflate(&z, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END) return ZipError::Corrupt;
      const size_t n = kZipBufferSize - z.avail_out;
      // inflate returned Z_OK with input left but produced nothing into a fully free buffer. The
      // loop stops here as Corrupt instead of calling inflate again in the same state.
      if (n == 0 && rc == Z_OK && z.avail_in != 0) return ZipError::Corrupt;
      if (auto e = emit(buf, n); e != ZipError::None) return e;
    }
  }
  // Both checks run after the data ends. Only the low 32 bits of the CRC are compared, because
  // zlib's uLong may be wider.
  if (produced != entry.uncompressedSize) return ZipError::SizeMismatch;
  if (static_cast<uint32_t>(crc) != entry.crc32) return ZipError::CrcMismatch;
  return ZipError::None;
}

}  // namespace qx
