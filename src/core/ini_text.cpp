#include "core/ini_text.h"

#include <utility>
#include <vector>

#include "core/text.h"

namespace qx {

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
    end = end == std::wstring_view::npos ? text.size() : end + 1;
    const std::wstring_view full = text.substr(start, end - start);
    lines.push_back({full, text::trim(full)});
    start = end;
  }
  return lines;
}

// The name of a "[name]" line, or nothing for any other line.
std::optional<std::wstring_view> headerName(std::wstring_view content) {
  if (content.empty() || content.front() != L'[') return std::nullopt;
  const size_t close = content.find(L']');
  if (close == std::wstring_view::npos) return std::nullopt;
  return text::trim(content.substr(1, close - 1));
}

bool isComment(std::wstring_view content) { return !content.empty() && content.front() == L';'; }

std::optional<std::wstring_view> keyName(std::wstring_view content) {
  if (content.empty() || isComment(content) || headerName(content)) return std::nullopt;
  const size_t eq = content.find(L'=');
  if (eq == std::wstring_view::npos) return std::nullopt;
  return text::trim(content.substr(0, eq));
}

// The lines of a section, a block per header naming it: the header's index
// and the index of the next header (or the end).
std::vector<std::pair<size_t, size_t>> sectionBlocks(const std::vector<Line>& lines, std::wstring_view section) {
  std::vector<std::pair<size_t, size_t>> blocks;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto name = headerName(lines[i].content);
    if (!name) continue;
    if (!blocks.empty() && blocks.back().second == lines.size()) blocks.back().second = i;
    if (text::equalsNoCase(*name, section)) blocks.push_back({i, lines.size()});
  }
  return blocks;
}

// Index of the first line of the key in the section, or nothing.
std::optional<size_t> findKeyLine(const std::vector<Line>& lines, std::wstring_view section, std::wstring_view key) {
  for (const auto& [header, end] : sectionBlocks(lines, section)) {
    for (size_t i = header + 1; i < end; ++i) {
      const auto name = keyName(lines[i].content);
      if (name && text::equalsNoCase(*name, key)) return i;
    }
  }
  return std::nullopt;
}

std::wstring_view lineEndingOf(std::wstring_view full) {
  if (full.ends_with(L"\r\n")) return full.substr(full.size() - 2);
  if (full.ends_with(L"\n")) return full.substr(full.size() - 1);
  return {};
}

// The ending the file already uses, so that an added line does not mix styles.
std::wstring_view fileLineEnding(std::wstring_view text) {
  const size_t lf = text.find(L'\n');
  if (lf != std::wstring_view::npos && (lf == 0 || text[lf - 1] != L'\r')) return L"\n";
  return L"\r\n";
}

bool hasLineBreak(std::wstring_view s) { return s.find_first_of(std::wstring_view(L"\r\n\0", 3)) != s.npos; }

// What a reader of the file would read back as this section, key and value.
bool writable(std::wstring_view section, std::wstring_view key, std::wstring_view value) {
  if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) return false;
  if (section.find(L']') != section.npos) return false;
  return !key.empty() && key.find(L'=') == key.npos && key.front() != L';' && key.front() != L'[';
}

// The key's line with its value replaced: the key's spelling, the spacing
// around "=" and the line ending stay.
std::wstring replacedValue(std::wstring_view full, std::wstring_view value) {
  size_t valueStart = full.find(L'=') + 1;
  while (valueStart < full.size() && (full[valueStart] == L' ' || full[valueStart] == L'\t')) ++valueStart;
  return std::wstring(full.substr(0, valueStart)) + std::wstring(value) + std::wstring(lineEndingOf(full));
}

}  // namespace

bool iniKeyExists(std::wstring_view text, std::wstring_view section, std::wstring_view key) {
  return findKeyLine(splitLines(text), text::trim(section), text::trim(key)).has_value();
}

std::optional<std::wstring> setIniValue(std::wstring_view text, std::wstring_view section, std::wstring_view key,
                                        std::wstring_view value) {
  const std::wstring_view wantedSection = text::trim(section);
  const std::wstring_view wantedKey = text::trim(key);
  if (!writable(wantedSection, wantedKey, value)) return std::nullopt;
  const auto lines = splitLines(text);
  const std::wstring_view eol = fileLineEnding(text);
  const std::wstring newLine = std::wstring(wantedKey) + L"=" + std::wstring(value) + std::wstring(eol);
  std::wstring out;
  out.reserve(text.size() + newLine.size() + wantedSection.size() + 8);

  if (const auto at = findKeyLine(lines, wantedSection, wantedKey)) {
    for (size_t i = 0; i < lines.size(); ++i) out += i == *at ? replacedValue(lines[i].full, value) : std::wstring(lines[i].full);
    return out;
  }

  const auto blocks = sectionBlocks(lines, wantedSection);
  if (!blocks.empty()) {
    // After the section's last line that is not blank, so that the blank line
    // before the next section stays where it was.
    const auto [header, end] = blocks.back();
    size_t after = header;
    for (size_t i = header + 1; i < end; ++i)
      if (!lines[i].content.empty()) after = i;
    for (size_t i = 0; i < lines.size(); ++i) {
      out += lines[i].full;
      if (i != after) continue;
      if (lineEndingOf(lines[i].full).empty()) out += eol;
      out += newLine;
    }
    return out;
  }

  out = text;
  if (!out.empty() && out.back() != L'\n') out += eol;
  if (!lines.empty() && !lines.back().content.empty()) out += eol;
  out += L"[" + std::wstring(wantedSection) + L"]" + std::wstring(eol) + newLine;
  return out;
}

IniKeyRemoval removeIniKey(std::wstring_view text, std::wstring_view section, std::wstring_view key) {
  const auto lines = splitLines(text);
  const std::wstring_view wantedKey = text::trim(key);
  const auto blocks = sectionBlocks(lines, text::trim(section));
  std::vector<bool> keep(lines.size(), true);
  IniKeyRemoval result;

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

}  // namespace qx
