#include "uninstall/ini_removal.h"

#include "core/encoding.h"
#include "core/text.h"
#include "platform/files.h"
#include "platform/removal.h"
#include "uninstall/ini_edit.h"

namespace qx::uninstall {

namespace {

std::string utf16Bytes(std::wstring_view text, bool bigEndian) {
  std::string out(bigEndian ? "\xFE\xFF" : "\xFF\xFE");
  for (wchar_t c : text) {
    const auto unit = static_cast<uint16_t>(c);
    const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

std::string encodeAs(encoding::Kind kind, std::wstring_view text) {
  switch (kind) {
    case encoding::Kind::Utf8: return encoding::encodeUtf8WithBom(text);
    case encoding::Kind::Utf16LE: return utf16Bytes(text, false);
    case encoding::Kind::Utf16BE: return utf16Bytes(text, true);
    case encoding::Kind::Ansi: break;
  }
  return platform::toAnsi(text);
}

}  // namespace

void removeIniValues(const RemovalContext& ctx, RemovalState&) {
  const auto values = sectionValues(ctx.doc, section::kIniValues);
  for (auto it = values.rbegin(); it != values.rend(); ++it, ctx.ui.step()) {
    const auto entry = parseIniValue(*it);
    const std::wstring file = entry ? platform::fullPathName(entry->file) : std::wstring();
    if (file.empty()) {
      ctx.log.failure(L"Unreadable INI value entry", *it);
      continue;
    }
    const std::wstring item = file + L": [" + entry->section + L"] " + entry->key;
    if (!platform::fileExists(file)) {
      ctx.log.add(L"INI file already gone", item);
      continue;
    }
    const auto bytes = platform::readFileBytes(file);
    if (!bytes) {
      ctx.log.failure(L"Error reading INI file", item);
      continue;
    }
    const auto decoded = encoding::decodeWithBom(*bytes, [](std::string_view b) { return platform::fromAnsi(b); });
    const auto edit = removeIniKey(decoded.text, entry->section, entry->key);
    if (!edit.keyFound) {
      ctx.log.add(L"INI value already gone", item);
      continue;
    }
    if (!platform::writeFileBytes(file, encodeAs(decoded.kind, edit.text))) {
      ctx.log.failure(L"Error editing INI file", item);
      continue;
    }
    ctx.log.add(L"Deleted INI value", item);
    if (edit.sectionRemoved) ctx.log.add(L"Deleted empty INI section", file + L": [" + entry->section + L"]");
  }
}

}  // namespace qx::uninstall
