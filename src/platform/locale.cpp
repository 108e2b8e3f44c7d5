#include "platform/locale.h"

#include "platform/win.h"

namespace qx::platform {

uint16_t userUiLanguage() { return GetUserDefaultUILanguage(); }
uint16_t systemDefaultLanguage() { return GetSystemDefaultLangID(); }
uint16_t systemUiLanguage() { return GetSystemDefaultUILanguage(); }
uint16_t userDefaultLanguage() { return GetUserDefaultLangID(); }

}  // namespace qx::platform
