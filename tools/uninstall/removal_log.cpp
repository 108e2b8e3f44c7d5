/*
 * Keeps the log as Key=Value lines and keeps each failed item a second time, without its reason,
 * for the final report. save adds a [Uninstall] header and CRLF line ends and writes UTF-8 with a
 * byte-order mark.
 */
#include "uninstall/removal_log.h"

#include "core/encoding.h"
#include "platform/files.h"

namespace qx::uninstall {

void RemovalLog::add(std::wstring_view key, std::wstring_view value) {
  std::wstring line(key);
  line += L'=';
  line += value;
  lines_.push_back(std::move(line));
}

void RemovalLog::failure(std::wstring_view key, std::wstring_view item, std::wstring_view reason) {
  std::wstring value(item);
  if (!reason.empty()) {
    value += L" (";
    value += reason;
    value += L')';
  }
  add(key, value);
  failed_.emplace_back(item);
}

bool RemovalLog::save(const std::wstring& path) const {
  std::wstring text = L"[Uninstall]\r\n";
  for (const auto& line : lines_) text += line + L"\r\n";
  return platform::writeFileBytes(path, encoding::encodeUtf8WithBom(text));
}

std::wstring listForReport(const std::vector<std::wstring>& items, size_t limit) {
  std::wstring out;
  for (size_t i = 0; i < items.size() && i < limit; ++i) {
    if (!out.empty()) out += L"\r\n";
    out += items[i];
  }
  // With 12 items and a limit of 10, the text is ten lines and then a final "..." line.
  if (items.size() > limit) out += L"\r\n...";
  return out;
}

}  // namespace qx::uninstall
