/*
 * Splits the text into lines that are views into the input, marks the lines to drop, and rebuilds
 * the result from the full slices of the kept lines. Untouched lines therefore pass through byte
 * for byte. Headers, comments and keys are recognised on the trimmed content. The views point into
 * `text`, so it must outlive `lines`; only the result is a copy.
 */
#include "uninstall/ini_edit.h"

#include <optional>
#include <vector>

#include "core/text.h"

namespace qx::uninstall {

namespace {

struct Line {
  std::wstring_view full;     // with its line ending
  std::wstring_view content;  // trimmed, without the line ending
};

std::vector<Line> splitLines(std::wstring_view text) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    // A line ends just after its '\n', so "\r\n" stays inside `full`; a last line without a
    // newline runs to the end. For example, "a=1\r\nb" gives "a=1\r\n" and "b".
    end = end == std::wstring_view::npos ? text.size() : end + 1;
    const std::wstring_view full = text.substr(start, end - start);
    lines.push_back({full, text::trim(full)});
    start = end;
  }
  return lines;
}

// The name of a "[name]" line, or nothing for any other line.
std::optional<std::wstring_view> headerName(std::wstring_view content) {
  // "[x" without a ']' is no header, and any text after the ']' is ignored.
  if (content.empty() || content.front() != L'[') return std::nullopt;
  const size_t close = content.find(L']');
  if (close == std::wstring_view::npos) return std::nullopt;
  return text::trim(content.substr(1, close - 1));
}

bool isComment(std::wstring_view content) { return !content.empty() && content.front() == L';'; }

std::optional<std::wstring_view> keyName(std::wstring_view content) {
  // A line with no '=' is no key, nor are comments and headers.
  if (content.empty() || isComment(content) || headerName(content)) return std::nullopt;
  const size_t eq = content.find(L'=');
  if (eq == std::wstring_view::npos) return std::nullopt;
  return text::trim(content.substr(0, eq));
}

}  // namespace

IniKeyRemoval removeIniKey(std::wstring_view text, std::wstring_view section, std::wstring_view key) {
  const auto lines = splitLines(text);
  const std::wstring_view wantedSection = text::trim(section);
  const std::wstring_view wantedKey = text::trim(key);
  std::vector<bool> keep(lines.size(), true);
  IniKeyRemoval result;

  // Blocks of the wanted section: the header's line and the lines up to the next header.
  std::vector<std::pair<size_t, size_t>> blocks;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto name = headerName(lines[i].content);
    if (!name) continue;
    // Each wanted block first runs to the end of the text, and the next header of any name closes
    // it. Wanted "[A]" at 0, "[B]" at 3 and "[A]" at 5 give blocks (0,3) and (5,size).
    if (!blocks.empty() && blocks.back().second == lines.size()) blocks.back().second = i;
    if (text::equalsNoCase(*name, wantedSection)) blocks.push_back({i, lines.size()});
  }

  bool anyKeyLeft = false;
  for (const auto& [header, end] : blocks) {
    for (size_t i = header + 1; i < end; ++i) {
      const auto name = keyName(lines[i].content);
      if (name && text::equalsNoCase(*name, wantedKey)) {
        keep[i] = false;
        result.keyFound = true;
      } else if (!lines[i].content.empty() && !isComment(lines[i].content)) {
        anyKeyLeft = true;
      }
    }
  }
  // The section goes only when the key was found and nothing else is left in any of its blocks.
  // Then every block's header and blank lines are dropped.
  if (result.keyFound && !anyKeyLeft) {
    result.sectionRemoved = true;
    for (const auto& [header, end] : blocks) {
      keep[header] = false;
      for (size_t i = header + 1; i < end; ++i)
        if (lines[i].content.empty()) keep[i] = false;
    }
  }
  for (size_t i = 0; i < lines.size(); ++i)
    if (keep[i]) result.text += lines[i].full;
  return result;
}

}  // namespace qx::uninstall
