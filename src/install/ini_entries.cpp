// [INI]: one key of an INI file of the target system. The file is edited line
// by line and written back in its own encoding, so its comments, order and
// other keys stay as they were; a file that is not there is created, with its
// folders, in the ANSI code page.
#include <string>
#include <vector>

#include "core/ini_text.h"
#include "core/list_entry.h"
#include "core/text.h"
#include "install/item_failure.h"
#include "install/items.h"
#include "install/folders.h"
#include "install/uninstall_data.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "script/language.h"
#include "script/placeholders_engine.h"

namespace qx {

namespace {

constexpr size_t kFieldCount = 7;

bool isYes(std::wstring_view field) { return text::equalsNoCase(field, L"YES"); }

// Reports the file once: its further entries are skipped until a write
// somewhere succeeds.
void reportFailure(Session& s, const std::wstring& file, const std::wstring& shown) {
  reportItemFailure(s, L"Error editing INI file: " + file, formatAndExpand(s, languageText(s, L"Messages", 19), shown));
  s.lastFailedIniFile = file;
}

// Creates the missing folders above the file, parents first, recording each.
// False, reported, when one cannot be created.
bool createFolders(Session& s, const std::wstring& file, bool record) {
  const auto failed = createMissingFolders(s, file, record);
  if (!failed) return true;
  s.log.add(L"Error creating directory: " + *failed);
  reportFailure(s, file, file);
  return false;
}

}  // namespace

void forgetLastIniFile(Session& s) { s.lastFailedIniFile.clear(); }

void applyIniEntry(Session& s, std::wstring_view entry) {
  const std::vector<std::wstring> f = splitListEntry(entry);
  if (f.size() != kFieldCount) return;
  const std::wstring file = expandPlaceholders(s, f[0]);
  const std::wstring section = expandPlaceholders(s, f[1]);
  const std::wstring key = expandPlaceholders(s, f[2]);
  const std::wstring value = expandPlaceholders(s, f[3]);
  const bool replace = isYes(f[4]);
  const bool record = isYes(f[5]);
  // An empty path is never a file; the cleared memory is empty too.
  if (file.empty() || text::equalsNoCase(file, s.lastFailedIniFile)) return;

  const bool existed = platform::fileExists(file);
  if (!existed && isYes(f[6])) return;
  if (!existed && !createFolders(s, file, record)) return;

  platform::TextFile content;  // a new file: empty, in the ANSI code page
  if (existed) {
    auto read = platform::readTextFile(file);
    if (!read) {
      reportFailure(s, file, file + L"<#>" + key);
      return;
    }
    content = std::move(*read);
  }
  if (!replace && iniKeyExists(content.text, section, key)) return;
  auto updated = setIniValue(content.text, section, key, value);
  if (!updated) {
    reportFailure(s, file, file + L"<#>" + key);
    return;
  }
  content.text = std::move(*updated);
  if (!platform::writeTextFile(file, content)) {
    reportFailure(s, file, file + L"<#>" + key);
    return;
  }
  s.lastFailedIniFile.clear();

  if (record) {
    // A file the installation made goes whole; in a file that was there only
    // the key is taken out again.
    if (existed) {
      recordUninstallItem(s, uninstall_section::kIniValues, joinListEntry({file, section, key}));
    } else {
      recordUninstallItem(s, uninstall_section::kFiles, file);
    }
  }
  platform::pumpMessages();
}

}  // namespace qx
