/*
 * Decides the two fields of the user information page from [Setup] keys and checks their texts
 * when the page is left. Both fields go through setUpField with their own FieldKeys table, which
 * writes their visible and enabled flags into the choices. checkUserInfoFields reads those flags,
 * so setUpUserInfoFields must have run first. A failed check yields a rejection whose message
 * number showUserInfoRejection looks up. QueryCustomType, 0 by default, selects the custom field's
 * number check, existence check and browse dialog.
 */
#include "wizard/user_info.h"

#include "core/command_line.h"
#include "core/text.h"
#include "platform/dialogs.h"
#include "platform/file_dialogs.h"
#include "platform/files.h"
#include "script/language.h"
#include "script/placeholders_engine.h"
#include "script/variables.h"

namespace qx {

namespace {

// The [Setup] keys of one field, which differ only in their stem.
struct FieldKeys {
  const wchar_t* use;
  const wchar_t* hide;
  const wchar_t* name;
  const wchar_t* required;
  const wchar_t* disabled;
  const wchar_t* enableVariable;
};

constexpr FieldKeys kNameKeys{L"QueryText",    L"QueryTextHide", L"QueryTextName",
                              L"QueryTextReq", L"QueryTextDis",  L"<QueryTextEnabled>"};
constexpr FieldKeys kCustomKeys{L"QueryCustom",    L"QueryCustomHide", L"QueryCustomName",
                                L"QueryCustomReq", L"QueryCustomDis",  L"<QueryCustomEnabled>"};

int customType(const Session& s) { return s.script.readInteger(L"Setup", L"QueryCustomType", 0); }

// Sets the field's flags and returns its label (empty for a hidden field).
std::wstring setUpField(const Session& s, const FieldKeys& k, bool& visible, bool& enabled) {
  const IniDocument& script = s.script;
  // A field needs its use key; in update mode its hide key also removes it. A hidden field still
  // reports enabled.
  visible = script.readBool(L"Setup", k.use, false) && !(s.updateMode && script.readBool(L"Setup", k.hide, false));
  enabled = true;
  if (!visible) return {};
  std::wstring label = expandPlaceholders(s, languageVariant(s, script.readString(L"Setup", k.name)));
  if (script.readBool(L"Setup", k.required, false)) label += L"*";
  enabled = !script.readBool(L"Setup", k.disabled, false);
  // A control variable that is not defined stays unexpanded: then the
  // script's key alone decides.
  const std::wstring v = expandPlaceholders(s, k.enableVariable);
  // With the control variable defined, it overrides the disabled key: under -enabledifvar0 only
  // "0" enables, otherwise "1" or "true" do. -disablediffalse then enables anything but "false",
  // so "yes" enables there.
  if (!text::equalsNoCase(v, k.enableVariable)) {
    if (s.parameter(L"-enabledifvar0"))
      enabled = v == L"0";
    else
      enabled = v == L"1" || text::equalsNoCase(v, L"true");
    if (s.parameter(L"-disablediffalse")) enabled = !text::equalsNoCase(v, L"false");
  }
  return label;
}

std::wstring trimmed(const std::wstring& t) { return std::wstring(text::trim(t)); }

std::optional<UserInfoRejection> checkCustomField(const Session& s) {
  const Choices& c = s.choices;
  if (!s.script.readBool(L"Setup", L"QueryCustomReq", false)) return std::nullopt;
  // A custom field the user cannot edit is not required unless -noallowifdisabledcustom is given.
  if (!c.queryCustomEnabled && !s.parameter(L"-noallowifdisabledcustom")) return std::nullopt;
  const std::wstring& value = c.queryCustom;
  if (value.empty()) return UserInfoRejection{UserInfoField::Custom, 7, false};
  const int type = customType(s);
  // Type 1 needs a whole number: "12a" fails with message 8 and a warning icon.
  if (type == 1 && !text::parseInt64(value)) return UserInfoRejection{UserInfoField::Custom, 8, true};
  if (s.script.readBool(L"Setup", L"QueryCustomMustExists", false)) {
    // Existence is checked for the file (2) and folder (3) types only, on the long path form of
    // the text.
    const std::wstring path = longPathForm(value, s.parameter(L"-noprefix"));
    if (type == 2 && !platform::fileExists(path)) return UserInfoRejection{UserInfoField::Custom, 9, true};
    if (type == 3 && !platform::folderExists(path)) return UserInfoRejection{UserInfoField::Custom, 10, true};
  }
  return std::nullopt;
}

}  // namespace

UserInfoLabels setUpUserInfoFields(Session& s) {
  Choices& c = s.choices;
  UserInfoLabels labels;
  labels.name = setUpField(s, kNameKeys, c.queryTextVisible, c.queryTextEnabled);
  labels.custom = setUpField(s, kCustomKeys, c.queryCustomVisible, c.queryCustomEnabled);
  labels.customBrowse = c.queryCustomVisible && customType(s) >= 2;
  return labels;
}

bool userInfoPageHasFields(const Session& s) { return s.choices.queryTextVisible || s.choices.queryCustomVisible; }

std::optional<UserInfoRejection> checkUserInfoFields(Session& s) {
  Choices& c = s.choices;
  if (c.queryTextVisible) {
    // Trimmed texts are written back into the choices; a rejection of the name returns before the
    // custom text is trimmed.
    c.queryText = trimmed(c.queryText);
    // A field the user cannot change cannot be filled in: it passes unless
    // the script insists.
    if (s.script.readBool(L"Setup", L"QueryTextReq", false) && c.queryText.empty() &&
        (c.queryTextEnabled || s.parameter(L"-noallowifdisabledcustom")))
      return UserInfoRejection{UserInfoField::Name, 7, false};
  }
  if (c.queryCustomVisible) {
    c.queryCustom = trimmed(c.queryCustom);
    return checkCustomField(s);
  }
  return std::nullopt;
}

void showUserInfoRejection(const Session& s, const UserInfoRejection& r) {
  const std::wstring message = expandPlaceholders(s, languageText(s, L"UserInformation", r.message));
  const std::wstring caption = builtInValue(s, builtin::kAppNameVersion).value_or(L"");
  platform::showMessage(static_cast<HWND>(s.view->ownerWindow()), message, caption,
                        MB_OK | (r.warning ? MB_ICONWARNING : MB_ICONINFORMATION));
}

bool browseCustomField(Session& s) {
  std::wstring& field = s.choices.queryCustom;
  const std::wstring before = field;
  switch (customType(s)) {
    case 2: {
      // Pairs of display text and pattern, each ending in a null; the string literal's own
      // terminator ends the list.
      static constexpr wchar_t kFilter[] = L"Any Files (*.*)\0*.*\0";
      if (auto file = platform::openFileDialog(static_cast<HWND>(s.view->ownerWindow()), kFilter))
        field = std::move(*file);
      break;
    }
    case 3:
      field = browseForFolder(s, before, true);
      break;
    default:
      break;
  }
  // Compared with the copy taken before the dialog, so choosing the same path again reports no
  // change; types 0 and 1 open no dialog and return false.
  return field != before;
}

}  // namespace qx
