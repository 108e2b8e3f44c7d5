#include "install/payload.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/exits.h"
#include "core/list_entry.h"
#include "core/text.h"
#include "install/installation.h"
#include "install/folders.h"
#include "install/uninstall_data.h"
#include "package/finish.h"
#include "platform/choice_box.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/library_entry.h"
#include "script/components.h"
#include "script/file_versions.h"
#include "script/language.h"
#include "script/placeholders_engine.h"
#include "system/processes.h"

namespace qx {

namespace {

// The copy reads and writes in large blocks: the data archive is most of the
// package, and small blocks cost a system call each.
constexpr size_t kCopyBlockSize = 1024 * 1024;

// Below this many files each one is followed by a short pause, so that the
// progress of a small package can be seen at all.
constexpr int kPacedBelowFiles = 50;

// part / whole of `span`, rounded to the nearest integer.
int share(uint64_t part, uint64_t whole, int span) {
  if (whole == 0) return span;
  return static_cast<int>((2 * static_cast<uint64_t>(span) * part + whole) / (2 * whole));
}

void setTask(Session& s, int number) {
  s.view->setTaskText(languageText(s, L"Install", number));
  platform::pumpMessages();
}

HWND owner(const Session& s) { return static_cast<HWND>(s.view->ownerWindow()); }

// The data archive cannot be had: no message, no rollback, exit code 1.
[[noreturn]] void dataArchiveFailed(Session& s, InstallRun& run) {
  run.closeArchive();
  s.uninstall.reset();
  finishSession(s);
  throw SetupEnded{exitcode::kFailed};
}

// Copies the data archive region of the package. The copy ends early when the
// package ends before the declared size (what is there is kept, and the ZIP
// reader then judges it); a read or write error fails the copy, since a copy
// with a hole must not be taken for the archive.
bool copyDataArchive(Session& s, const std::wstring& target) {
  auto package = platform::FileReader::open(s.programPath);
  if (!package) return false;
  auto out = platform::FileWriter::create(target);
  if (!out) return false;
  const uint64_t size = s.sizes.dataArchiveSize;
  const uint64_t offset = s.sizes.engineSize;
  std::unique_ptr<char[]> buffer(new char[kCopyBlockSize]);
  uint64_t copied = 0;
  bool ok = true;
  int shown = -1;
  while (copied < size) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kCopyBlockSize, size - copied));
    const std::optional<size_t> got = package->readAt(offset + copied, buffer.get(), want);
    if (!got || (*got > 0 && !out->write(buffer.get(), *got))) {
      ok = false;
      break;
    }
    copied += *got;
    if (const int progress = share(copied, size, 30); progress != shown) {
      s.view->setProgress(progress);
      shown = progress;
    }
    platform::pumpMessages();
    if (*got < want) break;
  }
  if (size == 0) s.view->setProgress(30);
  return out->close() && ok;
}

struct PayloadOptions {
  int64_t totalFiles = 0;
  int64_t sourceFiles = 0;
  bool noModifyDate = false;
  bool noFileAttributes = false;
  bool fileCreateDate = false;
  bool backupFiles = false;
  bool noRemoveExistingFile = false;
  bool regSkippedFiles = false;
  bool silentIgnoreError = false;
};

PayloadOptions readOptions(const Session& s) {
  PayloadOptions o;
  o.totalFiles = s.script.readInteger(L"Setup", L"TotalFiles", 0);
  o.sourceFiles = s.script.readInteger(L"Setup", L"SourceFiles", 0);
  o.noModifyDate = s.parameter(L"-nomodifydate");
  o.noFileAttributes = s.parameter(L"-nofileattrb");
  o.fileCreateDate = s.parameter(L"-filecreatedate");
  o.backupFiles = s.parameter(L"-backupfiles");
  o.noRemoveExistingFile = s.parameter(L"-noremoveexistingfile");
  o.regSkippedFiles = s.parameter(L"-regskippedfiles");
  o.silentIgnoreError = s.parameter(L"-silentignoreerror");
  return o;
}

// The files that unchecked components leave out.
struct ComponentFilter {
  bool skipSourceFiles = false;
  bool skipAddonFiles = false;
  std::vector<std::wstring> excluded;  // upper-case path fragments

  bool excludes(std::wstring_view rawDestination) const {
    for (const std::wstring& fragment : excluded)
      if (text::containsNoCase(rawDestination, fragment)) return true;
    return false;
  }
};

