/*
 * Writes an archive entry by entry. Each local header goes out with zero CRC and sizes, the
 * content is streamed either stored or through raw deflate while its CRC-32 and sizes are counted,
 * and then those header fields are overwritten in place. Each entry's Written record stays in
 * written_ until finish builds the central directory from them. finish adds ZIP64 end records when
 * the entry count needs them, then the classic end record. Offsets count from base_, and no entry
 * is accepted after finish.
 */
#include <zlib.h>

#include <memory>
#include <string>

#include "core/text.h"
#include "core/zip.h"
#include "core/zip_format.h"

namespace qx {

using namespace zipfmt;

namespace {

// Version 2.0 (deflate), made on MS-DOS/Windows: readers apply the external
// attributes as DOS attribute bits.
constexpr uint16_t kVersionMadeBy = 20;
// The ZIP64 end record written by finish states version 45 on its own.
constexpr uint16_t kVersionNeeded = 20;
constexpr uint64_t kMax32 = 0xFFFFFFFFull;

// Owns one raw deflate stream for one entry. ready records whether init succeeded, so deflateEnd
// runs only on a stream that was started.
struct DeflateStream {
  z_stream z{};
  bool ready = false;
  explicit DeflateStream(int level) {
    ready = deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~DeflateStream() {
    if (ready) deflateEnd(&z);
  }
};

// A name made only of ASCII bytes reads the same in code page 437 and in UTF-8. So the UTF-8 flag
// is set only for names containing a byte of 0x80 or above.
bool isAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

// Compresses at most the first 128 KiB at level 1 and compares the sizes. For example, a
// 100000-byte sample must pack below 97000 bytes to keep `level`; 97000 or more gives 0. A sample
// under 512 bytes, a failed read or a failed compress2 leaves `level` unchanged.
int chooseDeflateLevel(ByteReader& content, int level) {
  constexpr size_t kSample = 128 * 1024;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(content.size(), kSample));
  if (n < 512) return level;  // too small to tell, and too small to matter
  std::string sample(n, '\0');
  if (!content.readExact(0, sample.data(), n)) return level;
  uLongf packedSize = compressBound(static_cast<uLong>(n));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(sample.data()),
                static_cast<uLong>(n), 1) != Z_OK)
    return level;
  // Less than 3% saved: not worth inflating.
  return packedSize * 100 >= n * 97 ? 0 : level;
}

ZipWriter::ZipWriter(ByteWriter& out) : out_(out), base_(out.position()) {}

ZipError ZipWriter::addFile(const ZipFileInfo& info, ByteReader& content, const ZipProgress& progress) {
  return writeEntry(info, &content, progress);
}

ZipError ZipWriter::addFolder(const ZipFileInfo& info) {
  ZipFileInfo folder = info;
  // Adds the slash when it is missing, and bit 0x10 marks the entry as a directory. With no
  // content, the entry is stored with CRC and sizes of zero.
  if (folder.name.empty() || folder.name.back() != L'/') folder.name += L'/';
  folder.externalAttributes |= 0x10;  // FILE_ATTRIBUTE_DIRECTORY
  return writeEntry(folder, nullptr, {});
}

