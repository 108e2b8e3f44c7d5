/*
 * Record signatures, fixed record sizes, method and flag values, and the little-endian helpers
 * that the ZIP reader and the ZIP writer both use, so both sides agree on one byte layout. The get
 * helpers read from a raw pointer, so the caller must first check that enough bytes remain. The
 * put helpers append to a std::string that the writer later writes out whole.
 */
#pragma once
// Constants and little-endian helpers shared by the ZIP reader and writer.
#include <cstdint>
#include <string>

namespace qx::zipfmt {

inline constexpr uint32_t kLocalHeaderSig = 0x04034b50;
inline constexpr uint32_t kCentralHeaderSig = 0x02014b50;
inline constexpr uint32_t kEndOfCentralDirSig = 0x06054b50;
inline constexpr uint32_t kZip64EndSig = 0x06064b50;
inline constexpr uint32_t kZip64LocatorSig = 0x07064b50;
inline constexpr uint16_t kZip64ExtraId = 0x0001;

inline constexpr size_t kLocalHeaderSize = 30;
inline constexpr size_t kCentralHeaderSize = 46;
inline constexpr size_t kEndOfCentralDirSize = 22;
inline constexpr size_t kZip64EndSize = 56;
inline constexpr size_t kZip64LocatorSize = 20;

inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflate = 8;
inline constexpr uint16_t kFlagEncrypted = 0x0001;
inline constexpr uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr uint16_t kFlagUtf8 = 0x0800;

inline uint16_t get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The first byte is the lowest, so the bytes 50 4b 03 04 read as 0x04034b50, which is
// kLocalHeaderSig.
inline uint32_t get32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t get64(const unsigned char* p) { return get32(p) | static_cast<uint64_t>(get32(p + 4)) << 32; }

// The put helpers append the low byte first, so put32(out, kEndOfCentralDirSig) appends 50 4b 05
// 06, the same order that get32 reads back.
inline void put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
inline void put32(std::string& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v & 0xFFFF));
  put16(out, static_cast<uint16_t>(v >> 16));
}
inline void put64(std::string& out, uint64_t v) {
  put32(out, static_cast<uint32_t>(v & 0xFFFFFFFF));
  put32(out, static_cast<uint32_t>(v >> 32));
}

}  // namespace qx::zipfmt
