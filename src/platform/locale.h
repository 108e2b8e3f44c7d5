#pragma once
// Language and regional settings of the system and the user.
#include <cstdint>
#include <string>

namespace qx::platform {

uint16_t userUiLanguage();
uint16_t systemDefaultLanguage();
uint16_t systemUiLanguage();
uint16_t userDefaultLanguage();
// The decimal separator of the user's regional settings ("." when unknown).
std::wstring userDecimalSeparator();

}  // namespace qx::platform
