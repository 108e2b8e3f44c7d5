/*
 * Turns one failed item into a log line, the session's completed-with-error flag and, outside
 * silent runs, a modal error box.
 */
#include "install/item_failure.h"

#include "platform/dialogs.h"

namespace qx {

void reportItemFailure(Session& s, std::wstring logLine, const std::wstring& message) {
  s.log.add(std::move(logLine));
  s.completedWithError = true;
  if (!s.silent)
    platform::showMessage(static_cast<HWND>(s.view->ownerWindow()), message, L"Setup", MB_OK | MB_ICONERROR);
}

}  // namespace qx
