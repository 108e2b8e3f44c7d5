#pragma once
// Ending the process. The exit operations never return: they unwind to the
// program entry with SetupEnded, which returns its code from the entry. Using
// unwinding rather than ExitProcess lets every owner release what it holds and
// lets tests call code that ends the run.
#include <cstdint>

#include "app/session.h"

namespace qx {

struct SetupEnded {
  uint32_t exitCode;
};

namespace exitcode {
inline constexpr uint32_t kSuccess = 0;
inline constexpr uint32_t kFailed = 1;
inline constexpr uint32_t kNoLanguage = 4;
inline constexpr uint32_t kAborted = 5;
inline constexpr uint32_t kUnpackFailed = 6;
inline constexpr uint32_t kRolledBack = 9;
inline constexpr uint32_t kCompletedWithErrors = 11;
inline constexpr uint32_t kNotInstalledForUpdate = 12;
inline constexpr uint32_t kAccessDenied = 100;
}  // namespace exitcode

// The message of a fatal start-up error (empty for numbers without one).
std::wstring fatalErrorMessage(uint32_t number);

// Message box (unless silent), "Halt=" log line, clean-up, exit code = number.
[[noreturn]] void fatalSetupError(Session& s, uint32_t number);
// "ExitCode=" log line, clean-up, exit code.
[[noreturn]] void exitSetup(Session& s, uint32_t code);
// Clean-up and exit code 5, without a log line.
[[noreturn]] void abortSetup(Session& s);

}  // namespace qx
