#pragma once
// Script variables: the [Variables] entries of the setup script, each
// computing one value (an answer, a picked file or folder, a web text, a
// downloaded file, an INI value, a line of a text file, a registry value)
// with a default, and storing it as "name?value" in the session's variable
// list, where placeholder expansion finds it.
#include <string>
#include <string_view>

#include "app/session.h"

namespace qx {

// Evaluates one entry "name*?source*?parameter*?type*?default*?view" and
// stores its value (or applies a special name). An entry with another number
// of fields defines nothing. A HALT( default on a failed source ends the
// setup with exit code 5 (SetupEnded).
void defineVariable(Session& s, std::wstring_view entry);

// Defines the entries "0" to n-1 of [Variables], n being its number of keys.
// Callers that evaluate the sources anew clear the variable list first.
void defineAllVariables(Session& s);

// Lets the user pick a folder: the modern picker on Windows Vista and later,
// the classic browser before. The answer has no trailing backslash and no 8.3
// short names. On cancel: the empty text when `startEmpty`, else `initial`.
std::wstring browseForFolder(const Session& s, std::wstring_view initial, bool startEmpty);

}  // namespace qx
