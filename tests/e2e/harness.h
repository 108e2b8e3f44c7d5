#pragma once
// End-to-end test support: a project in a scratch folder, a package built from
// it with the builder, the real setup.exe run with switches, and readers for
// what it leaves behind (exit code, QXSETUPLOG.TXT, files, registry).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/win.h"
#include "support/scratch.h"

namespace qx::test {

// Folder of the test program; setup.exe and the other programs are built beside it.
std::wstring binFolder();

// Every file below a folder, as relative paths with "\", sorted.
std::vector<std::wstring> listFiles(const std::wstring& folder);

// A product GUID of its own for every test, so that tests never see each other's leftovers.
std::wstring uniqueGuid();

// A project folder for the builder, in its own scratch folder.
class TestProject {
 public:
  TestProject();
  const std::wstring& folder() const { return scratch_.path(); }
  // qxsetup.ini, as the author writes it.
  void script(std::wstring_view ini);
  // A file of the project (payload or setup/), relative to the project folder.
  void file(std::wstring_view relative, std::string_view bytes);
  // Builds the package; fails the test (and returns empty) when the builder refuses.
  std::wstring build(std::wstring_view name = L"setup-package.exe");

 private:
  ScratchFolder scratch_{L"p"};
};

// A package put together by hand, for the damaged and incomplete packages the
// builder never writes: setup.exe, then the setup archive holding exactly these
// entries (name, bytes), then the trailer.
struct ArchiveEntry {
  std::wstring name;
  std::string bytes;
};
std::wstring assemblePackage(const std::wstring& path, const std::vector<ArchiveEntry>& setupArchive);

struct RunResult {
  DWORD exitCode = 0;
  bool timedOut = false;
};

// A setup process started and not yet waited for, so that a test can drive its windows.
class RunningSetup {
 public:
  RunningSetup() = default;
  RunningSetup(HANDLE process, DWORD pid) : process_(process), pid_(pid) {}
  RunningSetup(RunningSetup&& o) noexcept : process_(o.process_), pid_(o.pid_) { o.process_ = nullptr; }
  RunningSetup& operator=(RunningSetup&&) = delete;
  ~RunningSetup();
  DWORD processId() const { return pid_; }
  bool started() const { return process_ != nullptr; }
  // Waits for the end; a process still running after the time is ended and the test fails.
  RunResult wait(DWORD timeoutMs = 120000);

 private:
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
};

// Runs a package with its own temporary folder (TEMP and TMP), so that the
// QXTMP folders and QXSETUPLOG.TXT of one test are its own.
class SetupRunner {
 public:
  SetupRunner();
  const std::wstring& tempFolder() const { return temp_.path(); }
  RunResult run(const std::wstring& package, std::wstring_view arguments, DWORD timeoutMs = 120000);
  RunningSetup start(const std::wstring& package, std::wstring_view arguments);
  // The log file left in the temporary folder, if any.
  std::optional<std::wstring> log() const;
  std::vector<std::wstring> logLines() const;
  // Names of the QXTMP folders left behind.
  std::vector<std::wstring> leftoverTempFolders() const;

 private:
  ScratchFolder temp_{L"tmp"};
};

// A shell link read back through IShellLinkW.
struct ShortcutInfo {
  std::wstring target;
  std::wstring arguments;
  std::wstring workingFolder;
  std::wstring description;
  std::wstring iconFile;
  int iconIndex = 0;
  int showCommand = 0;
};
std::optional<ShortcutInfo> readShortcut(const std::wstring& path);

// Runs a program of the prefix (cmd.exe, uninstaller.exe, ...) and returns
// what it wrote to its standard output, with its exit code.
struct CapturedRun {
  DWORD exitCode = 0xFFFFFFFF;
  std::string output;
};
CapturedRun runAndCapture(const std::wstring& commandLine, DWORD timeoutMs = 60000);

// Registry value as text (REG_SZ/REG_EXPAND_SZ) or number (REG_DWORD), read in
// an explicit view (KEY_WOW64_64KEY or KEY_WOW64_32KEY).
std::optional<std::wstring> regString(HKEY root, std::wstring_view key, std::wstring_view name, REGSAM view);
std::optional<DWORD> regDword(HKEY root, std::wstring_view key, std::wstring_view name, REGSAM view);
bool regKeyExists(HKEY root, std::wstring_view key, REGSAM view);
// Deletes a key with everything below it (test clean-up).
void regDeleteTree(HKEY root, std::wstring_view key, REGSAM view);
// The product's uninstall registration key path for a GUID.
std::wstring uninstallKey(std::wstring_view guid);

}  // namespace qx::test
