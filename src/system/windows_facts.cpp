#include "system/windows_facts.h"

#include <algorithm>

#include "core/text.h"
#include "platform/system_info.h"

namespace qx {

namespace {

// SE_GROUP_ENABLED and SE_GROUP_USE_FOR_DENY_ONLY of the token group attributes.
constexpr uint32_t kGroupEnabled = 0x00000004;
constexpr uint32_t kGroupUseForDenyOnly = 0x00000010;

}  // namespace

std::wstring windowsNameFor(const WindowsVersionNumbers& v, bool server, std::wstring_view otherName) {
  const auto pick = [server](const wchar_t* workstation, const wchar_t* serverName) {
    return std::wstring(server ? serverName : workstation);
  };
  switch (v.major) {
    case 3:
    case 4:
      return L"Windows 98";
    case 5:
      if (v.minor == 0) return L"Windows 2000";
      if (v.minor == 1) return L"Windows XP";
      if (v.minor == 2) return pick(L"Windows XP", L"Windows Server 2003");
      break;
    case 6:
      if (v.minor == 0) return pick(L"Windows Vista", L"Windows Server 2008");
      if (v.minor == 1) return pick(L"Windows 7", L"Windows Server 2008 R2");
      if (v.minor == 2) return pick(L"Windows 8", L"Windows Server 2012");
      if (v.minor == 3) return pick(L"Windows 8.1", L"Windows Server 2012 R2");
      // The early Windows 10 builds still reported 6.4 and above.
      if (v.minor <= 9) return L"Windows 10";
      break;
    case 10:
      // Windows 11 kept major version 10; only the build tells it apart, and
      // its registry product name still says "Windows 10".
      if (!server) return v.build >= 22000 ? L"Windows 11" : L"Windows 10";
      if (v.build < 17763) return L"Windows Server 2016";
      if (v.build < 20348) return L"Windows Server 2019";
      return L"Windows Server 2022";
    case 11:
      return pick(L"Windows 11", L"Windows Server 2022");
    default:
      break;
  }
  return std::wstring(otherName);
}

std::wstring windowsShortName(std::wstring_view name) {
  size_t blank = name.find(L' ');
  if (blank == std::wstring_view::npos) return std::wstring(name);
  std::wstring_view rest = name.substr(blank + 1);
  blank = rest.find(L' ');
  if (blank != std::wstring_view::npos) rest = rest.substr(blank + 1);
  return std::wstring(rest);
}

void applyWindowsVersion(WindowsFacts& facts, const WindowsEdition& edition,
                         const std::optional<WindowsVersionNumbers>& numbers) {
  const WindowsFacts initial;
  facts.name = initial.name;
  facts.versionText = initial.versionText;
  facts.major = initial.major;
  facts.minor = initial.minor;
  facts.build = initial.build;
  facts.server = initial.server;
  facts.shortName = initial.shortName;

  // Both tests are case-sensitive, and the product name, when there is one,
  // overrides the installation type.
  if (edition.installationType) facts.server = *edition.installationType == L"Server";
  if (edition.productName) {
    facts.name = *edition.productName;
    facts.server = edition.productName->find(L"Server") != std::wstring::npos;
  }
  if (!numbers) return;

  facts.major = numbers->major;
  facts.minor = numbers->minor;
  facts.build = numbers->build;
  facts.versionText = text::fromUInt(numbers->major) + L"." + text::fromUInt(numbers->minor);
  facts.name = windowsNameFor(*numbers, facts.server, facts.name);
  facts.shortName = windowsShortName(facts.name);
}

void detectWindowsVersion(WindowsFacts& facts) {
  // The 32-bit view whatever the package's bitness, so that one machine gets
  // one name from every package.
  const platform::CurrentVersionValues values = platform::readCurrentVersionValues(platform::RegView::Wow32);
  std::optional<WindowsVersionNumbers> numbers;
  if (const auto v = platform::osVersion()) numbers = WindowsVersionNumbers{v->major, v->minor, v->build};
  applyWindowsVersion(facts, WindowsEdition{values.installationType, values.productName}, numbers);
}

bool isWindows64() {
#if defined(_WIN64)
  // A 64-bit program runs on 64-bit Windows only; IsWow64Process would say
  // false here, as it does for every native process.
  return true;
#else
  return platform::isWow64Process().value_or(false);
#endif
}

bool isUserAdmin() { return isGroupMember(kAdministratorsGroup) || isGroupMember(kPowerUsersGroup); }

bool isGroupMember(uint32_t rid) {
  switch (platform::checkBuiltinGroupMembership(rid)) {
    case platform::Membership::Member: return true;
    case platform::Membership::NotMember: return false;
    case platform::Membership::Unavailable: break;
  }
  const auto attributes = platform::builtinGroupAttributes(rid);
  return attributes && std::any_of(attributes->begin(), attributes->end(), tokenGroupCounts);
}

bool tokenGroupCounts(uint32_t attributes) {
  return (attributes & (kGroupEnabled | kGroupUseForDenyOnly)) == kGroupEnabled;
}

}  // namespace qx
