#pragma once
// Environment variables that hold a ";" list (PATH and its kind): adding an
// element at either end, taking one out again, and the registry type a value
// needs. The setup and the uninstaller share these so that what one writes
// the other undoes exactly. Elements compare without regard to case.
#include <optional>
#include <string>
#include <string_view>

namespace qx {

// The list with `element` added at its end (the text after a ";" that closes
// the list, a leading ";" dropped); nothing when the list holds it already.
std::optional<std::wstring> appendListElement(std::wstring_view list, std::wstring_view element);

struct PrependResult {
  enum class Outcome {
    Added,         // the element was not in the list
    AlreadyFirst,  // nothing changes
    Moved,         // the element stood further on and now leads the list
  };
  Outcome outcome = Outcome::Added;
  std::wstring text;  // the new list; empty when nothing changes
};
// The list with `element` at its front, a leading and a trailing ";" of the
// list dropped first.
PrependResult prependListElement(std::wstring_view list, std::wstring_view element);

// The list without its first element equal to `element`, with a leading and a
// trailing ";" dropped; nothing when the list does not hold it.
std::optional<std::wstring> removeListElement(std::wstring_view list, std::wstring_view element);

// PATH, and any text with a "%" reference (which REG_SZ would no longer
// expand), is written as REG_EXPAND_SZ; everything else as REG_SZ.
bool needsExpandType(std::wstring_view name, std::wstring_view text);

}  // namespace qx
