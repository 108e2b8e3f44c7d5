#pragma once
// ZIP archives: the reader the engine unpacks with and the writer the builder
// packs with. Stored and deflate entries, ZIP64 records, data descriptors.
// Extraction streams through fixed-size buffers and checks every entry against
// its CRC-32 and declared size.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_io.h"

namespace qx {

enum class ZipError {
  None,
  ReadFailed,    // the archive could not be read
  NotAnArchive,  // no end-of-central-directory record
  Corrupt,       // a record or the compressed data is damaged
  Unsupported,   // encrypted, or a compression method other than stored and deflate
  CrcMismatch,   // the extracted bytes do not match the stored CRC-32
  SizeMismatch,  // the extracted bytes are more or fewer than declared
  WriteFailed,   // the destination refused the bytes
  Cancelled,     // the progress callback asked to stop
  TooLarge,      // (writer) over the limits of a package
};

const char* zipErrorText(ZipError e);

// MS-DOS date and time as ZIP stores them (local time, two-second steps).
struct DosDateTime {
  uint16_t date = 0x21;  // 1980-01-01
  uint16_t time = 0;

  static DosDateTime fromCivil(int year, int month, int day, int hour, int minute, int second);
  int year() const { return 1980 + (date >> 9); }
  int month() const { return (date >> 5) & 0x0F; }
  int day() const { return date & 0x1F; }
  int hour() const { return time >> 11; }
  int minute() const { return (time >> 5) & 0x3F; }
  int second() const { return (time & 0x1F) * 2; }
};

struct ZipEntry {
  std::wstring name;          // UTF-8 when flagged, else code page 437
  uint16_t versionMadeBy = 0;
  uint16_t flags = 0;
  uint16_t method = 0;
  DosDateTime modified;
  uint32_t crc32 = 0;
  uint64_t compressedSize = 0;
  uint64_t uncompressedSize = 0;
  uint64_t localHeaderOffset = 0;
  uint32_t externalAttributes = 0;

  bool isDirectory() const { return !name.empty() && (name.back() == L'/' || name.back() == L'\\'); }
  // The host the entry was made on: 0 MS-DOS/Windows (FAT), 3 Unix, ...
  uint8_t hostSystem() const { return static_cast<uint8_t>(versionMadeBy >> 8); }
  // Read-only, hidden, system, folder, archive: the low byte, meaningful from a DOS/Windows host.
  uint8_t dosAttributes() const { return static_cast<uint8_t>(externalAttributes & 0xFF); }
};

// Called with the bytes written so far; false stops the extraction (Cancelled).
using ZipProgress = std::function<bool(uint64_t written)>;

class ZipReader {
 public:
  // Reads the central directory. The reader must outlive the ZipReader.
  static std::optional<ZipReader> open(ByteReader& archive, ZipError* error = nullptr);

  const std::vector<ZipEntry>& entries() const { return entries_; }
  // Exact name match (entry names are compared as stored).
  const ZipEntry* find(std::wstring_view name) const;

  // Streams the entry's bytes into `out`, verifying size and CRC-32. On any
  // failure part of the bytes may have been written: the caller discards them.
  // The buffers and the decompressor are kept from one entry to the next, so
  // one reader extracts on one thread at a time.
  ZipError extract(const ZipEntry& entry, ByteWriter& out, const ZipProgress& progress = {}) const;

  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;
  ~ZipReader();

 private:
  struct Scratch;
  explicit ZipReader(ByteReader& archive);
  ByteReader* archive_;
  mutable std::unique_ptr<Scratch> scratch_;
  std::vector<ZipEntry> entries_;
  uint64_t bias_ = 0;         // bytes in front of the archive (self-extracting stubs)
  uint64_t dataLimit_ = 0;    // entry data ends before the central directory
};

struct ZipFileInfo {
  std::wstring name;  // "/" separated; a trailing "/" makes a folder entry
  DosDateTime modified;
  uint32_t externalAttributes = 0x20;  // FILE_ATTRIBUTE_ARCHIVE
  int level = 6;                       // deflate level; 0 stores
};

class ZipWriter {
 public:
  // Writes an archive at the writer's current end; offsets are relative to it.
  explicit ZipWriter(ByteWriter& out);

  ZipError addFile(const ZipFileInfo& info, ByteReader& content, const ZipProgress& progress = {});
  ZipError addFolder(const ZipFileInfo& info);
  // Central directory and end records; ZIP64 records when the entry count needs them.
  ZipError finish(std::string_view comment = {});
  uint64_t bytesWritten() const { return out_.position() - base_; }

 private:
  struct Written {
    std::string name;
    uint16_t flags;
    uint16_t method;
    DosDateTime modified;
    uint32_t crc32;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    uint32_t localHeaderOffset;
    uint32_t externalAttributes;
  };
  ZipError writeEntry(const ZipFileInfo& info, ByteReader* content, const ZipProgress& progress);

  ByteWriter& out_;
  uint64_t base_;
  std::vector<Written> written_;
  bool finished_ = false;
};

// The deflate level for a file's content: 0 (stored) when a sample of it does
// not compress, so that data that is already compressed (media, archives,
// signed binaries' resources) costs no inflate on extraction; else `level`.
int chooseDeflateLevel(ByteReader& content, int level = 6);

// Buffer size of extraction and compression: large enough for fast streaming,
// fixed whatever the entry's size.
inline constexpr size_t kZipBufferSize = 256 * 1024;

}  // namespace qx
