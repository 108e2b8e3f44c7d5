/*
 * Implements byte readers over memory, over a slice of another reader and over stdio files, plus
 * whole-file helpers. A reader returns a short count only at the end and nothing on an I/O error,
 * and readExact turns either case into false. StdFileWriter tracks its own position and a sticky
 * failure flag, so once a write fails, every later write, writeAt and close returns false.
 */
#include "core/byte_io.h"

#include <cstring>

namespace qx {

namespace {

std::FILE* openFile(const std::filesystem::path& path, bool forWriting) {
#ifdef _WIN32
  // "w+b" creates or truncates the file and also allows reading back; binary mode avoids newline
  // translation.
  return _wfopen(path.c_str(), forWriting ? L"w+b" : L"rb");
#else
  return std::fopen(path.c_str(), forWriting ? "w+b" : "rb");
#endif
}

bool seekTo(std::FILE* f, uint64_t offset) {
#ifdef _WIN32
  // The 64-bit seek lets offsets past 2 GiB work on Windows, where long is 32 bits.
  return _fseeki64(f, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
  return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

}  // namespace

bool ByteReader::readExact(uint64_t offset, void* buffer, size_t n) {
  auto got = readAt(offset, buffer, n);
  return got && *got == n;
}

std::optional<size_t> MemoryReader::readAt(uint64_t offset, void* buffer, size_t n) {
  // An offset at or past the end reads zero bytes instead of failing.
  if (offset >= bytes_.size()) return size_t{0};
  const size_t avail = bytes_.size() - static_cast<size_t>(offset);
  const size_t count = n < avail ? n : avail;
  if (count) std::memcpy(buffer, bytes_.data() + offset, count);
  return count;
}

bool MemoryWriter::write(const void* data, size_t n) {
  bytes_.append(static_cast<const char*>(data), n);
  return true;
}

bool MemoryWriter::writeAt(uint64_t offset, const void* data, size_t n) {
  // The test uses a subtraction so offset + n cannot overflow, and writeAt can only overwrite:
  // with size 10, offset 8 and n 3, the check 3 > 2 rejects the call.
  if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
  std::memcpy(bytes_.data() + offset, data, n);
  return true;
}

SliceReader::SliceReader(ByteReader& base, uint64_t offset, uint64_t length)
    : base_(base), offset_(offset), length_(length) {
  const uint64_t baseSize = base.size();
  // The slice is clamped to the base: with a base size of 100, offset 120 and length 50 give
  // offset 100 and length 0, while offset 90 and length 50 give length 10.
  if (offset_ > baseSize) offset_ = baseSize;
  if (length_ > baseSize - offset_) length_ = baseSize - offset_;
}

std::optional<size_t> SliceReader::readAt(uint64_t offset, void* buffer, size_t n) {
  if (offset >= length_) return size_t{0};
  const uint64_t avail = length_ - offset;
  // Reads are clipped at the slice's end so they never spill into the rest of the base.
  return base_.readAt(offset_ + offset, buffer, n < avail ? n : static_cast<size_t>(avail));
}

std::optional<StdFileReader> StdFileReader::open(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return std::nullopt;
  std::FILE* f = openFile(path, false);
  if (!f) return std::nullopt;
  // The size is read once here; readAt stops at it even if the file grows later.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    std::fclose(f);
    return std::nullopt;
  }
  return StdFileReader(f, size);
}

StdFileReader::StdFileReader(StdFileReader&& other) noexcept : file_(other.file_), size_(other.size_) {
  // The moved-from reader gives up the handle so that only one destructor closes it.
  other.file_ = nullptr;
}

StdFileReader::~StdFileReader() {
  if (file_) std::fclose(file_);
}

std::optional<size_t> StdFileReader::readAt(uint64_t offset, void* buffer, size_t n) {
  if (offset >= size_) return size_t{0};
  if (!seekTo(file_, offset)) return std::nullopt;
  const size_t got = std::fread(buffer, 1, n, file_);
  // A short read with no error flag set means end of file, so the count is returned.
  if (got < n && std::ferror(file_)) return std::nullopt;
  return got;
}

std::optional<StdFileWriter> StdFileWriter::create(const std::filesystem::path& path) {
  std::FILE* f = openFile(path, true);
  if (!f) return std::nullopt;
  return StdFileWriter(f);
}

StdFileWriter::StdFileWriter(StdFileWriter&& other) noexcept
    : file_(other.file_), position_(other.position_), failed_(other.failed_) {
  other.file_ = nullptr;
}

StdFileWriter::~StdFileWriter() {
  if (file_) std::fclose(file_);
}

bool StdFileWriter::write(const void* data, size_t n) {
  if (!file_ || failed_) return false;
  if (n && std::fwrite(data, 1, n, file_) != n) {
    failed_ = true;
    return false;
  }
  // The position advances only after a complete fwrite.
  position_ += n;
  return true;
}

bool StdFileWriter::writeAt(uint64_t offset, const void* data, size_t n) {
  if (!file_ || failed_ || offset > position_ || n > position_ - offset) return false;
  // Seeking back to position_ afterwards makes the next write append at the end again.
  const bool ok = seekTo(file_, offset) && std::fwrite(data, 1, n, file_) == n && seekTo(file_, position_);
  if (!ok) failed_ = true;
  return ok;
}

bool StdFileWriter::close() {
  // A second close, or a close after a move, only reports the failure flag.
  if (!file_) return !failed_;
  const bool flushed = std::fflush(file_) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return flushed && closed && !failed_;
}

bool readWholeFile(const std::filesystem::path& path, std::string& bytes) {
  auto reader = StdFileReader::open(path);
  if (!reader) return false;
  bytes.resize(static_cast<size_t>(reader->size()));
  // readExact fails if the file shrank after its size was taken.
  return reader->readExact(0, bytes.data(), bytes.size());
}

bool writeWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  auto writer = StdFileWriter::create(path);
  // If the write fails, close is skipped and the destructor still closes the file, but the result
  // is false.
  return writer && writer->write(bytes) && writer->close();
}

}  // namespace qx
