// The ZIP reader over arbitrary bytes: open, then extract every entry into a
// destination that refuses to grow past a limit. Extraction must never hand
// out more bytes than an entry declares, and must report success only for
// exactly the declared bytes.
#include <cstdint>
#include <cstdlib>

#include "core/archive_names.h"
#include "core/zip.h"

namespace {

constexpr uint64_t kLimit = 8 << 20;

class CappedWriter final : public qx::ByteWriter {
 public:
  using ByteWriter::write;
  bool write(const void*, size_t n) override {
    if (n > kLimit - written_) return false;
    written_ += n;
    return true;
  }
  uint64_t position() const override { return written_; }
  bool writeAt(uint64_t, const void*, size_t) override { return false; }

 private:
  uint64_t written_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qx::MemoryReader in(std::string_view(reinterpret_cast<const char*>(data), size));
  qx::ZipError error = qx::ZipError::None;
  auto reader = qx::ZipReader::open(in, &error);
  if (!reader) {
    if (error == qx::ZipError::None) std::abort();
    return 0;
  }
  for (const auto& entry : reader->entries()) {
    if (qx::isSafeArchiveName(entry.name)) {
      // A safe name never climbs out, starts at a root or names a stream.
      const std::wstring path = qx::archiveNameToRelativePath(entry.name);
      if (path.empty() || path[0] == L'\\' || path.find(L':') != std::wstring::npos) std::abort();
      if (path == L".." || path.starts_with(L"..\\") || path.find(L"\\..\\") != std::wstring::npos ||
          path.ends_with(L"\\.."))
        std::abort();
    }
    CappedWriter out;
    const qx::ZipError e = reader->extract(entry, out);
    if (out.position() > entry.uncompressedSize) std::abort();
    if (e == qx::ZipError::None && out.position() != entry.uncompressedSize) std::abort();
  }
  return 0;
}
