/*
 * Helpers shared by the uninstall tests: unique names, folders, registry keys, data files for the
 * uninstaller, and child programs started with their own temporary folder. DataFileWriter collects
 * entries in an in-memory INI document and writes it only when save is called, so the chained
 * calls may come in any order before that. RegistryScratch and StartedProgram clean up in their
 * destructors: the scratch key tree is deleted under both roots and both registry views, and a
 * program that was never waited for is terminated. The ASSERT macros in void helpers end only the
 * helper, not the calling test.
 */
#include "uninstall/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "core/encoding.h"
#include "core/text.h"
#include "platform/files.h"
#include "platform/process_list.h"
#include <objbase.h>

namespace qx::test {

std::wstring programFolder() { return platform::parentPath(platform::moduleFileName()); }

// StringFromGUID2 gives the braced form with 38 characters, so offset 1 takes the first group of 8
// hex digits and offset 10 the 4 after the first dash, giving a 12-character id.
std::wstring uniqueId() {
  GUID g;
  CoCreateGuid(&g);
  wchar_t buf[64];
  StringFromGUID2(g, buf, 64);
  std::wstring s(buf);
  return s.substr(1, 8) + s.substr(10, 4);
}


void makeFolder(const std::wstring& path) {
  // A child name is appended so that every folder above it, including path itself, is created; the
  // child is never made.
  createParents(path + L"\\x");
  ASSERT_TRUE(folderExists(path)) << text::toUtf8(path);
}

DataFileWriter& DataFileWriter::general(std::wstring_view key, std::wstring_view value) {
  doc_.writeString(L"General", key, value);
  return *this;
}

DataFileWriter& DataFileWriter::add(std::wstring_view section, std::wstring_view value) {
  // The key is the number of keys already in the section, so entries are numbered from 0 in the
  // order they are added; the third add to Folders is written as 2.
  doc_.writeString(section, text::fromUInt(doc_.keyCount(section)), value);
  return *this;
}

DataFileWriter& DataFileWriter::englishMessages() {
  // Concatenating with L"" turns the narrow literal from the macro into a wide one.
  const std::wstring lng = L"" QX_ENGLISH_LNG;
  const auto bytes = platform::readFileBytes(lng);
  EXPECT_TRUE(bytes.has_value()) << "no language file at " << text::toUtf8(lng);
  if (!bytes) return *this;
  const auto language = IniDocument::parse(encoding::decodeUtf8(*bytes));
  // Copies the eleven entries 0 through 10 of the Uninstall section into Messages, writing an
  // empty value for any key the language file lacks.
  for (int i = 0; i <= 10; ++i) {
    const std::wstring n = text::fromInt(i);
    doc_.writeString(L"Messages", n, language.readString(L"Uninstall", n));
  }
  return *this;
}

void DataFileWriter::save(const std::wstring& path) const {
  // The data file is always written as UTF-8 with a byte order mark, whatever text the entries
  // hold.
  writeFile(path, encoding::encodeUtf8WithBom(doc_.serialize()));
}

void regCreate(HKEY root, const std::wstring& key, REGSAM view) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &h, nullptr),
            ERROR_SUCCESS)
      << text::toUtf8(key);
  RegCloseKey(h);
}

void regSet(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& value, REGSAM view,
            DWORD type) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &h, nullptr),
            ERROR_SUCCESS)
      << text::toUtf8(key);
  // The size in bytes includes the terminating null, so a value of 3 characters is stored as 8
  // bytes.
  RegSetValueExW(h, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(h);
}

std::optional<std::wstring> regGet(HKEY root, const std::wstring& key, const std::wstring& name, REGSAM view) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &h) != ERROR_SUCCESS) return std::nullopt;
  wchar_t buf[4096];
  // One wchar_t is held back from the buffer size so that the null written below fits: at most
  // 8190 bytes are read, and the null lands at index 4095 or lower.
  DWORD size = sizeof buf - sizeof(wchar_t), type = 0;
  const LONG r = RegQueryValueExW(h, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(h);
  if (r != ERROR_SUCCESS) return std::nullopt;
  buf[size / sizeof(wchar_t)] = 0;
  return std::wstring(buf);
}

std::optional<DWORD> regType(HKEY root, const std::wstring& key, const std::wstring& name, REGSAM view) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &h) != ERROR_SUCCESS) return std::nullopt;
  DWORD type = 0;
  const LONG r = RegQueryValueExW(h, name.c_str(), nullptr, &type, nullptr, nullptr);
  RegCloseKey(h);
  if (r != ERROR_SUCCESS) return std::nullopt;
  return type;
}

bool regKeyExists(HKEY root, const std::wstring& key, REGSAM view) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

