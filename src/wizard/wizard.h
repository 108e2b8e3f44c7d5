#pragma once
// The wizard: the window's pages in their fixed order, the navigation buttons,
// the close question and the finish actions.
#include <functional>

#include "app/session.h"
#include "wizard/window.h"

namespace qx::wizard {

class Wizard {
 public:
  explicit Wizard(Session& s);
  // Creates the hidden window and makes it the session's view.
  bool create();
  WizardWindow& window() { return window_; }
  // Shows the window and runs until it closes; the process's exit code.
  int run();

  void showPage(int page, bool forward);
  void nextClicked();
  // Runs the command stage of the page being left; false to stay on the page.
  bool leaveAfterCommandStage(int stageCode);
  void backClicked();
  // True when the window may close.
  bool closeQuery();
  void activated();

  // Runs a handler of a window message. An exit operation inside it ends the
  // process right here (its clean-up has run); any other failure is reported
  // and the wizard goes on.
  void guarded(const std::function<void()>& handler);

 private:
  void applyLanguageTexts();
  void loadWizardImages();
  void fillPage(int page);
  void showPanel1Page();
  void showBodyPage(int body);
  void prepareWelcome();
  void prepareLicence();
  // Page 5, the user information fields (page_user_info.cpp). Sets the page
  // up; false when no field is visible, so that the page skips itself.
  bool prepareUserInfo();
  // Checks the fields when the user leaves page 5; false to stay.
  bool userInfoPageValid();
  void onUserInfoCommand(int id, int code);
  // Page 6, destination, scope, drop-down list and components (page_destination.cpp).
  void prepareDestination();
  // Checks the page when the user leaves it; false to stay.
  bool destinationPageValid();
  void onDestinationCommand(int id, int code);
  // Selection, checks and the greyed items of the component list.
  LRESULT onComponentListNotify(const NMHDR& header);
  void layOutDestination();
  void showSpace();
  void fillComboBox();
  void fillComponentList();
  bool fillingComponents_ = false;  // the list is being filled: its notifications are not the user's
  void prepareTasks();
  void prepareReady();
  void prepareFinish();
  void loadRichText(int control, wchar_t prefix);
  void runFinishActions();
  void restartSystem();
  void onCommand(int id, int code);
  std::wstring text(std::wstring_view section, int number, bool expand = true);

  Session& s_;
  WizardWindow window_;
  bool languageChanged_ = false;
  bool forward_ = true;  // the direction of the page being shown
};

}  // namespace qx::wizard
