#include "commands/download.h"

#include <vector>

#include "commands/launch.h"
#include "core/command_line.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/internet.h"
#include "script/language.h"

namespace qx {

namespace {

constexpr size_t kDownloadChunk = 65536;
constexpr size_t kFetchChunk = 1024;
constexpr int kInstallingPage = 9;

ConnectivityProbes& probesInUse() {
  static ConnectivityProbes probes;
  return probes;
}

// Opening the request is the whole test: it succeeds once the server has
// answered with its headers, whatever the status.
bool answers(const std::wstring& agent, const std::wstring& url) {
  const auto session = platform::openInternetSession(agent);
  const auto request = platform::openInternetUrl(session, url);
  return static_cast<bool>(request);
}

}  // namespace

const ConnectivityProbes& connectivityProbes() { return probesInUse(); }

ConnectivityProbesOverride::ConnectivityProbesOverride(ConnectivityProbes probes) : saved_(probesInUse()) {
  probesInUse() = std::move(probes);
}

ConnectivityProbesOverride::~ConnectivityProbesOverride() { probesInUse() = std::move(saved_); }

bool downloadFile(Session& s, std::wstring_view url, std::wstring_view target, bool showProgress) {
  const auto session = platform::openInternetSession(platform::fileName(s.programPath));
  if (!session) return false;
  const auto request = platform::openInternetUrl(session, url);
  if (!request) return false;
  auto file = platform::FileWriter::create(longPathForm(target, s.parameter(L"-noprefix")));
  if (!file) return false;

  WizardView& view = *s.view;
  const bool display = showProgress && !s.silent && !s.parameter(L"-noshowdownload");
  if (display) {
    const std::wstring notice = languageText(s, L"Messages", 40);
    view.setWaitText(notice);
    view.setWaitVisible(true);
    if (s.currentPage == kInstallingPage) view.setTaskText(notice);
  }
  view.setBusyCursor(true);
  platform::pumpMessages();

  // The server's status is not looked at: whatever body it sends, an error
  // page included, is the download. A read that fails midway is a broken
  // transfer, not the end of the data, so it fails the download.
  std::vector<char> buffer(kDownloadChunk);
  bool complete = true;
  while (true) {
    if (display && view.waitVisible()) waitTick(s, false);
    const auto got = platform::readInternet(request, buffer.data(), buffer.size());
    if (!got) {
      complete = false;
      break;
    }
    if (*got == 0) break;
    if (!file->write(buffer.data(), *got)) {
      complete = false;
      break;
    }
  }
  // A failed download leaves what was written: the caller may want to look at it.
  if (!file->close()) complete = false;

  if (display) {
    if (view.waitVisible()) view.setWaitVisible(false);
    // Back to the label's usual text on every outcome, so that the next wait
    // does not announce a download.
    view.setWaitText(languageText(s, L"Messages", 38));
  }
  view.setBusyCursor(false);
  return complete;
}

bool isInternetConnected(const Session& s) {
  const ConnectivityProbes& probes = connectivityProbes();
  return answers(s.programPath, probes.http) || answers(s.programPath, probes.https);
}

std::wstring fetchUrlText(const Session& s, std::wstring_view url) {
  const auto session = platform::openInternetSession(platform::fileName(s.programPath));
  const auto request = platform::openInternetUrl(session, url);
  if (!request) return {};
  // Converted once at the end: a chunk boundary may split a double-byte character.
  std::string body;
  char chunk[kFetchChunk];
  while (const auto got = platform::readInternet(request, chunk, sizeof chunk)) {
    if (*got == 0) break;
    body.append(chunk, *got);
  }
  return platform::fromAnsi(body);
}

}  // namespace qx
