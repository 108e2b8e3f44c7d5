/*
 * Reads the status code and the announced body length from an open WinINet request through
 * HttpQueryInfoW; a null request or a failed query gives nothing.
 */
#include "platform/http_status.h"

#include <string>

#include "core/text.h"
#include "platform/win.h"
#include <wininet.h>

namespace qx::platform {

std::optional<uint32_t> httpStatusCode(const InternetHandle& request) {
  if (!request) return std::nullopt;
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!HttpQueryInfoW(static_cast<HINTERNET>(request.get()), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                      &size, nullptr))
    return std::nullopt;
  return static_cast<uint32_t>(status);
}

std::optional<uint64_t> httpContentLength(const InternetHandle& request) {
  if (!request) return std::nullopt;
  // As text: a body may be longer than a DWORD can say.
  wchar_t buffer[32] = {};
  DWORD size = sizeof buffer;
  if (!HttpQueryInfoW(static_cast<HINTERNET>(request.get()), HTTP_QUERY_CONTENT_LENGTH, buffer, &size, nullptr))
    return std::nullopt;
  // The size comes back in bytes, so it is divided by the character size before the text is
  // trimmed and parsed as a decimal.
  const std::wstring value(buffer, size / sizeof(wchar_t));
  const auto parsed = text::parseDecimalU64(text::toUtf8(text::trim(value)));
  if (!parsed) return std::nullopt;
  return *parsed;
}

}  // namespace qx::platform