ZipError ZipWriter::writeEntry(const ZipFileInfo& info, ByteReader* content, const ZipProgress& progress) {
  if (finished_) return ZipError::WriteFailed;
  // Backslashes become '/' after the name is converted to UTF-8. A name longer than 65535 bytes
  // cannot fit the 16-bit length field.
  std::string name = text::toUtf8(info.name);
  for (auto& c : name)
    if (c == '\\') c = '/';
  if (name.empty() || name.size() > 0xFFFF) return ZipError::TooLarge;

  // Offsets are 32-bit and no ZIP64 extra field is written, so each entry must start within 4 GiB
  // of base_.
  const uint64_t headerPos = out_.position() - base_;
  if (headerPos > kMax32) return ZipError::TooLarge;
  const bool store = content == nullptr || info.level == 0;
  Written w{name,
            static_cast<uint16_t>(isAscii(name) ? 0 : kFlagUtf8),
            store ? kMethodStored : kMethodDeflate,
            info.modified,
            0,
            0,
            0,
            static_cast<uint32_t>(headerPos),
            info.externalAttributes};

  // The local header is written first with zero CRC and sizes and patched
  // once the data is written, so that no data descriptor is needed.
  std::string header;
  put32(header, kLocalHeaderSig);
  put16(header, kVersionNeeded);
  put16(header, w.flags);
  put16(header, w.method);
  put16(header, w.modified.time);
  put16(header, w.modified.date);
  // The CRC, the compressed size and the uncompressed size take the 12 bytes that start 14 bytes
  // into the header.
  put32(header, 0);
  put32(header, 0);
  put32(header, 0);
  // The extra field length is 0, because no ZIP64 or other extra data is written.
  put16(header, static_cast<uint16_t>(name.size()));
  put16(header, 0);
  header += name;
  // This is an absolute position, because writeAt uses the writer's own positions and not
  // positions relative to base_.
  const uint64_t headerAbs = out_.position();
  if (!out_.write(header)) return ZipError::WriteFailed;

  uLong crc = crc32(0, nullptr, 0);
  uint64_t readTotal = 0;
  uint64_t writtenTotal = 0;
  if (content != nullptr) {
    std::unique_ptr<unsigned char[]> in(new unsigned char[kZipBufferSize]);
    std::unique_ptr<unsigned char[]> outBuf;
    std::unique_ptr<DeflateStream> deflater;
    if (!store) {
      outBuf.reset(new unsigned char[kZipBufferSize]);
      deflater = std::make_unique<DeflateStream>(info.level);
      if (!deflater->ready) return ZipError::WriteFailed;
    }
    const uint64_t total = content->size();
    bool done = false;
    while (!done) {
      // Reads by explicit offset, and a short read fails the entry. An empty file still passes
      // through once with want 0, so the deflate stream is finished.
      const size_t want = static_cast<size_t>(std::min<uint64_t>(kZipBufferSize, total - readTotal));
      size_t got = 0;
      if (want) {
        auto r = content->readAt(readTotal, in.get(), want);
        if (!r || *r != want) return ZipError::ReadFailed;
        got = *r;
      }
      readTotal += got;
      crc = crc32(crc, in.get(), static_cast<uInt>(got));
      const bool last = readTotal == total;
      if (store) {
        if (got && !out_.write(in.get(), got)) return ZipError::WriteFailed;
        writtenTotal += got;
        done = last;
      } else {
        auto& z = deflater->z;
        z.next_in = in.get();
        z.avail_in = static_cast<uInt>(got);
        int rc;
        do {
          z.next_out = outBuf.get();
          z.avail_out = static_cast<uInt>(kZipBufferSize);
          // Z_FINISH is used for the chunk that reaches the end. The inner loop drains output
          // while deflate fills the whole buffer. On the last chunk it goes on until Z_STREAM_END,
          // so the final block is written.
          rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
          if (rc == Z_STREAM_ERROR) return ZipError::WriteFailed;
          const size_t n = kZipBufferSize - z.avail_out;
          if (n && !out_.write(outBuf.get(), n)) return ZipError::WriteFailed;
          writtenTotal += n;
        } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
        done = last;
      }
      // The header fields are 32-bit, so content or compressed output over 4 GiB ends the entry
      // with TooLarge.
      if (readTotal > kMax32 || writtenTotal > kMax32) return ZipError::TooLarge;
      if (progress && !progress(readTotal)) return ZipError::Cancelled;
    }
  }
  w.crc32 = static_cast<uint32_t>(crc);
  w.compressedSize = static_cast<uint32_t>(writtenTotal);
  w.uncompressedSize = static_cast<uint32_t>(readTotal);

  std::string sizes;
  put32(sizes, w.crc32);
  put32(sizes, w.compressedSize);
  put32(sizes, w.uncompressedSize);
  // Only an entry whose header patch succeeded is added to written_, so only such entries appear
  // in the central directory.
  if (!out_.writeAt(headerAbs + 14, sizes.data(), sizes.size())) return ZipError::WriteFailed;
  written_.push_back(std::move(w));
  return ZipError::None;
}

