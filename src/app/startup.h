#pragma once
// The start-up sequence of the wizard window (`FormCreate`) and its first
// activation (`FormActivate`).
#include <stdexcept>

#include "app/session.h"

namespace qx {

// A failure the start-up sequence does not expect (a package size that is
// not a number, say): reported like any unexpected error, after which the run
// ends with exit code 1.
struct UnexpectedFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// /RUNAS without administrator rights: starts an elevated copy with the same
// arguments and " /U " and the user's profile folder name, and ends with 0.
void relaunchElevatedIfAsked(Session& s, bool userIsAdmin);

// /ALL, then /CU (so that /CU wins when both are given): the scope, locked
// when the scope choice is offered, and the program group that follows it.
void applyScopeSwitches(Session& s);

// Loads the selected language and applies it everywhere: the texts, the
// task and component choices that follow from it, the window's fixed texts.
void applyLanguageEverywhere(Session& s);

// Runs the start-up sequence. Returns when the wizard is to be shown; every
// other outcome (an early exit, a silent installation) ends with SetupEnded.
void formCreate(Session& s);

// The things the first activation of the window does after showing page 1.
// `showFirstPage` shows page 1 going forward.
template <typename ShowFirstPage>
void formActivate(Session& s, ShowFirstPage showFirstPage);

// The parts of the first activation, for the template above.
void firstActivationAfterPage(Session& s);
[[noreturn]] void activationBeforeStartUp(Session& s);

template <typename ShowFirstPage>
void formActivate(Session& s, ShowFirstPage showFirstPage) {
  if (s.currentPage == 0) activationBeforeStartUp(s);
  if (!s.firstActivationPending) return;
  s.firstActivationPending = false;
  showFirstPage();
  firstActivationAfterPage(s);
}

}  // namespace qx
