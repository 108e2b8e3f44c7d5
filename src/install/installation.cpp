/*
 * Runs one installation as a fixed sequence of numbered steps: it normalizes the install folder,
 * prepares the uninstall data and extracts the payload. It then applies shortcuts, external data,
 * associations, registry, INI, startup and environment entries, the "Others" items and the
 * commands, registers the main executable, and writes the removal registration and uninstall data.
 * An InstallRun shared through the session holds the data archive, so abortInstallation can pull
 * the uninstaller out of it from any step. abortInstallation saves the uninstall data, launches
 * the uninstaller unless this is an update, finishes the session and ends by throwing SetupEnded.
 */
#include "install/installation.h"

#include "app/exits.h"
#include "commands/command_list.h"
#include "commands/fs_redirection.h"
#include "commands/launch.h"
#include "core/text.h"
#include "install/install_run.h"
#include "install/items.h"
#include "install/payload.h"
#include "install/uninstall_data.h"
#include "package/finish.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/shell_notify.h"
#include "script/language.h"
#include "script/placeholders_engine.h"

namespace qx {

namespace {

// Shows the numbered "Install" language text as the task label, then pumps messages so the window
// repaints between long steps.
void setTask(Session& s, int number) {
  s.view->setTaskText(languageText(s, L"Install", number));
  platform::pumpMessages();
}

void clearFile(Session& s) {
  s.view->setFileText(L"");
  platform::pumpMessages();
}

// Calls `handler` with the value of every key of a section, in the order of the keys.
template <typename Handler>
void forEachEntry(Session& s, std::wstring_view section, Handler handler) {
  // The entries are copied before the loop; a handler returning false stops the walk, which the
  // Registry step uses to stop on cancel or on a failed entry.
  const std::vector<IniEntry> entries = s.script.entries(section);
  for (const IniEntry& e : entries)
    if (!handler(e.value)) break;
}

// Calls `handler` with the values of the keys "0" to count - 1.
template <typename Handler>
void forEachNumbered(Session& s, std::wstring_view section, Handler handler) {
  // Key names are built from the index, so the handler runs exactly count times, whatever names
  // the section's keys really have.
  const size_t count = s.script.keyCount(section);
  for (size_t i = 0; i < count; ++i) handler(s.script.readString(section, text::fromUInt(i)));
}

// The Run key is chosen by allUsers; the tail supplies the value name, type, data and flags in the
// "*?" field form that applyRegistryEntry parses.
void startupRegistryEntry(Session& s, const std::wstring& tail) {
  const std::wstring root = s.choices.allUsers ? L"HKLM\\SOFTWARE\\" : L"HKCU\\Software\\";
  applyRegistryEntry(s, root + L"Microsoft\\Windows\\CurrentVersion\\Run*?" + tail);
}

void extractExternalData(Session& s) {
  // PackageType 1 extracts a local archive with 7za, and 2 downloads a URL with Downloader.exe
  // into the setup temp folder and then extracts it; 0 or less does nothing, and other values only
  // show the task.
  const int packageType = s.script.readInteger(L"Setup", L"PackageType", 0);
  if (packageType <= 0) return;
  setTask(s, 13);
  clearFile(s);
  std::wstring parameters = s.script.readString(L"Setup", L"DataExtractParam");
  if (parameters.empty()) parameters = L"-o\"<InstallDir>\" -aoa";
  uint16_t show = s.silent ? 0 : 1;
  // A leading "s" asks for hidden extraction: it is stripped and show becomes 0, so "s-o\"X\""
  // becomes "-o\"X\"". A lone "s" is kept as the parameters.
  if (parameters.size() > 1 && parameters[0] == L's') {
    parameters.erase(0, 1);
    show = 0;
  }
  const std::wstring extractor = s.setupTempFolder + L"\\7za.exe";
  if (packageType == 1) {
    std::wstring dataFile =
        expandPlaceholders(s, L"<CurrentDir>\\" + languageVariant(s, s.script.readString(L"Setup", L"DataFileName")));
    // Falls back to externalDataFile when no data file sits beside the setup.
    if (!platform::fileExists(dataFile)) dataFile = s.externalDataFile;
    if (dataFile.empty() || !platform::fileExists(dataFile) || !platform::fileExists(extractor)) {
      s.completedWithError = true;
      return;
    }
    launchFile(s, nullptr, extractor, expandPlaceholders(s, L"x \"" + dataFile + L"\" " + parameters), show, true,
               false);
  } else if (packageType == 2) {
    const std::wstring url = expandPlaceholders(s, languageVariant(s, s.script.readString(L"Setup", L"DataFileName")));
    const std::wstring name = urlFileName(url);
    const std::wstring downloader = s.setupTempFolder + L"\\Downloader.exe";
    if (url.empty() || name.empty() || !platform::fileExists(downloader)) {
      s.completedWithError = true;
      return;
    }
    const std::wstring target = L"<SetupTempDir>\\" + name;
    const bool started = launchFile(
        s, nullptr, downloader, expandPlaceholders(s, L"/S \"" + url + L"\" /D \"" + target + L"\""), 1, true, false);
    // Exit code text "2" from the downloader counts as a failed download, and extraction is then
    // skipped.
    if (!started || s.lastExitCode == L"2") {
      s.completedWithError = true;
      return;
    }
    if (!launchFile(s, nullptr, extractor, expandPlaceholders(s, L"x \"" + target + L"\" " + parameters), show, true,
                    false))
      s.completedWithError = true;
  }
}

void registerMainExecutable(Session& s) {
  if (s.mainExecutable.empty() || !platform::fileExists(s.mainExecutable)) return;
  const std::wstring exeName = platform::fileName(s.mainExecutable);
  const std::wstring tail = L"*?Yes*?Yes*?Default";
  if (s.script.readBool(L"Setup", L"RegisterAppPath", false)) {
    // The App Paths key gets the full executable path as its default value and the executable's
    // folder as "Path".
    const std::wstring key = L"HKEY_DEFAULT\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + exeName;
    applyRegistryEntry(s, key + L"*?*?REG_SZ*?" + s.mainExecutable + tail);
    applyRegistryEntry(s, key + L"*?Path*?REG_SZ*?" + platform::parentPath(s.mainExecutable) + tail);
  }
  const std::wstring applications = L"HKEY_DEFAULT\\SOFTWARE\\Classes\\Applications\\" + exeName;
  // The data field is left empty: only the value itself is written.
  if (s.parameter(L"-NoStartPage")) applyRegistryEntry(s, applications + L"*?NoStartPage*?REG_SZ*?" + tail);
  if (s.parameter(L"-NoOpenWith")) applyRegistryEntry(s, applications + L"*?NoOpenWith*?REG_SZ*?" + tail);
}

void saveUninstallData(Session& s) {
  const std::wstring tempCopy = s.setupTempFolder + L"\\Uninstall.ini";
  // The data is always saved in the setup temp folder first. Only a recording run copies it beside
  // the product, where a failed copy marks an error; otherwise an Updater package gets it as
  // Updater.ini, and an existing copy is kept.
  s.uninstall->save(tempCopy);
  if (s.recordForUninstall) {
    const std::wstring target = s.choices.installDir + L"\\" + uninstallDataFileName(s.uninstallFileName);
    if (!platform::copyFile(tempCopy, target)) s.completedWithError = true;
  } else if (s.script.readBool(L"Setup", L"Updater", false)) {
    const std::wstring target = s.choices.installDir + L"\\Updater.ini";
    if (!platform::fileExists(target)) platform::copyFile(tempCopy, target);
  }
}

}  // namespace

std::wstring urlFileName(std::wstring_view url) {
  const size_t slash = url.find_last_of(L'/');
  return std::wstring(slash == std::wstring_view::npos ? url : url.substr(slash + 1));
}

void runInstallation(Session& s) {
  // The session holds the run so abortInstallation, called from deeper steps, reaches the archive;
  // the local pointer keeps it alive until this function returns.
  auto run = std::make_shared<InstallRun>();
  s.installRun = run;
  s.cancelRequested = false;
  s.installationCompleted = false;

  // 1. The folder as installed, the main executable, the first labels.
  std::wstring folder(text::trim(s.choices.installDir));
  // A single trailing backslash is removed so later joins with "\\" do not double it: "C:\App\"
  // becomes "C:\App".
  if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  s.choices.installDir = folder;
  s.mainExecutable = expandPlaceholders(s, s.script.readString(L"Setup", L"MainExe"));
  s.view->setProgress(0);
  setTask(s, 12);
  s.hideFileNames = s.script.readBool(L"Setup", L"HideFileNames", false);
  clearFile(s);

  // 2. The uninstall data.
  prepareUninstallData(s);

  // 3-10. The payload.
  setTask(s, 13);
  platform::pumpingSleep(500);
  // Redirection stays off through the registry, command and main-executable steps, and is restored
  // before the end or before an abort after a halt.
  if (s.package64) switchFsRedirectionOff(s);
  copyAndOpenDataArchive(s, *run);
  extractPayload(s, *run);

  // 11. Shortcuts.
  if (s.script.keyCount(L"Shortcuts") > 0) {
    setTask(s, 3);
    forEachEntry(s, L"Shortcuts", [&](const std::wstring& e) {
      createShortcut(s, e);
      return true;
    });
    clearFile(s);
  }

  // 12. The uninstall data file lists itself.
  if (s.recordForUninstall && !s.updateMode)
    recordUninstallItem(s, L"Files", s.choices.installDir + L"\\" + uninstallDataFileName(s.uninstallFileName));

  // 13. An external data package.
  extractExternalData(s);

  // 14. Associations.
  if (s.choices.associationsVisible && s.choices.associations) {
    setTask(s, 6);
    forEachEntry(s, L"Extensions", [&](const std::wstring& e) {
      createFileAssociation(s, e);
      return true;
    });
    // The shell is told once, after all associations, rather than after each entry.
    platform::notifyAssociationsChanged();
    clearFile(s);
  }

  // 15. Registry, INI, startup entries, environment.
  if (s.script.keyCount(L"Registry") > 0) {
    setTask(s, 4);
    platform::pumpingSleep(500);
    forEachEntry(s, L"Registry", [&](const std::wstring& e) {
      // Cancel is checked before each entry; a cancel seen after the loop rolls the installation
      // back.
      if (s.cancelRequested) return false;
      return applyRegistryEntry(s, e);
    });
    clearFile(s);
  }
  if (s.cancelRequested) abortInstallation(s);
  // Clears the remembered failing INI file, so no file is skipped because of an earlier failure.
  forgetLastIniFile(s);
  if (s.script.sectionExists(L"INI")) forEachNumbered(s, L"INI", [&](const std::wstring& e) { applyIniEntry(s, e); });
  if (s.script.readBool(L"Setup", L"AutoCheckUpdate", false) &&
      s.script.readInteger(L"Setup", L"UpdateFrequency", -1) == 0)
    startupRegistryEntry(s, L"<AppName> update*?REG_SZ*?\"<InstallDir>\\Updater.exe\" /X*?Yes*?Yes*?Default");
  if (s.choices.startupTask) startupRegistryEntry(s, L"<AppName>*?REG_SZ*?" + s.mainExecutable + L"*?Yes*?Yes*?Default");
  clearFile(s);
  if (s.script.keyCount(L"Environments") > 0) {
    setTask(s, 4);
    forEachEntry(s, L"Environments", [&](const std::wstring& e) {
      applyEnvironmentEntry(s, e);
      return true;
    });
    // Windows is told once, after every environment entry is written.
    platform::broadcastEnvironmentChange();
    clearFile(s);
  }

  // 16. Registrations and the after-installation commands.
  setTask(s, 10);
  if (s.script.sectionExists(L"Others"))
    forEachNumbered(s, L"Others", [&](const std::wstring& e) { applyInstallItem(s, e); });
  clearFile(s);
  if (s.script.sectionExists(L"Commands")) {
    forEachNumbered(s, L"Commands", [&](const std::wstring& e) {
      runCommandEntry(s, stage::kAfterInstallation, e);
      // abortInstallation throws, so no later command runs after a halt; otherwise each entry is
      // run a second time for its uninstall records.
      if (s.haltRequested) {
        s.completedWithError = true;
        if (s.package64) restoreFsRedirection(s);
        abortInstallation(s);
      }
      runCommandEntry(s, stage::kUninstallRecords, e);
      setTask(s, 10);
      clearFile(s);
    });
  }

  // 17. The main executable.
  registerMainExecutable(s);
  if (s.package64) restoreFsRedirection(s);

  // 18-19. Registration for removal, and the uninstall data beside the product.
  s.view->setProgress(100);
  setTask(s, 10);
  if (s.recordForUninstall && s.script.readBool(L"Setup", L"ShowAddRemove", false)) writeUninstallRegistration(s);
  saveUninstallData(s);

  // 20. The updater's automatic checks.
  const int frequency = s.script.readInteger(L"Setup", L"UpdateFrequency", -1);
  if (s.script.readBool(L"Setup", L"Updater", false) && s.script.readBool(L"Setup", L"AutoCheckUpdate", false) &&
      frequency > 0)
    launchFile(s, nullptr, s.choices.installDir + L"\\Updater.exe", L"/S /AUTORUNON " + std::to_wstring(frequency),
               5 /* SW_SHOW */, false, true);

  // 21. Done.
  s.installationCompleted = true;
  platform::pumpMessages();
  if (!s.silent && s.script.readBool(L"Setup", L"Beep", false)) platform::beep();
  // Drops the archive, the uninstall data and the session's run state; later code must not expect
  // s.installRun to be set.
  run->closeArchive();
  s.uninstall.reset();
  s.installRun.reset();
}

void abortInstallation(Session& s) {
  const std::wstring uninstaller = s.setupTempFolder + L"\\Uninstall.exe";
  // UninstallIndex names, as decimal text, the archive entry that holds the uninstaller; -1 or a
  // closed archive means nothing is extracted.
  const int index = s.script.readInteger(L"Setup", L"UninstallIndex", -1);
  // Also after a halt by an after-installation command: without the
  // uninstaller the rollback would remove nothing and leave the product
  // installed and unregistered.
  if (index != -1 && s.installRun && s.installRun->archive) {
    if (const ZipEntry* entry = s.installRun->archive->find(text::fromInt(index))) {
      if (auto out = platform::FileWriter::create(uninstaller)) {
        const bool ok = s.installRun->archive->extract(*entry, *out) == ZipError::None;
        // A failed extraction or close deletes the partly written uninstaller.
        if (!out->close() || !ok) platform::deleteFile(uninstaller);
      }
    }
  }
  if (s.installRun) s.installRun->closeArchive();
  if (s.uninstall) s.uninstall->save(s.setupTempFolder + L"\\Uninstall.ini");
  s.uninstall.reset();
  // In update mode no uninstaller is launched, but the run still ends with the rolled-back exit
  // code.
  if (!s.updateMode) launchFile(s, nullptr, uninstaller, L"/T /S /R", 1, true, false);
  s.completedWithError = true;
  s.log.add(L"ExitCode=9");
  finishSession(s);
  // The exception unwinds out of runInstallation and every step that called this, carrying the
  // exit code.
  throw SetupEnded{exitcode::kRolledBack};
}

}  // namespace qx
