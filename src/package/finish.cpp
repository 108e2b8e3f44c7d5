/*
 * Ends a setup run, but only when the session's setup temp folder still exists and its path
 * contains QXTMP. It releases the wizard's private font, deletes the folder depth first, then
 * removes the log file from the user's temp folder. The log is written again only for /L or an
 * error the script asks to save, with two closing flags. deleteFolderTree retries the font file
 * whenever a delete fails, so the font is released before it runs.
 */
#include "package/finish.h"

#include "core/placeholders.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/private_font.h"
#include "platform/process.h"
#include "system/processes.h"

namespace qx {

namespace {

void releasePrivateFont(Session& s) {
  // Nothing to release when no font was loaded or its file is already gone.
  if (s.privateFontPath.empty() || !platform::fileExists(s.privateFontPath)) return;
  platform::removePrivateFont(s.privateFontPath);
  // The system lets go of the file a moment later.
  platform::pumpingSleep(1000);
}

void writeLogFile(const Session& s, const std::wstring& path) {
  std::wstring content;
  // Each log line ends with CRLF, and the whole text is converted to ANSI before it is written.
  for (const auto& line : s.log.lines()) content += line + L"\r\n";
  platform::writeFileBytes(path, platform::toAnsi(content));
}

}  // namespace

void deleteFolderTree(Session& s, std::wstring_view pathIn) {
  std::wstring path(pathIn);
  // A trailing backslash is dropped so that joined paths get exactly one separator.
  if (!path.empty() && path.back() == L'\\') path.pop_back();
  for (const auto& item : platform::listFolder(path)) {
    const std::wstring full = path + L"\\" + item.name;
    if (item.isFolder()) {
      deleteFolderTree(s, full);
      continue;
    }
    // The special cases below run only when this first delete fails.
    if (platform::deleteFile(full)) continue;
    // A running Updater.exe keeps its own file, so its process trees are ended and given two
    // seconds before the second try.
    if (item.name == L"Updater.exe") {
      endProcessTreesByName(L"Updater.exe");
      Sleep(2000);
    } else if (item.attributes & FILE_ATTRIBUTE_READONLY) {
      platform::setFileAttributes(full, FILE_ATTRIBUTE_NORMAL);
    }
    if (platform::deleteFile(full)) continue;
    // The wizard's private font may still hold its file for a moment.
    if (!s.privateFontPath.empty()) {
      // Runs after any failed second try, for any file: up to four rounds of pumping, half a
      // second's wait and a delete, stopping once the font file is gone.
      for (int i = 0; i < 4 && platform::fileExists(s.privateFontPath); ++i) {
        platform::pumpMessages();
        Sleep(500);
        platform::deleteFile(s.privateFontPath);
      }
    }
  }
  // The folder goes last, after its contents; the result is not checked.
  platform::removeFolder(path);
}

void finishSession(Session& s) {
  // An empty path, which unpacking leaves when no folder was created, contains no QXTMP and
  // returns here, so no log is written either.
  if (s.setupTempFolder.find(L"QXTMP") == std::wstring::npos || !platform::folderExists(s.setupTempFolder)) return;
  releasePrivateFont(s);
  deleteFolderTree(s, s.setupTempFolder);

  const std::wstring logPath = s.userTempFolder + L"\\" + std::wstring(kLogFileName);
  // The old log is removed on every finish, so a log remains only when this run writes one.
  if (platform::fileExists(logPath)) platform::deleteFile(logPath);
  if (s.commandLine.has(L"/L") || (s.completedWithError && s.saveLogOnError)) {
    s.log.add(L"InstallationCompleted=" + std::wstring(flagText(s.installationCompleted)));
    s.log.add(L"CompletedWithError=" + std::wstring(flagText(s.completedWithError)));
    writeLogFile(s, logPath);
  }
}

}  // namespace qx
