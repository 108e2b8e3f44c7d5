// Downloader.exe: fetches one address into one file for a setup whose data
// file is downloaded. Command line, as the setup starts it:
//   Downloader.exe /S "address" /D "target file"
// "/S" also means silent: no window. Without it the address is the first
// argument that is not a switch, and a small progress window with Cancel is
// shown. Exit code 0 when the file was written completely, 2 otherwise.
#include <optional>

#include "core/command_line.h"
#include "core/text.h"
#include "downloader/download.h"
#include "downloader/progress_window.h"
#include "platform/library_search.h"
#include "platform/files.h"
#include "platform/win.h"

namespace {

constexpr int kExitDownloaded = 0;
constexpr int kExitFailed = 2;

std::wstring addressOf(const qx::CommandLine& cl) {
  if (cl.has(L"/S")) return cl.switchValue(L"/S");
  const auto& args = cl.args();
  for (size_t i = 1; i < args.size(); ++i) {
    if (qx::text::equalsNoCase(args[i], L"/D")) {
      ++i;
      continue;
    }
    if (!args[i].starts_with(L"/")) return args[i];
  }
  return {};
}

int run() {
  const std::wstring raw = GetCommandLineW();
  const qx::CommandLine cl(qx::splitCommandLine(raw), raw);
  const std::wstring url(qx::text::trim(addressOf(cl)));
  const std::wstring target(qx::text::trim(cl.switchValue(L"/D")));
  if (url.empty() || target.empty()) return kExitFailed;

  std::optional<qx::downloader::ProgressWindow> window;
  if (!cl.has(L"/S")) window.emplace(qx::platform::fileName(target));
  const auto result = qx::downloader::download(url, target, [&](const qx::downloader::Progress& p) {
    return !window || window->update(p.received, p.total);
  });
  if (!result.ok && window && result.reason != L"Cancelled.") window->showFailure(result.reason);
  return result.ok ? kExitDownloaded : kExitFailed;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  qx::platform::restrictDllSearch();
  try {
    return run();
  } catch (...) {
    return kExitFailed;
  }
}
