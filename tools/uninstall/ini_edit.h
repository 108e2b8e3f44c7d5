#pragma once
// Taking one key out of an INI file's text, line by line, so that everything
// else in the file (comments, blank lines, order, other keys) stays as the
// user left it.
#include <string>
#include <string_view>

namespace qx::uninstall {

struct IniKeyRemoval {
  std::wstring text;
  bool keyFound = false;
  bool sectionRemoved = false;
};

// Removes every line of `key` in the section (a section named more than once
// counts as one, names compare without case). When the section is then left
// without any key, its header line and its blank lines go too; its comments
// stay. Line endings are kept as they are.
IniKeyRemoval removeIniKey(std::wstring_view text, std::wstring_view section, std::wstring_view key);

}  // namespace qx::uninstall
