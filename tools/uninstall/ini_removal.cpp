/*
 * For each `INIValues` entry, last first, resolves the file, reads it, takes the key out with
 * `removeIniKey`, and writes the text back in the encoding it was read with. A missing file or a
 * missing key is logged as already gone rather than as a failure, and the file is written only
 * when the key was found.
 */
#include "uninstall/ini_removal.h"

#include "core/ini_text.h"
#include "platform/files.h"
#include "platform/removal.h"
#include "platform/text_file.h"

namespace qx::uninstall {

void removeIniValues(const RemovalContext& ctx, RemovalState&) {
  const auto values = sectionValues(ctx.doc, section::kIniValues);
  for (auto it = values.rbegin(); it != values.rend(); ++it, ctx.ui.step()) {
    const auto entry = parseIniValue(*it);
    // A value that cannot be parsed and a path that cannot be resolved both end as an empty
    // `file`, which is logged as unreadable.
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
    const auto content = platform::readTextFile(file);
    if (!content) {
      ctx.log.failure(L"Error reading INI file", item);
      continue;
    }
    const auto edit = removeIniKey(content->text, entry->section, entry->key);
    if (!edit.keyFound) {
      ctx.log.add(L"INI value already gone", item);
      continue;
    }
    // Passing on `content->kind` keeps the file's original text encoding.
    if (!platform::writeTextFile(file, {edit.text, content->kind})) {
      ctx.log.failure(L"Error editing INI file", item);
      continue;
    }
    ctx.log.add(L"Deleted INI value", item);
    if (edit.sectionRemoved) ctx.log.add(L"Deleted empty INI section", file + L": [" + entry->section + L"]");
  }
}

}  // namespace qx::uninstall
