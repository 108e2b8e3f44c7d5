/*
 * Finds and ends processes by executable file name, working from the platform's snapshot of
 * running processes. findProcessByName and endProcessTreesByName compare names through
 * processNameMatches and skip the setup's own process id. isProcessRunning keeps the found id in
 * WindowsFacts, so that terminateProcessById can end that process later.
 */
#include "system/processes.h"

#include <algorithm>

#include <chrono>
#include <thread>

#include "core/text.h"
#include "platform/process_list.h"

namespace qx {

namespace {

std::wstring_view fileNamePart(std::wstring_view path) {
  // Cutting at the last "\", "/" or ":" makes "C:\App\tool.exe", "tool.exe" and "C:tool.exe" all
  // give "tool.exe".
  const size_t cut = path.find_last_of(L"\\/:");
  return cut == std::wstring_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

bool processNameMatches(std::wstring_view wanted, std::wstring_view exeFile) {
  const std::wstring_view name = fileNamePart(wanted);
  // A wanted path that ends in a separator has an empty name part and so never matches.
  return !name.empty() && text::equalsNoCase(name, fileNamePart(exeFile));
}

long findProcessByName(std::wstring_view fileOrPath) {
  // An empty name and a failed snapshot both give -1, the same answer as "not running".
  if (fileOrPath.empty()) return -1;
  const auto processes = platform::runningProcesses();
  if (!processes) return -1;
  const uint32_t self = platform::currentProcessId();
  for (const platform::ProcessEntry& p : *processes) {
    if (p.id != self && processNameMatches(fileOrPath, p.exeFile)) return static_cast<long>(p.id);
  }
  return -1;
}

bool isProcessRunning(WindowsFacts& facts, std::wstring_view fileOrPath) {
  facts.lastFoundProcessId = findProcessByName(fileOrPath);
  return facts.lastFoundProcessId != -1;
}

bool terminateProcessById(long processId) {
  // A negative id is never passed to the platform, but the pause happens either way.
  const bool terminated = processId >= 0 && platform::terminateProcess(static_cast<uint32_t>(processId), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return terminated;
}

int endProcessTreesByName(std::wstring_view fileOrPath) {
  const auto processes = platform::runningProcesses();
  if (!processes) return 0;
  const uint32_t self = platform::currentProcessId();
  std::vector<uint32_t> doomed;
  // The direct matches are collected first, so that their children can be found in the rounds that
  // follow.
  for (const auto& p : *processes)
    if (p.id != self && processNameMatches(fileOrPath, p.exeFile)) doomed.push_back(p.id);
  // Children, and their children: a snapshot lists each process once, so
  // repeat until no new one joins.
  for (bool grew = !doomed.empty(); grew;) {
    grew = false;
    for (const auto& p : *processes) {
      if (p.id == self || std::find(doomed.begin(), doomed.end(), p.id) != doomed.end()) continue;
      if (std::find(doomed.begin(), doomed.end(), p.parentId) != doomed.end()) {
        doomed.push_back(p.id);
        grew = true;
      }
    }
  }
  int ended = 0;
  // These processes get exit code 1, unlike the 0 used by terminateProcessById. Only successful
  // terminations are counted.
  for (uint32_t id : doomed)
    if (platform::terminateProcess(id, 1)) ++ended;
  return ended;
}

}  // namespace qx
