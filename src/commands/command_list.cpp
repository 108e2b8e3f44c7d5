#include "commands/command_list.h"

namespace qx {

// The command lists are not run yet.
void runCommandEntry(Session&, int, std::wstring_view) {}

}  // namespace qx
