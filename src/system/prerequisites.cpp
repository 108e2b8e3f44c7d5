/*
 * Runs the checks before installing and ends the setup through abortSetup when one fails without
 * permission to go on. checkPrerequisites first demands administrator rights when the script asks
 * for them. It then repeats checkOnce (connection, the two programs to close, the runtimes in
 * kRuntimes order) until a pass finishes without asking for another. Finally it checks each
 * [Prerequisites] entry through checkCustomPrerequisite. A missing item is offered through
 * offerPrerequisite, which runs an installer, shows a question or message, or ends the setup in
 * silent mode. CheckState keeps retry and silent-start counters across passes.
 */
#include "system/prerequisites.h"

#include <array>
#include <vector>

#include "app/exits.h"
#include "commands/download.h"
#include "commands/launch.h"
#include "core/data_sens.h"
#include "core/list_entry.h"
#include "core/text.h"
#include "platform/dialogs.h"
#include "script/language.h"
#include "script/placeholders_engine.h"
#include "system/prerequisite_conditions.h"
#include "system/processes.h"
#include "system/runtimes.h"

namespace qx {

namespace {

constexpr size_t npos = std::wstring_view::npos;

// A missing prerequisite's installer, started in silent mode, that leaves it
// missing would be started again without end: after this many starts the
// setup gives up.
constexpr int kSilentInstallerStarts = 2;

HWND owner(const Session& s) { return static_cast<HWND>(s.view->ownerWindow()); }

int ask(const Session& s, HWND ownerWindow, const std::wstring& message, UINT flags) {
  return platform::showMessage(ownerWindow, message, s.view->caption(), flags);
}

void showWarningUnlessSilent(const Session& s, const std::wstring& message) {
  if (!s.silent) ask(s, owner(s), message, MB_OK | MB_ICONWARNING);
}

// Message number `number` of the [Messages] language section, formatted with `argument` and then
// expanded.
std::wstring message(const Session& s, int number, std::wstring_view argument = {}) {
  return formatAndExpand(s, languageText(s, L"Messages", number), argument);
}

std::wstring setupText(const Session& s, std::wstring_view key, std::wstring_view fallback = {}) {
  return expandPlaceholders(s, languageVariant(s, s.script.readString(L"Setup", key, std::wstring(fallback))));
}

// Read from [Setup] AllowInstallIfPrereqFailed, default false: whether a declined or failed check
// may be passed over.
bool allowedToGoOn(const Session& s) { return s.script.readBool(L"Setup", L"AllowInstallIfPrereqFailed", false); }

// ---------------------------------------------------------------------------
// The runtimes.

std::wstring platformSuffix(const Session& s, bool blank) {
  // With blank true the result is " (x64)"; with false it is "(x64)", for a name that already ends
  // in a space. "-noplatform" drops the suffix.
  if (s.parameter(L"-noplatform")) return {};
  return std::wstring(blank ? L" " : L"") + (s.package64 ? L"(x64)" : L"(x86)");
}

// One built-in runtime. enabledKey is the [Setup] flag that turns its check on, linkKey is the
// [Setup] key holding what offerPrerequisite runs or shows, missing compares the detected state
// with the required one, and name builds the text used in messages.
struct Runtime {
  std::wstring_view enabledKey;
  std::wstring_view linkKey;
  bool (*missing)(Session& s);
  std::wstring (*name)(const Session& s);
};

// The required version as an index into the name tables of runtimes.cpp, 0 when the key is
// missing.
int requiredIndex(const Session& s, std::wstring_view key) {
  return static_cast<int>(s.script.readInteger(L"Setup", key, 0));
}

// The order here is the check order, and each position matches a slot in CheckState::silentStarts.
// For .NET, index 18 gives ".NET Framework 4.8 (x86)" and 19 gives ".NET 5.0 (x86)", depending on
// the package's bitness.
const Runtime kRuntimes[] = {
    {L"dotNET", L"LinkDN", [](Session& s) { return detectDotNet(s) < requiredIndex(s, L"dotNETVersion"); },
     [](const Session& s) {
       const int index = requiredIndex(s, L"dotNETVersion");
       return std::wstring(index <= 18 ? L".NET Framework " : L".NET ") + std::wstring(dotNetVersionName(index)) +
              platformSuffix(s, true);
     }},
    {L"AR", L"LinkAR",
     [](Session& s) {
       return !versionAtLeast(detectAdobeReader(s), s.script.readString(L"Setup", L"ARVersion", L"5.0"));
     },
     [](const Session& s) { return L"Adobe Reader " + s.script.readString(L"Setup", L"ARVersion", L"3.0"); }},
    {L"Java", L"LinkJR",
     [](Session& s) { return !versionAtLeast(detectJava(s), s.script.readString(L"Setup", L"JavaVersion", L"8")); },
     [](const Session& s) { return L"Java (JRE) " + s.script.readString(L"Setup", L"JavaVersion", L"8"); }},
    {L"SQL", L"LinkSQL", [](Session& s) { return detectSqlCompact(s) < requiredIndex(s, L"SQLVersion"); },
     [](const Session& s) {
       return L"SQL Server Compact " + std::wstring(sqlCompactVersionName(requiredIndex(s, L"SQLVersion")));
     }},
    {L"SQLE", L"LinkSQLE", [](Session& s) { return detectSqlExpress(s) < requiredIndex(s, L"SQLEVersion"); },
     [](const Session& s) {
       return L"SQL Server Express " + std::wstring(sqlExpressVersionName(requiredIndex(s, L"SQLEVersion"))) +
              platformSuffix(s, true);
     }},
    {L"VisualCpp", L"LinkVisualCpp",
     [](Session& s) { return detectVisualCpp(s) < requiredIndex(s, L"VisualCppVersion"); },
     [](const Session& s) {
       return L"Microsoft Visual C++ " + std::wstring(visualCppVersionName(requiredIndex(s, L"VisualCppVersion"))) +
              L" Redistributable Package " + platformSuffix(s, false);
     }},
};

// ---------------------------------------------------------------------------
// The check loop.

struct CheckState {
  int closeAppRetries = 0;  // Retry answers for the first program to close, over the whole check
  // One counter per kRuntimes entry, kept across passes so that offerCounted sees every earlier
  // silent start.
  std::array<int, std::size(kRuntimes)> silentStarts{};
};

// Offers a prerequisite, giving up in silent mode once its installer has
// been started `kSilentInstallerStarts` times without effect.
bool offerCounted(Session& s, std::wstring_view name, std::wstring_view link, int messageNumber, int& silentStarts) {
  // Trace with the limit 2: counter 0 runs and becomes 1, counter 1 runs and becomes 2, and
  // counter 2 ends the setup. Outside silent mode the counter never grows, so offers repeat as
  // long as the user accepts them.
  if (s.silent && silentStarts >= kSilentInstallerStarts) abortSetup(s);
  if (s.silent) ++silentStarts;
  return offerPrerequisite(s, name, link, messageNumber);
}

enum class Pass { Done, CheckAgain };

// A message 5 containing "?" is treated as a yes/no question: No ends the setup, Yes goes on
// without checking again. Otherwise Retry starts a new pass, and Cancel goes on only when that is
// allowed. Silent mode ends at once when there is no connection.
Pass checkInternet(Session& s) {
  if (!s.script.readBool(L"Setup", L"Internet", false) || isInternetConnected(s)) return Pass::Done;
  if (s.silent) abortSetup(s);
  const std::wstring text = message(s, 5);
  if (text.find(L'?') != npos) {
    if (ask(s, owner(s), text, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) abortSetup(s);
    return Pass::Done;
  }
  if (ask(s, owner(s), text, MB_RETRYCANCEL | MB_ICONWARNING) == IDRETRY) return Pass::CheckAgain;
  if (!allowedToGoOn(s)) abortSetup(s);
  return Pass::Done;
}

// A program that must not run while installing. `retries` counts the Retry
// answers where they are limited (nullptr: no limit).
Pass checkClosedProgram(Session& s, std::wstring_view suffix, int* retries) {
  // The suffixes "" and "2" select the CloseApp/CloseAppFile/CloseAppText keys or their CloseApp2
  // counterparts.
  const std::wstring key = std::wstring(L"CloseApp") + std::wstring(suffix);
  if (!s.script.readBool(L"Setup", key, false)) return Pass::Done;
  // Three Retries and it still runs: the user evidently cannot close it, so stop asking.
  if (retries && *retries >= 3) return Pass::Done;
  const std::wstring file = setupText(s, L"CloseAppFile" + std::wstring(suffix));
  // isProcessRunning stores the found id in s.windows.lastFoundProcessId, which the silent branch
  // below ends. The lookup must therefore come first.
  if (!isProcessRunning(s.windows, file)) return Pass::Done;
  if (s.silent) {
    terminateProcessById(s.windows.lastFoundProcessId);
    return Pass::Done;
  }
  std::wstring shown = setupText(s, L"CloseAppText" + std::wstring(suffix));
  if (shown.empty()) shown = file;
  if (ask(s, owner(s), message(s, 6, shown), MB_RETRYCANCEL | MB_ICONWARNING) == IDRETRY) {
    if (retries) ++*retries;
    return Pass::CheckAgain;
  }
  if (!allowedToGoOn(s)) abortSetup(s);
  return Pass::Done;
}

// An offer that returns true starts a whole new pass from the connection check. A declined
// runtime, when allowed, only gets warning 33 and the loop moves on to the next runtime.
Pass checkRuntimes(Session& s, CheckState& state) {
  for (size_t i = 0; i < std::size(kRuntimes); ++i) {
    const Runtime& r = kRuntimes[i];
    if (!s.script.readBool(L"Setup", r.enabledKey, false) || !r.missing(s)) continue;
    const std::wstring name = r.name(s);
    if (offerCounted(s, name, s.script.readString(L"Setup", r.linkKey), 7, state.silentStarts[i]))
      return Pass::CheckAgain;
    if (!allowedToGoOn(s)) abortSetup(s);
    showWarningUnlessSilent(s, message(s, 33, name));
  }
  return Pass::Done;
}

// A CheckAgain from any check ends the pass early, so the later checks wait for the next pass.
Pass checkOnce(Session& s, CheckState& state) {
  if (checkInternet(s) == Pass::CheckAgain) return Pass::CheckAgain;
  if (checkClosedProgram(s, L"", &state.closeAppRetries) == Pass::CheckAgain) return Pass::CheckAgain;
  if (checkClosedProgram(s, L"2", nullptr) == Pass::CheckAgain) return Pass::CheckAgain;
  return checkRuntimes(s, state);
}

// ---------------------------------------------------------------------------
// Offering a prerequisite.

// "MSG(text)", "MSGR(text)" or "MSGC(text)": a message, with Retry/Cancel or
// OK/Cancel, that may point at an address or installer to open.
bool offerThroughMessage(Session& s, std::wstring_view link) {
  // Trace: "MSGR(Install X from C:\Setup\x.exe)" gives Retry/Cancel, the text "Install X from
  // C:\Setup\x.exe" and the target "C:\Setup\x.exe". "MSGR(" and "MSGC(" do not start with "MSG(",
  // because the fourth character differs.
  UINT buttons = 0;
  std::wstring_view text;
  if (text::startsWithNoCase(link, L"MSG(")) {
    buttons = MB_OK;
    text = link.substr(4);
  } else if (text::startsWithNoCase(link, L"MSGR(")) {
    buttons = MB_RETRYCANCEL;
    text = link.substr(5);
  } else if (text::startsWithNoCase(link, L"MSGC(")) {
    buttons = MB_OKCANCEL;
    text = link.substr(5);
  } else {
    return false;
  }
  if (text.ends_with(L')')) text.remove_suffix(1);
  const std::wstring target = s.parameter(L"-noparsse") ? std::wstring() : linkInMessage(text);
  const auto open = [&] {
    if (!target.empty()) runCommandLine(s, s.view->ownerWindow(), target, false, false, false);
  };
  const int answer = ask(s, owner(s), std::wstring(text), buttons | MB_ICONWARNING);
  // A plain MSG message only informs: the target is opened after OK, and false means no new check.
  if (buttons == MB_OK) {
    open();
    return false;
  }
  // Retry or OK opens the target and asks for the conditions to be checked again. Cancel or
  // closing the box returns false.
  if (answer != IDRETRY && answer != IDOK) return false;
  open();
  return true;
}

}  // namespace

void checkPrerequisites(Session& s) {
  // The setup ends here only when the scope choice is not visible. With the choice visible, this
  // check lets the run go on.
  if (s.script.readBool(L"Setup", L"RunAsAdmin", false) && !s.windows.admin && !s.choices.scopeChoiceVisible) {
    showWarningUnlessSilent(s, message(s, 4));
    abortSetup(s);
  }

  CheckState state;
  for (bool first = true;; first = false) {
    if (first) {
      // The first pass only processes pending window messages. Later passes wait 500 ms with
      // pumpingSleep before checking again.
      platform::pumpMessages();
    } else {
      platform::pumpingSleep(500);
    }
    if (checkOnce(s, state) == Pass::Done) break;
  }

  // Custom entries come after every built-in check, one after another in the order keys returns
  // them.
  for (const std::wstring& name : s.script.keys(L"Prerequisites"))
    checkCustomPrerequisite(s, s.script.readString(L"Prerequisites", name));
}

// The result is runCommandLine's answer, or false when nothing was started. With an empty target
// the user only sees the message with its question removed (withoutQuestion) and an OK button.
// Targets starting with "MSG" go to offerThroughMessage. Any other target is run only after Yes.
// "-padmin" is handed to runCommandLine as its last argument.
bool offerPrerequisite(Session& s, std::wstring_view name, std::wstring_view link, int messageNumber) {
  const std::wstring target = expandPlaceholders(s, languageVariant(s, link));
  const bool elevate = s.parameter(L"-padmin");
  if (s.silent) {
    // Nobody can read a message or a web page: only an installer helps.
    if (target.empty() || text::startsWithNoCase(target, L"HTTP") || text::startsWithNoCase(target, L"MSG"))
      abortSetup(s);
    return runCommandLine(s, nullptr, target, true, false, elevate);
  }
  if (target.empty()) {
    ask(s, owner(s), formatAndExpand(s, withoutQuestion(languageText(s, L"Messages", messageNumber)), name),
        MB_OK | MB_ICONWARNING);
    return false;
  }
  if (text::startsWithNoCase(target, L"MSG")) return offerThroughMessage(s, target);
  if (ask(s, owner(s), message(s, messageNumber, name), MB_YESNO | MB_ICONWARNING) != IDYES) return false;
  return runCommandLine(s, s.view->ownerWindow(), target, true, true, elevate);
}

// Fields: 0 name, 1 link, 2 bitness, 3 and 4 flags, 5 conditions. An entry without exactly six
// fields is ignored.
void checkCustomPrerequisite(Session& s, std::wstring_view entry) {
  std::vector<std::wstring> f = splitListEntry(entry);
  if (f.size() != 6) return;
  const bool windows64 = s.windows.is64;
  // A bitness field containing "32" is skipped on 64-bit Windows and one containing "64" (such as
  // "64-BIT") on 32-bit Windows. "ANY" runs on both.
  if ((f[2].find(L"32") != npos && windows64) || (f[2].find(L"64") != npos && !windows64)) return;

  if (s.script.readBool(L"Setup", L"DataSens", false)) {
    f[1] = toggleDataSens(f[1]);
    f[5] = toggleDataSens(f[5]);
  }
  const std::wstring name = expandPlaceholders(s, languageVariant(s, f[0]));
  // Both flag fields must be long enough before either flag counts. Then an "L" as the second
  // character of field 3 selects all-mode, and a "Y" as the first character of field 4 lets the
  // setup go on after one unsuccessful offer.
  const bool flagsGiven = f[3].size() > 2 && f[4].size() > 1;
  const bool all = flagsGiven && text::toUpperChar(f[3][1]) == L'L';
  const bool mayGoOn = flagsGiven && text::toUpperChar(f[4][0]) == L'Y';

  bool offered = false;
  int silentStarts = 0;
  // Each round waits 500 ms and then evaluates. Trace with mayGoOn set: round 1 fails and makes an
  // offer, the installer runs, round 2 still fails, and a warning is shown before returning.
  // Without mayGoOn, declining an offer ends the setup.
  while (true) {
    platform::pumpingSleep(500);
    if (prerequisiteConditionsHold(s, f[5], all, f[2])) return;
    if (mayGoOn && offered) {
      if (!s.silent) platform::showMessage(nullptr, message(s, 33, name), s.view->caption(), MB_OK | MB_ICONWARNING);
      return;
    }
    if (!offerCounted(s, name, f[1], 8, silentStarts)) abortSetup(s);
    offered = true;
  }
}

// Example: "X is missing.\Install it now?" gives "X is missing.". A ">" found first instead is
// kept, and the text is cut just after it.
std::wstring withoutQuestion(std::wstring_view message) {
  const size_t question = message.find(L'?');
  if (question == npos) return std::wstring(message);
  for (size_t i = question; i-- > 0;) {
    if (message[i] == L'>') return std::wstring(message.substr(0, i + 1));
    if (message[i] == L'\\') return std::wstring(message.substr(0, i));
  }
  return std::wstring(message);
}

// Example: "Run C:\Tools\setup.exe\r\nthen retry" gives "C:\Tools\setup.exe". The drive search
// runs after the HTTP one and overwrites it. A ":\" at position 0 starts the link at 0, since
// there is no letter before it.
std::wstring linkInMessage(std::wstring_view message) {
  std::wstring link;
  const size_t http = text::findNoCase(message, L"HTTP");
  if (http != npos && message.find(L"://") != npos) link = message.substr(http);
  const size_t drive = message.find(L":\\");
  if (drive != npos) link = text::replaceAll(message.substr(drive == 0 ? 0 : drive - 1), L"\"", L"");
  const size_t lineFeed = link.find(L'\n');
  if (lineFeed != npos) link.resize(lineFeed);
  const size_t carriageReturn = link.find(L'\r');
  if (carriageReturn != npos) link.resize(carriageReturn);
  return link;
}

}  // namespace qx
