#pragma once
// Scrambling of the sensitive command and prerequisite fields ([Setup] DataSens).
#include <string>
#include <string_view>

namespace qx {

// XORs every UTF-16 code unit of the text with the shared mask. Applying it
// twice gives the text back, so it both scrambles and restores.
std::wstring toggleDataSens(std::wstring_view field);

}  // namespace qx
