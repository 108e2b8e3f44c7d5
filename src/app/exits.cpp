/*
 * Ends the setup run in three ways; each one hands over to finishSession for clean-up and then
 * throws SetupEnded with the exit code, and fatalSetupError also shows and logs the message for
 * its number.
 */
#include "app/exits.h"

#include "package/finish.h"
#include "platform/dialogs.h"
#include "platform/files.h"

namespace qx {

// Numbers without a case give an empty message, so fatalSetupError(s, 7) shows an empty box and
// logs "Halt=7-".
std::wstring fatalErrorMessage(uint32_t number) {
  switch (number) {
    case 100: return L"Access denied. Please try again.";
    case 1:
      return L"The setup file is corrupted.\r\n\r\nError code: 1\r\n\r\nPlease obtain a new copy of the file.";
    case 6: return L"Unable to extract files. Please try again.";
    case 4: return L"Language file was not found.";
    default: return {};
  }
}

void fatalSetupError(Session& s, uint32_t number) {
  const std::wstring message = fatalErrorMessage(number);
  if (!s.silent) platform::showMessage(nullptr, message, platform::fileName(s.programPath), MB_ICONERROR | MB_OK);
  s.log.add(L"Halt=" + std::to_wstring(number) + L"-" + message);
  finishSession(s);
  throw SetupEnded{number};
}

void exitSetup(Session& s, uint32_t code) {
  s.log.add(L"ExitCode=" + std::to_wstring(code));
  finishSession(s);
  throw SetupEnded{code};
}

void abortSetup(Session& s) {
  finishSession(s);
  throw SetupEnded{exitcode::kAborted};
}

}  // namespace qx
