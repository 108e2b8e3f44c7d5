#pragma once
// A small modal dialog asking for one line of text: a prompt, an edit field,
// OK and Cancel.
#include <optional>
#include <string>

#include "platform/win.h"

namespace qx::platform {

// Control ids, fixed so that UI tests can find the field and the buttons. The
// buttons are IDOK and IDCANCEL.
inline constexpr int kInputBoxPromptId = 1000;
inline constexpr int kInputBoxEditId = 1001;

// The text as typed after OK; nothing after Cancel or when the dialog cannot
// be shown. The field starts with `initial`.
std::optional<std::wstring> inputBox(HWND owner, const std::wstring& caption, const std::wstring& prompt,
                                     const std::wstring& initial = {});

}  // namespace qx::platform
