#pragma once
// The first state of the additional-task boxes and of the component list, in
// the choices model: what the wizard shows when it opens and what a silent
// installation uses. Both run again at every language load.
#include <string>

#include "app/session.h"

namespace qx {

// Offers and ticks the Start-menu and desktop boxes for the [Shortcuts]
// entries that need them (a box already offered keeps the user's choice), the
// associate box for [Extensions], the startup box for LaunchOnStatup and the
// custom box for InfoCustomBox; sets up the custom drop-down list (its items,
// the item chosen at start and whether the user may change it); then fills
// the component list.
void prepareTaskControls(Session& s);

// With [Setup] CustomComponents: one item per [Components] entry "0", "1", ...
// with its name, whether the user may change it and whether it starts ticked.
// Ticks made before are lost.
void fillComponentList(Session& s);

// Whether the user may change the custom box, as prepareTaskControls leaves it
// (the rule reads the box's tick at that moment).
bool customCheckBoxEnabled(const Session& s);

// The associate box's caption: AdditionalTasks 6 with the extension list.
std::wstring associationsCaption(const Session& s);

}  // namespace qx
