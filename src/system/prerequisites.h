#pragma once
// The prerequisite checks before installing: rights, connection, programs
// that must be closed, runtimes and the script's own prerequisites.
#include <string>
#include <string_view>

#include "app/session.h"

namespace qx {

// Runs every check; returns when all are met, declined where the script
// allows it, or skipped. Ends the setup (exit code 5) otherwise.
void checkPrerequisites(Session& s);

// Offers a missing prerequisite through its link (`messageNumber` 7 for the
// runtimes, 8 for the script's list). True when the caller should check
// again: an installer was started or the user chose to retry.
bool offerPrerequisite(Session& s, std::wstring_view name, std::wstring_view link, int messageNumber);

// One entry of the [Prerequisites] section, checked until it is met, allowed
// to go on, or the setup ends.
void checkCustomPrerequisite(Session& s, std::wstring_view entry);

// The text of a prerequisite question without its question: cut after the
// last ">" or before the last "\" in front of the first "?". Whole when there
// is neither, or no "?".
std::wstring withoutQuestion(std::wstring_view message);

// The address or path a prerequisite message points at: from the first
// "HTTP" when the text holds "://", or (taking precedence) from the drive
// letter before the first ":\", with quotes removed; up to the end of its
// line. Empty when there is none.
std::wstring linkInMessage(std::wstring_view message);

}  // namespace qx
