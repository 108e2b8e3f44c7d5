#include "app/startup.h"

#include "app/exits.h"
#include "core/placeholders.h"
#include "core/text.h"
#include "package/finish.h"
#include "package/setup_package.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/system_values.h"
#include "script/language.h"
#include "script/placeholders_engine.h"
#include "system/windows_facts.h"

namespace qx {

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
  s.extraValue = text::trim(s.commandLine.switchValue(L"/X"));
  std::wstring user(text::trim(s.commandLine.switchValue(L"/U")));
  if (!user.empty() && text::equalsNoCase(user, builtInValue(s, 53).value_or(L""))) user.clear();
  s.startingUser = user;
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
  if (s.package64 && !s.windows.is64) {
    message = text::replaceAll(languageText(s, L"Messages", 2), L"<#>", L"\r\n");
  } else if (systemType == 2 && s.windows.is64) {
    message = text::replaceAll(languageText(s, L"Messages", 29), L"<#>", L"\r\n");
  } else if (!s.script.readBool(L"Setup", s.windows.name, false)) {
    message = languageText(s, L"Messages", 41);
    message = text::replaceFirstNoCase(message, L"<AppNameVersion>", L"<AppName>");
    message = text::replaceFirstNoCase(message, L"<AppName>", s.language.appNameVersion);
    message = text::replaceFirstNoCase(message, L"%s", s.windows.name);
    message = text::replaceAll(message, L"<#>", L"\r\n");
  }
  s.language.table = IniDocument();
  if (message.empty()) return;
  if (!s.silent) platform::showMessage(nullptr, message, s.language.appNameVersion, MB_ICONWARNING | MB_OK);
  finishSession(s);
  throw SetupEnded{exitcode::kAborted};
}

}  // namespace

uint32_t runSetup(Session& s) {
  s.log.add(L"[Setup]");
  s.log.add(L"Date=" + platform::localDateTimeText());
  s.log.add(L"File=" + s.commandLine.raw());
  s.userTempFolder = platform::tempFolder();
  s.setupTempFolder = chooseSetupTempFolder(s);

  unpackSetupArchive(s);
  loadSetupScript(s);
  s.saveLogOnError = !s.parameter(L"-nosavelog");
  enterSilentModeIfAsked(s);

  s.windows.admin = isUserAdmin();
  s.windows.is64 = isWindows64();
  s.package64 = s.script.readInteger(L"Setup", L"SystemType", 0) == 1;
  chooseLanguage(s);
  detectWindowsVersion(s.windows);

  const int installLevel = s.script.readInteger(L"Setup", L"InstallLevel", 1);
  s.choices.allUsers = !(installLevel == 0 || installLevel == 3);
  s.language.appNameVersion = builtInValue(s, 28).value_or(L"");
  logStartupFacts(s);

  s.recordForUninstall = s.script.readBool(L"Setup", L"Uninstall", false);
  s.uninstallFileName = s.script.readString(L"Setup", L"UninstallFile", L"Uninstall.exe");
  if (!readPackageSizes(s)) {
    // A size that is not a number: the start-up cannot complete.
    s.completedWithError = true;
    exitSetup(s, exitcode::kFailed);
  }
  s.lastExitCode = L"-1";
  readCommandLineValues(s);
  checkPlatform(s);

  applyLanguage(s);
  exitSetup(s, exitcode::kSuccess);
}

}  // namespace qx
