/*
 * Tests whether this process has administrator rights, and restarts this program elevated with the
 * user's switches plus /QXELEVATED, waiting for that copy to finish and reporting its exit code or
 * a declined prompt.
 */
#include "uninstall/elevation.h"

#include "platform/child_process.h"
#include "platform/process.h"
#include "platform/system_info.h"

namespace qx::uninstall {

namespace {
constexpr uint32_t kAdministratorsRid = 0x220;  // DOMAIN_ALIAS_RID_ADMINS
}

bool runsElevated() {
  // A system that cannot tell has no User Account Control to pass.
  return platform::checkBuiltinGroupMembership(kAdministratorsRid) != platform::Membership::NotMember;
}

ElevatedRun relaunchElevated(const std::wstring& exe, const Invocation& inv) {
  std::wstring parameters = passedOnSwitches(inv);
  if (!parameters.empty()) parameters += L' ';
  parameters += L"/QXELEVATED";
  auto start = platform::shellStart(nullptr, exe, parameters, SW_SHOWNORMAL, true, true);
  ElevatedRun run;
  if (!start.started) {
    // ERROR_CANCELLED marks a refused prompt; any other failure leaves declined false and no exit
    // code.
    run.declined = start.error == ERROR_CANCELLED;
    return run;
  }
  if (!start.process) return run;
  // The wait has no time limit; exitCode stays empty when it cannot be read.
  platform::waitFor(start.process.get(), 0xFFFFFFFF);
  if (auto code = platform::exitCodeOf(start.process.get())) run.exitCode = static_cast<int>(*code);
  return run;
}

}  // namespace qx::uninstall
