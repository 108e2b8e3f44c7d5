#pragma once
// Web requests through WinINet, with the system's proxy configuration. The
// handles are kept opaque here so that callers need no Windows header.
#include <cstddef>
#include <optional>
#include <string_view>

namespace qx::platform {

// An open WinINet handle (a session or a request), closed when it goes.
class InternetHandle {
 public:
  InternetHandle() = default;
  explicit InternetHandle(void* h) : h_(h) {}
  InternetHandle(InternetHandle&& o) noexcept : h_(o.release()) {}
  InternetHandle& operator=(InternetHandle&& o) noexcept;
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  ~InternetHandle() { reset(); }

  void* get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void reset();
  void* release();

 private:
  void* h_ = nullptr;
};

// A session with the system's proxy configuration, sending `agent` as its user agent.
InternetHandle openInternetSession(std::wstring_view agent);

// Opens an address for reading. The copy always comes fresh from the server
// and is kept out of the cache, so that a repeated run never sees stale data.
// No extra request headers. An empty handle when the address cannot be opened.
InternetHandle openInternetUrl(const InternetHandle& session, std::wstring_view url);

// Reads up to `n` bytes of the body: how many came (0 at the end of the data),
// nothing when the read failed.
std::optional<size_t> readInternet(const InternetHandle& request, void* buffer, size_t n);

}  // namespace qx::platform
