#pragma once
// A message box with buttons of the caller's choosing (the system's message
// box offers fixed sets only, none with "No to All" and "Yes to All").
#include <string>
#include <vector>

#include "platform/win.h"

namespace qx::platform {

// Control ids, fixed so that UI tests can read the message and press the
// buttons. Buttons keep the standard ids where one exists (IDYES, IDNO);
// the others are these.
inline constexpr int kChoiceTextId = 1000;
inline constexpr int kChoiceIconId = 1001;
inline constexpr int kChoiceNoToAllId = 1010;
inline constexpr int kChoiceYesToAllId = 1011;

struct ChoiceButton {
  int id;
  std::wstring label;  // "&" marks the access key
};

// Shows the text with a system icon (IDI_WARNING, IDI_ERROR, ...) and the
// buttons in the given order, modal to `owner`. Returns the id of the button
// pressed; IDCANCEL when the dialog was closed or could not be shown.
int choiceBox(HWND owner, const std::wstring& text, const std::wstring& caption,
              const std::vector<ChoiceButton>& buttons, int defaultId, LPCWSTR icon = IDI_WARNING);

// Yes, No, No to All, Yes to All, with a warning icon; Yes is the default.
int askYesNoToAll(HWND owner, const std::wstring& text, const std::wstring& caption);

}  // namespace qx::platform
