#pragma once
// The system calls that can fail in ways Wine never produces on its own
// (access denied, sharing violations, a full disk, a failed process start).
// Everything in the platform layer calls them through this table, so a test
// can replace one entry and drive the program down its failure paths for real.
#include "platform/win.h"
#include <objbase.h>
#include <oleauto.h>
#include <shellapi.h>

// In oleaut32 since Windows Vista SP1, but missing from the MinGW headers.
extern "C" DECLSPEC_IMPORT HRESULT WINAPI RegisterTypeLibForUser(ITypeLib* library, OLECHAR* path,
                                                                OLECHAR* helpFolder);

namespace qx::platform {

struct SystemCalls {
  decltype(&::CreateFileW) CreateFileW = &::CreateFileW;
  decltype(&::ReadFile) ReadFile = &::ReadFile;
  decltype(&::WriteFile) WriteFile = &::WriteFile;
  decltype(&::CreateDirectoryW) CreateDirectoryW = &::CreateDirectoryW;
  decltype(&::DeleteFileW) DeleteFileW = &::DeleteFileW;
  decltype(&::RemoveDirectoryW) RemoveDirectoryW = &::RemoveDirectoryW;
  decltype(&::MoveFileExW) MoveFileExW = &::MoveFileExW;
  decltype(&::CopyFileW) CopyFileW = &::CopyFileW;
  decltype(&::SetFileAttributesW) SetFileAttributesW = &::SetFileAttributesW;
  decltype(&::RegOpenKeyExW) RegOpenKeyExW = &::RegOpenKeyExW;
  decltype(&::RegCreateKeyExW) RegCreateKeyExW = &::RegCreateKeyExW;
  decltype(&::RegSetValueExW) RegSetValueExW = &::RegSetValueExW;
  decltype(&::RegDeleteValueW) RegDeleteValueW = &::RegDeleteValueW;
  decltype(&::CreateProcessW) CreateProcessW = &::CreateProcessW;
  decltype(&::ShellExecuteExW) ShellExecuteExW = &::ShellExecuteExW;
  decltype(&::CoCreateInstance) CoCreateInstance = &::CoCreateInstance;
  decltype(&::RegisterTypeLib) RegisterTypeLib = &::RegisterTypeLib;
  decltype(&::RegisterTypeLibForUser) RegisterTypeLibForUser = &::RegisterTypeLibForUser;
};

// The table in use. Tests change entries and restore them with SystemCallsOverride.
SystemCalls& sys();

// Restores the whole table when it goes out of scope.
class SystemCallsOverride {
 public:
  SystemCallsOverride() : saved_(sys()) {}
  ~SystemCallsOverride() { sys() = saved_; }
  SystemCallsOverride(const SystemCallsOverride&) = delete;
  SystemCallsOverride& operator=(const SystemCallsOverride&) = delete;

 private:
  SystemCalls saved_;
};

}  // namespace qx::platform
