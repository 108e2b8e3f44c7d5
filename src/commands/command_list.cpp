#include "commands/command_list.h"

#include <string>
#include <vector>

#include "commands/command_keywords.h"
#include "commands/command_text.h"
#include "commands/download.h"
#include "commands/fs_redirection.h"
#include "commands/launch.h"
#include "core/command_line.h"
#include "core/data_sens.h"
#include "core/list_entry.h"
#include "core/text.h"
#include "core/uninstall_sections.h"
#include "install/uninstall_data.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process.h"
#include "script/placeholders_engine.h"

namespace qx {

namespace {

constexpr size_t kFieldCount = 7;
constexpr size_t npos = std::wstring::npos;

// Field 3 upper-cased must equal the name exactly: no trimming, so
// "After Installation " belongs to no stage.
std::wstring_view stageName(int stageCode) {
  switch (stageCode) {
    case stage::kBeforeInstallation: return L"BEFORE INSTALLATION";
    case stage::kUserInformation: return L"AT USER INFORMATION DIALOG";
    case stage::kFolderSelect: return L"AT FOLDER SELECT DIALOG";
    case stage::kAfterInstallation: return L"AFTER INSTALLATION";
    default: return {};
  }
}

// The uninstall data section of an uninstall-time stage name; empty for any other.
std::wstring_view uninstallSectionOf(std::wstring_view upperStage) {
  if (upperStage == L"START UNINSTALLATION") return uninstall_section::kExecAtUninstallStart;
  if (upperStage == L"BEFORE UNINSTALLATION") return uninstall_section::kExecBeforeUninstall;
  if (upperStage == L"AFTER UNINSTALLATION") return uninstall_section::kExecAfterUninstall;
  return {};
}

// The fields of an entry. A value ending in the separator has no empty last
// field: the author left the field out, so "...*?No*?Any*?" has six fields.
std::vector<std::wstring> fieldsOf(std::wstring_view value) {
  std::vector<std::wstring> fields = splitListEntry(value);
  if (fields.size() > 1 && value.ends_with(kListFieldSeparator)) fields.pop_back();
  return fields;
}

bool skippedForBitness(std::wstring_view field, bool windows64) {
  return (field.find(L"32") != npos && windows64) || (field.find(L"64") != npos && !windows64);
}

bool yes(std::wstring_view field) { return text::equalsNoCase(field, L"YES") || field == L"+"; }

uint16_t showStateOf(std::wstring_view field) {
  if (text::equalsNoCase(field, L"NORMAL")) return show::kNormal;
  if (text::equalsNoCase(field, L"MAXIMIZED")) return show::kMaximized;
  if (text::equalsNoCase(field, L"MINIMIZED")) return show::kMinimized;
  if (text::equalsNoCase(field, L"HIDE")) return show::kHidden;
  return show::kNormal;
}

// A field for the uninstall data: expanded now, except <ExitCode>, which must
// reach the uninstaller as written so that it gives the code of a program the
// uninstaller waited for. The stand-in uses private-use characters, which no
// placeholder and no author's text contains.
std::wstring expandKeepingExitCode(const Session& s, std::wstring_view field) {
  if (!text::containsNoCase(field, L"<EXITCODE>")) return expandPlaceholders(s, field);
  constexpr std::wstring_view kStandIn = L"\xE000" L"ExitCode" L"\xE001";
  const std::wstring guarded = text::replaceAllNoCase(field, L"<ExitCode>", kStandIn);
  return text::replaceAll(expandPlaceholders(s, guarded), kStandIn, L"<ExitCode>");
}

void recordForUninstaller(Session& s, const std::vector<std::wstring>& f, std::wstring_view section) {
  const bool keepExitCode = !s.parameter(L"-exitcodeun");
  const auto expand = [&](const std::wstring& field) {
    return keepExitCode ? expandKeepingExitCode(s, field) : expandPlaceholders(s, field);
  };
  const std::wstring sep(kListFieldSeparator);
  recordUninstallCommand(s, section, expand(f[0]) + sep + expand(f[1]) + sep + f[2] + sep + f[4] + sep + f[6]);
}

// One entry to carry out at stages 1 to 4.
struct Entry {
  std::wstring field0;  // program, condition, question, address or keyword; expanded
  std::wstring field1;  // parameters, action, command, target file or argument; expanded
  uint16_t showState = show::kNormal;
  bool wait = false;
  bool elevate = false;
};

HWND ownerOf(const Session& s) { return static_cast<HWND>(s.view->ownerWindow()); }

void tell(const Session& s, const std::wstring& message, UINT icon) {
  platform::showMessage(ownerOf(s), message, s.view->caption(), MB_OK | icon | MB_TOPMOST);
}

bool userSaysYes(const Session& s, const std::wstring& question) {
  return platform::showMessage(ownerOf(s), question, s.view->caption(), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) ==
         IDYES;
}

// "IF left=right" with a MSG(, IFMSG(, HALT( or STOP( action. False when the
// entry is no condition (no "=" in it), so that the later forms are tried.
bool runCondition(Session& s, const Entry& e) {
  const std::wstring& condition = e.field0;
  const std::wstring& action = e.field1;
  if (condition.size() <= 5 || !text::startsWithNoCase(condition, L"IF ")) return false;
  if (action.size() <= 5 || action.find(L'(') == npos) return false;
  const size_t equals = condition.find(L'=');
  if (equals == npos) return false;

  // Blanks belong to the sides: "IF <X> = 1" compares "<X> " with " 1".
  const std::wstring left = expandPlaceholders(s, std::wstring_view(condition).substr(3, equals - 3));
  const std::wstring right = expandPlaceholders(s, std::wstring_view(condition).substr(equals + 1));
  if (left != right) return true;
  if (!text::startsWithNoCase(action, L"MSG(") && !text::startsWithNoCase(action, L"HALT(") &&
      !text::startsWithNoCase(action, L"STOP(") && !text::startsWithNoCase(action, L"IFMSG("))
    return true;

  const size_t open = action.find(L'(');
  const size_t close = action.find(L')', open + 1);
  const std::wstring message =
      expandPlaceholders(s, std::wstring_view(action).substr(open + 1, close == npos ? npos : close - open - 1));
  switch (text::toUpperChar(action[0])) {
    case L'M':
      if (!s.silent) tell(s, message, MB_ICONINFORMATION);
      break;
    case L'I': {
      const std::wstring command = close == npos ? std::wstring() : action.substr(close + 1);
      if (!s.silent && userSaysYes(s, message) && !command.empty())
        runCommandLine(s, nullptr, command, e.wait, false, e.elevate);
      break;
    }
    case L'H':
      if (!s.silent && !message.empty()) tell(s, message, MB_ICONWARNING);
      s.haltRequested = true;
      break;
    case L'S':
      if (!s.silent && !message.empty()) tell(s, message, MB_ICONWARNING);
      s.stopRequested = true;
      break;
  }
  return true;
}

// "IFMSG(question)" with the command to run on Yes. Asked in silent mode too:
// the author wants an answer whatever the mode.
bool runQuestion(Session& s, const Entry& e) {
  if (e.field0.size() <= 7 || !text::startsWithNoCase(e.field0, L"IFMSG(") || e.field1.empty()) return false;
  std::wstring question = e.field0.substr(6);
  if (question.ends_with(L')')) question.pop_back();
  if (userSaysYes(s, expandPlaceholders(s, question)))
    runCommandLine(s, s.view->ownerWindow(), e.field1, e.wait, false, e.elevate);
  return true;
}

// "DOWNLOAD:address" into the file of field 1.
bool runDownload(Session& s, const Entry& e) {
  if (e.field0.size() < 13 || !text::startsWithNoCase(e.field0, L"DOWNLOAD:") || e.field1.empty()) return false;
  const std::wstring target = text::replaceAll(e.field1, L"\"", L"");
  const std::wstring url = e.field0.substr(e.field0.find(L':') + 1);
  if (downloadFile(s, url, target, true)) return true;
  if (s.parameter(L"-errorifdwnfail")) s.completedWithError = true;
  if (s.parameter(L"-haltifdwnfail")) s.haltRequested = true;
  return true;
}

// A program with its parameters; anything that is no existing file (an
// address, a document name) goes to the shell alone.
void runProgram(Session& s, const Entry& e) {
  // The shell's default action on an empty name opens the current folder:
  // never what an author meant by an empty entry.
  if (e.field0.empty()) return;
  if (e.field0.find(L"://") == npos && platform::fileExists(longPathForm(e.field0, s.parameter(L"-noprefix")))) {
    launchFile(s, nullptr, e.field0, e.field1, e.showState, e.wait, e.elevate);
  } else {
    platform::shellOpen(nullptr, e.field0, e.showState);
  }
  platform::pumpMessages();
}

}  // namespace

void runCommandEntry(Session& s, int stageCode, std::wstring_view value) {
  if (value.empty()) return;
  if (s.silent && s.parameter(L"-nocmdifsilent")) return;
  if (s.updateMode && s.parameter(L"-nocmdifupdate")) return;

  std::vector<std::wstring> f = fieldsOf(value);
  if (f.size() < kFieldCount) return;
  if (skippedForBitness(f[5], s.windows.is64)) return;
  const std::wstring upperStage = text::toUpper(f[3]);
  std::wstring_view uninstallSection;
  if (stageCode == stage::kUninstallRecords) {
    uninstallSection = uninstallSectionOf(upperStage);
    if (uninstallSection.empty()) return;
  } else if (stageName(stageCode).empty() || upperStage != stageName(stageCode)) {
    return;
  }

  if (s.script.readBool(L"Setup", L"DataSens", false)) {
    f[0] = toggleDataSens(f[0]);
    f[1] = toggleDataSens(f[1]);
  }
  if (stageCode == stage::kUninstallRecords) {
    recordForUninstaller(s, f, uninstallSection);
    return;
  }

  const Entry e{expandPlaceholders(s, f[0]), expandPlaceholders(s, f[1]), showStateOf(f[2]), yes(f[4]), yes(f[6])};
  s.haltRequested = false;
  s.stopRequested = false;
  if (runCondition(s, e) || runQuestion(s, e) || runDownload(s, e) || runKeywordCommand(s, e.field0, e.field1))
    return;
  runProgram(s, e);
}

StageOutcome runWizardCommandStage(Session& s, int stageCode) {
  // Names first, values read as each entry comes: a command may change the
  // script in memory.
  const std::vector<std::wstring> names = s.script.keys(L"Commands");
  bool any = false;
  for (const std::wstring& name : names) {
    const std::wstring value = s.script.readString(L"Commands", name);
    // The folder stage's test is case-sensitive, unlike the entry's own stage
    // test: scripts rely on both.
    if (stageCode == stage::kUserInformation ? text::toUpper(value).find(L"AT USER INFORMATION DIALOG") != npos
        : stageCode == stage::kFolderSelect  ? value.find(L"At Folder Select dialog") != npos
                                             : false) {
      any = true;
      break;
    }
  }
  if (!any) return StageOutcome::Completed;

  s.stopRequested = false;
  s.haltRequested = false;
  if (s.package64) switchFsRedirectionOff(s);
  for (const std::wstring& name : names) {
    runCommandEntry(s, stageCode, s.script.readString(L"Commands", name));
    if (s.stopRequested || s.haltRequested) break;
  }
  if (s.package64) restoreFsRedirection(s);

  if (s.stopRequested) return StageOutcome::Stopped;
  if (s.haltRequested) return StageOutcome::Halted;
  return StageOutcome::Completed;
}

}  // namespace qx
