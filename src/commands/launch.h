#pragma once
// Starting other programs: one file through the shell (optionally elevated,
// optionally waited for), a free-form command text of the script, and the
// dots animation shown while the setup waits. Callers pass finished texts:
// nothing here expands placeholders or reads the script's lists.
#include <cstdint>
#include <string_view>

#include "app/session.h"
#include "commands/command_text.h"

namespace qx {

// Starts `file` with `parameters` through the shell; `owner` is the owning
// window's handle or null, `showState` a ShowWindow code (see show::).
// With `wait`: shows `LWait` (unless silent), polls the process every 500 ms
// with the window messages pumped in between, for as long as it runs, and
// records its exit code in `lastExitCode` ("-1" when it could not start).
// True when the shell started the file; the shell's own error dialogs are
// suppressed and nothing is reported here.
bool launchFile(Session& s, void* owner, std::wstring_view file, std::wstring_view parameters, uint16_t showState,
                bool wait, bool elevate);

// Starts a command text: suppressed by -nocmdifsilent / -nocmdifupdate, the
// variant for this Windows picked, split into file and parameters. An existing
// file goes to launchFile; anything else (an address, a document, a command
// name) is opened by the shell alone, never waited for, and with `askRetry`
// the user is then asked Retry or Cancel. False when suppressed, when the
// launch failed or when the user cancelled.
bool runCommandLine(Session& s, void* owner, std::wstring_view commandText, bool wait, bool askRetry, bool elevate);

// One step of the waiting animation: "Please wait", then one, two, three dots,
// then none again. Animates `LTask` on the installing page, `LWait` elsewhere,
// and nothing in silent mode. With `sleepFirst` it first waits 500 ms while
// the window messages are pumped.
void waitTick(Session& s, bool sleepFirst);

// The session's facts and setup parameters that shape a command text.
CommandOptions commandOptions(const Session& s);

}  // namespace qx
