#pragma once
// The uninstaller's texts: [Messages] 0 to 10 of the data file (the setup
// copies them from the language file's [Uninstall] section), with the
// builder's English defaults for any that are missing.
//
//   0  question before removing (Yes/No)                  %s product name
//   1  report: removed completely                          %s product name
//   2  report: some items could not be removed             %s product name
//   3  window and message box caption                      %s product name
//   4  a running program must be closed (Retry/Cancel)     %s program
//   5  progress text while removing                        %s product name
//   6  question: remove the product's settings too (Yes/No) %s product name
//   7  a restart is needed to finish (OK restarts now)     %s product name
//   8  report: cancelled by the user                       %s product name
//   9  the data file is missing or unreadable              %s data file
//  10  nothing to remove                                   %s product name
//
// "%n" (and the setup's "<#>") is a line break; "%s" is filled in. A text
// with more than one "%s" is shown as it is.
#include <string>
#include <string_view>

#include "core/ini.h"

namespace qx::uninstall {

enum class Text {
  Confirm = 0,
  Removed = 1,
  RemovedWithErrors = 2,
  Caption = 3,
  CloseProgram = 4,
  Progress = 5,
  RemoveSettings = 6,
  RestartNeeded = 7,
  Cancelled = 8,
  DataFileMissing = 9,
  NothingToRemove = 10,
};

std::wstring defaultText(Text t);

// Line breaks and the one "%s".
std::wstring formatText(std::wstring_view raw, std::wstring_view arg);

class Texts {
 public:
  Texts(const IniDocument& doc, std::wstring productName);
  // The text formatted with `arg`, or with the product name when none is given.
  std::wstring get(Text t) const;
  std::wstring get(Text t, std::wstring_view arg) const;
  std::wstring caption() const { return get(Text::Caption); }
  const std::wstring& productName() const { return product_; }

 private:
  const IniDocument& doc_;
  std::wstring product_;
};

}  // namespace qx::uninstall
