#pragma once
// The processes of the system: a snapshot of what runs, and ending one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qx::platform {

struct ProcessEntry {
  uint32_t id = 0;
  std::wstring exeFile;  // executable file name as the snapshot gives it
  uint32_t parentId = 0;
};

// The running processes in snapshot order; nothing when no snapshot could be taken.
std::optional<std::vector<ProcessEntry>> runningProcesses();

uint32_t currentProcessId();

// Opens the process with the right to terminate it and ends it with
// `exitCode`. False when it cannot be opened or terminated.
bool terminateProcess(uint32_t id, uint32_t exitCode);

}  // namespace qx::platform
