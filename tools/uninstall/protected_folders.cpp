/*
 * Decides which folders a removal must leave in place: drive and share roots, a collected list of
 * system folders, and any folder that contains one of them. systemProtectedFolders builds that
 * list from shell folder ids, system folders, environment variables and every folder beside the
 * user's profile, each expanded to a full path. isProtectedFolder compares a candidate against the
 * list without case, after trailing backslashes are trimmed on both sides.
 */
#include "uninstall/protected_folders.h"

#include "core/text.h"
#include "platform/files.h"
#include "platform/removal.h"
#include "platform/shell_folders.h"
#include "platform/system_values.h"

namespace qx::uninstall {

namespace {

// Strips every trailing backslash, so "C:\" becomes "C:" and all comparisons see one form.
std::wstring_view withoutTrailingSlash(std::wstring_view p) {
  while (!p.empty() && p.back() == L'\\') p.remove_suffix(1);
  return p;
}

}  // namespace

bool isDriveOrShareRoot(std::wstring_view fullPath) {
  const std::wstring_view p = withoutTrailingSlash(fullPath);
  if (p.size() <= 2) return true;  // "C:" or nothing at all
  if (p.starts_with(L"\\\\")) {
    // \\server\share: two parts after the leading backslashes.
    const auto parts = text::split(p.substr(2), L"\\");
    // Here p has no trailing backslash, so for \\srv\share the tail "srv\share" splits into two
    // parts and is a root, while \\srv\share\dir has three parts and is not.
    return parts.size() <= 2;
  }
  return false;
}

bool isInside(std::wstring_view path, std::wstring_view folder) {
  const std::wstring_view f = withoutTrailingSlash(folder);
  // The character just past the folder must be a backslash, so C:\Apps is not inside C:\App. The
  // size check demands at least one character after it: C:\A\x is inside C:\A, but C:\A itself is
  // not, and an empty folder holds nothing.
  return f.size() > 0 && path.size() > f.size() + 1 && path[f.size()] == L'\\' &&
         text::startsWithNoCase(path, f);
}

bool isProtectedFolder(std::wstring_view fullPath, const std::vector<std::wstring>& protectedFolders) {
  const std::wstring_view p = withoutTrailingSlash(fullPath);
  if (isDriveOrShareRoot(p)) return true;
  for (const auto& folder : protectedFolders) {
    // The second test reverses the arguments: a candidate is protected when a listed folder lies
    // inside it, so C:\Users is refused because C:\Users\me is listed.
    if (text::equalsNoCase(p, withoutTrailingSlash(folder)) || isInside(folder, p)) return true;
  }
  return false;
}

std::vector<std::wstring> systemProtectedFolders() {
  std::vector<std::wstring> out;
  // Empty values and paths that fail to expand are skipped; the same folder may be added twice,
  // which the comparisons tolerate.
  const auto add = [&](const std::wstring& path) {
    if (path.empty()) return;
    const std::wstring full = platform::fullPathName(path);
    if (!full.empty()) out.push_back(full);
  };
  static constexpr int kShellFolders[] = {
      CSIDL_WINDOWS,          CSIDL_SYSTEM,           CSIDL_SYSTEMX86,         CSIDL_FONTS,
      CSIDL_PROGRAM_FILES,    CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROGRAM_FILES_COMMONX86,
      CSIDL_PROFILE,          CSIDL_APPDATA,          CSIDL_LOCAL_APPDATA,     CSIDL_COMMON_APPDATA,
      CSIDL_PERSONAL,         CSIDL_COMMON_DOCUMENTS, CSIDL_DESKTOPDIRECTORY,  CSIDL_COMMON_DESKTOPDIRECTORY,
      CSIDL_STARTMENU,        CSIDL_COMMON_STARTMENU, CSIDL_PROGRAMS,          CSIDL_COMMON_PROGRAMS,
      CSIDL_STARTUP,          CSIDL_COMMON_STARTUP,   CSIDL_ADMINTOOLS,        CSIDL_COMMON_ADMINTOOLS,
      CSIDL_TEMPLATES,        CSIDL_COMMON_TEMPLATES, CSIDL_SENDTO,            CSIDL_RECENT,
      CSIDL_FAVORITES,        CSIDL_MYPICTURES,       CSIDL_MYMUSIC,           CSIDL_MYVIDEO,
      CSIDL_COMMON_PICTURES,  CSIDL_COMMON_MUSIC,     CSIDL_COMMON_VIDEO,      CSIDL_INTERNET_CACHE,
      CSIDL_COOKIES,          CSIDL_HISTORY,          CSIDL_NETHOOD,           CSIDL_PRINTHOOD,
      CSIDL_RESOURCES,        CSIDL_CDBURN_AREA};
  for (int csidl : kShellFolders) add(platform::shellFolderPath(csidl));
  add(platform::windowsFolder());
  add(platform::systemFolder());
  if (auto wow = platform::systemWow64Folder()) add(*wow);
  add(platform::tempFolder());
  for (auto name : {L"SystemRoot", L"windir", L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432",
                    L"CommonProgramFiles", L"CommonProgramFiles(x86)", L"CommonProgramW6432", L"ProgramData",
                    L"ALLUSERSPROFILE", L"PUBLIC", L"USERPROFILE", L"APPDATA", L"LOCALAPPDATA", L"TEMP", L"TMP"})
    add(platform::environmentValue(name));
  // The folder of all profiles (C:\Users) is covered as the parent of the
  // user's own, and so is every other user's profile beside it.
  const std::wstring profile = platform::shellFolderPath(CSIDL_PROFILE);
  if (!profile.empty()) {
    const std::wstring profiles = platform::parentPath(platform::fullPathName(profile));
    for (const auto& item : platform::listFolder(profiles))
      if (item.isFolder()) add(profiles + L"\\" + item.name);
  }
  return out;
}

}  // namespace qx::uninstall
