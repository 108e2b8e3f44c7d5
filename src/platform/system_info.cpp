#include "platform/system_info.h"

namespace qx::platform {

namespace {

// A function of a system DLL the process has loaded already, looked up by
// name so that its absence on an old system is an answer, not a load failure.
template <typename Fn>
Fn systemFunction(const wchar_t* module, const char* name) {
  const HMODULE m = GetModuleHandleW(module);
  if (!m) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

// The security identifier of BUILTIN\<rid>, freed when it goes.
class BuiltinGroupSid {
 public:
  explicit BuiltinGroupSid(uint32_t rid) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, rid, 0, 0, 0, 0, 0, 0, &sid_)) sid_ = nullptr;
  }
  ~BuiltinGroupSid() {
    if (sid_) FreeSid(sid_);
  }
  BuiltinGroupSid(const BuiltinGroupSid&) = delete;
  BuiltinGroupSid& operator=(const BuiltinGroupSid&) = delete;
  PSID get() const { return sid_; }

 private:
  PSID sid_ = nullptr;
};

}  // namespace

std::optional<OsVersion> osVersion() {
  // RtlGetVersion is not subject to the compatibility layer that makes
  // GetVersionExW report 6.2 to a program whose manifest does not name the
  // running Windows, so tests and the setup see the same numbers.
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (const auto rtlGetVersion = systemFunction<RtlGetVersionFn>(L"ntdll.dll", "RtlGetVersion");
      rtlGetVersion && rtlGetVersion(&info) == 0) {
    return OsVersion{info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber};
  }
  info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(&info)) return std::nullopt;
  return OsVersion{info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber};
}

CurrentVersionValues readCurrentVersionValues(RegView view) {
  CurrentVersionValues values;
  const UniqueRegKey key = openRegKeyForRead(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", view);
  if (!key) return values;
  values.installationType = readRegString(key.get(), L"InstallationType");
  values.productName = readRegString(key.get(), L"ProductName");
  return values;
}

std::optional<bool> isWow64Process() {
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, BOOL*);
  const auto isWow64 = systemFunction<IsWow64ProcessFn>(L"kernel32.dll", "IsWow64Process");
  if (!isWow64) return std::nullopt;
  BOOL wow64 = FALSE;
  if (!isWow64(GetCurrentProcess(), &wow64)) return std::nullopt;
  return wow64 != FALSE;
}

Membership checkBuiltinGroupMembership(uint32_t rid) {
  using CheckTokenMembershipFn = BOOL(WINAPI*)(HANDLE, PSID, BOOL*);
  const auto check = systemFunction<CheckTokenMembershipFn>(L"advapi32.dll", "CheckTokenMembership");
  if (!check) return Membership::Unavailable;
  const BuiltinGroupSid sid(rid);
  if (!sid.get()) return Membership::NotMember;
  BOOL member = FALSE;
  // No token: the thread's effective one, so that an administrator who is
  // not elevated under User Account Control is not counted.
  if (!check(nullptr, sid.get(), &member)) return Membership::NotMember;
  return member ? Membership::Member : Membership::NotMember;
}

std::optional<std::vector<uint32_t>> builtinGroupAttributes(uint32_t rid) {
  const BuiltinGroupSid sid(rid);
  if (!sid.get()) return std::nullopt;
  HANDLE raw = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &raw)) {
    if (GetLastError() != ERROR_NO_TOKEN || !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return std::nullopt;
  }
  const UniqueHandle token(raw);
  DWORD needed = 0;
  GetTokenInformation(token.get(), TokenGroups, nullptr, 0, &needed);
  if (needed < sizeof(TOKEN_GROUPS)) return std::nullopt;
  // TOKEN_GROUPS holds pointers, so the buffer must be aligned for them.
  std::vector<uint64_t> buffer((needed + sizeof(uint64_t) - 1) / sizeof(uint64_t));
  if (!GetTokenInformation(token.get(), TokenGroups, buffer.data(), needed, &needed)) return std::nullopt;
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
  std::vector<uint32_t> attributes;
  for (DWORD i = 0; i < groups->GroupCount; ++i) {
    if (EqualSid(groups->Groups[i].Sid, sid.get())) attributes.push_back(groups->Groups[i].Attributes);
  }
  return attributes;
}

}  // namespace qx::platform
