/*
 * Wraps Win32 file, folder, time-stamp and text-conversion calls in small functions that return
 * optional values or success flags instead of error codes. Most calls that take a path pass it
 * through extendedPath first, so long full paths reach the system in the "\\?\" form. FileReader
 * and FileWriter each own an open handle. The writer counts its own end position and keeps a
 * sticky failure flag. readFileBytes and writeFileBytes build on the two classes to read or write
 * a whole file.
 */
#include "platform/files.h"

#include "platform/syscalls.h"

namespace qx::platform {

std::wstring extendedPath(std::wstring_view path) {
  // Only full drive paths (such as "C:\...") and UNC paths of MAX_PATH characters or more are
  // rewritten; shorter, relative or already prefixed paths come back unchanged.
  if (path.size() < MAX_PATH || path.starts_with(L"\\\\?\\")) return std::wstring(path);
  const bool unc = path.starts_with(L"\\\\");
  const bool drive = path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
  if (!unc && !drive) return std::wstring(path);
  // The "\\?\" form is taken literally by the system: resolve "." and ".." and
  // "/" first, as the normal form would have done.
  std::wstring full(32768, L'\0');
  const DWORD n = GetFullPathNameW(std::wstring(path).c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // GetFullPathNameW returns 0 on failure, or the size it needs when the 32768-character buffer is
  // too small; both cases fall back to the unchanged path.
  if (n == 0 || n >= full.size()) return std::wstring(path);
  full.resize(n);
  // "\\server\share\x" becomes "\\?\UNC\server\share\x"; a resolved "C:\a\..\b" comes back as
  // "C:\b" and becomes "\\?\C:\b".
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::optional<FileReader> FileReader::open(std::wstring_view path) {
  UniqueHandle h(sys().CreateFileW(extendedPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!h) return std::nullopt;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h.get(), &size)) return std::nullopt;
  return FileReader(std::move(h), static_cast<uint64_t>(size.QuadPart));
}

std::optional<size_t> FileReader::readAt(uint64_t offset, void* buffer, size_t n) {
  // An offset at or past the size recorded at open reads nothing and reports 0 bytes rather than
  // failing.
  if (offset >= size_) return size_t{0};
  size_t total = 0;
  auto* out = static_cast<char*>(buffer);
  while (total < n) {
    OVERLAPPED ov{};
    const uint64_t at = offset + total;
    ov.Offset = static_cast<DWORD>(at & 0xFFFFFFFF);
    ov.OffsetHigh = static_cast<DWORD>(at >> 32);
    // Each read asks for at most 1 GiB, so the count fits a DWORD: a 3 GiB request becomes reads
    // at 0, 1 GiB and 2 GiB. The OVERLAPPED offsets make each read positioned.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(n - total, 1u << 30));
    DWORD got = 0;
    if (!sys().ReadFile(handle_.get(), out + total, want, &got, &ov)) {
      // End of file, or a read of zero bytes, ends the loop with a short count instead of a
      // failure.
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return std::nullopt;
    }
    if (got == 0) break;
    total += got;
  }
  return total;
}

std::optional<FileWriter> FileWriter::create(std::wstring_view path) {
  UniqueHandle h(sys().CreateFileW(extendedPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return std::nullopt;
  return FileWriter(std::move(h));
}

bool FileWriter::write(const void* data, size_t n) {
  // Once failed_ is set, every later write, writeAt and close reports false.
  if (failed_ || !handle_) return false;
  const auto* in = static_cast<const char*>(data);
  size_t done = 0;
  while (done < n) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(n - done, 1u << 30));
    DWORD wrote = 0;
    // A WriteFile that succeeds but writes nothing counts as failure, so the loop cannot spin
    // forever.
    if (!sys().WriteFile(handle_.get(), in + done, want, &wrote, nullptr) || wrote == 0) {
      failed_ = true;
      return false;
    }
    done += wrote;
  }
  position_ += n;
  return true;
}

bool FileWriter::writeAt(uint64_t offset, const void* data, size_t n) {
  // Only bytes already written may be overwritten. The check is n > position_ - offset, so the sum
  // cannot overflow. With 100 bytes written, offset 90 allows n up to 10, and 11 is refused.
  if (failed_ || !handle_ || offset > position_ || n > position_ - offset) return false;
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
  ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD wrote = 0;
  const bool ok = sys().WriteFile(handle_.get(), data, static_cast<DWORD>(n), &wrote, &ov) && wrote == n;
  // A positioned write moves the file pointer: put it back at the end.
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(position_);
  // A failed write skips the pointer reset and marks the writer failed, so no later write can land
  // at the wrong place.
  if (!ok || !SetFilePointerEx(handle_.get(), end, nullptr, FILE_BEGIN)) failed_ = true;
  return !failed_;
}

bool FileWriter::close() {
  // The handle is released before CloseHandle so the owner does not close it again; a second close
  // just returns the stored result.
  if (handle_ && !CloseHandle(handle_.release())) failed_ = true;
  return !failed_;
}

bool pathExists(std::wstring_view path) { return fileAttributes(path).has_value(); }

bool fileExists(std::wstring_view path) {
  auto a = fileAttributes(path);
  return a && !(*a & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<uint64_t> freeBytesForUser(std::wstring_view folder) {
  const std::wstring f(folder);
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(f.c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart;
}

bool folderExists(std::wstring_view path) {
  auto a = fileAttributes(path);
  return a && (*a & FILE_ATTRIBUTE_DIRECTORY);
}

bool createFolder(std::wstring_view path, bool okIfExists) {
  if (sys().CreateDirectoryW(extendedPath(path).c_str(), nullptr)) return true;
  // A failed create counts as success only when asked and the name is already a folder; a file of
  // that name still gives false.
  return okIfExists && GetLastError() == ERROR_ALREADY_EXISTS && folderExists(path);
}

bool deleteFile(std::wstring_view path) { return sys().DeleteFileW(extendedPath(path).c_str()) != 0; }

bool removeFolder(std::wstring_view path) { return sys().RemoveDirectoryW(extendedPath(path).c_str()) != 0; }

std::optional<DWORD> fileAttributes(std::wstring_view path) {
  const DWORD a = GetFileAttributesW(extendedPath(path).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return a;
}

bool setFileAttributes(std::wstring_view path, DWORD attributes) {
  return sys().SetFileAttributesW(extendedPath(path).c_str(), attributes) != 0;
}

bool copyFile(std::wstring_view from, std::wstring_view to) {
  return sys().CopyFileW(extendedPath(from).c_str(), extendedPath(to).c_str(), FALSE) != 0;
}

std::optional<uint64_t> fileSize(std::wstring_view path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(extendedPath(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::optional<std::string> readFileBytes(std::wstring_view path) {
  auto reader = FileReader::open(path);
  if (!reader) return std::nullopt;
  std::string bytes(static_cast<size_t>(reader->size()), '\0');
  if (!reader->readExact(0, bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

bool writeFileBytes(std::wstring_view path, std::string_view bytes) {
  auto writer = FileWriter::create(path);
  // A failed close also makes the result false; a partly written file is left in place.
  return writer && writer->write(bytes) && writer->close();
}

std::vector<FolderItem> listFolder(std::wstring_view folder, std::wstring_view pattern) {
  std::vector<FolderItem> items;
  std::wstring query(folder);
  // "C:\x" with "*.txt" queries "C:\x\*.txt"; an empty folder leaves the pattern relative to the
  // current folder.
  if (!query.empty() && query.back() != L'\\') query += L'\\';
  query += pattern;
  WIN32_FIND_DATAW fd;
  UniqueFindHandle h(FindFirstFileW(extendedPath(query).c_str(), &fd));
  // No match and an unreadable folder both give an empty list.
  if (!h) return items;
  do {
    const std::wstring_view name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    items.push_back({std::wstring(name), fd.dwFileAttributes});
  } while (FindNextFileW(h.get(), &fd));
  return items;
}

std::wstring tempFolder() {
  wchar_t buf[MAX_PATH + 2];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  // A returned size over MAX_PATH + 1 means the buffer was too small, and it gives the empty text
  // rather than a cut path.
  std::wstring t(buf, n <= MAX_PATH + 1 ? n : 0);
  while (!t.empty() && t.back() == L'\\') t.pop_back();
  return t;
}

std::wstring moduleFileName() {
  std::wstring buf(MAX_PATH, L'\0');
  while (true) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    // A return equal to the buffer size means the name was cut, so the buffer doubles (260, 520,
    // ...) until it fits.
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}

std::wstring parentPath(std::wstring_view path) {
  const size_t slash = path.find_last_of(L"\\/");
  // "C:\a/b.txt" gives "C:\a", a bare "b.txt" gives the empty text, and "C:\x" gives "C:" without
  // its backslash.
  return slash == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, slash));
}

std::wstring fileName(std::wstring_view path) {
  const size_t slash = path.find_last_of(L"\\/");
  return std::wstring(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

bool setLastWriteTime(HANDLE file, const DosDateTime& time) {
  FILETIME local, utc;
  // The DOS time has no zone, so it is read as local time and converted to UTC. The null arguments
  // leave the creation and access times alone.
  if (!DosDateTimeToFileTime(time.date, time.time, &local)) return false;
  if (!LocalFileTimeToFileTime(&local, &utc)) return false;
  return SetFileTime(file, nullptr, nullptr, &utc) != 0;
}

bool stampFile(HANDLE file, const FileStamp& stamp) {
  // Zero fields of FILE_BASIC_INFO leave the value as it is.
  FILE_BASIC_INFO info{};
  bool any = false;
  if (stamp.lastWrite) {
    FILETIME local, utc;
    // If the conversion fails, the last-write time is skipped and the other fields still apply.
    if (DosDateTimeToFileTime(stamp.lastWrite->date, stamp.lastWrite->time, &local) &&
        LocalFileTimeToFileTime(&local, &utc)) {
      info.LastWriteTime.LowPart = utc.dwLowDateTime;
      info.LastWriteTime.HighPart = static_cast<LONG>(utc.dwHighDateTime);
      any = true;
    }
  }
  if (stamp.creationNow) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    info.CreationTime.LowPart = now.dwLowDateTime;
    info.CreationTime.HighPart = static_cast<LONG>(now.dwHighDateTime);
    any = true;
  }
  if (stamp.attributes) {
    // An explicit 0 would mean "unchanged" here, so it is sent as FILE_ATTRIBUTE_NORMAL.
    info.FileAttributes = *stamp.attributes != 0 ? *stamp.attributes : FILE_ATTRIBUTE_NORMAL;
    any = true;
  }
  return !any || SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info) != 0;
}

std::wstring systemErrorText(DWORD code) {
  wchar_t* buf = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  // The system allocates the text and stores its pointer through &buf. An unknown code gives
  // "error " followed by the number.
  std::wstring text = n ? std::wstring(buf, n) : L"error " + std::to_wstring(code);
  if (buf) LocalFree(buf);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  return text;
}

std::wstring fromAnsi(std::string_view bytes) {
  if (bytes.empty()) return {};
  // The first call only measures the length and the second converts into exactly that much space.
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

std::string toAnsi(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring longPathName(std::wstring_view path) {
  const std::wstring p(path);
  std::wstring out(MAX_PATH + 1, L'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD n = GetLongPathNameW(p.c_str(), out.data(), static_cast<DWORD>(out.size()));
    if (n == 0) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME) return {};
      return p;
    }
    if (n < out.size()) {
      out.resize(n);
      return out;
    }
    // After three attempts with a buffer that is still too small, the path is returned unchanged.
    out.resize(n);  // n is the size needed, terminator included
  }
  return p;
}

}  // namespace qx::platform
