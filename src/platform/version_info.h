#pragma once
// Version resources and file times, as the version rules need them.
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qx::platform {

// The file version words of a file's fixed version information.
struct FileVersionWords {
  uint32_t mostSignificant = 0;
  uint32_t leastSignificant = 0;
};

// Nothing when the file cannot be read or carries no version resource.
std::optional<FileVersionWords> fileVersionWords(std::wstring_view path);

// A moment of local time, to the second; ordered like the moments themselves.
struct LocalDateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend auto operator<=>(const LocalDateTime&, const LocalDateTime&) = default;
};

// A file's (or folder's) last-write time in local time.
std::optional<LocalDateTime> lastWriteLocalTime(std::wstring_view path);

}  // namespace qx::platform
