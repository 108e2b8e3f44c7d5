#include "platform/version_info.h"

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/win.h"

namespace qx::platform {

std::optional<FileVersionWords> fileVersionWords(std::wstring_view path) {
  const std::wstring full = extendedPath(path);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(full.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(full.c_str(), 0, size, block.data())) return std::nullopt;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\", &value, &length) || value == nullptr ||
      length < sizeof(VS_FIXEDFILEINFO)) {
    return std::nullopt;
  }
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(value);
  // A resource without the signature is not version information, whatever it holds.
  if (info->dwSignature != VS_FFI_SIGNATURE) return std::nullopt;
  return FileVersionWords{info->dwFileVersionMS, info->dwFileVersionLS};
}

std::optional<LocalDateTime> lastWriteLocalTime(std::wstring_view path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(extendedPath(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  // The inverse of how extracted files are stamped (LocalFileTimeToFileTime),
  // so that a file keeps the very time of the archive entry it came from.
  FILETIME local;
  SYSTEMTIME st;
  if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &st)) {
    return std::nullopt;
  }
  return LocalDateTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

}  // namespace qx::platform