ZipError ZipWriter::finish(std::string_view comment) {
  // finished_ is set before any other check, so a second call is refused, and so is any entry
  // added after a failed finish.
  if (finished_) return ZipError::WriteFailed;
  finished_ = true;
  if (comment.size() > 0xFFFF) return ZipError::TooLarge;
  const uint64_t cdOffset = out_.position() - base_;
  std::string cd;
  for (const auto& w : written_) {
    put32(cd, kCentralHeaderSig);
    put16(cd, kVersionMadeBy);
    put16(cd, kVersionNeeded);
    put16(cd, w.flags);
    put16(cd, w.method);
    put16(cd, w.modified.time);
    put16(cd, w.modified.date);
    put32(cd, w.crc32);
    put32(cd, w.compressedSize);
    put32(cd, w.uncompressedSize);
    put16(cd, static_cast<uint16_t>(w.name.size()));
    put16(cd, 0);  // extra
    put16(cd, 0);  // comment
    put16(cd, 0);  // disk
    put16(cd, 0);  // internal attributes
    put32(cd, w.externalAttributes);
    put32(cd, w.localHeaderOffset);
    cd += w.name;
    // The directory is written in pieces of about 1 MiB, so its buffer does not grow with the
    // entry count.
    if (cd.size() >= (1u << 20)) {
      if (!out_.write(cd)) return ZipError::WriteFailed;
      cd.clear();
    }
  }
  if (!out_.write(cd)) return ZipError::WriteFailed;
  const uint64_t cdEnd = out_.position() - base_;
  const uint64_t cdSize = cdEnd - cdOffset;
  // The classic end record holds only a 32-bit size and offset, so the directory must end within 4
  // GiB of base_.
  if (cdEnd > kMax32) return ZipError::TooLarge;

  std::string tail;
  const uint64_t count = written_.size();
  // A count of exactly 0xFFFF already takes this path, because that value in the classic record
  // tells readers to look for ZIP64 counts. The record size written is 56 - 12, because the size
  // field leaves out the signature and itself.
  if (count >= 0xFFFF) {
    // More entries than the classic end record can count: ZIP64 end record and locator.
    put32(tail, kZip64EndSig);
    put64(tail, kZip64EndSize - 12);
    put16(tail, 45);
    put16(tail, 45);
    put32(tail, 0);
    put32(tail, 0);
    put64(tail, count);
    put64(tail, count);
    put64(tail, cdSize);
    put64(tail, cdOffset);
    // The locator gives disk 0, the offset of the ZIP64 end record (cdEnd, where it was just
    // written), and 1 disk in total.
    put32(tail, kZip64LocatorSig);
    put32(tail, 0);
    put64(tail, cdEnd);
    put32(tail, 1);
  }
  put32(tail, kEndOfCentralDirSig);
  put16(tail, 0);
  put16(tail, 0);
  // The counts saturate at 0xFFFF, which sends readers to the ZIP64 counts written above.
  put16(tail, static_cast<uint16_t>(std::min<uint64_t>(count, 0xFFFF)));
  put16(tail, static_cast<uint16_t>(std::min<uint64_t>(count, 0xFFFF)));
  put32(tail, static_cast<uint32_t>(cdSize));
  put32(tail, static_cast<uint32_t>(cdOffset));
  put16(tail, static_cast<uint16_t>(comment.size()));
  tail += comment;
  return out_.write(tail) ? ZipError::None : ZipError::WriteFailed;
}

}  // namespace qx
