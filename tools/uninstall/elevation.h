#pragma once
// Running with the rights the installation had.
#include <optional>
#include <string>

#include "uninstall/invocation.h"

namespace qx::uninstall {

// Whether this process runs with administrator rights (elevated, where User
// Account Control applies).
bool runsElevated();

struct ElevatedRun {
  std::optional<int> exitCode;  // the relaunch's exit code when it ran
  bool declined = false;        // the user refused the elevation prompt
};

// Starts this program again elevated ("runas") with the user's switches and
// /QXELEVATED, and waits for it.
ElevatedRun relaunchElevated(const std::wstring& exe, const Invocation& inv);

}  // namespace qx::uninstall
