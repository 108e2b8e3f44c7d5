#pragma once
// The uninstaller's command line and the decisions that follow from it and
// from the data file's options. Pure: the tests call these directly.
//
// Switches (any case):
//   /S  remove without questions and without reports
//   /R  the product is being reinstalled (the setup removes the old copy)
//   /T  roll back a failed installation: remove what the data file beside this
//       program lists, ask nothing, and leave this program, its data file and
//       the setup temp folder they lie in to the setup
//   /L  write the log QXUNINSTALLLOG.TXT into the temporary folder even when
//       everything went well
// Internal switches, written only by the uninstaller itself:
//   /QXELEVATED                        this process is the elevated relaunch
//   /QXCOPY <original> <pipe> <parent> this process is the temporary copy that
//       does the work for the original uninstaller <original>; it reports its
//       exit code through the pipe and waits for <parent> to end before it
//       deletes the original
#include <string>
#include <vector>

#include "uninstall/data_file.h"

namespace qx::uninstall {

struct Invocation {
  bool silent = false;
  bool reinstall = false;
  bool rollback = false;
  bool writeLog = false;
  bool elevatedRelaunch = false;
  std::wstring original;     // set in the temporary copy
  std::wstring resultPipe;   // handle values, as text
  std::wstring parent;
  bool isCopy() const { return !original.empty(); }
};

// `args` as split from the command line; the first is the program's path.
Invocation parseInvocation(const std::vector<std::wstring>& args);

// The user's switches again (/S /R /T /L), for a relaunch or the copy.
std::wstring passedOnSwitches(const Invocation& inv);

// An argument quoted for a command line so that it splits back unchanged.
std::wstring quoteArgument(std::wstring_view arg);

// What this run does, decided once from the switches and the data file.
struct Behaviour {
  bool silent = false;           // no questions, no reports, no windows
  bool confirm = false;          // ask before removing
  bool inform = false;           // report the result
  bool runCommands = false;      // the uninstall-time commands
  bool hideCommands = false;     // start them hidden whatever their window mode says
  bool forceClose = false;       // end running programs without asking
  bool askSettings = false;      // offer to remove the product's settings
  bool openUrl = false;          // open the uninstall web page afterwards
  bool offerRestart = false;     // offer to restart Windows afterwards
  bool removeSelf = false;       // delete the uninstaller, its data file and the install folder
};
Behaviour decideBehaviour(const GeneralOptions& general, const Invocation& inv);

// An installation made with administrator rights is removed with them: relaunch
// elevated when this process is not, once, and never for a rollback (the setup
// starts that with its own rights) or in the copy (the original decided).
bool needsElevatedRelaunch(bool installedAsAdmin, bool elevated, const Invocation& inv);

}  // namespace qx::uninstall
