#pragma once
// Which Windows the setup runs on, whether it is 64-bit, and whether the user
// has administrator rights. The decisions are plain functions of what the
// system reports, so that every Windows version can be checked on any one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/session.h"

namespace qx {

struct WindowsVersionNumbers {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
};

// The values of the system's CurrentVersion key that tell the edition; each
// is missing when the system does not have it.
struct WindowsEdition {
  std::optional<std::wstring> installationType;
  std::optional<std::wstring> productName;
};

// The version name scripts allow or forbid by ([Setup] "Windows 10=1").
// `otherName` stands where the numbers name no known Windows: the registry's
// product name, or the initial "Windows Unknow".
std::wstring windowsNameFor(const WindowsVersionNumbers& v, bool server, std::wstring_view otherName);

// The name without its first word, and without the next one too when a blank
// remains: "Windows 10" -> "10", "Windows Server 2008 R2" -> "2008 R2".
std::wstring windowsShortName(std::wstring_view name);

// Resets the version values of `facts` and decides them from what the system
// reported; `numbers` is empty when the version query failed. Leaves the
// bitness, rights and process facts alone.
void applyWindowsVersion(WindowsFacts& facts, const WindowsEdition& edition,
                         const std::optional<WindowsVersionNumbers>& numbers);

// Reads the system and applies it. Called once at start-up.
void detectWindowsVersion(WindowsFacts& facts);

bool isWindows64();

inline constexpr uint32_t kAdministratorsGroup = 544;
inline constexpr uint32_t kPowerUsersGroup = 547;

// Member of the built-in Administrators or Power Users group. Under User
// Account Control an administrator who is not elevated is not counted.
bool isUserAdmin();
// Membership in a built-in group (BUILTIN\<rid>) by the thread's effective token.
bool isGroupMember(uint32_t rid);

// Whether an entry of a token's group list makes the user a member: it must
// be enabled and not be for deny only.
bool tokenGroupCounts(uint32_t attributes);

}  // namespace qx
