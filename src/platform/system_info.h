#pragma once
// What the system says about itself: version numbers, edition, bitness and
// the groups of the user's token. Facts only; what they mean is decided by
// the caller.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace qx::platform {

struct OsVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
};

// The real version numbers, whatever the running program's manifest declares
// (without a manifest naming Windows 8.1 or later, GetVersionExW reports 6.2).
// Nothing when the system gives no answer.
std::optional<OsVersion> osVersion();

// The values of HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion that name
// the edition; each is missing when absent, not text, or the key cannot be read.
struct CurrentVersionValues {
  std::optional<std::wstring> installationType;
  std::optional<std::wstring> productName;
};
CurrentVersionValues readCurrentVersionValues(RegView view);

// Whether this process runs under WOW64. Nothing when the system lacks
// IsWow64Process or the call fails.
std::optional<bool> isWow64Process();

// The verdict of CheckTokenMembership on the thread's effective token for a
// built-in group (BUILTIN\<rid>).
enum class Membership { Member, NotMember, Unavailable };
// Unavailable only when the system lacks CheckTokenMembership; a group whose
// identifier cannot be built, or a failing call, is NotMember.
Membership checkBuiltinGroupMembership(uint32_t rid);

// The attributes (SE_GROUP_*) of every entry for a built-in group in the
// group list of the thread's token, or the process token when the thread has
// none. Nothing when the token or its list cannot be read.
std::optional<std::vector<uint32_t>> builtinGroupAttributes(uint32_t rid);

}  // namespace qx::platform
