#pragma once
// Test support for the uninstaller and the downloader: scratch folders, data
// files written as the setup writes them, registry and environment helpers,
// and running the real programs with a temporary folder of their own.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ini.h"
#include "platform/win.h"
#include "support/scratch.h"

namespace qx::test {

// Folder of the test program; Uninstall.exe and Downloader.exe are built beside it.
std::wstring programFolder();

// A short token of its own for every test, so tests never see each other's leftovers.
std::wstring uniqueId();

// Scratch folders and file helpers come from the shared test support.
using Scratch = ScratchFolder;

void makeFolder(const std::wstring& path);

// An uninstall data file as the setup writes it: [General] values, [Messages]
// and numbered item sections, UTF-8 with a byte-order mark.
class DataFileWriter {
 public:
  DataFileWriter& general(std::wstring_view key, std::wstring_view value);
  // The next number of the section.
  DataFileWriter& add(std::wstring_view section, std::wstring_view value);
  // Every [Uninstall] text of the shipped English language file, as the setup copies them.
  DataFileWriter& englishMessages();
  void save(const std::wstring& path) const;

 private:
  IniDocument doc_;
};

// Registry keys and values in an explicit view (KEY_WOW64_32KEY or KEY_WOW64_64KEY).
void regSet(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& value, REGSAM view,
            DWORD type = REG_SZ);
void regCreate(HKEY root, const std::wstring& key, REGSAM view);
std::optional<std::wstring> regGet(HKEY root, const std::wstring& key, const std::wstring& name, REGSAM view);
std::optional<DWORD> regType(HKEY root, const std::wstring& key, const std::wstring& name, REGSAM view);
bool regKeyExists(HKEY root, const std::wstring& key, REGSAM view);
void regDeleteTree(HKEY root, const std::wstring& key, REGSAM view);

// Removes the test's keys under "Software\QX Tests\<id>" (HKCU and HKLM, both views) when it goes.
class RegistryScratch {
 public:
  RegistryScratch();
  ~RegistryScratch();
  const std::wstring& id() const { return id_; }
  // "Software\QX Tests\<id>" followed by `rel` when given.
  std::wstring key(std::wstring_view rel = {}) const;

 private:
  std::wstring id_;
};

struct ProgramRun {
  DWORD exitCode = 0xFFFFFFFF;
  bool timedOut = false;
};

// A program started and not yet waited for, so that a test can drive its windows.
class StartedProgram {
 public:
  StartedProgram() = default;
  StartedProgram(HANDLE process, DWORD id) : process_(process), id_(id) {}
  StartedProgram(StartedProgram&& o) noexcept : process_(o.process_), id_(o.id_) { o.process_ = nullptr; }
  StartedProgram& operator=(StartedProgram&&) = delete;
  ~StartedProgram();
  DWORD id() const { return id_; }
  bool started() const { return process_ != nullptr; }
  // Waits for the end; a program still running after the time (a message box
  // nobody answers) is ended and reported as timed out.
  ProgramRun wait(DWORD timeoutMs = 60000);

 private:
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

// Starts a program with TEMP and TMP set to `tempFolder`.
StartedProgram startProgram(const std::wstring& exe, std::wstring_view arguments, const std::wstring& tempFolder);
ProgramRun runProgram(const std::wstring& exe, std::wstring_view arguments, const std::wstring& tempFolder,
                      DWORD timeoutMs = 60000);

// The identifier of a running process with this file name started by `parentId`; 0 when none.
DWORD childProcess(DWORD parentId, std::wstring_view fileName);

// Polls until the condition holds; false when the time ran out.
bool waitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 20000);

// Whether a process with this file name runs.
bool processRunning(std::wstring_view fileName);

}  // namespace qx::test
