/*
 * Builds an in-memory dialog with an icon, a text control and one push button per ChoiceButton,
 * all with zero size. At WM_INITDIALOG it sizes and places them from the font's measurements.
 * choiceBox passes a ChoiceState on its stack as the init parameter, and choiceProc keeps its
 * address in DWLP_USER so that WM_COMMAND can match clicked ids against the buttons. The state's
 * pointers stay valid because DialogBoxIndirectParamW is modal and returns only after the dialog
 * ends.
 */
#include "platform/choice_box.h"

#include <algorithm>

#include "platform/dialog_template.h"

namespace qx::platform {

namespace {

struct ChoiceState {
  const std::wstring* text;
  const std::wstring* caption;
  const std::vector<ChoiceButton>* buttons;
  int defaultId;
  LPCWSTR icon;
};

// Dialog units to pixels for the dialog's font.
int dluX(HWND dlg, int x) {
  // MapDialogRect scales by the dialog's font: with 8-pixel base units, 7 units give 7*8/4 = 14
  // pixels.
  RECT r{0, 0, x, 0};
  MapDialogRect(dlg, &r);
  return r.right;
}
int dluY(HWND dlg, int y) {
  RECT r{0, 0, 0, y};
  MapDialogRect(dlg, &r);
  return r.bottom;
}

std::wstring withoutAccessMark(const std::wstring& label) {
  std::wstring out;
  for (size_t i = 0; i < label.size(); ++i) {
    // An ampersand is skipped and the next character kept, so "N&o to All" becomes "No to All" and
    // "&&" keeps one; a trailing ampersand stays.
    if (label[i] == L'&' && i + 1 < label.size()) ++i;
    out += label[i];
  }
  return out;
}

void layout(HWND dlg, const ChoiceState& state) {
  const int margin = dluX(dlg, 7);
  const int gap = dluX(dlg, 4);
  const int iconSize = GetSystemMetrics(SM_CXICON);
  const int buttonHeight = dluY(dlg, 14);
  const int minButtonWidth = dluX(dlg, 50);
  const int maxTextWidth = dluX(dlg, 280);

  HWND textControl = GetDlgItem(dlg, kChoiceTextId);
  HDC dc = GetDC(textControl);
  // The dialog's font is selected into the DC so the measurements match what the controls draw.
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dlg, WM_GETFONT, 0, 0)));
  RECT textRect{0, 0, maxTextWidth, 0};
  // DT_CALCRECT only measures: the text wraps at maxTextWidth, bottom becomes the wrapped height,
  // and right can shrink for short text.
  DrawTextW(dc, state.text->c_str(), static_cast<int>(state.text->size()), &textRect,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS | DT_EDITCONTROL);
  std::vector<int> widths;
  for (const ChoiceButton& b : *state.buttons) {
    const std::wstring shown = withoutAccessMark(b.label);
    SIZE size{};
    GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
    // Each button gets its label width plus three gaps, but never less than 50 dialog units.
    widths.push_back(std::max(minButtonWidth, static_cast<int>(size.cx) + 2 * gap + gap));
  }
  SelectObject(dc, oldFont);
  ReleaseDC(textControl, dc);

  int rowWidth = 0;
  for (int w : widths) rowWidth += w;
  // n buttons have n-1 gaps between them; the empty check keeps size()-1 from wrapping around.
  rowWidth += gap * static_cast<int>(widths.empty() ? 0 : widths.size() - 1);
  const int textWidth = static_cast<int>(textRect.right - textRect.left);
  // The text area is at least as tall as the icon.
  const int textHeight = std::max(static_cast<int>(textRect.bottom - textRect.top), iconSize);
  // The client width is the wider of the icon-and-text line and the button row, each with a margin
  // on both sides.
  const int clientWidth = std::max(margin + iconSize + 2 * gap + textWidth + margin, margin + rowWidth + margin);
  const int buttonTop = margin + textHeight + 2 * margin;
  const int clientHeight = buttonTop + buttonHeight + margin;

  MoveWindow(GetDlgItem(dlg, kChoiceIconId), margin, margin, iconSize, iconSize, FALSE);
  MoveWindow(textControl, margin + iconSize + 2 * gap, margin, textWidth, textHeight, FALSE);
  // Centres the button row, e.g. a client width of 400 and a row of 250 start it at x 75.
  int x = (clientWidth - rowWidth) / 2;
  for (size_t i = 0; i < widths.size(); ++i) {
    MoveWindow(GetDlgItem(dlg, (*state.buttons)[i].id), x, buttonTop, widths[i], buttonHeight, FALSE);
    x += widths[i] + gap;
  }

  // Size from the client area, then centre on the owner (or the screen's work area).
  RECT frame{0, 0, clientWidth, clientHeight};
  // Grows the client rectangle by the caption and borders that the dialog's styles add.
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_EXSTYLE)));
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  RECT area{};
  HWND owner = GetWindow(dlg, GW_OWNER);
  // An owner that is missing or hidden gives no useful place, so the screen's work area is used.
  if (!owner || !IsWindowVisible(owner) || !GetWindowRect(owner, &area))
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  SetWindowPos(dlg, nullptr, area.left + (area.right - area.left - width) / 2,
               area.top + (area.bottom - area.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK choiceProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* state = reinterpret_cast<const ChoiceState*>(lParam);
      // lParam carries the state only with this message, so it is stored for the later ones.
      SetWindowLongPtrW(dlg, DWLP_USER, lParam);
      // Texts are set here rather than in the template so that no length limit applies.
      SetWindowTextW(dlg, state->caption->c_str());
      SetDlgItemTextW(dlg, kChoiceTextId, state->text->c_str());
      SendDlgItemMessageW(dlg, kChoiceIconId, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, state->icon)),
                          0);
      layout(dlg, *state);
      SetFocus(GetDlgItem(dlg, state->defaultId));
      return FALSE;  // the focus was set here
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const auto* state = reinterpret_cast<const ChoiceState*>(GetWindowLongPtrW(dlg, DWLP_USER));
      // Esc arrives as IDCANCEL even though no button has that id.
      if (id == IDCANCEL) {  // Esc
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      for (const ChoiceButton& b : *state->buttons) {
        if (b.id == id) {
          EndDialog(dlg, id);
          return TRUE;
        }
      }
      // Unknown ids go to the default handling.
      return FALSE;
    }
    case WM_CLOSE:
      EndDialog(dlg, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

int choiceBox(HWND owner, const std::wstring& text, const std::wstring& caption,
              const std::vector<ChoiceButton>& buttons, int defaultId, LPCWSTR icon) {
  // No size here: layout sets the frame and the controls when the dialog starts.
  DialogTemplate t(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
  t.addItem(0x0082, kChoiceIconId, SS_ICON);
  t.addItem(0x0082, kChoiceTextId, SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL);
  for (const ChoiceButton& b : buttons)
    t.addItem(0x0080, b.id, (b.id == defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP, b.label);
  ChoiceState state{&text, &caption, &buttons, defaultId, icon};
  const INT_PTR r =
      DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.get(), owner, choiceProc, reinterpret_cast<LPARAM>(&state));
  // Zero or -1 from a dialog that could not be shown becomes IDCANCEL.
  return r <= 0 ? IDCANCEL : static_cast<int>(r);
}

int askYesNoToAll(HWND owner, const std::wstring& text, const std::wstring& caption) {
  // Built once on first use and shared by every later call.
  static const std::vector<ChoiceButton> buttons = {
      {IDYES, L"&Yes"}, {IDNO, L"&No"}, {kChoiceNoToAllId, L"N&o to All"}, {kChoiceYesToAllId, L"Yes to &All"}};
  return choiceBox(owner, text, caption, buttons, IDYES, IDI_WARNING);
}

}  // namespace qx::platform
