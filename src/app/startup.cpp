/*
 * Runs the setup engine's start-up sequence. formCreate unpacks the package, reads the script, the
 * language, the Windows facts and the command-line values, and then either leaves the wizard on
 * page 1 or, in silent mode, prepares and runs the installation and ends through exitSetup. The
 * helpers share state only through the Session, and their order matters: checkPlatform needs the
 * chosen language, the detected Windows name and package64 in place before it runs. Every refusal
 * leaves by throwing SetupEnded after finishSession.
 */
#include "app/startup.h"

#include "app/exits.h"
#include "commands/launch.h"
#include "core/placeholders.h"
#include "core/text.h"
#include "package/finish.h"
#include "package/setup_package.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/system_values.h"
#include "script/language.h"
#include "script/placeholders_engine.h"
#include "script/variables.h"
#include "system/installed_copy.h"
#include "install/installation.h"
#include "system/windows_facts.h"
#include "wizard/destination.h"
#include "wizard/task_choices.h"

namespace qx {

// A non-admin started with /RUNAS starts the package again with the same arguments plus "/U
// <profile name>", then ends this process with exit code 0.
void relaunchElevatedIfAsked(Session& s, bool userIsAdmin) {
  if (!s.commandLine.has(L"/RUNAS") || userIsAdmin) return;
  const std::wstring parameters =
      s.commandLine.tail() + L" /U " + builtInValue(s, builtin::kUserProfileName).value_or(L"");
  launchFile(s, nullptr, s.programPath, parameters, 1 /* SW_SHOWNORMAL */, false, true);
  throw SetupEnded{exitcode::kSuccess};
}

namespace {

// Silent mode from the script or /S; "-nosilent" refuses it (exit code 5).
void enterSilentModeIfAsked(Session& s) {
  if (!s.script.readBool(L"Setup", L"SilentInstall", false) && !s.commandLine.has(L"/S")) return;
  s.silent = true;
  s.log.add(L"Mode=Silent Installation");
  if (s.parameter(L"-nosilent")) {
    s.completedWithError = true;
    s.log.add(L"Error=Silent Installation Not Allowed");
    finishSession(s);
    throw SetupEnded{exitcode::kAborted};
  }
}

// InstallLevel 0 gives the current user and no choice, and 1 (the default) gives all users and no
// choice. Level 2 shows the choice preset to all users, 3 or any higher value shows it preset to
// the current user, and a negative value acts like 1.
void readScope(Session& s) {
  const int level = s.script.readInteger(L"Setup", L"InstallLevel", 1);
  s.choices.allUsers = !(level == 0 || level == 3);
  s.choices.scopeChoiceVisible = level > 1;
  if (s.choices.scopeChoiceVisible) s.choices.allUsers = level == 2;
}

void logStartupFacts(Session& s) {
  const WindowsFacts& w = s.windows;
  s.log.add(L"SetupDefaultLng=" + s.language.selectedName());
  s.log.add(L"Product=" + languageVariant(s, s.script.readString(L"Setup", L"AppName")) + L" " +
            languageVariant(s, s.script.readString(L"Setup", L"AppVersion")));
  s.log.add(L"Windows=" + w.name + L" (" + std::to_wstring(w.major) + L"." + std::to_wstring(w.minor) + L"." +
            std::to_wstring(w.build) + L")" + (w.is64 ? L" 64-bit" : L" 32-bit"));
  s.log.add(L"AdminRights=" + std::wstring(flagText(w.admin)));
}

// The extra value and the starting user from the command line, else the
// extra value from the program's file name.
void readCommandLineValues(Session& s) {
  // These are reset on every call, so no earlier preset or exit code survives.
  s.choices.checkBoxPreset = -1;
  s.choices.comboIndexPreset = -1;
  s.choices.comboItemPreset.clear();
  s.lastExitCode = L"-1";
  s.extraValue = text::trim(s.commandLine.switchValue(L"/X"));
  std::wstring user(text::trim(s.commandLine.switchValue(L"/U")));
  // A /U naming this same profile is dropped, leaving startingUser empty.
  if (!user.empty() && text::equalsNoCase(user, builtInValue(s, builtin::kUserProfileName).value_or(L"")))
    user.clear();
  s.startingUser = user;
  // The file name is used only when /X gave nothing and -extravardef is absent.
  if (s.extraValue.empty() && !s.parameter(L"-extravardef"))
    s.extraValue = extraValueFromFileName(platform::fileName(s.programPath));
}

// The bitness and Windows-version checks. The language file is read just for
// their texts; without one the program's defaults apply.
void checkPlatform(Session& s) {
  if (s.commandLine.has(L"/N")) return;
  if (auto table = readLanguageFile(s.setupTempFolder + L"\\" + s.language.selectedName() + L"qx.lng"))
    s.language.table = std::move(*table);
  const int systemType = s.script.readInteger(L"Setup", L"SystemType", 0);
  std::wstring message;
  // Only the first failing check gives the message: a 64-bit package on 32-bit Windows (text 2), a
  // SystemType 2 package on 64-bit Windows (text 29), or a [Setup] key named after this Windows
  // that is not true (text 41).
  if (s.package64 && !s.windows.is64) {
    message = text::replaceAll(languageText(s, L"Messages", 2), L"<#>", L"\r\n");
  } else if (systemType == 2 && s.windows.is64) {
    message = text::replaceAll(languageText(s, L"Messages", 29), L"<#>", L"\r\n");
  } else if (!s.script.readBool(L"Setup", s.windows.name, false)) {
    message = languageText(s, L"Messages", 41);
    // <AppNameVersion> is first turned into <AppName>, so that either spelling receives the
    // composed name.
    message = text::replaceFirstNoCase(message, L"<AppNameVersion>", L"<AppName>");
    message = text::replaceFirstNoCase(message, L"<AppName>", s.language.appNameVersion);
    message = text::replaceFirstNoCase(message, L"%s", s.windows.name);
    message = text::replaceAll(message, L"<#>", L"\r\n");
  }
  // The table is emptied whichever way the checks went, so no language file stays loaded after
  // this step.
  s.language.table = IniDocument();
  if (message.empty()) return;
  if (!s.silent) platform::showMessage(nullptr, message, s.language.appNameVersion, MB_ICONWARNING | MB_OK);
  finishSession(s);
  throw SetupEnded{exitcode::kAborted};
}

void setPageSwitches(Session& s) {
  static constexpr const wchar_t* kKeys[] = {L"DialogWelcome",          L"DialogLicense",  L"DialogReadme",
                                             L"DialogUserInfo",         L"DialogDestinationFolder",
                                             L"DialogAdditionalTasks", L"DialogReady"};
  // Page 1, the language choice, is offered only when there is more than one language. Pages 2 to
  // 8 follow kKeys in order, page 9 is always on, and page 10 depends on DialogFinish.
  s.pageEnabled[1] = s.language.names.size() > 1;
  for (int page = 2; page <= 8; ++page) s.pageEnabled[page] = s.script.readBool(L"Setup", kKeys[page - 2], false);
  s.pageEnabled[9] = true;
  s.pageEnabled[10] = s.script.readBool(L"Setup", L"DialogFinish", false);
}

}  // namespace

void applyScopeSwitches(Session& s) {
  // /ALL is applied before /CU, so when both are given the current-user scope wins.
  for (const auto& [flag, allUsers] : {std::pair{L"/ALL", true}, std::pair{L"/CU", false}}) {
    if (!s.commandLine.has(flag)) continue;
    s.choices.allUsers = allUsers;
    if (s.choices.scopeChoiceVisible) s.choices.scopeLocked = true;
    if (!s.updateMode) computeProgramGroup(s);
  }
}

void applyLanguageEverywhere(Session& s) {
  applyLanguage(s);
  prepareTaskControls(s);
  s.view->languageApplied();
}

void formCreate(Session& s) {
  relaunchElevatedIfAsked(s, isUserAdmin());
  s.log.add(L"[Setup]");
  s.log.add(L"Date=" + platform::localDateTimeText());
  s.log.add(L"File=" + s.commandLine.raw());
  s.userTempFolder = platform::tempFolder();
  s.setupTempFolder = chooseSetupTempFolder(s);

  unpackSetupArchive(s);
  loadSetupScript(s);
  s.saveLogOnError = !s.parameter(L"-nosavelog");
  if (!s.parameter(L"-nocurmon")) s.view->placeOnMouseMonitor();
  enterSilentModeIfAsked(s);
  if (s.silent && s.parameter(L"-silentalt")) s.view->show();

  s.windows.admin = isUserAdmin();
  s.windows.is64 = isWindows64();
  // Read here because checkPlatform tests it further on.
  s.package64 = s.script.readInteger(L"Setup", L"SystemType", 0) == 1;
  chooseLanguage(s);
  detectWindowsVersion(s.windows);
  readScope(s);
  s.language.appNameVersion = builtInValue(s, builtin::kAppName).value_or(L"");
  logStartupFacts(s);

  s.recordForUninstall = s.script.readBool(L"Setup", L"Uninstall", false);
  s.uninstallFileName = s.script.readString(L"Setup", L"UninstallFile", L"Uninstall.exe");
  if (!readPackageSizes(s)) throw UnexpectedFailure("A package size in the setup script is not a valid integer value");
  readCommandLineValues(s);
  checkPlatform(s);

  s.variables.clear();
  // -varonactivate defers the variables to the first activation, except in silent runs, which end
  // inside this function.
  if (s.script.sectionExists(L"Variables") && (!s.parameter(L"-varonactivate") || s.silent)) defineAllVariables(s);

  applyLanguageEverywhere(s);
  computeInstallDir(s);
  computeProgramGroup(s);
  // Collapsing the list to one name also turns off page 1 in setPageSwitches below.
  if (s.parameter(L"-hidelng") && s.language.names.size() > 1) {
    s.language.names = {s.language.selectedName()};
    s.language.selected = 0;
  }
  setPageSwitches(s);

  handleInstalledCopy(s);
  // handleInstalledCopy may already have locked the folder; otherwise SelectFolderMode 3, /DFC or
  // -nofolderchange locks it.
  if (!s.choices.installDirLocked &&
      (s.script.readInteger(L"Setup", L"SelectFolderMode", 0) == 3 || s.commandLine.has(L"/DFC") ||
       s.parameter(L"-nofolderchange")))
    s.choices.installDirLocked = true;
  applyScopeSwitches(s);
  s.currentPage = 1;
  // An interactive run returns here, and the wizard takes over at page 1.
  if (!s.silent) return;

  prepareInstallation(s);
  // A script that asks for the user-info page aborts a silent run with code 5 unless
  // -silentinstalluserinfo is set.
  if (s.script.readBool(L"Setup", L"DialogUserInfo", false) && !s.parameter(L"-silentinstalluserinfo"))
    abortSetup(s);
  runInstallation(s);
  // Exit code 11 if any error was recorded during the run, otherwise 0.
  exitSetup(s, s.completedWithError ? exitcode::kCompletedWithErrors : exitcode::kSuccess);
}

// An activation that comes before the start-up has completed ends the run with exit code 1.
void activationBeforeStartUp(Session& s) { exitSetup(s, exitcode::kFailed); }

void firstActivationAfterPage(Session& s) {
  if (s.parameter(L"-varonactivate")) {
    s.view->setWaitVisible(true);
    // Variables are read under the keys "0" to count-1 in order, with the wait display ticked
    // before each one.
    const int count = static_cast<int>(s.script.keyCount(L"Variables"));
    for (int i = 0; i < count; ++i) {
      waitTick(s, true);
      defineVariable(s, s.script.readString(L"Variables", std::to_wstring(i)));
    }
    s.view->setWaitVisible(false);
    // Language and destination folder are applied again only on this deferred path, after its
    // variables exist.
    if (s.parameter(L"-lngonactivate")) {
      applyLanguageEverywhere(s);
      computeInstallDir(s);
    }
  }
  // -reqonactivate moves the preparation step to the first activation.
  if (s.parameter(L"-reqonactivate")) prepareInstallation(s);
}

}  // namespace qx
