#pragma once
// Shell links (.lnk files) through the shell's link object.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qx::platform {

// Show commands a link may carry (the SW_* values).
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMaximized = 3;
inline constexpr int kShowMinimizedNoActive = 7;

// What a link holds. An empty working folder or icon file is not set at all.
struct ShellLink {
  std::wstring target;
  std::wstring arguments;
  std::wstring description;
  std::wstring workingFolder;
  std::wstring iconFile;
  int iconIndex = 0;
  int showCommand = kShowNormal;
};

enum class ShellLinkSave {
  Saved,
  NoLinkObject,  // the system could not give a shell link object
  NotSaved,      // the object refused the values or the file could not be written
};

// Creates or replaces the .lnk file. The file does not become the link
// object's current file.
ShellLinkSave saveShellLink(const ShellLink& link, std::wstring_view file);

// A saved link read back, with its LinkFlags word (SLDF_* bits).
struct ShellLinkContents {
  ShellLink link;
  uint32_t flags = 0;
};
std::optional<ShellLinkContents> readShellLink(std::wstring_view file);

// The LinkFlags bit of a link that runs its target as administrator.
inline constexpr uint32_t kLinkRunAsUser = 0x2000;

// Sets kLinkRunAsUser in a saved .lnk file in place: bits 8 to 15 of the
// LinkFlags word at offset 20 of the header are the byte at offset 21.
bool setRunAsFlag(std::wstring_view file);

}  // namespace qx::platform
