/*
 * Parses the program's command line and setup parameters as plain text. Switches are found by
 * case-insensitive equality after the program path, and tail rebuilds the arguments from the raw
 * line for a relaunch. The file also builds long-path prefixes and takes an extra value out of a
 * file name.
 */
#include "core/command_line.h"

#include "core/text.h"

namespace qx {

uint16_t CommandLine::switchIndex(std::wstring_view name) const {
  // The loop starts at 1 to skip the program path and stops at 65535 so the index fits in
  // uint16_t.
  for (size_t i = 1; i < args_.size() && i <= 0xFFFF; ++i)
    if (text::equalsNoCase(args_[i], name)) return static_cast<uint16_t>(i);
  return 0;
}

std::wstring CommandLine::switchValue(std::wstring_view name) const {
  const size_t i = switchIndex(name);
  // A switch that is the last argument has no value, so the result is empty.
  if (i == 0 || i + 1 >= args_.size()) return {};
  return args_[i + 1];
}

std::wstring CommandLine::tail() const {
  if (args_.size() <= 1) return {};
  const std::wstring_view program = args_[0];
  std::wstring rest = raw_;
  // The first case-insensitive match of the path is cut out. For a quoted path, raw "\"C:\a.exe\"
  // /S" becomes "\"\" /S", then "/S" after the quotes go and the rest is trimmed; an unquoted path
  // leaves " /S" untrimmed.
  const size_t at = text::findNoCase(rest, program);
  if (at != std::wstring::npos) rest.erase(at, program.size());
  const size_t quotes = rest.find(L"\"\"");
  if (quotes == std::wstring::npos) return rest;
  rest.erase(quotes, 2);
  return std::wstring(text::trim(rest));
}

std::vector<std::wstring> splitCommandLine(std::wstring_view line) {
  // Blanks separate arguments, double quotes group blanks and are removed.
  // Backslashes are plain characters, so that a quoted folder ending in a
  // backslash (/D "C:\Program Files\App\") stays one argument.
  std::vector<std::wstring> args;
  size_t i = 0;
  const size_t n = line.size();
  while (true) {
    while (i < n && text::isBlank(line[i])) ++i;
    if (i >= n) break;
    std::wstring arg;
    bool quoted = false;
    for (; i < n; ++i) {
      const wchar_t c = line[i];
      // A quote toggles grouping anywhere inside an argument, so a"b c"d gives the single argument
      // "ab cd".
      if (c == L'"') {
        quoted = !quoted;
        continue;
      }
      if (!quoted && text::isBlank(c)) break;
      arg += c;
    }
    args.push_back(std::move(arg));
  }
  return args;
}

bool setupParameterPresent(const IniDocument& script, std::wstring_view name) {
  const std::wstring* params = script.find(L"Setup", L"SetupParameters");
  // This is a substring test, so a name that sits inside a longer parameter also counts as
  // present.
  return params != nullptr && text::containsNoCase(*params, name);
}

std::wstring longPathForm(std::wstring_view path, bool noPrefix) {
  // A UNC path of 260 or more characters, \\server\share..., becomes \\?\UNC\server\share... by
  // dropping one leading backslash.
  if (noPrefix || path.size() < 260) return std::wstring(path);
  if (path.starts_with(L"\\\\?")) return std::wstring(path);
  if (path.starts_with(L"\\\\")) return L"\\\\?\\UNC" + std::wstring(path.substr(1));
  return L"\\\\?\\" + std::wstring(path);
}

std::wstring extraValueFromFileName(std::wstring_view fileName) {
  // An underscore wins even if a hyphen comes first. Example: "setup_1.2 (copy).exe" gives "1.2
  // (copy)", then "1.2"; with no ".exe" after the cut, the result is empty.
  size_t cut = fileName.find(L'_');
  if (cut == std::wstring_view::npos) cut = fileName.find(L'-');
  if (cut == std::wstring_view::npos) return {};
  std::wstring_view rest = fileName.substr(cut + 1);
  const size_t exe = text::findNoCase(rest, L".EXE");
  rest = exe == std::wstring_view::npos ? std::wstring_view() : rest.substr(0, exe);
  const size_t paren = rest.find(L" (");
  if (paren != std::wstring_view::npos) rest = rest.substr(0, paren);
  return std::wstring(rest);
}

}  // namespace qx
