/*
 * Turns a text number into the string shown to the user. Texts::get looks the number up as a key
 * in the data file's Messages section, and falls back to defaultText when the entry is absent or
 * only blanks. The result then goes through formatText, which turns both line-break marks into
 * CRLF and fills in a single "%s".
 */
#include "uninstall/texts.h"

#include "core/text.h"

namespace qx::uninstall {

std::wstring defaultText(Text t) {
  switch (t) {
    case Text::Confirm: return L"Are you sure you want to completely remove %s and all of its components?";
    case Text::Removed: return L"%s was successfully removed from your computer.";
    case Text::RemovedWithErrors:
      return L"%s was removed, but some items could not be removed.%nYou can delete them manually.";
    case Text::Caption: return L"%s Uninstall";
    case Text::CloseProgram:
      return L"Please close \"%s\", then click Retry to continue.%nClick Cancel to stop the removal.";
    case Text::Progress: return L"Removing %s, please wait...";
    case Text::RemoveSettings: return L"Do you also want to remove the settings of %s?";
    case Text::RestartNeeded: return L"Your computer must be restarted to complete the removal of %s.";
    case Text::Cancelled: return L"The removal of %s was cancelled.";
    case Text::DataFileMissing:
      return L"The uninstall data file \"%s\" is missing or cannot be read.%nNothing was removed.";
    case Text::NothingToRemove: return L"There is nothing to remove for %s.";
  }
  // Reached only for a value outside the enumerators, which then yields an empty text.
  return {};
}

std::wstring formatText(std::wstring_view raw, std::wstring_view arg) {
  std::wstring t = text::replaceAll(raw, L"%n", L"\r\n");
  t = text::replaceAll(t, L"<#>", L"\r\n");
  const size_t first = t.find(L"%s");
  // With no "%s", or with a second one after the first, only the line breaks change; "%s and %s"
  // stays as it is. The argument is inserted once and not scanned again.
  if (first == std::wstring::npos || t.find(L"%s", first + 2) != std::wstring::npos) return t;
  return t.replace(first, 2, arg);
}

Texts::Texts(const IniDocument& doc, std::wstring productName) : doc_(doc), product_(std::move(productName)) {}

std::wstring Texts::get(Text t) const { return get(t, product_); }

std::wstring Texts::get(Text t, std::wstring_view arg) const {
  // The key is the enumerator's number, so Text::Caption reads [Messages] 3.
  const std::wstring key = text::fromInt(static_cast<int>(t));
  const std::wstring* raw = doc_.find(L"Messages", key);
  return formatText(raw && !text::trim(*raw).empty() ? std::wstring_view(*raw) : defaultText(t), arg);
}

}  // namespace qx::uninstall
