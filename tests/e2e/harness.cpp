/*
 * Helpers for end-to-end tests that build or hand-assemble setup packages, run them with TEMP and
 * TMP redirected to the runner's own folder, and inspect what they leave behind: log lines,
 * leftover temp folders, registry values, shortcuts and console output. TestProject writes a
 * script and files and packs them with the setup.exe and Uninstall.exe found beside the test
 * binary. SetupRunner::start hands back a RunningSetup that owns the child's process handle until
 * wait() or its destructor closes it. The registry readers share one helper that returns raw bytes
 * together with the value type.
 */
#include "e2e/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "core/package_layout.h"
#include "core/text.h"
#include "core/trailer.h"
#include "core/zip.h"
#include "pack/builder.h"
#include "platform/files.h"
#include <objbase.h>
#include <shlobj.h>

namespace qx::test {

std::wstring binFolder() { return platform::parentPath(platform::moduleFileName()); }

namespace {

}  // namespace

// Recurses into subfolders and returns file paths relative to folder, joined with a backslash;
// folders themselves are not listed, so an empty folder adds nothing. Sorting makes comparisons
// independent of listing order.
std::vector<std::wstring> listFiles(const std::wstring& folder) {
  std::vector<std::wstring> out;
  for (const auto& item : platform::listFolder(folder)) {
    if (item.isFolder()) {
      for (auto& sub : listFiles(folder + L"\\" + item.name)) out.push_back(item.name + L"\\" + sub);
    } else {
      out.push_back(item.name);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::wstring uniqueGuid() {
  GUID g;
  CoCreateGuid(&g);
  wchar_t buf[64];
  StringFromGUID2(g, buf, 64);
  return buf;
}

TestProject::TestProject() = default;

void TestProject::script(std::wstring_view ini) { writeText(scratch_ / L"qxsetup.ini", ini); }

void TestProject::file(std::wstring_view relative, std::string_view bytes) { writeFile(scratch_ / relative, bytes); }

// Packs the project folder into name and returns its path, or an empty string when the build
// fails, so callers can assert on emptiness. The builder's diagnostics are joined one per line
// into the failure message.
std::wstring TestProject::build(std::wstring_view name) {
  pack::BuildOptions options;
  options.projectFolder = std::filesystem::path(folder());
  const std::wstring output = scratch_ / name;
  options.output = std::filesystem::path(output);
  options.engine = std::filesystem::path(binFolder() + L"\\setup.exe");
  options.uninstaller = std::filesystem::path(binFolder() + L"\\Uninstall.exe");
  const pack::BuildResult result = pack::buildPackage(options);
  std::string errors;
  for (const auto& d : result.errors) errors += pack::formatDiagnostic(d) + "\n";
  EXPECT_TRUE(result.ok) << errors;
  return result.ok ? output : std::wstring();
}

// Builds a package without the packer: the engine's bytes, then a zip of the given entries, then a
// trailer recording the zip's size. A short engine is zero-padded so the trailer lands exactly at
// kLowestTrailerPosition: with an engine of 100 bytes, a 50-byte zip and a lowest position of
// 1000, the engine is padded to 950, the zip ends at 1000, and the trailer starts there.
std::wstring assemblePackage(const std::wstring& path, const std::vector<ArchiveEntry>& setupArchive) {
  auto engine = readFile(binFolder() + L"\\setup.exe");
  EXPECT_TRUE(engine.has_value());
  if (!engine) return {};
  MemoryWriter zipBytes;
  ZipWriter zip(zipBytes);
  for (const auto& e : setupArchive) {
    MemoryReader r(e.bytes);
    EXPECT_EQ(zip.addFile({e.name, {}, 0x20, 6}, r), ZipError::None);
  }
  EXPECT_EQ(zip.finish(), ZipError::None);
  std::string package = *engine;
  if (package.size() + zipBytes.bytes().size() < layout::kLowestTrailerPosition)
    package.resize(layout::kLowestTrailerPosition - zipBytes.bytes().size(), '\0');
  package += zipBytes.bytes();
  package += formatTrailer(static_cast<uint32_t>(zipBytes.bytes().size()));
  writeFile(path, package);
  return path;
}

SetupRunner::SetupRunner() = default;

RunningSetup SetupRunner::start(const std::wstring& package, std::wstring_view arguments) {
  // The child's environment: ours, with TEMP and TMP pointing at this runner's folder.
  std::wstring env;
  // Environment block format: each variable ends with a null, and the whole block ends with one
  // more. TEMP and TMP are dropped whatever their case, then re-added pointing at tempFolder(), so
  // the setup's temp folders land where leftoverTempFolders() looks.
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
    const std::wstring_view var = p;
    if (text::startsWithNoCase(var, L"TEMP=") || text::startsWithNoCase(var, L"TMP=")) continue;
    env.append(var);
    env.push_back(L'\0');
  }
  FreeEnvironmentStringsW(block);
  for (const wchar_t* name : {L"TEMP=", L"TMP="}) {
    env += name + tempFolder();
    env.push_back(L'\0');
  }
  env.push_back(L'\0');

  // The package path is quoted so that a path containing spaces stays the command line's first
  // token.
  std::wstring commandLine = L"\"" + package + L"\"";
  if (!arguments.empty()) commandLine += L" " + std::wstring(arguments);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const std::wstring workDir = platform::parentPath(package);
  if (!CreateProcessW(package.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                      env.data(), workDir.c_str(), &si, &pi)) {
    ADD_FAILURE() << "cannot start " << text::toUtf8(package) << ": " << GetLastError();
    // The default RunningSetup holds no process, so started() is false and wait() returns the
    // 0xFFFFFFFF marker.
    return {};
  }
  // Only the process handle is kept; its ownership passes to RunningSetup.
  CloseHandle(pi.hThread);
  return RunningSetup(pi.hProcess, pi.dwProcessId);
}

RunResult SetupRunner::run(const std::wstring& package, std::wstring_view arguments, DWORD timeoutMs) {
  RunningSetup running = start(package, arguments);
  if (!running.started()) return {0xFFFFFFFF, false};
  return running.wait(timeoutMs);
}

// A setup that was never waited for, for instance after a failed assertion, is killed here so it
// does not outlive the test.
RunningSetup::~RunningSetup() {
  if (process_) {
    TerminateProcess(process_, 0xDEAD);
    CloseHandle(process_);
  }
}

// On timeout the process is killed and given up to 5 seconds to end before its exit code is read.
// The handle is then closed and cleared, so a second wait() returns the 0xFFFFFFFF marker and the
// destructor leaves the process alone.
RunResult RunningSetup::wait(DWORD timeoutMs) {
  RunResult result;
  if (!process_) return {0xFFFFFFFF, false};
  if (WaitForSingleObject(process_, timeoutMs) == WAIT_TIMEOUT) {
    result.timedOut = true;
    TerminateProcess(process_, 0xDEAD);
    WaitForSingleObject(process_, 5000);
    ADD_FAILURE() << "setup did not end within " << timeoutMs << " ms";
  }
  GetExitCodeProcess(process_, &result.exitCode);
  CloseHandle(process_);
  process_ = nullptr;
  return result;
}

std::optional<std::wstring> SetupRunner::log() const {
  auto bytes = readFile(temp_ / L"QXSETUPLOG.TXT");
  if (!bytes) return std::nullopt;
  // The log file is decoded from the ANSI code page, not UTF-8.
  return platform::fromAnsi(*bytes);
}

std::vector<std::wstring> SetupRunner::logLines() const {
  std::vector<std::wstring> lines;
  if (auto l = log()) {
    lines = text::split(*l, L"\r\n");
    // A log that ends with CRLF splits into a trailing empty element, which is dropped here.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
  }
  return lines;
}

std::vector<std::wstring> SetupRunner::leftoverTempFolders() const {
  std::vector<std::wstring> out;
  for (const auto& item : platform::listFolder(tempFolder(), L"QXTMP*")) out.push_back(item.name);
  return out;
}

namespace {

// Queries twice: first for the size, then for the data, with 2 spare bytes in the buffer. The
// result is trimmed to the size the second call reports. A missing key or value gives nullopt.
std::optional<std::vector<BYTE>> regValue(HKEY root, std::wstring_view key, std::wstring_view name, REGSAM view,
                                          DWORD& type) {
  HKEY h;
  if (RegOpenKeyExW(root, std::wstring(key).c_str(), 0, KEY_QUERY_VALUE | view, &h) != ERROR_SUCCESS)
    return std::nullopt;
  DWORD size = 0;
  const std::wstring n(name);
  std::optional<std::vector<BYTE>> out;
  if (RegQueryValueExW(h, n.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    std::vector<BYTE> data(size + 2);
    if (RegQueryValueExW(h, n.c_str(), nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
      data.resize(size);
      out = std::move(data);
    }
  }
  RegCloseKey(h);
  return out;
}

}  // namespace

std::optional<std::wstring> regString(HKEY root, std::wstring_view key, std::wstring_view name, REGSAM view) {
  DWORD type = 0;
  auto data = regValue(root, key, name, view, type);
  if (!data || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
  // A stored string's length usually includes its terminating null, and sometimes several; all
  // trailing nulls are trimmed.
  std::wstring s(reinterpret_cast<const wchar_t*>(data->data()), data->size() / sizeof(wchar_t));
  while (!s.empty() && s.back() == L'\0') s.pop_back();
  return s;
}

std::optional<DWORD> regDword(HKEY root, std::wstring_view key, std::wstring_view name, REGSAM view) {
  DWORD type = 0;
  auto data = regValue(root, key, name, view, type);
  if (!data || type != REG_DWORD || data->size() < 4) return std::nullopt;
  DWORD v;
  memcpy(&v, data->data(), 4);
  return v;
}

bool regKeyExists(HKEY root, std::wstring_view key, REGSAM view) {
  HKEY h;
  if (RegOpenKeyExW(root, std::wstring(key).c_str(), 0, KEY_READ | view, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// Splits the key at its last backslash: "Software\QX Tests\{guid}" opens "Software\QX Tests" in
// the given view. RegDeleteTreeW removes the leaf's subkeys and values, and RegDeleteKeyExW
// removes the leaf itself from that view. If the parent cannot be opened, nothing happens.
void regDeleteTree(HKEY root, std::wstring_view key, REGSAM view) {
  const std::wstring k(key);
  const size_t slash = k.find_last_of(L'\\');
  const std::wstring parent = slash == std::wstring::npos ? L"" : k.substr(0, slash);
  const std::wstring leaf = slash == std::wstring::npos ? k : k.substr(slash + 1);
  HKEY h;
  if (RegOpenKeyExW(root, parent.c_str(), 0, KEY_ALL_ACCESS | view, &h) != ERROR_SUCCESS) return;
  RegDeleteTreeW(h, leaf.c_str());
  RegDeleteKeyExW(h, leaf.c_str(), view, 0);
  RegCloseKey(h);
}

std::wstring uninstallKey(std::wstring_view guid) {
  return L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + std::wstring(guid);
}

// Loads the .lnk file through IPersistFile; a field whose getter fails keeps its default.
// SLGP_RAWPATH returns the target without expanding environment strings. Returns nullopt if the
// shell link object cannot be created or the file cannot be loaded.
std::optional<ShortcutInfo> readShortcut(const std::wstring& path) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return std::nullopt;
  std::optional<ShortcutInfo> info;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    if (SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
      ShortcutInfo i;
      wchar_t buf[MAX_PATH * 4];
      if (SUCCEEDED(link->GetPath(buf, MAX_PATH * 4, nullptr, SLGP_RAWPATH))) i.target = buf;
      if (SUCCEEDED(link->GetArguments(buf, MAX_PATH * 4))) i.arguments = buf;
      if (SUCCEEDED(link->GetWorkingDirectory(buf, MAX_PATH * 4))) i.workingFolder = buf;
      if (SUCCEEDED(link->GetDescription(buf, MAX_PATH * 4))) i.description = buf;
      int index = 0;
      if (SUCCEEDED(link->GetIconLocation(buf, MAX_PATH * 4, &index))) {
        i.iconFile = buf;
        i.iconIndex = index;
      }
      link->GetShowCmd(&i.showCommand);
      info = std::move(i);
    }
    file->Release();
  }
  link->Release();
  return info;
}

CapturedRun runAndCapture(const std::wstring& commandLine, DWORD timeoutMs) {
  CapturedRun result;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return result;
  // The read end is made non-inheritable so the child holds only the write end.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  std::wstring line = commandLine;
  const bool started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      nullptr, &si, &pi);
  // The parent's copy of the write end must be closed; otherwise ReadFile would never see
  // end-of-pipe after the child exits.
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return result;
  }
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got > 0) result.output.append(buf, got);
  CloseHandle(readEnd);
  WaitForSingleObject(pi.hProcess, timeoutMs);
  GetExitCodeProcess(pi.hProcess, &result.exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return result;
}

}  // namespace qx::test
