/*
 * Creates and runs the wizard's main window. create registers the two window classes and makes the
 * top-level window with its default fonts. ensureControls then builds every control in
 * windowLayout() and keeps its handle by control id; until then the id-based setters do nothing
 * and the getters return empty or false. The window owns its fonts, brushes and picture bitmaps
 * and frees them on destruction. Messages reach handle through the static windowProc, with panels
 * passing their controls' notifications up; handle turns them into the onCommand, onNotify,
 * onActivate and onCloseQuery callbacks and does the colouring and picture drawing itself.
 */
#include "wizard/window.h"

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>

#include "platform/dialogs.h"
#include "platform/images.h"
#include "platform/process.h"
#include "wizard/control_ids.h"
#include "wizard/layout.h"

namespace qx::wizard {

namespace {

constexpr wchar_t kWindowClass[] = L"TForm1";
constexpr wchar_t kPanelClass[] = L"QxPanel";
// Stored in a panel's one extra window slot to mark it white; panelProc and colorStatic read it
// back.
constexpr int kPanelWhite = 1;

// Runs once per process through a static flag. The list view and progress classes must be
// registered before createControls asks for them; if the rich text library fails to load, that
// control is not created and createControls skips it.
void ensureCommonControls() {
  static bool done = false;
  if (done) return;
  INITCOMMONCONTROLSEX icc{};
  icc.dwSize = sizeof icc;
  icc.dwICC = ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES;
  InitCommonControlsEx(&icc);
  // The rich text control lives in a system DLL loaded from the system folder only.
  LoadLibraryExW(L"msftedit.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  done = true;
}

// Registers the top-level and panel classes once per process. COLOR_BTNFACE + 1 is the Win32 form
// for a system-colour background brush, and the panel's cbWndExtra reserves the slot that
// kPanelWhite is written to.
bool registerClasses(HINSTANCE instance, WNDPROC windowProc, WNDPROC panelProc) {
  static bool registered = false;
  if (registered) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  wc.hIconSm = wc.hIcon;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kWindowClass;
  if (!RegisterClassExW(&wc)) return false;
  WNDCLASSEXW pc{};
  pc.cbSize = sizeof pc;
  pc.lpfnWndProc = panelProc;
  pc.hInstance = instance;
  pc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  pc.hbrBackground = nullptr;  // painted by the panel itself
  pc.lpszClassName = kPanelClass;
  pc.cbWndExtra = sizeof(LONG_PTR);
  registered = RegisterClassExW(&pc) != 0;
  return registered;
}

struct KindStyle {
  const wchar_t* className;
  DWORD style;
  DWORD exStyle;
};

// Maps each layout kind to its window class and styles; createControls adds WS_CHILD and
// WS_VISIBLE. A kind not listed gets a plain static.
KindStyle styleFor(Kind kind) {
  switch (kind) {
    case Kind::Panel:
    // WS_EX_CONTROLPARENT lets the dialog navigation in runMessageLoop step into a panel's
    // children with Tab.
    case Kind::WhitePanel: return {kPanelClass, WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT};
    case Kind::Label:
    case Kind::BoldLabel:
    case Kind::TitleLabel: return {L"Static", SS_LEFT | SS_NOPREFIX, 0};
    case Kind::LinkLabel: return {L"Static", SS_LEFT | SS_NOPREFIX | SS_NOTIFY, 0};
    // Beneath the texts on them (see createControls), clipped so as never to
    // paint over them.
    case Kind::Image: return {L"Static", SS_OWNERDRAW | WS_CLIPSIBLINGS, 0};
    case Kind::Band: return {L"Static", SS_WHITERECT | WS_CLIPSIBLINGS, 0};
    case Kind::Line: return {L"Static", SS_ETCHEDHORZ, 0};
    case Kind::Button: return {L"Button", BS_PUSHBUTTON | WS_TABSTOP, 0};
    case Kind::CheckBox: return {L"Button", BS_AUTOCHECKBOX | BS_MULTILINE | WS_TABSTOP, 0};
    case Kind::Radio: return {L"Button", BS_AUTORADIOBUTTON | WS_TABSTOP, 0};
    case Kind::GroupBox: return {L"Button", BS_GROUPBOX, 0};
    case Kind::Edit: return {L"Edit", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 0};
    case Kind::DropDown: return {L"ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0};
    case Kind::CheckList:
      // A single-column report list without a header; createControls adds the check boxes and the
      // column.
      return {WC_LISTVIEWW, LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP,
              WS_EX_CLIENTEDGE};
    case Kind::RichText:
      return {MSFTEDIT_CLASS, ES_MULTILINE | ES_READONLY | WS_VSCROLL | ES_AUTOVSCROLL | WS_TABSTOP,
              WS_EX_CLIENTEDGE};
    case Kind::Memo: return {L"Edit", ES_MULTILINE | ES_READONLY | WS_VSCROLL | ES_AUTOVSCROLL, 0};
    case Kind::Progress: return {PROGRESS_CLASSW, PBS_SMOOTH, 0};
  }
  return {L"Static", 0, 0};
}

}  // namespace

WizardWindow::WizardWindow(Session& s) : session_(s) {}

// DestroyWindow runs WM_DESTROY through handle, which clears hwnd_ and posts the quit message. The
// session is pointed back at its noView only if it still points here.
WizardWindow::~WizardWindow() {
  if (hwnd_) DestroyWindow(hwnd_);
  for (HFONT f : fonts_)
    if (f) DeleteObject(f);
  if (whiteBrush_) DeleteObject(whiteBrush_);
  for (HBRUSH b : backdrops_)
    if (b) DeleteObject(b);
  for (auto& [controlId, picture] : pictures_) DeleteObject(picture.bitmap);
  if (session_.view == this) session_.view = &session_.noView;
}

// Converts 96-dpi design units to pixels, rounding: at 144 dpi, 10 becomes 15.
int WizardWindow::scale(int pixels) const { return MulDiv(pixels, dpi_, 96); }

// Builds the whole new set before touching any control and hands it to the existing controls. Only
// then does it delete the old fonts, which the controls were still using until WM_SETFONT replaced
// them.
void WizardWindow::createFonts(const FontPlan& plan) {
  auto make = [&](std::wstring_view face, int points, int weight, bool underline, BYTE charset) {
    LOGFONTW lf{};
    // A negative height asks for the character height: 8 points at 96 dpi gives -MulDiv(8, 96, 72)
    // = -11 pixels.
    lf.lfHeight = -MulDiv(points, dpi_, 72);
    lf.lfWeight = weight;
    lf.lfUnderline = underline;
    lf.lfCharSet = charset;
    lf.lfQuality = CLEARTYPE_QUALITY;
    // A name longer than the system keeps is cut short, never written past the field.
    face.copy(lf.lfFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
  };
  const std::wstring_view face = plan.face;
  const HFONT made[kFontRoles] = {
      make(face, plan.textSize, FW_NORMAL, false, DEFAULT_CHARSET),   // kWindowFont
      make(face, plan.textSize, FW_BOLD, false, DEFAULT_CHARSET),     // kText1Font
      make(face, plan.headerSize, FW_BOLD, false, DEFAULT_CHARSET),   // kTitleFont
      make(face, 9, FW_NORMAL, true, DEFAULT_CHARSET),                // kPrintFont
      make(face, plan.textSize, FW_NORMAL, true, DEFAULT_CHARSET),    // kPublisherFont
      make(face, 8, FW_NORMAL, false, DEFAULT_CHARSET),               // kButtonFont
      // A loaded rich text brings its own fonts; this one shows what it lacks.
      make(L"Tahoma", 8, FW_NORMAL, false, RUSSIAN_CHARSET),          // kRichTextFont
  };
  HFONT old[kFontRoles];
  for (int role = 0; role < kFontRoles; ++role) {
    old[role] = fonts_[role];
    fonts_[role] = made[role];
  }
  // Only controls already created receive the new fonts; controls made later take theirs in
  // createControls.
  for (const ControlSpec& c : windowLayout())
    if (HWND h = control(c.id)) SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(c)), TRUE);
  for (HFONT f : old)
    if (f) DeleteObject(f);
}

// Picks a font by id for the title, the bold text, the two link labels and the three buttons, and
// by kind for everything else.
HFONT WizardWindow::fontFor(const ControlSpec& c) const {
  switch (c.id) {
    case id::LMainTitle: return fonts_[kTitleFont];
    case id::Text1: return fonts_[kText1Font];
    case id::LPrint: return fonts_[kPrintFont];
    case id::LPublisher: return fonts_[kPublisherFont];
    case id::BtnBack:
    case id::BtnNext:
    case id::BtnCancel: return fonts_[kButtonFont];
    default: return fonts_[c.kind == Kind::RichText ? kRichTextFont : kWindowFont];
  }
}

// The default FontPlan fonts are made before any control exists, so createControls has fonts to
// hand out.
bool WizardWindow::create() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!registerClasses(instance, &WizardWindow::windowProc, &WizardWindow::panelProc)) return false;
  dpi_ = platform::systemDpi();
  createFonts(FontPlan{});
  whiteBrush_ = CreateSolidBrush(RGB(255, 255, 255));

  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  const DWORD exStyle = WS_EX_CONTROLPARENT;
  RECT r{0, 0, scale(kClientWidth), scale(kClientHeight)};
  // AdjustWindowRectEx grows the rectangle by the caption and borders, so the client area rather
  // than the outer frame has the layout size.
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // Centred in the work area, which leaves out the taskbar: a 500-pixel-wide window in a
  // 1920-pixel area starting at 0 starts at x = 710.
  const int x = work.left + ((work.right - work.left) - width) / 2;
  const int y = work.top + ((work.bottom - work.top) - height) / 2;
  // this goes in as the creation parameter that windowProc picks up at WM_NCCREATE.
  hwnd_ = CreateWindowExW(exStyle, kWindowClass, L"Setup", style, x, y, width, height, nullptr, nullptr, instance,
                          this);
  if (!hwnd_) return false;
  session_.view = this;
  return true;
}

