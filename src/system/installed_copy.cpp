/*
 * Finds a copy of this program that is already installed and decides what the setup does about it.
 * findInstalledCopy looks up the GUID's uninstall keys in the chosen scope, and under some
 * conditions in the other scope, filling s.installed with the uninstaller path, version, key name
 * and scope. resolveInstalledCopy then applies UpgradeMode or the IfInstalled setting (uninstall,
 * update, install alongside, or ask) and may switch the session into update mode;
 * handleInstalledCopy runs the two in that order. prepareInstallation runs once, later, and
 * carries out the interactive uninstall, the updater, prerequisites, the external data file and
 * the before-installation commands.
 */
#include "system/installed_copy.h"

#include "app/exits.h"
#include "commands/command_list.h"
#include "commands/fs_redirection.h"
#include "commands/launch.h"
#include "core/encoding.h"
#include "core/placeholders.h"
#include "core/text.h"
#include "core/versions.h"
#include "install/uninstall_data.h"
#include "platform/dialogs.h"
#include "platform/file_dialogs.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "script/file_versions.h"
#include "script/language.h"
#include "script/placeholders_engine.h"
#include "system/prerequisites.h"
#include "system/processes.h"

namespace qx {

namespace {

// The GUID, or one of its numbered variants, is appended to form the key path.
constexpr wchar_t kUninstallRoot[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

bool existsLong(const Session& s, const std::wstring& path) {
  // An empty path counts as missing. The long-path form is used unless -noprefix is given.
  return !path.empty() && platform::fileExists(longPathForm(path, s.parameter(L"-noprefix")));
}

// One root: the numbered keys from 9 down to 1, then the plain one.
bool searchRoot(Session& s, HKEY root, const std::wstring& guid) {
  // The uninstall keys are read in the registry view that matches the package's bitness.
  const platform::RegView view = s.package64 ? platform::RegView::Wow64 : platform::RegView::Wow32;
  auto tryKey = [&](const std::wstring& name) {
    auto key = platform::openRegKeyForRead(root, kUninstallRoot + name, view);
    if (!key) return false;
    if (auto u = platform::readRegString(key.get(), L"UninstallString")) s.installed.uninstaller = *u;
    if (auto v = platform::readRegString(key.get(), L"DisplayVersion")) s.installed.version = *v;
    // A key counts only when its UninstallString names an existing file; keyName records which
    // variant matched.
    if (existsLong(s, s.installed.uninstaller)) {
      s.installed.keyName = name;
      return true;
    }
    s.installed.uninstaller.clear();
    return false;
  };
  // The variants GUID_qx9 down to GUID_qx1 are tried before the plain GUID, so the
  // highest-numbered one that qualifies wins. -nocheckregqx tries only the plain GUID.
  if (!s.parameter(L"-nocheckregqx")) {
    for (int n = 9; n >= 1; --n)
      if (tryKey(guid + L"_qx" + std::to_wstring(n))) return true;
  }
  return tryKey(guid);
}

// The data file sits beside the uninstaller, its name derived from the uninstaller's file name.
// The returned pointer points into the caller's storage, so it is valid only while that object
// lives.
const IniDocument* oldDataFile(const Session& s, IniDocument& storage) {
  if (s.installed.uninstaller.empty()) return nullptr;
  const std::wstring dir = platform::parentPath(s.installed.uninstaller);
  const std::wstring path = dir + L"\\" + uninstallDataFileName(platform::fileName(s.installed.uninstaller));
  auto bytes = platform::readFileBytes(path);
  if (!bytes) return nullptr;
  storage = IniDocument::parse(encoding::decodeWithBom(*bytes, platform::fromAnsi).text);
  return &storage;
}

std::wstring oldMainExe(const IniDocument& d) {
  std::wstring exe = d.readString(L"General", L"MainExe");
  // MainExecutable is read only when MainExe is empty.
  if (exe.empty()) exe = d.readString(L"General", L"MainExecutable");
  return exe;
}

std::wstring appNameText(const Session& s) { return builtInValue(s, builtin::kAppName).value_or(L""); }

int warning(const Session& s, const std::wstring& message, UINT buttons) {
  return platform::showMessage(nullptr, message, s.view->caption(), MB_ICONWARNING | buttons);
}

std::wstring uninstallParameters(const Session& s) {
  // " /R" is added unless -noreinstallmode, -fulluninstall or -compluninst is given. The leading
  // space lets callers append the result directly.
  if (s.parameter(L"-noreinstallmode") || s.parameter(L"-fulluninstall") || s.parameter(L"-compluninst"))
    return {};
  return L" /R";
}

void endUpdatePackage(Session& s, const std::wstring& message) {
  // A silent run ends without showing the message.
  if (!s.silent) warning(s, message, MB_OK);
  exitSetup(s, exitcode::kNotInstalledForUpdate);
}

void checkUpdatePackage(Session& s) {
  // An update package needs an installed copy whose uninstaller exists; the message pairs text 25
  // with the expanded support link.
  if (!existsLong(s, s.installed.uninstaller)) {
    const std::wstring support =
        expandPlaceholders(s, languageVariant(s, s.script.readString(L"Setup", L"SupportLink")));
    endUpdatePackage(s, formatAndExpand(s, languageText(s, L"Messages", 25), appNameText(s)) + L"\r\n\r\n" + support);
  }
  if (!s.script.readBool(L"Setup", L"CheckVersions", false)) return;
  const std::wstring min(text::trim(s.script.readString(L"Setup", L"CheckMinVer")));
  const std::wstring max(text::trim(s.script.readString(L"Setup", L"CheckMaxVer")));
  const VersionRules rules = versionRules(s);
  // An empty bound is not checked. With min 2.0, max 2.9 and 3.1 installed, the copy is too new,
  // and the message names "App v.2.0 - 2.9".
  const bool tooOld = !min.empty() && isNewerVersion(min, s.installed.version, false, rules);
  const bool tooNew = !max.empty() && isNewerVersion(s.installed.version, max, false, rules);
  if (!tooOld && !tooNew) return;
  std::wstring range = appNameText(s) + L" v." + min;
  if (max != min) range += L" - " + max;
  endUpdatePackage(s, formatAndExpand(s, languageText(s, L"Messages", 25), range));
}

// Runs the old uninstaller and waits for it, and for any copy of it that it
// started (an uninstaller often re-runs itself from the temp folder).
void runOldUninstaller(Session& s, const std::wstring& parameters, bool silentWaits) {
  const std::wstring file = longPathForm(s.installed.uninstaller, s.parameter(L"-noprefix"));
  const std::wstring name = platform::fileName(s.installed.uninstaller);
  // If a process with the uninstaller's name was already running, neither loop below waits for
  // that name to disappear.
  const bool runningBefore = findProcessByName(name) != -1;
  const bool started = launchFile(s, nullptr, file, parameters, 1, true, false);
  // Silent mode waits a fixed 3 s, then polls every 0.5 s while the name runs, and adds 2 s if the
  // uninstaller file still exists. Otherwise it waits through waitTick, and only when the launch
  // succeeded.
  if (silentWaits) {
    Sleep(3000);
    if (!runningBefore)
      while (findProcessByName(name) != -1) platform::pumpingSleep(500);
    if (platform::fileExists(file)) Sleep(2000);
  } else if (started && !runningBefore) {
    while (findProcessByName(name) != -1) waitTick(s, true);
  }
}

void enterUpdateMode(Session& s) {
  s.updateMode = true;
  s.log.add(L"UpdateMode");
  // The install folder becomes the old uninstaller's folder and is locked, as is the scope, which
  // follows where the copy was found.
  s.choices.installDir = platform::parentPath(s.installed.uninstaller);
  s.script.writeString(L"Setup", L"InstallDir", s.choices.installDir);
  s.choices.installDirLocked = true;
  s.choices.scopeLocked = true;
  s.choices.allUsers = s.installed.forAllUsers;
  // GUID is rewritten to the matched key name, so the update keeps a numbered _qxN variant.
  s.script.writeString(L"Setup", L"GUID", s.installed.keyName);
  // An InstallLevel above 1 becomes 2 for all users or 3 for the current user.
  if (s.script.readInteger(L"Setup", L"InstallLevel", 1) > 1)
    s.script.writeInteger(L"Setup", L"InstallLevel", s.choices.allUsers ? 2 : 3);
  s.mainExecutable =
      std::wstring(text::trim(expandPlaceholders(s, languageVariant(s, s.script.readString(L"Setup", L"MainExe")))));
  s.uninstallFileName = platform::fileName(s.installed.uninstaller);
  IniDocument storage;
  if (const IniDocument* old = oldDataFile(s, storage)) {
    // The old data file supplies the main program only when the script names none. Its program
    // group is reused when that folder exists, unless -noprevpg is given.
    if (s.mainExecutable.empty()) s.mainExecutable = oldMainExe(*old);
    const std::wstring group = old->readString(L"General", L"ProgramGroupDir");
    if (!group.empty() && platform::folderExists(group) && !s.parameter(L"-noprevpg")) s.programGroupPath = group;
  }
  s.script.writeString(L"Setup", L"MainExe", s.mainExecutable);
}

}  // namespace

void findInstalledCopy(Session& s) {
  s.installed.version.clear();
  s.installed.uninstaller.clear();
  // GUID defaults to "0". keyName starts as the plain GUID and is replaced by searchRoot when a
  // variant matches.
  const std::wstring guid = s.script.readString(L"Setup", L"GUID", L"0");
  s.installed.keyName = guid;
  s.installed.forAllUsers = s.choices.allUsers;
  // -nofindcurver skips the search and leaves the uninstaller empty.
  if (s.parameter(L"-nofindcurver")) return;
  HKEY first = s.choices.allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  if (searchRoot(s, first, guid)) return;
  if (s.parameter(L"-nocheckregrev")) return;
  // The other scope is searched only when InstallLevel is above 1, UpgradeMode is on, or the
  // install folder already exists. A hit there marks the copy as belonging to the other scope.
  const bool widen = s.script.readInteger(L"Setup", L"InstallLevel", 1) > 1 ||
                     s.script.readBool(L"Setup", L"UpgradeMode", false) ||
                     platform::folderExists(s.choices.installDir);
  if (!widen) return;
  HKEY other = first == HKEY_LOCAL_MACHINE ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  if (searchRoot(s, other, guid)) s.installed.forAllUsers = !s.choices.allUsers;
}

void resolveInstalledCopy(Session& s) {
  bool update = false;
  // UpgradeMode always leads to an update once checkUpdatePackage has vetted the copy. Otherwise
  // IfInstalled applies only when the uninstaller file exists.
  if (s.script.readBool(L"Setup", L"UpgradeMode", false)) {
    update = true;
    checkUpdatePackage(s);
  } else if (existsLong(s, s.installed.uninstaller)) {
    int value = s.script.readInteger(L"Setup", L"IfInstalled", 0);
    // The value 4 asks the user: Yes gives 0, No gives 2, Cancel gives 3. Silent runs take 1, or 2
    // with -silentaskun. The choice is written back so that prepareInstallation sees it.
    if (value == 4) {
      if (s.silent) {
        value = s.parameter(L"-silentaskun") ? 2 : 1;
      } else {
        std::wstring question = text::replaceAllNoCase(languageText(s, L"Messages", 35), L"%s", s.installed.version);
        const int answer = warning(s, expandPlaceholders(s, question), MB_YESNOCANCEL);
        value = answer == IDYES ? 0 : answer == IDNO ? 2 : 3;
      }
      s.script.writeInteger(L"Setup", L"IfInstalled", value);
    }
    const std::wstring appVersion = builtInValue(s, builtin::kAppVersion).value_or(L"");
    // Outside silent mode, this warns when the installed version is newer than this package. Any
    // answer but Yes (No is the default button) ends the setup.
    if (!s.parameter(L"-nocheckifold") && !s.silent && !s.installed.version.empty() &&
        s.installed.version != appVersion && isNewerVersion(s.installed.version, appVersion, false, versionRules(s))) {
      std::wstring message = formatAndExpand(s, languageText(s, L"Messages", 10),
                                             appNameText(s) + L" " + s.installed.version);
      message = text::replaceFirstNoCase(message, L"%s", appVersion);
      if (platform::showMessage(nullptr, message, s.view->caption(), MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2) !=
          IDYES)
        exitSetup(s, exitcode::kCompletedWithErrors);
    }
    // For 1, the user is asked to close the main program (from the old data file, else this
    // script's) while it runs. Cancel stops the asking but not the setup.
    if (value == 1 && !s.silent && !s.parameter(L"-nocheckmainexe")) {
      IniDocument storage;
      const IniDocument* old = oldDataFile(s, storage);
      std::wstring program = old ? oldMainExe(*old) : L"";
      if (program.empty()) program = s.mainExecutable;
      while (!program.empty() && isProcessRunning(s.windows, program)) {
        const std::wstring message = formatAndExpand(s, languageText(s, L"Messages", 6), appNameText(s));
        if (warning(s, message, MB_RETRYCANCEL) != IDRETRY) break;
      }
    }
    // Silent runs uninstall for 0 and 1 here with /S; interactive runs do it in
    // prepareInstallation.
    if (s.silent && (value == 0 || value == 1)) runOldUninstaller(s, L"/S" + uninstallParameters(s), true);
    if (value == 2) update = true;
    // The value 3 installs alongside the old copy: an existing "C:\App" with version 2.1 becomes
    // "C:\App 2.1". The program group gets " <AppVersion>" unless it already contains that
    // placeholder in any case.
    if (value == 3) {
      const std::wstring appVersion3 = builtInValue(s, builtin::kAppVersion).value_or(L"");
      if (platform::folderExists(s.choices.installDir) && s.choices.installDir.find(appVersion3) == std::wstring::npos)
        s.choices.installDir += L" " + appVersion3;
      const std::wstring group = s.script.readString(L"Setup", L"ProgramGroup");
      if (text::toUpper(group).find(L"<APPVERSION>") == std::wstring::npos)
        s.script.writeString(L"Setup", L"ProgramGroup", group + L" <AppVersion>");
    }
  }
  if (update) enterUpdateMode(s);
}

void handleInstalledCopy(Session& s) {
  findInstalledCopy(s);
  resolveInstalledCopy(s);
}

void prepareInstallation(Session& s) {
  // checksPending is cleared first, so the work runs once per session.
  if (!s.checksPending) return;
  s.checksPending = false;

  const int ifInstalled = s.script.readInteger(L"Setup", L"IfInstalled", 0);
  if (!s.silent && !s.script.readBool(L"Setup", L"UpgradeMode", false) && (ifInstalled == 0 || ifInstalled == 1) &&
      existsLong(s, s.installed.uninstaller)) {
    const std::wstring parameters = uninstallParameters(s);
    // The value 0 asks on every round, and No ends the setup. With -uninstallforce, a file still
    // present gets five more ticks, and if it remains the question repeats.
    if (ifInstalled == 0) {
      while (true) {
        s.view->setWaitVisible(true);
        s.view->setNextEnabled(false);
        std::wstring question = formatAndExpand(s, languageText(s, L"Messages", 11), appNameText(s));
        question = text::replaceFirstNoCase(question, L"%s", s.installed.version);
        if (platform::showMessage(static_cast<HWND>(s.view->ownerWindow()), question, s.view->caption(),
                                  MB_ICONWARNING | MB_YESNO) != IDYES)
          exitSetup(s, exitcode::kCompletedWithErrors);
        runOldUninstaller(s, parameters, false);
        const std::wstring file = longPathForm(s.installed.uninstaller, s.parameter(L"-noprefix"));
        if (platform::fileExists(file) && s.parameter(L"-uninstallforce")) {
          s.view->setWaitVisible(true);
          for (int i = 0; i < 5 && platform::fileExists(file); ++i) waitTick(s, true);
          s.view->setWaitVisible(false);
          s.view->setNextEnabled(true);
          if (platform::fileExists(file)) continue;
        }
        s.view->setWaitVisible(false);
        s.view->setNextEnabled(true);
        break;
      }
    } else {
      // The value 1 runs the uninstaller with /S while Next is disabled and the wait indicator
      // shows, then pauses one second.
      s.view->setNextEnabled(false);
      s.view->setWaitVisible(true);
      s.view->setBusyCursor(true);
      platform::pumpMessages();
      runOldUninstaller(s, L"/S" + parameters, false);
      s.view->setWaitVisible(true);
      platform::pumpingSleep(1000);
      s.view->setWaitVisible(false);
    }
  }

  s.view->setNextEnabled(false);
  const std::wstring updater = s.setupTempFolder + L"\\Updater.exe";
  // The updater runs only when the script enables both Updater and CheckUpdateBefore and both
  // files exist. With -waitforupdate and -haltonnewversion, an exit code "5" from it ends the
  // setup.
  if (!s.silent && s.script.readBool(L"Setup", L"Updater", false) &&
      s.script.readBool(L"Setup", L"CheckUpdateBefore", false) && platform::fileExists(updater) &&
      platform::fileExists(s.setupTempFolder + L"\\Updater.ini")) {
    const bool wait = s.parameter(L"-waitforupdate");
    launchFile(s, nullptr, updater, L"/S", 1, wait, false);
    if (wait && s.parameter(L"-haltonnewversion") && s.lastExitCode == L"5") exitSetup(s, exitcode::kAborted);
  }

  s.view->setBusyCursor(true);
  // 64-bit packages on 64-bit Windows turn file system redirection off for the prerequisites and
  // commands. It is restored at the end and before a command-requested halt.
  if (s.package64 && s.windows.is64) switchFsRedirectionOff(s);
  // /N on the command line skips the prerequisite check.
  if (!s.commandLine.has(L"/N")) checkPrerequisites(s);
  if (!s.silent) s.view->setWaitVisible(false);

  s.externalDataFile.clear();
  // PackageType 1 reads its data from a separate file in <CurrentDir>. If that file is missing,
  // silent runs end, and interactive runs let the user pick an archive.
  if (s.script.readInteger(L"Setup", L"PackageType", 0) == 1) {
    std::wstring file = expandPlaceholders(
        s, L"<CurrentDir>\\" + languageVariant(s, s.script.readString(L"Setup", L"DataFileName")));
    if (!platform::fileExists(longPathForm(file, s.parameter(L"-noprefix")))) {
      if (s.silent) exitSetup(s, exitcode::kCompletedWithErrors);
      platform::showMessage(static_cast<HWND>(s.view->ownerWindow()),
                            formatAndExpand(s, languageText(s, L"Messages", 26), file), s.view->caption(),
                            MB_ICONWARNING | MB_OK);
      auto chosen = platform::openArchiveDialog(static_cast<HWND>(s.view->ownerWindow()));
      if (!chosen || !platform::fileExists(*chosen)) exitSetup(s, exitcode::kCompletedWithErrors);
      file = *chosen;
    }
    s.externalDataFile = file;
  }

  if (s.script.sectionExists(L"Commands")) {
    const size_t count = s.script.keyCount(L"Commands");
    for (size_t i = 0; i < count; ++i) {
      // Commands run in key order at the before-installation stage. A halt request from any of
      // them ends the setup as failed.
      runCommandEntry(s, stage::kBeforeInstallation, s.script.readString(L"Commands", text::fromUInt(i)));
      if (s.haltRequested) {
        if (s.package64) restoreFsRedirection(s);
        exitSetup(s, exitcode::kFailed);
      }
    }
  }

  s.view->setWaitVisible(false);
  s.view->setNextEnabled(true);
  s.view->setBusyCursor(false);
  platform::pumpMessages();
  if (s.package64) restoreFsRedirection(s);
}

}  // namespace qx
