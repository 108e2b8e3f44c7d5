/*
 * Owns one Win32 handle and closes it when the handle is replaced or destroyed. A traits type
 * supplies the handle type, the empty value, the validity test and the close call. Ownership can
 * only move, and release hands the handle back without closing it.
 */
#pragma once
// Small owners of Win32 handles.
#include <utility>

#include "platform/win.h"

namespace qx::platform {

template <typename Traits>
class UniqueHandleT {
 public:
  using Type = typename Traits::Type;
  UniqueHandleT() = default;
  explicit UniqueHandleT(Type h) : h_(h) {}
  UniqueHandleT(UniqueHandleT&& o) noexcept : h_(o.release()) {}
  UniqueHandleT& operator=(UniqueHandleT&& o) noexcept {
    // Self-move does nothing; otherwise the old handle is closed and this object takes over the
    // other's.
    if (this != &o) reset(o.release());
    return *this;
  }
  UniqueHandleT(const UniqueHandleT&) = delete;
  UniqueHandleT& operator=(const UniqueHandleT&) = delete;
  ~UniqueHandleT() { reset(); }

  Type get() const { return h_; }
  explicit operator bool() const { return Traits::valid(h_); }
  void reset(Type h = Traits::invalid()) {
    // Closing is gated on valid, so neither null nor INVALID_HANDLE_VALUE is ever closed.
    if (Traits::valid(h_)) Traits::close(h_);
    h_ = h;
  }
  Type release() { return std::exchange(h_, Traits::invalid()); }

 private:
  Type h_ = Traits::invalid();
};

// Kernel handles (files, processes, events): both null and INVALID_HANDLE_VALUE are "none".
struct KernelHandleTraits {
  using Type = HANDLE;
  static HANDLE invalid() { return nullptr; }
  static bool valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void close(HANDLE h) { ::CloseHandle(h); }
};

struct FindHandleTraits {
  using Type = HANDLE;
  // FindFirstFileW fails with INVALID_HANDLE_VALUE, so that is the empty state here.
  static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
  static bool valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void close(HANDLE h) { ::FindClose(h); }
};

struct ModuleTraits {
  using Type = HMODULE;
  static HMODULE invalid() { return nullptr; }
  static bool valid(HMODULE h) { return h != nullptr; }
  static void close(HMODULE h) { ::FreeLibrary(h); }
};

struct RegKeyTraits {
  using Type = HKEY;
  static HKEY invalid() { return nullptr; }
  static bool valid(HKEY h) { return h != nullptr; }
  static void close(HKEY h) { ::RegCloseKey(h); }
};

using UniqueHandle = UniqueHandleT<KernelHandleTraits>;
using UniqueFindHandle = UniqueHandleT<FindHandleTraits>;
using UniqueModule = UniqueHandleT<ModuleTraits>;
using UniqueRegKey = UniqueHandleT<RegKeyTraits>;

}  // namespace qx::platform