void WizardWindow::ensureControls() {
  if (controlsCreated_ || !hwnd_) return;
  // Set before creating, so a call made during creation, or any later one, does nothing; before
  // create() succeeds, hwnd_ is null and nothing happens.
  controlsCreated_ = true;
  ensureCommonControls();
  createControls();
  // Texts given before the controls existed were dropped: give them again.
  if (onLanguageApplied) onLanguageApplied();
}

void WizardWindow::createControls() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  for (const ControlSpec& c : windowLayout()) {
    const KindStyle ks = styleFor(c.kind);
    // A parent must come earlier in windowLayout(): controls_.at throws std::out_of_range for a
    // parent not yet made or whose creation failed.
    HWND parent = c.parent ? controls_.at(c.parent) : hwnd_;
    DWORD style = WS_CHILD | ks.style | (c.visible ? WS_VISIBLE : 0);
    // The control id travels in the menu parameter, which is how the control identifies itself in
    // WM_COMMAND and WM_NOTIFY.
    HWND h = CreateWindowExW(ks.exStyle, ks.className, c.text, style, scale(c.x), scale(c.y), scale(c.w),
                             scale(c.h), parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance,
                             nullptr);
    // A control that fails to be created is left out of controls_, so control() returns null for
    // it and the id-based accessors ignore it.
    if (!h) continue;
    if (c.kind == Kind::WhitePanel) SetWindowLongPtrW(h, 0, kPanelWhite);
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(c)), FALSE);
    if (c.kind == Kind::CheckList) {
      ListView_SetExtendedListViewStyle(h, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
      LVCOLUMNW col{};
      col.mask = LVCF_WIDTH;
      col.cx = scale(c.w) - GetSystemMetrics(SM_CXVSCROLL) - 4;
      ListView_InsertColumn(h, 0, &col);
    }
    // A range of 0 to 100, so setProgress takes a percentage directly.
    if (c.kind == Kind::Progress) SendMessageW(h, PBM_SETRANGE32, 0, 100);
    if (c.kind == Kind::RichText) {
      // Web addresses in the licence and readme texts become links that report clicks.
      SendMessageW(h, EM_AUTOURLDETECT, TRUE, 0);
      const LRESULT mask = SendMessageW(h, EM_GETEVENTMASK, 0, 0);
      SendMessageW(h, EM_SETEVENTMASK, 0, static_cast<LPARAM>(mask | ENM_LINK));
    }
    controls_[c.id] = h;
  }
  EnableWindow(control(id::BtnNext), FALSE);
  // The pictures lie beneath the texts drawn on them, the header band beneath its picture.
  for (int ctl : {id::Image1, id::Image2, id::Shape2})
    if (HWND h = control(ctl)) SetWindowPos(h, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void WizardWindow::place(int controlId, int x, int y, int w, int h) {
  if (HWND c = control(controlId)) SetWindowPos(c, nullptr, scale(x), scale(y), scale(w), scale(h), SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND WizardWindow::control(int controlId) const {
  auto it = controls_.find(controlId);
  return it == controls_.end() ? nullptr : it->second;
}

void WizardWindow::placeOnMouseMonitor() {
  // Does nothing on a single monitor. Otherwise each top-left coordinate lying outside the
  // cursor's monitor is re-centred on it: on a monitor spanning x 1920 to 3840, a window at left
  // 710 moves to 2880 - width / 2.
  if (GetSystemMetrics(SM_CMONITORS) <= 1) return;
  POINT cursor;
  if (!GetCursorPos(&cursor)) return;
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (!GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &mi)) return;
  RECT w;
  GetWindowRect(hwnd_, &w);
  const RECT& m = mi.rcMonitor;
  int left = w.left, top = w.top;
  const int width = w.right - w.left, height = w.bottom - w.top;
  if (left < m.left || left > m.right) left = m.left + (m.right - m.left) / 2 - width / 2;
  if (top < m.top || top > m.bottom) top = m.top + (m.bottom - m.top) / 2 - height / 2;
  SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WizardWindow::show() {
  ensureControls();
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
}

void WizardWindow::hide() { ShowWindow(hwnd_, SW_HIDE); }

int WizardWindow::runMessageLoop() {
  MSG msg;
  // GetMessageW gives 0 for WM_QUIT and -1 on failure, so the loop ends on either.
  // IsDialogMessageW handles Tab, the arrow keys and Enter (through DM_GETDEFID), and dispatches
  // what it consumes itself.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(hwnd_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

void WizardWindow::setText(int controlId, const std::wstring& t) {
  if (HWND h = control(controlId)) SetWindowTextW(h, t.c_str());
}

std::wstring WizardWindow::text(int controlId) const {
  HWND h = control(controlId);
  if (!h) return {};
  // One more character for the terminator GetWindowTextW writes; the string is then cut to the
  // count actually copied.
  std::wstring t(static_cast<size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
  t.resize(static_cast<size_t>(GetWindowTextW(h, t.data(), static_cast<int>(t.size()))));
  return t;
}

void WizardWindow::setVisible(int controlId, bool v) {
  // SW_SHOWNA shows without activating, so showing a control does not move the focus.
  if (HWND h = control(controlId)) ShowWindow(h, v ? SW_SHOWNA : SW_HIDE);
}

bool WizardWindow::visible(int controlId) const {
  HWND h = control(controlId);
  // Reads the control's own WS_VISIBLE bit, so a control inside a hidden panel still counts as
  // visible. focus uses IsWindowVisible, which also looks at the parents.
  return h && (GetWindowLongPtrW(h, GWL_STYLE) & WS_VISIBLE);
}

void WizardWindow::setEnabled(int controlId, bool e) {
  if (HWND h = control(controlId)) EnableWindow(h, e);
}

bool WizardWindow::enabled(int controlId) const {
  HWND h = control(controlId);
  return h && IsWindowEnabled(h);
}

void WizardWindow::setChecked(int controlId, bool c) {
  if (HWND h = control(controlId)) SendMessageW(h, BM_SETCHECK, c ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool WizardWindow::checked(int controlId) const {
  HWND h = control(controlId);
  return h && SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void WizardWindow::focus(int controlId) {
  HWND h = control(controlId);
  // Focus goes only to a control the user could reach; otherwise it stays where it was.
  if (h && IsWindowVisible(h) && IsWindowEnabled(h)) SetFocus(h);
}

void WizardWindow::setProgress(int percent) {
  if (HWND h = control(id::ProgressBar1)) SendMessageW(h, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

void WizardWindow::repaint() {
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void WizardWindow::setBusyCursor(bool busy) {
  // Kept so that WM_SETCURSOR goes on showing the wait cursor as the mouse moves; SetCursor alone
  // lasts only until the next cursor update.
  busy_ = busy;
  SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

std::wstring WizardWindow::caption() const {
  std::wstring t(static_cast<size_t>(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
  t.resize(static_cast<size_t>(GetWindowTextW(hwnd_, t.data(), static_cast<int>(t.size()))));
  return t;
}

void WizardWindow::setCaption(const std::wstring& c) { SetWindowTextW(hwnd_, c.c_str()); }

// Takes ownership of the bitmap. It is deleted at once when the control or the bitmap is missing;
// otherwise it replaces the one shown before, which is deleted.
void WizardWindow::setPicture(int controlId, HBITMAP picture) {
  HWND h = control(controlId);
  if (!h || !picture) {
    if (picture) DeleteObject(picture);
    return;
  }
  Picture& shown = pictures_[controlId];
  if (shown.bitmap) DeleteObject(shown.bitmap);
  shown = {picture, platform::isOpaque(picture)};
  InvalidateRect(h, nullptr, TRUE);
  makeBackdrops();
}

void WizardWindow::setImageModes(const ImageModes& modes) {
  imageModes_ = modes;
  // Transparency rewrites each stored bitmap's pixels in place through keyOutBottomLeftColour and
  // re-reads whether it is still opaque; the change stays in the bitmap for later calls.
  for (auto& [controlId, picture] : pictures_) {
    if (modes.transparent) {
      int width = 0, height = 0;
      std::vector<uint32_t> pixels = platform::readPixels(picture.bitmap, width, height);
      if (!pixels.empty()) {
        keyOutBottomLeftColour(pixels, width, height);
        platform::writePixels(picture.bitmap, pixels, width, height);
        picture.opaque = platform::isOpaque(pixels);
      }
    }
    InvalidateRect(control(controlId), nullptr, TRUE);
  }
  auto image1 = pictures_.find(id::Image1);
  // Auto-size gives Image1 the bitmap's own pixel size, not scaled by the dpi.
  if (modes.autoSize && image1 != pictures_.end()) {
    BITMAP bm{};
    if (GetObjectW(image1->second.bitmap, sizeof bm, &bm))
      SetWindowPos(control(id::Image1), nullptr, 0, 0, bm.bmWidth, bm.bmHeight,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  makeBackdrops();
}

void WizardWindow::paintPicture(HDC dc, const RECT& box, int controlId) const {
  // Both pictures lie on white: where they leave the control uncovered or
  // let the background through, white shows.
  FillRect(dc, &box, whiteBrush_);
  auto it = pictures_.find(controlId);
  if (it == pictures_.end()) return;
  BITMAP bm{};
  if (!GetObjectW(it->second.bitmap, sizeof bm, &bm)) return;
  // fitPicture's rectangle is relative to the box and may reach past it. The clip keeps the
  // drawing inside, and SaveDC/RestoreDC restore the DC's clip afterwards.
  const PictureRect r = fitPicture(bm.bmWidth, bm.bmHeight, box.right - box.left, box.bottom - box.top, imageModes_);
  if (r.width <= 0 || r.height <= 0) return;
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, it->second.bitmap);
  if (it->second.opaque) {
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, box.left + r.x, box.top + r.y, r.width, r.height, source, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
  } else {
    // Uses the bitmap's per-pixel alpha at full constant opacity over the white already filled.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    GdiAlphaBlend(dc, box.left + r.x, box.top + r.y, r.width, r.height, source, 0, 0, bm.bmWidth, bm.bmHeight,
                  blend);
  }
  SelectObject(source, old);
  DeleteDC(source);
  RestoreDC(dc, saved);
}

void WizardWindow::drawPicture(const DRAWITEMSTRUCT& item) {
  paintPicture(item.hDC, item.rcItem, static_cast<int>(item.CtlID));
}

void WizardWindow::makeBackdrops() {
  // The transparent labels show the picture beneath them: each paints its
  // background with a brush of what its panel shows there, white with the
  // picture drawn as its control draws it.
  const struct {
    // Index 0 serves Panel1, whose own client area is the backdrop; index 1 serves Panel2, where
    // the Shape2 band is. colorStatic picks the brush by the same index.
    int panel, area, image;
  } places[] = {{id::Panel1, id::Panel1, id::Image1}, {id::Panel2, id::Shape2, id::Image2}};
  for (size_t i = 0; i < std::size(places); ++i) {
    if (backdrops_[i]) DeleteObject(backdrops_[i]);
    backdrops_[i] = nullptr;
    HWND panel = control(places[i].panel), area = control(places[i].area), image = control(places[i].image);
    // A missing control or a picture not yet set leaves the brush null, and colorStatic then falls
    // back to plain colours.
    if (!panel || !area || !image || !pictures_.count(places[i].image)) continue;
    RECT areaRect{}, imageRect{};
    GetClientRect(area, &areaRect);
    GetClientRect(image, &imageRect);
    // The image's rectangle is converted into the panel's coordinates, and the picture is painted
    // there into a bitmap of the area's size.
    MapWindowPoints(image, panel, reinterpret_cast<POINT*>(&imageRect), 2);
    HDC screen = GetDC(hwnd_);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP backdrop = CreateCompatibleBitmap(screen, areaRect.right, areaRect.bottom);
    ReleaseDC(hwnd_, screen);
    if (backdrop) {
      HGDIOBJ old = SelectObject(dc, backdrop);
      FillRect(dc, &areaRect, whiteBrush_);
      paintPicture(dc, imageRect, places[i].image);
      SelectObject(dc, old);
      backdrops_[i] = CreatePatternBrush(backdrop);
      DeleteObject(backdrop);  // the brush keeps its own copy
    }
    DeleteDC(dc);
  }
}

void WizardWindow::applyAppearance(const Appearance& look) {
  setImageModes(look.image);
  createFonts(look.font);
  if (HWND bevel = control(id::Bevel1)) {
    RECT panel{};
    GetWindowRect(control(id::Panel1), &panel);
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&panel), 2);
    SetWindowPos(bevel, nullptr, panel.left, panel.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (look.hideBevel) ShowWindow(bevel, SW_HIDE);
  }
  if (HWND memo = control(id::Memo1); memo && (look.memo3d || look.memoBorder)) {
    if (look.memo3d) SetWindowLongPtrW(memo, GWL_EXSTYLE, GetWindowLongPtrW(memo, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
    if (look.memoBorder) SetWindowLongPtrW(memo, GWL_STYLE, GetWindowLongPtrW(memo, GWL_STYLE) | WS_BORDER);
    SetWindowPos(memo, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
}

void WizardWindow::openLink(const NMHDR& header) {
  if (header.code != EN_LINK) return;
  const auto& link = reinterpret_cast<const ENLINK&>(header);
  if (link.msg != WM_LBUTTONDOWN) return;
  HWND edit = control(static_cast<int>(header.idFrom));
  CHARRANGE range = link.chrg;
  if (!edit || range.cpMin < 0 || range.cpMax <= range.cpMin) return;
  SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  // The selection is at most the range asked for: the buffer holds it and its end.
  std::wstring address(static_cast<size_t>(range.cpMax - range.cpMin) + 1, L'\0');
  address.resize(static_cast<size_t>(SendMessageW(edit, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(address.data()))));
  if (!address.empty()) platform::shellOpen(edit, address, SW_SHOWNORMAL);
}

LRESULT WizardWindow::colorStatic(HDC dc, HWND controlWindow) {
  // Controls on the white panels and the header band draw on white; the link
  // labels in the link colour.
  HWND parent = GetParent(controlWindow);
  // A control placed directly on the main window reads 0 here, as that window class has no extra
  // bytes. Only children of white panels, plus Text1 and Text2, therefore count as on white.
  const bool onWhite = GetWindowLongPtrW(parent, 0) == kPanelWhite ||
                       controlWindow == control(id::Text1) || controlWindow == control(id::Text2);
  const int ctl = GetDlgCtrlID(controlWindow);
  const bool transparent = ctl == id::LMainTitle || ctl == id::LMainText || ctl == id::Text1 || ctl == id::Text2;
  // Text1 and Text2 take the second backdrop and the other transparent labels the first; without a
  // backdrop they fall through to the plain colours below.
  if (HBRUSH backdrop = backdrops_[ctl == id::Text1 || ctl == id::Text2 ? 1 : 0]; transparent && backdrop) {
    POINT at{0, 0};
    MapWindowPoints(controlWindow, parent, &at, 1);
    // The pattern brush would start at the label's corner; moving its origin to the parent's
    // origin lines the backdrop up with the picture behind the label.
    SetBrushOrgEx(dc, -at.x, -at.y, nullptr);
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(backdrop);
  }
  // Links in the usual link blue (the system's hot-track colour is too pale on white in some themes).
  if (ctl == id::LPublisher || ctl == id::LPrint) SetTextColor(dc, RGB(0, 102, 204));
  if (onWhite) {
    SetBkColor(dc, RGB(255, 255, 255));
    return reinterpret_cast<LRESULT>(whiteBrush_);
  }
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT CALLBACK WizardWindow::panelProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(h, &r);
      // Reads the white flag that createControls stored. The stock white brush is used because
      // this static procedure does not look up the window object that holds whiteBrush_.
      const bool white = GetWindowLongPtrW(h, 0) == kPanelWhite;
      FillRect(reinterpret_cast<HDC>(wp), &r,
               white ? static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)) : GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    // Panels only group controls: what their controls report goes to the window.
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
      // Controls notify only their direct parent, so without this, handle would never see what
      // controls inside panels report; the root window gets the message unchanged.
      HWND top = GetAncestor(h, GA_ROOT);
      return SendMessageW(top, msg, wp, lp);
    }
    default:
      return DefWindowProcW(h, msg, wp, lp);
  }
}

LRESULT CALLBACK WizardWindow::windowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // WM_NCCREATE carries the this pointer passed to CreateWindowExW. Storing it and hwnd_ here lets
  // handle work before CreateWindowExW returns. Earlier messages such as WM_GETMINMAXINFO find no
  // pointer and go to DefWindowProcW.
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<WizardWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->hwnd_ = h;
  }
  auto* self = reinterpret_cast<WizardWindow*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  if (!self) return DefWindowProcW(h, msg, wp, lp);
  return self->handle(msg, wp, lp);
}

LRESULT WizardWindow::handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      // An lParam of 0 marks a menu or accelerator, so only control notifications reach onCommand,
      // with the id and notification code.
      if (onCommand && lp != 0) onCommand(LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_NOTIFY:
      if (onNotify && lp != 0) {
        const auto* header = reinterpret_cast<const NMHDR*>(lp);
        return onNotify(static_cast<int>(header->idFrom), *header);
      }
      return 0;
    case DM_GETDEFID:
      // Enter in a field or list presses Next, as in any wizard.
      return MAKELRESULT(kNextId, DC_HASDEFID);
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return colorStatic(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp));
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      // Only the owner-drawn statics, the picture controls, are drawn here; other owner-drawn
      // items go to DefWindowProcW.
      if (item && item->CtlType == ODT_STATIC) {
        drawPicture(*item);
        return TRUE;
      }
      break;
    }
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE && onActivate) onActivate();
      break;
    case WM_SETCURSOR:
      if (busy_) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      // wParam is the window under the cursor. The LPrint link label shows a hand, and returning
      // TRUE stops the default handler from resetting the cursor.
      if (reinterpret_cast<HWND>(wp) == control(id::LPrint)) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    case WM_CLOSE:
      // Without an onCloseQuery the window closes; with one, returning false keeps it open.
      if (!onCloseQuery || onCloseQuery()) DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      // Cleared so the destructor does not destroy the window a second time; the quit message then
      // ends runMessageLoop.
      hwnd_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

}  // namespace qx::wizard