ComponentFilter componentFilter(const Session& s) {
  ComponentFilter f;
  if (!s.choices.componentsVisible) return f;
  for (size_t k = 0; k < s.choices.components.size(); ++k) {
    if (s.choices.components[k].checked) continue;
    const std::wstring content = text::toUpper(componentField(s, k, 2));
    if (content == L"$SOURCEDIR") {
      f.skipSourceFiles = true;
    } else if (content == L"$ADDONFILES") {
      f.skipAddonFiles = true;
    } else if (content == L"$ALLFILES" || content == L"$TOTALFILES") {
      f.skipSourceFiles = f.skipAddonFiles = true;
    } else {
      for (std::wstring& fragment : text::split(content, L";"))
        if (!fragment.empty()) f.excluded.push_back(std::move(fragment));
    }
  }
  return f;
}

// The programs the setup itself needs after the installation come with the
// add-on files but are never left out with them.
bool isSetupProgram(const Session& s, std::wstring_view rawDestination) {
  return text::equalsNoCase(rawDestination, L"<InstallDir>\\Updater.exe") ||
         text::equalsNoCase(rawDestination, L"<InstallDir>\\Downloader.exe") ||
         text::equalsNoCase(rawDestination, L"<InstallDir>\\" + s.uninstallFileName);
}

class FilePhase {
 public:
  FilePhase(Session& s, InstallRun& run) : s_(s), run_(run), o_(readOptions(s)), filter_(componentFilter(s)) {
    noPrefix_ = s.parameter(L"-noprefix");
    if (run.archive) {
      // Entry i is the one named exactly by the decimal text of i; looked up
      // once here rather than by a scan of the directory per file.
      for (const ZipEntry& e : run.archive->entries()) {
        const std::optional<int64_t> n = text::parseInt64(e.name);
        if (n && *n >= 0 && text::fromInt(*n) == e.name) entries_.emplace(*n, &e);
      }
    }
  }

  void run() {
    for (int64_t i = 0; i < o_.totalFiles; ++i) {
      if (s_.cancelRequested) abortInstallation(s_);
      entry(i);
    }
  }

 private:
  // Overwrite modes, the first flag digit of a [Files] entry. Digits 4 to 9
  // replace as well, without the steps of mode 1.
  static constexpr int kAsk = 0;
  static constexpr int kReplace = 1;
  static constexpr int kIfNewer = 2;
  static constexpr int kKeep = 3;

  std::wstring fs(std::wstring_view path) const { return longPathForm(path, noPrefix_); }

  const ZipEntry* archiveEntry(int64_t i) const {
    const auto it = entries_.find(i);
    return it == entries_.end() ? nullptr : it->second;
  }

  void entry(int64_t i) {
    if (filter_.skipSourceFiles && i < o_.sourceFiles) return;
    const std::wstring* value = s_.script.find(L"Files", text::fromInt(i));
    if (!value) return;
    const size_t mark = value->find(L'?');
    if (mark == std::wstring::npos) return;
    const std::wstring_view raw = std::wstring_view(*value).substr(0, mark);
    if (filter_.skipAddonFiles && i >= o_.sourceFiles && !isSetupProgram(s_, raw)) return;
    if (filter_.excludes(raw)) return;

    const std::wstring destination = expandPlaceholders(s_, raw);
    const std::wstring_view flags = std::wstring_view(*value).substr(mark + 1);
    if (destination.empty() || flags.size() < 2) return;
    int mode = flags[0] >= L'0' && flags[0] <= L'9' ? flags[0] - L'0' : kReplace;
    bool removal = flags[1] == L'1';
    const bool folderEntry = destination.back() == L'\\';
    const std::wstring path = fs(destination);

    bool existed = false;
    if (!folderEntry) {
      if (!s_.hideFileNames) s_.view->setFileText(shortDisplayPath(destination));
      const int progress = 30 + share(static_cast<uint64_t>(i), static_cast<uint64_t>(o_.totalFiles), 70);
      if (progress != shownProgress_) s_.view->setProgress(shownProgress_ = progress);
      platform::pumpMessages();
      existed = platform::fileExists(path);
      if (existed) {
        if (removal && o_.noRemoveExistingFile) removal = false;
        if (mode == kAsk) mode = askOverwrite(destination);
        if (mode == kIfNewer) mode = packagedIsNewer(i, destination) ? kReplace : kKeep;
        if (mode == kReplace) {
          if (o_.backupFiles)
            platform::copyFile(path, s_.setupTempFolder + L"\\" + platform::fileName(destination) + L"qxbackup");
          platform::deleteFile(path);
        }
        if (mode == kKeep) {
          if (!o_.regSkippedFiles) dropOthersEntriesForFile(s_, destination);
          return;
        }
      }
    }

    if (folderEntry || !folderKnown(platform::parentPath(destination))) {
      if (!createFolders(destination, *value, removal)) return;
    }
    if (folderEntry) return;

    if (existed) prepareReplacement(destination);
    extract(i, destination, removal, existed);
  }

