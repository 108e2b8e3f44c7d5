#pragma once
// Files and folders through Win32. Paths of 260 characters or more get the
// "\\?\" form here, so that no file operation is cut short by MAX_PATH.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_io.h"
#include "core/zip.h"
#include "platform/handle.h"

namespace qx::platform {

// The "\\?\" (or "\\?\UNC\") form of a full path of 260 characters or more;
// shorter paths and relative ones are returned as they are.
std::wstring extendedPath(std::wstring_view path);

class FileReader final : public ByteReader {
 public:
  // Others may read the file but not write it while it is open.
  static std::optional<FileReader> open(std::wstring_view path);
  uint64_t size() const override { return size_; }
  std::optional<size_t> readAt(uint64_t offset, void* buffer, size_t n) override;

 private:
  FileReader(UniqueHandle h, uint64_t size) : handle_(std::move(h)), size_(size) {}
  UniqueHandle handle_;
  uint64_t size_;
};

class FileWriter final : public ByteWriter {
 public:
  // Creates or replaces the file.
  static std::optional<FileWriter> create(std::wstring_view path);
  using ByteWriter::write;
  bool write(const void* data, size_t n) override;
  uint64_t position() const override { return position_; }
  bool writeAt(uint64_t offset, const void* data, size_t n) override;
  HANDLE handle() const { return handle_.get(); }
  // False when anything failed since creation.
  bool close();

 private:
  explicit FileWriter(UniqueHandle h) : handle_(std::move(h)) {}
  UniqueHandle handle_;
  uint64_t position_ = 0;
  bool failed_ = false;
};

bool pathExists(std::wstring_view path);
bool fileExists(std::wstring_view path);    // exists and is not a folder
bool folderExists(std::wstring_view path);
// Creates one folder level. Fails when it exists already (so that a caller can
// take a folder atomically), unless `okIfExists`.
bool createFolder(std::wstring_view path, bool okIfExists = false);
bool deleteFile(std::wstring_view path);
bool removeFolder(std::wstring_view path);
std::optional<DWORD> fileAttributes(std::wstring_view path);
bool setFileAttributes(std::wstring_view path, DWORD attributes);
bool copyFile(std::wstring_view from, std::wstring_view to);
std::optional<uint64_t> fileSize(std::wstring_view path);

std::optional<std::string> readFileBytes(std::wstring_view path);
bool writeFileBytes(std::wstring_view path, std::string_view bytes);

struct FolderItem {
  std::wstring name;
  DWORD attributes = 0;
  bool isFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};
// Entries of a folder matching a wildcard pattern, without "." and "..", in
// the order the file system lists them.
std::vector<FolderItem> listFolder(std::wstring_view folder, std::wstring_view pattern = L"*");

// The user's temporary folder, without a trailing backslash.
std::wstring tempFolder();
// Full path of the running program.
std::wstring moduleFileName();
// The folder part of a path (without trailing backslash) and the name part.
std::wstring parentPath(std::wstring_view path);
std::wstring fileName(std::wstring_view path);

// Applies a ZIP entry's stored time (local time) as the file's last-write time.
bool setLastWriteTime(HANDLE file, const DosDateTime& time);

// What a file written from an archive entry takes over from the entry. Applied
// through the open handle in one call, after the last write (a later write
// would move the last-write time again) and before the handle is closed.
struct FileStamp {
  std::optional<DosDateTime> lastWrite;  // the entry's stored time, read as local time
  bool creationNow = false;              // the creation time becomes the current time
  std::optional<DWORD> attributes;       // FILE_ATTRIBUTE_* bits; 0 means normal
};
// False when the system refused; nothing to apply is success.
bool stampFile(HANDLE file, const FileStamp& stamp);

// Text of a system error code, without the trailing line break.
std::wstring systemErrorText(DWORD code);

// The long form of a path, every 8.3 short name replaced by its long name.
// The empty text when the path does not exist; the path unchanged when the
// system cannot answer for another reason (a folder that may not be listed).
std::wstring longPathName(std::wstring_view path);

// Free bytes on a volume for the calling user (disk quotas count), given a
// folder on it such as "C:\\". Nothing when the system cannot tell.
std::optional<uint64_t> freeBytesForUser(std::wstring_view folder);

// The system's ANSI code page, both ways.
std::wstring fromAnsi(std::string_view bytes);
std::string toAnsi(std::wstring_view text);

}  // namespace qx::platform
