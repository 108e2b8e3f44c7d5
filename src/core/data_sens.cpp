/*
 * Converts the text to UTF-16 code units, XORs each unit with the layout mask and converts back.
 * Because the units are always 16 bits, the builder and the engine give the same result whether
 * wchar_t is 16 or 32 bits.
 */
#include "core/data_sens.h"

#include "core/package_layout.h"
#include "core/text.h"

namespace qx {

std::wstring toggleDataSens(std::wstring_view field) {
  // Work on UTF-16 code units whatever the width of wchar_t, so that the
  // builder on Linux and the engine on Windows agree on every character.
  std::u16string units;
  units.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    auto cp = static_cast<char32_t>(static_cast<uint32_t>(field[i]));
    if constexpr (sizeof(wchar_t) == 2) {
      units.push_back(static_cast<char16_t>(cp));
    } else if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(cp));
    }
  }
  std::wstring out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i] ^ layout::kDataSensMask;
    if constexpr (sizeof(wchar_t) == 2) {
      out.push_back(static_cast<wchar_t>(u));
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size()) {
      const char16_t lo = units[i + 1] ^ layout::kDataSensMask;
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00)));
        ++i;
        continue;
      }
      out.push_back(static_cast<wchar_t>(u));
    } else {
      out.push_back(static_cast<wchar_t>(u));
    }
  }
  return out;
}

}  // namespace qx
