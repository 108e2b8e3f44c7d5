#pragma once
// The setup package, byte by byte. This is the one place that describes it.
//
//   offset 0                  program image (setup.exe), EngineSize bytes
//   EngineSize                data archive: ZIP, entries "0", "1", ... holding
//                             the payload file of [Files] entry 0, 1, ...;
//                             QXDataFileSize bytes
//   (free)                    zero padding, so that the trailer lies at or
//                             above kLowestTrailerPosition
//   P - S                     setup archive: ZIP with qxsetup.ini, the
//                             language files and the support files; S bytes
//   P                         trailer: "ZYX" and S as ten decimal digits
//   P + 13                    anything (a signature block, say); ignored
//
// EngineSize and QXDataFileSize are [Setup] keys of qxsetup.ini, written by the
// builder: the data archive is found only through them, the setup archive only
// through the trailer, which is searched backwards from the end of the file.
// Offsets and lengths are unsigned 32-bit numbers, so a package stays below 4 GiB.
#include <cstdint>
#include <string_view>

namespace qx::layout {

inline constexpr std::string_view kTrailerMagic = "ZYX";
inline constexpr uint32_t kTrailerSize = 13;
inline constexpr uint32_t kTrailerDigits = 10;
// The backwards search gives up below this offset: a trailer lies at or above it.
inline constexpr uint64_t kLowestTrailerPosition = 400000;
// Ten digits that read as 1 are not a trailer (the search goes on below them).
inline constexpr uint32_t kNotATrailerSize = 1;
inline constexpr uint64_t kMaxPackageSize = 0xFFFFFFFFull;

// Fields 0 and 1 of [Commands] entries and fields 1 and 5 of [Prerequisites]
// entries are stored with every UTF-16 code unit XOR-ed with this mask when
// [Setup] DataSens is set. The value keeps every scrambled ASCII character a
// printable character (U+3800..U+387F), so a scrambled field never holds a
// line break, "=", "*?" or a blank that the script format would take apart;
// only private-use characters (U+E000..U+E7FF) turn into surrogates.
inline constexpr char16_t kDataSensMask = 0x3800;

}  // namespace qx::layout
