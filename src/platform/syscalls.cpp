#include "platform/syscalls.h"

namespace qx::platform {

// One table per process, built on the first call, with every entry holding the real function until
// a test changes it.
SystemCalls& sys() {
  static SystemCalls table;
  return table;
}

}  // namespace qx::platform
