#pragma once
// The destination page's rules, on the choices model: browsing, choosing the
// scope, the space texts and the checks made before the wizard leaves it.
#include <optional>
#include <string>
#include <string_view>

#include "app/session.h"

namespace qx {

// The folder the Browse button leads to. `current` is the field's text
// (trimmed, one trailing backslash removed), `picked` the folder the user
// chose (the current text on cancel). Mode 0 keeps the current folder's last
// name below the picked one, mode 2 keeps only the picked drive; any other
// mode takes the pick as it is. Nothing when the field stays as it is.
std::optional<std::wstring> browsedFolder(std::wstring_view current, std::wstring_view picked, int selectFolderMode);

// The field's text as the Browse button first leaves it: trimmed, without one trailing backslash.
std::wstring browseStart(std::wstring_view field);

// The user chose a scope. Unless the folder is fixed (`folderLocked`, /D),
// the folder follows the scope where InstallLevel offers two, and the program
// group moves to the scope's Start menu.
void chooseScope(Session& s, bool allUsers);

// "Space required" and "Space available" as the page shows them.
std::wstring requiredSpaceText(const Session& s);
std::wstring freeSpaceText(const Session& s);

// What the page needs after its checks.
enum class DestinationVerdict {
  Valid,
  StayOnFolder,  // stay; the folder field gets the focus
  StayOnCombo,   // stay; the drop-down list gets the focus
  Stay,
};

// The checks made when the user leaves the page, with their messages:
// folder given, install beside an installed copy, all users without
// administrator rights (relaunching the setup elevated, which ends this one),
// free space, the drop-down choice and the component choice. Trims
// `choices.installDir`.
DestinationVerdict validateDestination(Session& s);

// Whether the component choice lets the user leave the page: with
// CompoMustSelect, at least one item must be checked (greyed ones count).
bool checkComponentSelected(Session& s);

}  // namespace qx
