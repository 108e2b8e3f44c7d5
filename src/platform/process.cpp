#include "platform/process.h"

#include <string>

#include "platform/syscalls.h"
#include <shellapi.h>

namespace qx::platform {

bool runHidden(std::wstring_view file, std::wstring_view parameters) {
  const std::wstring f(file), p(parameters);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpFile = f.c_str();
  info.lpParameters = p.c_str();
  info.nShow = SW_HIDE;
  return sys().ShellExecuteExW(&info) != 0;
}

}  // namespace qx::platform
