#pragma once
// The uninstaller's exit codes.
//
//   0  removed: everything the data file lists is gone (or was kept by rule:
//      a folder or registry key that still holds something of someone else's)
//   1  cancelled by the user: the question before removing was answered No, a
//      running program was not closed (Cancel), or elevation was declined
//   2  finished with errors: some listed items could not be removed (they are
//      in the log and the report), or the data file is missing, unreadable or
//      lists nothing, in which case nothing was removed
//
// With the temporary copy (see self_removal.h) the original process ends with
// the copy's code, reported before the copy deletes the original.
namespace qx::uninstall {

inline constexpr int kExitRemoved = 0;
inline constexpr int kExitCancelled = 1;
inline constexpr int kExitErrors = 2;

}  // namespace qx::uninstall
