#include "platform/process_list.h"

#include "platform/handle.h"
#include <tlhelp32.h>

namespace qx::platform {

std::optional<std::vector<ProcessEntry>> runningProcesses() {
  // Only the process list is needed; a snapshot of all kinds would also walk
  // the heaps and modules of this process for nothing.
  const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return std::nullopt;
  std::vector<ProcessEntry> processes;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    processes.push_back({entry.th32ProcessID, entry.szExeFile, entry.th32ParentProcessID});
  }
  return processes;
}

uint32_t currentProcessId() { return GetCurrentProcessId(); }

bool terminateProcess(uint32_t id, uint32_t exitCode) {
  const UniqueHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, id));
  if (!process) return false;
  return TerminateProcess(process.get(), exitCode) != 0;
}

}  // namespace qx::platform
