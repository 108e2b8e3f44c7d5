/*
 * Deletes registry values and keys in a chosen view, sorting each system status into Deleted,
 * Absent or Failed, with NotEmpty for a key deleteRegKeyIfEmpty keeps. Key paths lose trailing
 * backslashes first, and the key deleters refuse a path left empty so the root itself is never
 * targeted. Tree deletion recurses through deleteTree, which lists a key's subkeys, closes its own
 * handle, deletes each subtree and then the key, passing the view into every call.
 */
#include "platform/registry_delete.h"

#include <string>

#include "platform/syscalls.h"

namespace qx::platform {

namespace {

// Both not-found codes mean there is nothing to delete.
bool isMissing(LONG r) { return r == ERROR_FILE_NOT_FOUND || r == ERROR_PATH_NOT_FOUND; }

RegDeleteResult fromStatus(LONG r) {
  if (r == ERROR_SUCCESS) return {RegDeleteOutcome::Deleted, 0};
  if (isMissing(r)) return {RegDeleteOutcome::Absent, 0};
  return {RegDeleteOutcome::Failed, static_cast<DWORD>(r)};
}

LONG openKey(HKEY root, const std::wstring& key, REGSAM access, RegView view, UniqueRegKey& out) {
  HKEY h = nullptr;
  const LONG r = RegOpenKeyExW(root, key.c_str(), 0, access | regViewFlag(view), &h);
  if (r == ERROR_SUCCESS) out.reset(h);
  return r;
}

std::wstring trimmedKey(std::wstring_view key) {
  std::wstring k(key);
  while (!k.empty() && k.back() == L'\\') k.pop_back();
  return k;
}

// Depth-first: a key can only be deleted once it has no subkeys left.
LONG deleteTree(HKEY root, const std::wstring& key, RegView view, int depth) {
  // The registry allows 512 levels; more means a loop through a link.
  if (depth > 512) return ERROR_CANTWRITE;
  UniqueRegKey h;
  const LONG r = openKey(root, key, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, view, h);
  if (r != ERROR_SUCCESS) return r;
  const std::vector<std::wstring> subkeys = regSubkeyNames(h.get());
  // The handle is closed before the subkeys and the key itself are deleted.
  h.reset();
  for (const auto& name : subkeys) {
    const LONG sub = deleteTree(root, key + L"\\" + name, view, depth + 1);
    // A subkey that vanished meanwhile counts as deleted; any other error stops the walk and is
    // returned.
    if (sub != ERROR_SUCCESS && !isMissing(sub)) return sub;
  }
  return RegDeleteKeyExW(root, key.c_str(), regViewFlag(view), 0);
}

}  // namespace

RegDeleteResult deleteRegValue(HKEY root, std::wstring_view key, std::wstring_view name, RegView view) {
  UniqueRegKey h;
  const LONG r = openKey(root, trimmedKey(key), KEY_SET_VALUE | KEY_QUERY_VALUE, view, h);
  if (r != ERROR_SUCCESS) return fromStatus(r);
  const std::wstring n(name);
  return fromStatus(sys().RegDeleteValueW(h.get(), n.c_str()));
}

RegDeleteResult deleteRegKeyIfEmpty(HKEY root, std::wstring_view key, RegView view) {
  const std::wstring k = trimmedKey(key);
  // Refused here, before any open, so an empty path never reaches the root.
  if (k.empty()) return {RegDeleteOutcome::Failed, ERROR_INVALID_PARAMETER};
  UniqueRegKey h;
  LONG r = openKey(root, k, KEY_QUERY_VALUE, view, h);
  if (r != ERROR_SUCCESS) return fromStatus(r);
  DWORD subkeys = 0, values = 0;
  r = RegQueryInfoKeyW(h.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                       nullptr, nullptr);
  if (r != ERROR_SUCCESS) return {RegDeleteOutcome::Failed, static_cast<DWORD>(r)};
  // A key holding anything is kept and reported without an error code.
  if (subkeys != 0 || values != 0) return {RegDeleteOutcome::NotEmpty, 0};
  // Closed before the delete so no handle of this call stays open on the key.
  h.reset();
  return fromStatus(RegDeleteKeyExW(root, k.c_str(), regViewFlag(view), 0));
}

RegDeleteResult deleteRegKeyTree(HKEY root, std::wstring_view key, RegView view) {
  const std::wstring k = trimmedKey(key);
  if (k.empty()) return {RegDeleteOutcome::Failed, ERROR_INVALID_PARAMETER};
  return fromStatus(deleteTree(root, k, view, 0));
}

}  // namespace qx::platform
