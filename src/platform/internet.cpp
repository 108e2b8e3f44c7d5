/*
 * Owns WinINet handles through a move-only wrapper and opens and reads addresses with them. A
 * session from openInternetSession goes to openInternetUrl, whose request handle readInternet then
 * reads in chunks until it reports 0 bytes; an empty handle at either step makes the next one
 * return empty or nothing.
 */
#include "platform/internet.h"

#include <string>

#include "platform/win.h"
#include <wininet.h>

namespace qx::platform {

// The self check keeps a move into itself from closing the handle it would then keep.
InternetHandle& InternetHandle::operator=(InternetHandle&& o) noexcept {
  if (this != &o) {
    reset();
    h_ = o.release();
  }
  return *this;
}

void InternetHandle::reset() {
  if (h_ != nullptr) InternetCloseHandle(static_cast<HINTERNET>(h_));
  h_ = nullptr;
}

void* InternetHandle::release() {
  void* h = h_;
  h_ = nullptr;
  return h;
}

InternetHandle openInternetSession(std::wstring_view agent) {
  const std::wstring name(agent);
  return InternetHandle(InternetOpenW(name.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
}

InternetHandle openInternetUrl(const InternetHandle& session, std::wstring_view url) {
  if (!session) return {};
  const std::wstring address(url);
  constexpr DWORD kFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE;
  return InternetHandle(
      InternetOpenUrlW(static_cast<HINTERNET>(session.get()), address.c_str(), nullptr, 0, kFlags, 0));
}

std::optional<size_t> readInternet(const InternetHandle& request, void* buffer, size_t n) {
  if (!request) return std::nullopt;
  DWORD got = 0;
  // One read is capped at 0x40000000 bytes so the count fits a DWORD; a larger `n` just reads less
  // per call.
  const DWORD want = static_cast<DWORD>(n > 0x40000000 ? 0x40000000 : n);
  if (!InternetReadFile(static_cast<HINTERNET>(request.get()), buffer, want, &got)) return std::nullopt;
  return static_cast<size_t>(got);
}

}  // namespace qx::platform
