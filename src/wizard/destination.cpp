/*
 * Reads the script's Setup folder values into the session. Each value is taken in its language
 * variant, with placeholders expanded and spaces trimmed. A non-empty /D value replaces
 * InstallDir, and an empty ProgramGroup falls back to the product name.
 */
#include "wizard/destination.h"

#include "core/placeholders.h"
#include "core/text.h"
#include "script/language.h"
#include "script/placeholders_engine.h"

namespace qx {

namespace {

// Language variant, expansion, trimming: how a folder value of the script is read.
std::wstring scriptFolderValue(const Session& s, std::wstring_view value) {
  return std::wstring(text::trim(expandPlaceholders(s, languageVariant(s, value))));
}

}  // namespace

void computeInstallDir(Session& s) {
  s.choices.installDir = scriptFolderValue(s, s.script.readString(L"Setup", L"InstallDir"));
  if (s.commandLine.has(L"/D")) {
    const std::wstring folder = s.commandLine.switchValue(L"/D");
    if (!folder.empty()) s.choices.installDir = scriptFolderValue(s, folder);
  }
  s.mainExecutable = scriptFolderValue(s, s.script.readString(L"Setup", L"MainExe"));
}

void computeProgramGroup(Session& s) {
  std::wstring group = scriptFolderValue(s, s.script.readString(L"Setup", L"ProgramGroup"));
  if (group.empty()) group = expandPlaceholders(s, L"<AppName>");
  // A group holding ":\" counts as a full path. Any other is put under the scope's programs menu,
  // so "Tools" becomes "<menu>\Tools", or "\Tools" when that built-in value is absent.
  if (group.find(L":\\") == std::wstring::npos) {
    const int menu = s.choices.allUsers ? builtin::kCommonProgramsMenu : builtin::kProgramsMenu;
    group = builtInValue(s, menu).value_or(L"") + L"\\" + group;
  }
  s.programGroupPath = group;
}

}  // namespace qx
