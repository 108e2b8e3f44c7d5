/*
 * Restarts Windows by first enabling the shutdown privilege in the process token, then asking for
 * a reboot marked as planned and caused by an application installation.
 */
#include "platform/session_end.h"

#include "platform/handle.h"
#include "platform/win.h"

namespace qx::platform {

bool restartWindows() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw)) return false;
  // UniqueHandle closes the token on every return below.
  const UniqueHandle token(raw);
  TOKEN_PRIVILEGES privileges{};
  // The privilege is looked up on the local system.
  if (!LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid)) return false;
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  // AdjustTokenPrivileges succeeds even when it could not grant the privilege.
  if (!AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr) ||
      GetLastError() != ERROR_SUCCESS)
    return false;
  // The reason flags record the restart as a planned installation step.
  return ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION |
                                       SHTDN_REASON_FLAG_PLANNED) != 0;
}

}  // namespace qx::platform
