#include "system/prerequisites.h"

namespace qx {

// Prerequisites are not checked yet.
void checkPrerequisites(Session&) {}

}  // namespace qx
