#pragma once
// Byte sources and sinks for the archive code. The core reads and writes only
// through these, so that it runs over memory in tests and fuzzers, over stdio
// files in the builder, and over Win32 file handles in the engine.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  virtual uint64_t size() const = 0;
  // Up to `n` bytes at `offset`; fewer only at the end. Nothing on an I/O error.
  virtual std::optional<size_t> readAt(uint64_t offset, void* buffer, size_t n) = 0;

  // Exactly `n` bytes or false.
  bool readExact(uint64_t offset, void* buffer, size_t n);
};

class ByteWriter {
 public:
  virtual ~ByteWriter() = default;
  // Appends at the end.
  virtual bool write(const void* data, size_t n) = 0;
  // Number of bytes written so far.
  virtual uint64_t position() const = 0;
  // Overwrites bytes already written (for headers whose sizes are known late).
  virtual bool writeAt(uint64_t offset, const void* data, size_t n) = 0;

  bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
};

class MemoryReader final : public ByteReader {
 public:
  explicit MemoryReader(std::string_view bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  std::optional<size_t> readAt(uint64_t offset, void* buffer, size_t n) override;

 private:
  std::string_view bytes_;
};

class MemoryWriter final : public ByteWriter {
 public:
  using ByteWriter::write;
  bool write(const void* data, size_t n) override;
  uint64_t position() const override { return bytes_.size(); }
  bool writeAt(uint64_t offset, const void* data, size_t n) override;
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// A range of another reader, seen as a reader of its own.
class SliceReader final : public ByteReader {
 public:
  SliceReader(ByteReader& base, uint64_t offset, uint64_t length);
  uint64_t size() const override { return length_; }
  std::optional<size_t> readAt(uint64_t offset, void* buffer, size_t n) override;

 private:
  ByteReader& base_;
  uint64_t offset_;
  uint64_t length_;
};

// stdio files: used by the builder and the tests, on Linux and on Windows.
class StdFileReader final : public ByteReader {
 public:
  static std::optional<StdFileReader> open(const std::filesystem::path& path);
  StdFileReader(StdFileReader&& other) noexcept;
  StdFileReader& operator=(StdFileReader&&) = delete;
  ~StdFileReader() override;
  uint64_t size() const override { return size_; }
  std::optional<size_t> readAt(uint64_t offset, void* buffer, size_t n) override;

 private:
  StdFileReader(std::FILE* f, uint64_t size) : file_(f), size_(size) {}
  std::FILE* file_;
  uint64_t size_;
};

class StdFileWriter final : public ByteWriter {
 public:
  static std::optional<StdFileWriter> create(const std::filesystem::path& path);
  StdFileWriter(StdFileWriter&& other) noexcept;
  StdFileWriter& operator=(StdFileWriter&&) = delete;
  ~StdFileWriter() override;
  using ByteWriter::write;
  bool write(const void* data, size_t n) override;
  uint64_t position() const override { return position_; }
  bool writeAt(uint64_t offset, const void* data, size_t n) override;
  // Flushes and closes; false when anything failed since creation.
  bool close();

 private:
  explicit StdFileWriter(std::FILE* f) : file_(f) {}
  std::FILE* file_;
  uint64_t position_ = 0;
  bool failed_ = false;
};

bool readWholeFile(const std::filesystem::path& path, std::string& bytes);
bool writeWholeFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace qx
