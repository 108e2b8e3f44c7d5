#pragma once
// Editing one key of an INI file's text, line by line, so that everything
// else in the file (comments, blank lines, order, spacing, other keys, line
// endings) stays as the user left it. The setup writes keys this way and the
// uninstaller takes them out again.
//
// The text is read in the dialect of IniDocument: lines are trimmed, ";"
// starts a comment, "[name]" opens a section, a key is the trimmed text
// before a line's first "=", lines before the first section belong to no
// section, a section named twice is one section, names compare without case.
#include <optional>
#include <string>
#include <string_view>

namespace qx {

// Whether the section holds the key.
bool iniKeyExists(std::wstring_view text, std::wstring_view section, std::wstring_view key);

// The text with the key set to `value`: an existing key keeps its line, with
// only the value replaced; a new key goes after the last line of its section
// that is not blank; a new section goes to the end, after a blank line. New
// lines take the line ending the text already uses (CR LF for an empty text).
// Nothing when the key cannot be written as one line of this dialect (a line
// break anywhere, an empty key, a key with "=" or starting like a comment or
// a section, a section name with "]").
std::optional<std::wstring> setIniValue(std::wstring_view text, std::wstring_view section, std::wstring_view key,
                                        std::wstring_view value);

struct IniKeyRemoval {
  std::wstring text;
  bool keyFound = false;
  bool sectionRemoved = false;
};

// Removes every line of `key` in the section. When the section is then left
// without any key, its header line and its blank lines go too; its comments
// stay.
IniKeyRemoval removeIniKey(std::wstring_view text, std::wstring_view section, std::wstring_view key);

}  // namespace qx
