/*
 * Checks archive entry names and turns them into relative Windows paths. isSafeArchiveName splits
 * a name on either separator and passes each part to isSafePart, which rejects forbidden
 * characters, names made only of dots and blanks, and reserved device names.
 */
#include "core/archive_names.h"

#include "core/text.h"

namespace qx {

namespace {

bool isReservedDeviceName(std::wstring_view part) {
  // The device names are reserved with any extension too ("nul.txt").
  const size_t dot = part.find(L'.');
  // The base is upper-cased and right-trimmed, so "nul .txt" gives "NUL" and is rejected.
  std::wstring base = text::toUpper(text::trimRight(part.substr(0, dot)));
  static constexpr std::wstring_view kPlain[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (auto r : kPlain)
    if (base == r) return true;
  // This matches COM0 to COM9 and LPT0 to LPT9; "COM10" has five characters and passes.
  if (base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT")) && base[3] >= L'0' &&
      base[3] <= L'9')
    return true;
  return false;
}

bool isSafePart(std::wstring_view part) {
  if (part.empty()) return false;
  bool onlyDotsAndBlanks = true;
  for (wchar_t c : part) {
    if (static_cast<uint32_t>(c) < 32) return false;
    switch (c) {
      case L'<': case L'>': case L':': case L'"': case L'|': case L'?': case L'*':
        return false;
      default:
        break;
    }
    if (c != L'.' && c != L' ') onlyDotsAndBlanks = false;
  }
  return !onlyDotsAndBlanks && !isReservedDeviceName(part);
}

}  // namespace

bool isSafeArchiveName(std::wstring_view name) {
  if (name.empty()) return false;
  // Only one trailing separator is dropped: "a//" leaves "a/", whose empty last part fails.
  if (name.back() == L'/' || name.back() == L'\\') name.remove_suffix(1);
  if (name.empty()) return false;
  size_t pos = 0;
  while (true) {
    const size_t sep = name.find_first_of(L"/\\", pos);
    // A leading separator gives an empty first part, so "/etc" fails; "C:\x" fails on the ':' in
    // its first part.
    const std::wstring_view part = name.substr(pos, sep == std::wstring_view::npos ? name.npos : sep - pos);
    if (!isSafePart(part)) return false;
    if (sep == std::wstring_view::npos) return true;
    pos = sep + 1;
  }
}

std::wstring archiveNameToRelativePath(std::wstring_view name) {
  std::wstring out(name);
  for (auto& c : out)
    if (c == L'/') c = L'\\';
  while (!out.empty() && out.back() == L'\\') out.pop_back();
  return out;
}

}  // namespace qx
