/*
 * Shows a modal prompt with one text field, built from an in-memory dialog template sized to the
 * prompt. inputBox lays the controls out in dialog units and passes an InputState by address as
 * the dialog parameter. The dialog procedure fills the controls from that state. Only on OK does
 * it write the edited text back before the dialog ends.
 */
#include "platform/input_box.h"

#include <algorithm>
#include <vector>

#include "platform/dialog_template.h"

namespace qx::platform {

namespace {

struct InputState {
  std::wstring caption;
  std::wstring prompt;
  std::wstring text;
};

INT_PTR CALLBACK inputBoxProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // WM_INITDIALOG is the only message that carries the state pointer, so it is kept in the
      // dialog's user slot for WM_COMMAND.
      SetWindowLongPtrW(dlg, DWLP_USER, lParam);
      const auto* state = reinterpret_cast<const InputState*>(lParam);
      // Texts are set here rather than in the template so that no length limit applies.
      SetWindowTextW(dlg, state->caption.c_str());
      SetDlgItemTextW(dlg, kInputBoxPromptId, state->prompt.c_str());
      SetDlgItemTextW(dlg, kInputBoxEditId, state->text.c_str());
      SetFocus(GetDlgItem(dlg, kInputBoxEditId));
      return FALSE;  // the focus was set here
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK) {
        auto* state = reinterpret_cast<InputState*>(GetWindowLongPtrW(dlg, DWLP_USER));
        HWND edit = GetDlgItem(dlg, kInputBoxEditId);
        // One extra character holds the terminator; the string is then cut to the count actually
        // copied.
        std::wstring t(static_cast<size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
        t.resize(static_cast<size_t>(GetWindowTextW(edit, t.data(), static_cast<int>(t.size()))));
        state->text = std::move(t);
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

// Lines the prompt needs: its own line breaks, and long lines wrapped at
// about fifty characters.
short promptLines(const std::wstring& prompt) {
  constexpr size_t kCharsPerLine = 50;
  size_t lines = 0;
  size_t start = 0;
  while (true) {
    size_t end = prompt.find(L'\n', start);
    const size_t len = (end == std::wstring::npos ? prompt.size() : end) - start;
    // Each line takes at least one row and one more per fifty characters, rounded up. "Name:\n"
    // followed by 120 characters gives 1 + 3 = 4 rows, and an empty prompt gives 1.
    lines += std::max<size_t>(1, (len + kCharsPerLine - 1) / kCharsPerLine);
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return static_cast<short>(std::min<size_t>(lines, 20));
}

}  // namespace

std::optional<std::wstring> inputBox(HWND owner, const std::wstring& caption, const std::wstring& prompt,
                                     const std::wstring& initial) {
  constexpr short kWidth = 240;
  constexpr short kMargin = 7;
  constexpr short kInner = kWidth - 2 * kMargin;
  constexpr short kButtonWidth = 50;
  constexpr short kButtonHeight = 14;
  // Each prompt row gets nine dialog units. The edit sits 4 units below the prompt, and the
  // buttons sit 8 units below the 12-unit edit.
  const short promptHeight = static_cast<short>(promptLines(prompt) * 9);
  const short editTop = static_cast<short>(kMargin + promptHeight + 4);
  const short buttonTop = static_cast<short>(editTop + 12 + 8);
  const short height = static_cast<short>(buttonTop + kButtonHeight + kMargin);

  DialogTemplate t(DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, kWidth, height, L"");
  // 0x0082, 0x0081 and 0x0080 are the predefined static, edit and button class atoms of a dialog
  // template.
  t.addItem(0x0082, kInputBoxPromptId, SS_LEFT | SS_NOPREFIX, kMargin, kMargin, kInner, promptHeight);
  t.addItem(0x0081, kInputBoxEditId, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kMargin, editTop, kInner, 12);
  t.addItem(0x0080, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP,
            static_cast<short>(kWidth - kMargin - 2 * kButtonWidth - 4), buttonTop, kButtonWidth, kButtonHeight,
            L"OK");
  t.addItem(0x0080, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, static_cast<short>(kWidth - kMargin - kButtonWidth),
            buttonTop, kButtonWidth, kButtonHeight, L"Cancel");

  InputState state{caption, prompt, initial};
  const INT_PTR r = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.get(), owner, inputBoxProc,
                                            reinterpret_cast<LPARAM>(&state));
  // Cancel, closing the window and a dialog that could not be created all give no value; only OK
  // returns the text.
  if (r != IDOK) return std::nullopt;
  return state.text;
}

}  // namespace qx::platform
