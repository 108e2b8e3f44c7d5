#pragma once
// The text decisions of starting a free-form command: whether it is
// suppressed, which bitness variant applies, where the file ends and the
// parameters begin, and how its window is shown. Pure functions of the text
// and a few flags, so that every rule can be checked as a table.
#include <cstdint>
#include <string>
#include <string_view>

namespace qx {

// ShowWindow codes handed to started programs.
namespace show {
constexpr uint16_t kHidden = 0;      // SW_HIDE
constexpr uint16_t kNormal = 1;      // SW_SHOWNORMAL
constexpr uint16_t kMinimized = 2;   // SW_SHOWMINIMIZED
constexpr uint16_t kMaximized = 3;   // SW_SHOWMAXIMIZED
constexpr uint16_t kShown = 5;       // SW_SHOW
}  // namespace show

// The run's facts and setup parameters that shape a command.
struct CommandOptions {
  bool silent = false;
  bool updateMode = false;
  bool windows64 = false;
  bool noCmdIfSilent = false;      // -nocmdifsilent
  bool noCmdIfUpdate = false;      // -nocmdifupdate
  bool noCmdBitness = false;       // -nocmdbitness
  bool noCmdProcess = false;       // -nocmdprocess
  bool cmdNoHideIfSilent = false;  // -cmdnohideifsilent
};

struct CommandPlan {
  bool suppressed = false;  // nothing is started
  std::wstring file;
  std::wstring parameters;
  uint16_t showState = show::kNormal;
};

// Keeps the variant for this Windows out of "X86[...]", "X32[...]" and
// "X64[...]" (prefixes without regard to case). A text whose prefixes do not
// apply is returned unchanged, brackets included.
std::wstring selectBitnessVariant(std::wstring_view text, bool windows64);

struct CommandParts {
  std::wstring file;
  std::wstring parameters;
};

// Splits at the first " /", else at the first blank followed by a double
// quote: the file loses its quotes, the parameters begin with the slash or the
// quote. Without a separator, or with `noSplit`, the whole text is the file.
CommandParts splitCommandText(std::wstring_view text, bool noSplit);

// Every decision above, in the order they are taken.
CommandPlan planCommand(std::wstring_view commandText, const CommandOptions& options);

// An address for the shell rather than a file path.
bool isShellAddress(std::wstring_view file);

}  // namespace qx
