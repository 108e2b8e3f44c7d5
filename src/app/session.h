#pragma once
// The run-wide state of one setup run. Every module takes the session (or the
// part of it it needs) as a parameter; there are no hidden globals.
#include <cstdint>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/ini.h"

namespace qx {

// The setup log: "Key=Value" lines in memory, written out by finishSession.
class SetupLog {
 public:
  void add(std::wstring line) { lines_.push_back(std::move(line)); }
  const std::vector<std::wstring>& lines() const { return lines_; }

 private:
  std::vector<std::wstring> lines_;
};

// Where the two archives lie and how large the payload is.
struct PackageSizes {
  uint32_t engineSize = 0;      // offset of the data archive
  uint32_t dataArchiveSize = 0;
  int64_t totalSize = 0;
  int64_t sourceSize = 0;
  int64_t addonSize = 0;
};

struct Session {
  CommandLine commandLine;
  std::wstring programPath;      // the running setup package

  std::wstring userTempFolder;   // the user's temporary folder, no trailing backslash
  std::wstring setupTempFolder;  // QXTMPn inside it; empty until chosen
  IniDocument script;
  bool scriptLoaded = false;
  PackageSizes sizes;

  SetupLog log;
  std::wstring privateFontPath;  // a font loaded for the wizard, released before clean-up

  // Run-wide flags.
  bool silent = false;
  bool completedWithError = false;
  bool installationCompleted = false;
  bool saveLogOnError = false;
  bool recordForUninstall = false;
  std::wstring uninstallFileName = L"Uninstall.exe";
  std::wstring lastExitCode = L"-1";

  bool parameter(std::wstring_view name) const { return setupParameterPresent(script, name); }
};

}  // namespace qx