  // Mode 0: the user's answer (or the one given "to all") as mode 1 or 3.
  int askOverwrite(const std::wstring& destination) {
    if (s_.silent) return kReplace;
    if (toAll_) return *toAll_;
    const std::wstring question = formatAndExpand(s_, languageText(s_, L"Messages", 12), destination);
    switch (platform::askYesNoToAll(owner(s_), question, s_.view->caption())) {
      case IDYES:
        return kReplace;
      case platform::kChoiceYesToAllId:
        return *(toAll_ = kReplace);
      case platform::kChoiceNoToAllId:
        return *(toAll_ = kKeep);
      default:
        return kKeep;  // No, or the dialog closed
    }
  }

  // Mode 2. Any failure here lets the packaged file replace the installed one.
  bool packagedIsNewer(int64_t i, const std::wstring& destination) {
    const ZipEntry* e = archiveEntry(i);
    if (!e) return true;
    // Without a version on the installed file only the stored time counts:
    // the packaged bytes need not be unpacked to decide.
    if (fileVersionText(fs(destination)).empty()) return isNewerFile(L"", fs(destination), e->modified);
    const std::wstring copy = s_.setupTempFolder + L"\\" + e->name;
    if (!writeEntry(*e, copy, nullptr)) return true;
    const bool newer = isNewerFile(copy, fs(destination), e->modified);
    platform::deleteFile(copy);
    return newer;
  }

  bool folderKnown(const std::wstring& folder) {
    const std::wstring key = text::toUpper(folder);
    if (knownFolders_.contains(key)) return true;
    if (!platform::folderExists(fs(folder))) return false;
    knownFolders_.insert(key);
    return true;
  }

  // Creates every missing folder level of the destination, never the drive
  // root or the share of a network path. False when the entry is to be
  // skipped after a failure the user chose to pass over.
  bool createFolders(const std::wstring& destination, const std::wstring& rawEntry, bool removal) {
    for (size_t at = destination.find(L'\\', folderWalkStart(destination)); at != std::wstring::npos; at = destination.find(L'\\', at + 1)) {
      const std::wstring folder = destination.substr(0, at);
      const std::wstring key = text::toUpper(folder);
      if (knownFolders_.contains(key)) continue;
      if (!platform::pathExists(fs(folder))) {
        if (!platform::createFolder(fs(folder), true)) return folderFailed(folder, rawEntry);
        if (removal) recordUninstallItem(s_, uninstall_section::kFolders, folder);
      }
      knownFolders_.insert(key);
    }
    return true;
  }

  bool folderFailed(const std::wstring& folder, const std::wstring& rawEntry) {
    s_.log.add(L"Error creating folder: " + folder);
    const std::wstring message = languageText(s_, L"Messages", 13);
    if (text::containsNoCase(rawEntry, L"<InstallDir>")) {
      if (!s_.silent)
        platform::showMessage(owner(s_),
                              formatAndExpand(s_, message + L"<#><#>" + languageText(s_, L"Messages", 28), folder),
                              L"Error", MB_OK | MB_ICONERROR);
      abortInstallation(s_);
    }
    if (!s_.silent && platform::showMessage(
                          owner(s_), formatAndExpand(s_, message + L"\r" + languageText(s_, L"Messages", 36), folder),
                          L"Error", MB_YESNO | MB_ICONERROR) == IDYES) {
      s_.completedWithError = true;
      return false;
    }
    abortInstallation(s_);
  }

