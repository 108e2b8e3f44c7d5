/*
 * Reads small values from the system: environment variables, a new GUID as text, and the local
 * date and time in the user's formats. A failure gives an empty string or an unchecked local date.
 */
#include "platform/system_values.h"

#include <iterator>
#include <vector>

#include "platform/win.h"
#include <objbase.h>

namespace qx::platform {

std::wstring environmentValue(std::wstring_view name) {
  const std::wstring n(name);
  std::vector<wchar_t> buffer(260);
  // The variable may grow between the calls; a few rounds settle it.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD len = GetEnvironmentVariableW(n.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    // 0 means unset, or set to empty text; both come back empty.
    if (len == 0) return {};
    // A length below the buffer size is the copied text; otherwise it is the size needed. With 260
    // slots and a 300-character value the call returns 301, and the buffer grows to 302.
    if (len < buffer.size()) return std::wstring(buffer.data(), len);
    buffer.resize(len + 1);
  }
  return {};
}

std::wstring newGuidText() {
  GUID guid;
  if (FAILED(CoCreateGuid(&guid))) return {};
  wchar_t text[64] = {};
  const int n = StringFromGUID2(guid, text, static_cast<int>(std::size(text)));
  // The count includes the terminator, so the braced form's 39 becomes 38 characters.
  return n > 1 ? std::wstring(text, static_cast<size_t>(n - 1)) : std::wstring();
}

LocalDate today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay};
}

std::wstring shortDateText() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // A zero-length buffer asks for the size needed, terminator included.
  const int n = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, nullptr, 0);
  if (n <= 0) return {};
  std::wstring text(static_cast<size_t>(n), L'\0');
  const int written = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, text.data(), n);
  if (written <= 0) return {};
  // Drops the terminator that the count includes.
  text.resize(static_cast<size_t>(written - 1));
  return text;
}

std::wstring localDateTimeText() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t time[128] = {};
  // The zeroed buffer leaves the time part empty when nothing is written.
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &now, nullptr, time, 128);
  return shortDateText() + L" " + time;
}

}  // namespace qx::platform
