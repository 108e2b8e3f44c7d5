#pragma once
// The uninstall data: the installation's record for the uninstaller (and the
// updater). It lives in memory during the installation run and is saved as
// Uninstall.ini in the setup temp folder, then beside the installed uninstaller.
#include <string>
#include <string_view>

#include "app/session.h"
#include "core/ini.h"
#include "core/uninstall_sections.h"

namespace qx {


class UninstallData {
 public:
  // A fresh document, or (in update mode) the installed one to append to.
  explicit UninstallData(IniDocument doc = {}, bool updateMode = false);

  // Adds a value to a numbered section under the numbering rules (and, in
  // update mode, skips a value the installed file already lists).
  void record(std::wstring_view section, std::wstring_view value);

  // Duplicate-check switches (setup parameters -nocheckfileuninst,
  // -nochecklimit, -nocasesenscheck).
  struct DuplicateCheck {
    bool enabled = true;
    bool noLimit = false;
    bool caseSensitive = false;
  };
  void setDuplicateCheck(const DuplicateCheck& c) { check_ = c; }

  IniDocument& document() { return doc_; }
  const IniDocument& document() const { return doc_; }

  // UTF-8 with a byte-order mark. False when it cannot be written.
  bool save(const std::wstring& path) const;

  // The first free number of a section: its last key read as a number plus
  // one (when the last key is no number, the key count); 0 when empty.
  static int firstFreeNumber(const IniDocument& doc, std::wstring_view section);

 private:
  bool alreadyListed(std::wstring_view section, int firstFree, std::wstring_view value) const;

  IniDocument doc_;
  bool updateMode_;
  DuplicateCheck check_;
  int filesCounter_ = 0;
  int valuesCounter_ = 0;
  int filesBase_ = 0;   // update mode: first free numbers of the installed file
  int valuesBase_ = 0;
};

// The file name of the uninstall data beside an uninstaller: the same name with ".ini".
std::wstring uninstallDataFileName(std::wstring_view uninstallerFileName);

// Run start: copies an installed data file into the setup temp folder in update
// mode, opens the document, drops old uninstall-time commands (unless
// -nodelcmdonupdate) and writes [General], [Messages] and [Updater].
void prepareUninstallData(Session& s);

// Adds an item when the run records for uninstall. Every item handler calls this.
void recordUninstallItem(Session& s, std::wstring_view section, std::wstring_view value);

// Uninstall-time commands are recorded whatever the record flag says.
void recordUninstallCommand(Session& s, std::wstring_view section, std::wstring_view value);

}  // namespace qx
