// The user information page: the name field and the custom field, shown as
// the user information model decides, with the model kept in step with what
// the user types.
#include <algorithm>
#include <string>

#include "wizard/control_ids.h"
#include "wizard/layout.h"
#include "wizard/user_info.h"
#include "wizard/wizard.h"

namespace qx::wizard {

namespace {

// The custom field's label keeps its text at its bottom edge, next to the
// field, whether the text takes one line or two: a static control only
// aligns to its top, so the control is fitted to its text and moved down.
void fitLabelToBottom(const WizardWindow& window, int labelId) {
  HWND label = window.control(labelId);
  const ControlSpec* spec = findSpec(labelId);
  if (!label || !spec) return;
  const std::wstring t = window.text(labelId);
  RECT r{0, 0, window.scale(spec->w), 0};
  HDC dc = GetDC(label);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
  DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  const int full = window.scale(spec->h);
  const int height = std::min<int>(std::max<int>(r.bottom, 1), full);
  SetWindowPos(label, nullptr, window.scale(spec->x), window.scale(spec->y) + full - height, window.scale(spec->w),
               height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void setWidth(const WizardWindow& window, int controlId, int width) {
  const ControlSpec* spec = findSpec(controlId);
  if (HWND h = window.control(controlId); h && spec)
    SetWindowPos(h, nullptr, 0, 0, window.scale(width), window.scale(spec->h),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

bool Wizard::prepareUserInfo() {
  window_.setText(id::Text1, text(L"UserInformation", 0));
  window_.setText(id::Text2, text(L"UserInformation", 1));
  window_.setText(id::Label5, text(L"UserInformation", 2));
  const UserInfoLabels labels = setUpUserInfoFields(s_);
  const Choices& c = s_.choices;

  for (int control : {id::LUser, id::EQueryText}) window_.setVisible(control, c.queryTextVisible);
  if (c.queryTextVisible) {
    window_.setText(id::LUser, labels.name);
    // The edit shows the model: a preset from the variables, or what the
    // user typed on an earlier visit. Not an edit by the user.
    window_.setText(id::EQueryText, c.queryText);
    window_.setEnabled(id::EQueryText, c.queryTextEnabled);
  }

  for (int control : {id::LCustomInfo, id::ECustomInfo}) window_.setVisible(control, c.queryCustomVisible);
  window_.setVisible(id::BCustBrowse, labels.customBrowse);
  if (c.queryCustomVisible) {
    window_.setText(id::LCustomInfo, labels.custom);
    fitLabelToBottom(window_, id::LCustomInfo);
    window_.setText(id::ECustomInfo, c.queryCustom);
    window_.setEnabled(id::ECustomInfo, c.queryCustomEnabled);
    window_.setEnabled(id::BCustBrowse, c.queryCustomEnabled);
    // Without a browse button the field takes the name field's width.
    setWidth(window_, id::ECustomInfo, labels.customBrowse ? findSpec(id::ECustomInfo)->w
                                                           : findSpec(id::EQueryText)->w);
  }

  if (!userInfoPageHasFields(s_)) return false;
  showBodyPage(id::P3);
  const bool nameTakesFocus = c.queryTextVisible && c.queryTextEnabled;
  window_.focus(nameTakesFocus ? id::EQueryText : id::ECustomInfo);
  return true;
}

bool Wizard::userInfoPageValid() {
  const auto rejection = checkUserInfoFields(s_);
  // The checks trimmed the texts: the fields show them so.
  if (s_.choices.queryTextVisible) window_.setText(id::EQueryText, s_.choices.queryText);
  if (s_.choices.queryCustomVisible) window_.setText(id::ECustomInfo, s_.choices.queryCustom);
  if (!rejection) return true;
  showUserInfoRejection(s_, *rejection);
  window_.focus(rejection->field == UserInfoField::Name ? id::EQueryText : id::ECustomInfo);
  return false;
}

void Wizard::onUserInfoCommand(int controlId, int code) {
  Choices& c = s_.choices;
  if (code == EN_CHANGE && (controlId == id::EQueryText || controlId == id::ECustomInfo)) {
    std::wstring& model = controlId == id::EQueryText ? c.queryText : c.queryCustom;
    std::wstring shown = window_.text(controlId);
    // The page sets the model first and then the edit: a change that leaves
    // them equal came from the page, not from the user.
    if (shown == model) return;
    model = std::move(shown);
    c.userInfoEdited = true;
  } else if (controlId == id::BCustBrowse && code == BN_CLICKED) {
    // A picked file or folder is the user's input as much as typing is.
    if (browseCustomField(s_)) {
      c.userInfoEdited = true;
      window_.setText(id::ECustomInfo, c.queryCustom);
    }
  }
}

}  // namespace qx::wizard
