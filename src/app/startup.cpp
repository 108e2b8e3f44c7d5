#include "app/startup.h"

#include "app/exits.h"
#include "package/finish.h"
#include "package/setup_package.h"
#include "platform/files.h"

namespace qx {

namespace {

std::wstring localDateTimeText() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t date[128] = {}, time[128] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, 128);
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &now, nullptr, time, 128);
  return std::wstring(date) + L" " + time;
}

}  // namespace

uint32_t runSetup(Session& s) {
  s.log.add(L"[Setup]");
  s.log.add(L"Date=" + localDateTimeText());
  s.log.add(L"File=" + s.commandLine.raw());
  s.userTempFolder = platform::tempFolder();
  s.setupTempFolder = chooseSetupTempFolder(s);

  unpackSetupArchive(s);
  loadSetupScript(s);
  s.saveLogOnError = !s.parameter(L"-nosavelog");
  s.silent = s.commandLine.has(L"/S") || s.script.readBool(L"Setup", L"SilentInstall", false);
  if (s.silent) s.log.add(L"Mode=Silent Installation");
  if (!readPackageSizes(s)) {
    s.completedWithError = true;
    exitSetup(s, exitcode::kFailed);
  }
  s.log.add(L"Product=" + s.script.readString(L"Setup", L"AppName") + L" " +
            s.script.readString(L"Setup", L"AppVersion"));
  exitSetup(s, exitcode::kSuccess);
}

}  // namespace qx
