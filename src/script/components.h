#pragma once
// The [Components] entries of the script, read back by item number.
#include <cstddef>
#include <string>

#include "app/session.h"

namespace qx {

// Field n (1 to 5) of [Components] entry k: the text between the n-th
// separator and the next one; empty when there is no separator after it or
// no such entry. (The list itself reads field 5 up to the end instead.)
std::wstring componentField(const Session& s, size_t k, int n);

}  // namespace qx
