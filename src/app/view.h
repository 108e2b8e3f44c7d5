#pragma once
// What the rest of the engine may ask of the wizard window, without touching
// it: its waiting label `LWait`, its task line `LTask`, its caption, its cursor
// and its handle as the owner of dialogs. The wizard implements it; a run
// without a window (unit tests) uses the defaults, which do nothing.
#include <string>

namespace qx {

class WizardView {
 public:
  virtual ~WizardView() = default;

  // `LWait`: the "Please wait" label shown while the setup waits.
  virtual void setWaitVisible(bool) {}
  virtual bool waitVisible() const { return false; }
  virtual void setWaitText(const std::wstring&) {}
  virtual std::wstring waitText() const { return {}; }
  // `LTask`: the task line of the installing page.
  virtual void setTaskText(const std::wstring&) {}
  virtual std::wstring taskText() const { return {}; }
  // `LFile`: the file line of the installing page.
  virtual void setFileText(const std::wstring&) {}
  // The progress bar of the installing page, 0 to 100.
  virtual void setProgress(int) {}
  // Repaints a changed label at once.
  virtual void repaint() {}
  virtual void setBusyCursor(bool) {}
  // The window's caption (the title of many message boxes).
  virtual std::wstring caption() const { return L"Setup"; }
  // The window handle as the owner of dialogs; null when there is no window.
  virtual void* ownerWindow() const { return nullptr; }
  // A language was applied: caption, buttons and fixed texts follow it.
  virtual void languageApplied() {}
  // Moves the window to the monitor of the mouse pointer when it lies outside it.
  virtual void placeOnMouseMonitor() {}
  virtual void show() {}
  // The Next button, disabled while the preparation step works.
  virtual void setNextEnabled(bool) {}
};

}  // namespace qx
