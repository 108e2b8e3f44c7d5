#pragma once
// Fetching one address into one file through WinINet.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qx::downloader {

struct Progress {
  uint64_t received = 0;
  std::optional<uint64_t> total;  // when the server announced the length
};

struct Result {
  bool ok = false;
  std::wstring reason;  // why not, in English, for the window
};

// Downloads `url` into `target`, replacing it. An HTTP error status, a body
// shorter than announced, a failed read or write, or a cancel from
// `onProgress` (which returns false) is a failure, and then no partial file
// is left at `target`.
Result download(const std::wstring& url, const std::wstring& target,
                const std::function<bool(const Progress&)>& onProgress);

}  // namespace qx::downloader