void regDeleteTree(HKEY root, const std::wstring& key, REGSAM view) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_ALL_ACCESS | view, &h) != ERROR_SUCCESS) return;
  // With a null subkey name, RegDeleteTreeW empties the opened key but keeps it; RegDeleteKeyExW
  // then removes the empty key in the same view.
  RegDeleteTreeW(h, nullptr);
  RegCloseKey(h);
  RegDeleteKeyExW(root, key.c_str(), view, 0);
}

RegistryScratch::RegistryScratch() : id_(uniqueId()) {}

RegistryScratch::~RegistryScratch() {
  // Every root and view is tried because tests write through either view, and regDeleteTree
  // returns quietly where the key does not exist.
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) regDeleteTree(root, key(), view);
}

std::wstring RegistryScratch::key(std::wstring_view rel) const {
  std::wstring k = L"Software\\QX Tests\\" + id_;
  if (!rel.empty()) k += L"\\" + std::wstring(rel);
  return k;
}

StartedProgram startProgram(const std::wstring& exe, std::wstring_view arguments, const std::wstring& tempFolder) {
  // The environment with TEMP and TMP replaced, sorted as Windows keeps it.
  std::vector<std::wstring> vars;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
      const std::wstring v(p);
      if (!text::startsWithNoCase(v, L"TEMP=") && !text::startsWithNoCase(v, L"TMP=")) vars.push_back(v);
    }
    FreeEnvironmentStringsW(block);
  }
  vars.push_back(L"TEMP=" + tempFolder);
  vars.push_back(L"TMP=" + tempFolder);
  // CreateProcessW expects the block sorted without regard to case; the new TEMP and TMP entries
  // are sorted in with the rest.
  std::sort(vars.begin(), vars.end(), [](const auto& a, const auto& b) { return text::compareNoCase(a, b) < 0; });
  std::wstring env;
  // Each entry ends in a null and one more null closes the block, which is read as wide text
  // because of CREATE_UNICODE_ENVIRONMENT.
  for (const auto& v : vars) env += v + L'\0';
  env += L'\0';

  std::wstring line = L"\"" + exe + L"\"";
  if (!arguments.empty()) line += L" " + std::wstring(arguments);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // Wine's process creation now and then fails with ERROR_INTERNAL_ERROR when
  // the machine is busy; a second attempt starts the program.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, env.data(),
                       nullptr, &si, &pi)) {
      CloseHandle(pi.hThread);
      return StartedProgram(pi.hProcess, pi.dwProcessId);
    }
    // Any other error ends the attempts at once, so at most three tries are made, 500 ms apart.
    if (GetLastError() != ERROR_INTERNAL_ERROR) break;
    Sleep(500);
  }
  ADD_FAILURE() << "cannot start " << text::toUtf8(exe) << ": " << GetLastError();
  // On failure an empty StartedProgram is returned, whose wait gives a default ProgramRun without
  // blocking.
  return {};
}

StartedProgram::~StartedProgram() {
  if (process_) {
    // Ends a program that was started but never waited for, so no test leaves it running.
    TerminateProcess(process_, 0xDEAD);
    CloseHandle(process_);
  }
}

ProgramRun StartedProgram::wait(DWORD timeoutMs) {
  ProgramRun run;
  if (!process_) return run;
  if (WaitForSingleObject(process_, timeoutMs) == WAIT_TIMEOUT) {
    run.timedOut = true;
    // A timed-out program is ended with exit code 0xDEAD and given up to 5 seconds to go before
    // its code is read.
    TerminateProcess(process_, 0xDEAD);
    WaitForSingleObject(process_, 5000);
  }
  GetExitCodeProcess(process_, &run.exitCode);
  CloseHandle(process_);
  // Clearing the handle keeps the destructor from terminating or closing it a second time.
  process_ = nullptr;
  return run;
}

ProgramRun runProgram(const std::wstring& exe, std::wstring_view arguments, const std::wstring& tempFolder,
                      DWORD timeoutMs) {
  return startProgram(exe, arguments, tempFolder).wait(timeoutMs);
}

DWORD childProcess(DWORD parentId, std::wstring_view fileName) {
  const auto processes = platform::runningProcesses();
  if (!processes) return 0;
  for (const auto& p : *processes)
    if (p.parentId == parentId && text::equalsNoCase(platform::fileName(p.exeFile), fileName)) return p.id;
  return 0;
}

bool waitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  while (!condition()) {
    // The condition is checked every 50 ms and false is returned only once the deadline has passed
    // with the condition still false.
    if (GetTickCount64() > end) return false;
    Sleep(50);
  }
  return true;
}

bool processRunning(std::wstring_view fileName) {
  const auto processes = platform::runningProcesses();
  if (!processes) return false;
  for (const auto& p : *processes)
    if (text::equalsNoCase(platform::fileName(p.exeFile), fileName)) return true;
  return false;
}

}  // namespace qx::test
