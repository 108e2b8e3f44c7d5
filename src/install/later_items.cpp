// Item kinds the engine does not handle yet. The installation run already
// calls them at their place in its order of steps.
#include "install/items.h"

namespace qx {

void applyIniEntry(Session&, std::wstring_view) {}
void forgetLastIniFile(Session&) {}
void createFileAssociation(Session&, std::wstring_view) {}
void applyEnvironmentEntry(Session&, std::wstring_view) {}
void applyInstallItem(Session&, std::wstring_view) {}

}  // namespace qx
