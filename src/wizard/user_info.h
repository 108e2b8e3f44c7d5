#pragma once
// The user information page's two fields as a model: the name field and the
// custom field (text, whole number, file or folder). Their set-up, the checks
// made when the user leaves the page and the custom field's browse button.
// The page shows what this decides; nothing here touches a control.
#include <optional>
#include <string>

#include "app/session.h"

namespace qx {

// What the page shows besides the choices' visible and enabled flags.
struct UserInfoLabels {
  std::wstring name;            // `LUser`, "*" appended for a required field
  std::wstring custom;          // `LCustomInfo`
  bool customBrowse = false;    // `BCustBrowse` beside a narrower custom field
};

// Decides which fields are shown and open to the user, into the choices
// (queryTextVisible, queryTextEnabled, queryCustomVisible, queryCustomEnabled),
// and returns their labels. Runs at every showing of the page.
UserInfoLabels setUpUserInfoFields(Session& s);

// The page has at least one field to show; it skips itself otherwise.
bool userInfoPageHasFields(const Session& s);

enum class UserInfoField { Name, Custom };

// Why the page may not be left: the field to correct and the
// [UserInformation] text to show.
struct UserInfoRejection {
  UserInfoField field;
  int message;   // 7 empty, 8 not a number, 9 no such file, 10 no such folder
  bool warning;  // warning icon; the information icon otherwise
  bool operator==(const UserInfoRejection&) const = default;
};

// Trims the texts of the visible fields in the choices, then checks them in
// order: name field, then custom field. Nothing when the page is valid.
std::optional<UserInfoRejection> checkUserInfoFields(Session& s);

// The rejection's message box: owned by the wizard window, captioned with the
// product name and version.
void showUserInfoRejection(const Session& s, const UserInfoRejection& r);

// The custom field's browse button: type 2 picks a file (a cancel keeps the
// field), type 3 a folder (a cancel empties the field). True when the field's
// text changed.
bool browseCustomField(Session& s);

}  // namespace qx
