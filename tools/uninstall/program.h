#pragma once
// The uninstaller program from its command line to its exit code.
#include <string>
#include <vector>

namespace qx::uninstall {

// `args` as split from the command line; the first is the program's path.
int runUninstallProgram(const std::vector<std::wstring>& args);

}  // namespace qx::uninstall
