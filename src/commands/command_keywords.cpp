/*
 * Carries out the keyword commands of the [Commands] list. runKeywordCommand compares the keyword,
 * without regard to case, with each name in a fixed table and calls the matching handler with the
 * entry's already expanded argument. The path handlers strip quotes and use the long-path form
 * unless -noprefix is set. They act only when the file or folder exists. The WOW64 pair acts only
 * on 64-bit Windows.
 */
#include "commands/command_keywords.h"

#include <string>

#include "commands/fs_redirection.h"
#include "core/command_line.h"
#include "core/text.h"
#include "core/uninstall_sections.h"
#include "install/uninstall_data.h"
#include "platform/current_folder.h"
#include "platform/files.h"
#include "platform/shell_notify.h"
#include "platform/system_registration.h"
#include "platform/text_file.h"
#include "platform/unregister.h"
#include "script/placeholders_engine.h"
#include "script/variables.h"
#include "wizard/destination.h"
#include "wizard/task_choices.h"

namespace qx {

namespace {

// Removes every double quote, not only the outer ones: "C:\a b" becomes C:\a b.
std::wstring unquoted(std::wstring_view path) { return text::replaceAll(path, L"\"", L""); }

std::wstring longPath(const Session& s, std::wstring_view path) {
  return longPathForm(path, s.parameter(L"-noprefix"));
}

// Expands every line that holds a placeholder; the line breaks stay as they
// were. False when no line held one.
bool expandLines(const Session& s, std::wstring& content) {
  std::wstring out;
  out.reserve(content.size());
  bool treated = false;
  size_t pos = 0;
  while (pos < content.size()) {
    size_t end = content.find_first_of(L"\r\n", pos);
    if (end == std::wstring::npos) end = content.size();
    const std::wstring_view line(content.data() + pos, end - pos);
    // A line with no '<' cannot hold a placeholder, so it is copied without calling the expander.
    if (line.find(L'<') != std::wstring_view::npos) {
      out += expandPlaceholders(s, line);
      treated = true;
    } else {
      out += line;
    }
    // The line break is copied exactly as found, whether "\r\n", a lone "\r" or a lone "\n". In
    // "a\r\nb", `next` moves two places past `end`.
    size_t next = end;
    if (next < content.size() && content[next] == L'\r') ++next;
    if (next < content.size() && content[next] == L'\n') ++next;
    out.append(content, end, next - end);
    pos = next;
  }
  // The content changes only when some line was expanded, so the caller can skip rewriting an
  // untouched file.
  if (treated) content = std::move(out);
  return treated;
}

void fillInTextFile(Session& s, std::wstring_view argument) {
  const std::wstring path = longPath(s, unquoted(argument));
  if (!platform::fileExists(path)) return;
  auto file = platform::readTextFile(path);
  // A file that cannot be read, or that holds no placeholder, is left alone.
  if (!file || !expandLines(s, file->text)) return;
  platform::writeTextFile(path, *file);  // a file that cannot be written stays as it was
}

void reevaluateVariables(Session& s, std::wstring_view) {
  if (!s.script.sectionExists(L"Variables")) return;
  // The variables are cleared before they are defined again, so a variable the script no longer
  // defines disappears. The task controls and the install folder are then rebuilt because they are
  // derived from the variables.
  s.variables.clear();
  defineAllVariables(s);
  prepareTaskControls(s);
  if (!s.parameter(L"-noinstalldirupdate")) computeInstallDir(s);
}

void setCurrentDir(Session& s, std::wstring_view argument) {
  // An empty argument means the chosen installation folder.
  const std::wstring folder = longPath(s, unquoted(argument.empty() ? s.choices.installDir : argument));
  if (platform::folderExists(folder)) platform::setCurrentFolder(folder);
}

void addUninstall(Session& s, std::wstring_view argument) {
  if (!argument.empty()) recordUninstallItem(s, uninstall_section::kFiles, argument);
}

void redirectionOff(Session& s, std::wstring_view) {
  if (s.windows.is64) switchFsRedirectionOff(s);
}

void redirectionOn(Session& s, std::wstring_view) {
  if (s.windows.is64) restoreFsRedirection(s);
}

void registerFont(Session& s, std::wstring_view argument) {
  const std::wstring path = unquoted(argument);
  // Existence is checked on the long-path form, but the font is registered with the unquoted path
  // as given.
  if (platform::fileExists(longPath(s, path))) platform::addFontResource(path);
}

void unregisterFont(Session& s, std::wstring_view argument) {
  const std::wstring path = unquoted(argument);
  if (platform::fileExists(longPath(s, path))) platform::removeFontResource(path);
}

struct Keyword {
  std::wstring_view name;
  void (*run)(Session&, std::wstring_view);
};

// Capture-less lambdas convert to plain function pointers, which lets the table be constexpr.
constexpr Keyword kKeywords[] = {
    {L"CMDVAR", fillInTextFile},
    {L"GETVARIABLES", reevaluateVariables},
    {L"SetCurrentDir", setCurrentDir},
    {L"AddUninstall", addUninstall},
    {L"WOW64OFF", redirectionOff},
    {L"WOW64ON", redirectionOn},
    {L"SHCNE_ASSOCCHANGED", [](Session&, std::wstring_view) { platform::notifyAssociationsChanged(); }},
    {L"SPI_SETDESKWALLPAPER", [](Session&, std::wstring_view) { platform::reloadDesktopWallpaper(); }},
    {L"REGFONT", registerFont},
    {L"UNREGFONT", unregisterFont},
    {L"WM_FONTCHANGE", [](Session&, std::wstring_view) { platform::notifyFontsChanged(); }},
    {L"WM_SETTINGCHANGE", [](Session&, std::wstring_view) { platform::broadcastEnvironmentChange(); }},
};

}  // namespace

bool runKeywordCommand(Session& s, std::wstring_view keyword, std::wstring_view argument) {
  for (const Keyword& k : kKeywords) {
    // The first matching name wins. The result is true even when the handler's precondition failed
    // and it did nothing.
    if (text::equalsNoCase(keyword, k.name)) {
      k.run(s, argument);
      return true;
    }
  }
  return false;
}

}  // namespace qx