  // An installed file about to be replaced: a program running from it is
  // ended, a read-only one made writable, a library unregistered.
  void prepareReplacement(const std::wstring& destination) {
    const std::wstring path = fs(destination);
    const std::optional<DWORD> attributes = platform::fileAttributes(path);
    if (!attributes || (*attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    if (text::endsWithNoCase(destination, L".EXE") && isProcessRunning(s_.windows, destination)) {
      // Ended here rather than through "taskkill /T", which not every system
      // carries in full; the process's own children go with it all the same.
      endProcessTreesByName(platform::fileName(destination));
      platform::pumpingSleep(1000);
    }
    if (*attributes & FILE_ATTRIBUTE_READONLY) platform::setFileAttributes(path, FILE_ATTRIBUTE_NORMAL);
    if (text::endsWithNoCase(destination, L".DLL") || text::endsWithNoCase(destination, L".OCX")) {
      if (platform::callDllUnregisterServer(path)) platform::pumpingSleep(500);
      platform::pumpingSleep(300);
    }
  }

  // Streams an entry into a new file. Whatever goes wrong, no file is left
  // that could pass for the entry: a failed write deletes what it wrote.
  bool writeEntry(const ZipEntry& e, const std::wstring& path, const platform::FileStamp* stamp) {
    auto out = platform::FileWriter::create(path);
    if (!out) return false;
    const ZipError error = run_.archive->extract(e, *out);
    // The stored details are part of the file, but a system that refuses them
    // does not make the bytes wrong.
    if (error == ZipError::None && stamp) platform::stampFile(out->handle(), *stamp);
    const bool closed = out->close();
    if (error == ZipError::None && closed) return true;
    platform::deleteFile(path);
    return false;
  }

  platform::FileStamp stampFor(const ZipEntry& e) const {
    platform::FileStamp stamp;
    if (!o_.noModifyDate) stamp.lastWrite = e.modified;
    stamp.creationNow = o_.fileCreateDate;
    if (!o_.noFileAttributes && e.hostSystem() == 0)
      stamp.attributes = e.dosAttributes() & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                              FILE_ATTRIBUTE_ARCHIVE);
    return stamp;
  }

  void extract(int64_t i, const std::wstring& destination, bool removal, bool existed) {
    const std::wstring path = fs(destination);
    const ZipEntry* e = archiveEntry(i);
    for (bool again = existed;; again = true) {
      if (again) platform::deleteFile(path);
      if (e) {
        const platform::FileStamp stamp = stampFor(*e);
        if (writeEntry(*e, path, &stamp)) break;
      }
      if (!extractionFailed(destination)) return;
    }
    if (removal) recordUninstallItem(s_, uninstall_section::kFiles, destination);
    platform::pumpMessages();
    if (o_.totalFiles < kPacedBelowFiles) platform::pumpingSleep(100);
  }

  // True when the extraction is to be tried again; false when the entry is
  // passed over. Otherwise the installation is rolled back.
  bool extractionFailed(const std::wstring& destination) {
    s_.log.add(L"Unable to create file: " + destination);
    if (s_.silent) {
      if (!o_.silentIgnoreError) abortInstallation(s_);
      passOver(destination);
      return false;
    }
    std::wstring message = formatAndExpand(s_, languageText(s_, L"Messages", 14), destination);
    if (platform::fileExists(fs(destination)))
      message += L"\r\n\r\n" + expandPlaceholders(s_, languageText(s_, L"Messages", 39));
    switch (platform::showMessage(owner(s_), message, L"Error", MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_DEFBUTTON2)) {
      case IDRETRY:
        return true;
      case IDIGNORE:
        passOver(destination);
        return false;
      default:
        abortInstallation(s_);
    }
  }

  void passOver(const std::wstring& destination) {
    s_.completedWithError = true;
    dropOthersEntriesForFile(s_, destination);
  }

  Session& s_;
  InstallRun& run_;
  const PayloadOptions o_;
  const ComponentFilter filter_;
  bool noPrefix_ = false;
  std::unordered_map<int64_t, const ZipEntry*> entries_;
  std::unordered_set<std::wstring> knownFolders_;  // upper case: folders that exist
  std::optional<int> toAll_;                       // the "to all" answer, as mode 1 or 3
  int shownProgress_ = -1;
};

}  // namespace

void copyAndOpenDataArchive(Session& s, InstallRun& run) {
  const std::wstring copy = s.setupTempFolder + L"\\qxdatafile.zip";
  run.closeArchive();
  if (!copyDataArchive(s, copy)) dataArchiveFailed(s, run);
  setTask(s, 2);
  run.dataFile = platform::FileReader::open(copy);
  if (run.dataFile) run.archive = ZipReader::open(*run.dataFile);
  if (!run.archive) dataArchiveFailed(s, run);
}

void extractPayload(Session& s, InstallRun& run) {
  FilePhase(s, run).run();
  // The archive stays open until the run ends: a rollback after the file
  // phase still takes the uninstaller out of it.
  s.view->setProgress(99);
  setTask(s, 10);
  s.view->setFileText(L"");
  platform::pumpMessages();
}

std::wstring shortDisplayPath(std::wstring_view path) {
  constexpr size_t kWhole = 50;
  if (path.size() <= kWhole) return std::wstring(path);
  size_t third = std::wstring_view::npos;
  for (size_t at = 0, found = 0; found < 3; ++at) {
    at = path.find(L'\\', at);
    if (at == std::wstring_view::npos) break;
    if (++found == 3) third = at;
  }
  const size_t last = path.rfind(L'\\');
  // With no folder between the third backslash and the name there is nothing
  // to leave out; the path is shown as it is.
  if (third == std::wstring_view::npos || third >= last) return std::wstring(path);
  std::wstring shown(path.substr(0, third + 1));
  shown += L"..\\";
  shown += path.substr(last + 1);
  return shown;
}

void dropOthersEntriesForFile(Session& s, std::wstring_view path) {
  if (path.empty()) return;
  for (const std::wstring& key : s.script.keys(L"Others")) {
    const std::wstring* value = s.script.find(L"Others", key);
    if (value && !value->empty() && text::containsNoCase(expandPlaceholders(s, *value), path))
      s.script.writeString(L"Others", key, L"");
  }
}

}  // namespace qx
