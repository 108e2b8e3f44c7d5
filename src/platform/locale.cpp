/*
 * Thin wrappers returning the system's and the user's language ids and the user's decimal
 * separator.
 */
#include "platform/locale.h"

#include "platform/win.h"

namespace qx::platform {

uint16_t userUiLanguage() { return GetUserDefaultUILanguage(); }
uint16_t systemDefaultLanguage() { return GetSystemDefaultLangID(); }
uint16_t systemUiLanguage() { return GetSystemDefaultUILanguage(); }
uint16_t userDefaultLanguage() { return GetUserDefaultLangID(); }

std::wstring userDecimalSeparator() {
  wchar_t buffer[8] = {};
  // A result of 0 (failure, including a separator too long for 8 characters) or 1 (terminator
  // only) falls back to ".".
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8) <= 1) return L".";
  return buffer;
}

}  // namespace qx::platform
