/*
 * Streams one address's body into a file and reports progress along the way. The session, request
 * and status are checked before the target file is created, so an unreachable address or an error
 * status never touches the file. The loop reports progress before each read, ends on a zero-byte
 * read, and stops on the first failure. After it, a length that differs from the announced one or
 * a failed close turns success into failure; any failure deletes the target, and success gets one
 * last progress report.
 */
#include "downloader/download.h"

#include <vector>

#include "core/text.h"
#include "platform/files.h"
#include "platform/http_status.h"
#include "platform/internet.h"

namespace qx::downloader {

namespace {

// One buffer of this size is allocated once and reused for every read.
constexpr size_t kBufferSize = 64 * 1024;

Result fail(std::wstring reason) { return {false, std::move(reason)}; }

}  // namespace

Result download(const std::wstring& url, const std::wstring& target,
                const std::function<bool(const Progress&)>& onProgress) {
  const auto session = platform::openInternetSession(L"Downloader");
  if (!session) return fail(L"The Internet connection could not be opened.");
  const auto request = platform::openInternetUrl(session, url);
  if (!request) return fail(L"The address could not be reached.");
  // An error page is no data file: the setup would unpack it as one.
  if (const auto status = platform::httpStatusCode(request); status && *status >= 400)
    return fail(L"The server answered with status " + text::fromUInt(*status) + L".");

  Progress progress;
  // Stays empty when the server sent no length, and then the length check after the loop is
  // skipped.
  progress.total = platform::httpContentLength(request);
  auto file = platform::FileWriter::create(target);
  if (!file) return fail(L"The file could not be created.");

  Result result{true, {}};
  std::vector<char> buffer(kBufferSize);
  while (true) {
    // Called before every read, the first time with received 0, so a cancel takes effect between
    // chunks; main compares the "Cancelled." reason to skip the failure message.
    if (onProgress && !onProgress(progress)) {
      result = fail(L"Cancelled.");
      break;
    }
    const auto got = platform::readInternet(request, buffer.data(), buffer.size());
    if (!got) {
      result = fail(L"The transfer broke off.");
      break;
    }
    if (*got == 0) break;
    if (!file->write(buffer.data(), *got)) {
      result = fail(L"The file could not be written.");
      break;
    }
    progress.received += *got;
  }
  // Example: announced 1000, received 800, so the download fails and the file is deleted.
  if (result.ok && progress.total && progress.received != *progress.total)
    result = fail(L"The transfer broke off.");
  // Close runs even after a failure; its error only replaces a success.
  if (!file->close() && result.ok) result = fail(L"The file could not be written.");
  if (!result.ok) platform::deleteFile(target);
  else if (onProgress) onProgress(progress);
  return result;
}

}  // namespace qx::downloader
