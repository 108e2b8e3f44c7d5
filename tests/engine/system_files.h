#pragma once
// Files of the system for engine tests: paths in the system folder, and
// copies of a system library given a version resource of the test's choice.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/win.h"

namespace qx::test {

// A file of the system folder of this (64-bit) test program.
inline std::wstring systemFile(std::wstring_view name) {
  wchar_t buf[MAX_PATH];
  const UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  return std::wstring(buf, n) + L"\\" + std::wstring(name);
}

inline uint32_t versionWords(uint16_t high, uint16_t low) { return static_cast<uint32_t>(high) << 16 | low; }

// A copy of a system library whose only resource is a version block with the
// given file version words, so that tests choose the versions they compare.
inline void writeVersionedFile(const std::wstring& path, uint32_t ms, uint32_t ls) {
  ASSERT_TRUE(platform::copyFile(systemFile(L"kernel32.dll"), path));
  // VS_VERSIONINFO: header, key, padding to 32 bits, fixed information, no children.
  std::vector<unsigned char> block(92, 0);
  const auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&block[at], &v, 2); };
  put16(0, static_cast<uint16_t>(block.size()));
  put16(2, sizeof(VS_FIXEDFILEINFO));
  put16(4, 0);
  const wchar_t key[] = L"VS_VERSION_INFO";
  std::memcpy(&block[6], key, sizeof key);
  VS_FIXEDFILEINFO info{};
  info.dwSignature = VS_FFI_SIGNATURE;
  info.dwStrucVersion = 0x00010000;
  info.dwFileVersionMS = ms;
  info.dwFileVersionLS = ls;
  info.dwProductVersionMS = 0x00090009;  // differs on purpose: the file version is the one read
  info.dwFileOS = VOS_NT_WINDOWS32;
  info.dwFileType = VFT_DLL;
  std::memcpy(&block[40], &info, sizeof info);

  HANDLE update = BeginUpdateResourceW(platform::extendedPath(path).c_str(), TRUE);
  ASSERT_NE(update, nullptr);
  ASSERT_TRUE(UpdateResourceW(update, RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO),
                              MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), block.data(),
                              static_cast<DWORD>(block.size())));
  ASSERT_TRUE(EndUpdateResourceW(update, FALSE));
}

}  // namespace qx::test
