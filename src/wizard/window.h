#pragma once
// The wizard window `TForm1`: one fixed-size window holding every page. It is
// the engine's view (WizardView) and the place where window messages become
// calls into the page flow.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/session.h"
#include "app/view.h"
#include "platform/win.h"
#include "wizard/appearance.h"

namespace qx::wizard {

struct ControlSpec;

class WizardWindow final : public WizardView {
 public:
  explicit WizardWindow(Session& s);
  ~WizardWindow() override;
  WizardWindow(const WizardWindow&) = delete;
  WizardWindow& operator=(const WizardWindow&) = delete;

  // Creates the window, hidden, centred on the screen. Its controls are made
  // when it is first shown: a silent installation never pays for them (nor
  // loads the rich text and common controls), and until then every control
  // setter does nothing.
  bool create();
  void ensureControls();
  HWND hwnd() const { return hwnd_; }
  HWND control(int id) const;

  // Moves the window to the monitor that holds the mouse pointer when its
  // corner lies outside that monitor.
  void placeOnMouseMonitor() override;
  void show() override;
  void hide();
  // Runs the message loop until the window is destroyed.
  int runMessageLoop();

  // Controls, by id.
  void setText(int id, const std::wstring& text);
  std::wstring text(int id) const;
  void setVisible(int id, bool visible);
  bool visible(int id) const;
  void setEnabled(int id, bool enabled);
  bool enabled(int id) const;
  void setChecked(int id, bool checked);
  bool checked(int id) const;
  void focus(int id);
  // Moves a control to a place given in design pixels (96 dots per inch),
  // relative to its parent.
  void place(int id, int x, int y, int w, int h);

  // WizardView.
  void setWaitVisible(bool v) override { setVisible(kWaitId, v); }
  bool waitVisible() const override { return visible(kWaitId); }
  void setWaitText(const std::wstring& t) override { setText(kWaitId, t); }
  std::wstring waitText() const override { return text(kWaitId); }
  void setTaskText(const std::wstring& t) override { setText(kTaskId, t); }
  std::wstring taskText() const override { return text(kTaskId); }
  void setFileText(const std::wstring& t) override { setText(kFileId, t); }
  void setProgress(int percent) override;
  void repaint() override;
  void setBusyCursor(bool busy) override;
  std::wstring caption() const override;
  void* ownerWindow() const override { return hwnd_; }

  void setCaption(const std::wstring& caption);
  // Shows a picture in an image control (`Image1`, `Image2`), fitted as the
  // image modes say; the window owns it from then on. A 32-bit top-down
  // picture with premultiplied alpha, as platform::loadPicture makes.
  void setPicture(int id, HBITMAP picture);
  // The look the start-up sets once, after the pictures are loaded and
  // before the window is first shown: image modes, fonts, the separator line
  // and the frame of the ready page's text box.
  void applyAppearance(const Appearance& look);
  // A rich text control reports a link event: a left-button press opens the
  // address under it with the shell. Other events are left to the control.
  void openLink(const NMHDR& header);
  void setNextEnabled(bool e) override { setEnabled(kNextId, e); }

  // What the page flow does on the window's messages.
  std::function<void(int id, int code)> onCommand;
  // Notifications of list views (WM_NOTIFY), by control id and code.
  std::function<LRESULT(int id, const NMHDR& header)> onNotify;
  std::function<bool()> onCloseQuery;  // true: the window may close
  std::function<void()> onActivate;
  std::function<void()> onLanguageApplied;
  void languageApplied() override {
    if (onLanguageApplied) onLanguageApplied();
  }

  int scale(int pixels) const;
  int dpi() const { return dpi_; }

 private:
  static constexpr int kWaitId = 111;  // id::LWait
  static constexpr int kTaskId = 290;  // id::LTask
  static constexpr int kFileId = 291;  // id::LFile
  static constexpr int kNextId = 303;  // id::BtnNext

  static LRESULT CALLBACK windowProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK panelProc(HWND, UINT, WPARAM, LPARAM);
  LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT colorStatic(HDC dc, HWND control);
  void createControls();
  // Makes the fonts of every role and gives them to the controls there are.
  void createFonts(const FontPlan& plan);
  HFONT fontFor(const ControlSpec& spec) const;
  void setImageModes(const ImageModes& modes);
  void drawPicture(const DRAWITEMSTRUCT& item);
  // Draws a picture control's content into a box of a device context.
  void paintPicture(HDC dc, const RECT& box, int controlId) const;
  void makeBackdrops();

  struct Picture {
    HBITMAP bitmap = nullptr;
    bool opaque = true;  // no pixel lets the background through: drawn with smoothing
  };
  // Fonts by role: what follows the window's font, and the controls that
  // have fonts of their own.
  enum FontRole { kWindowFont, kText1Font, kTitleFont, kPrintFont, kPublisherFont, kButtonFont, kRichTextFont,
                  kFontRoles };

  Session& session_;
  HWND hwnd_ = nullptr;
  std::map<int, HWND> controls_;
  int dpi_ = 96;
  HFONT fonts_[kFontRoles] = {};
  HBRUSH whiteBrush_ = nullptr;
  bool busy_ = false;
  bool controlsCreated_ = false;
  std::map<int, Picture> pictures_;
  ImageModes imageModes_;  // Image1's; Image2 draws the same way
  HBRUSH backdrops_[2] = {};  // what Panel1 and the header band show, for the transparent labels
};

}  // namespace qx::wizard
