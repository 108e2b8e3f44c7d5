// The wizard's look as the package sets it: the font plan from qxfont.ini and
// the script, the private font, the image modes and how a picture is fitted,
// the start-up's frame switches, the links of the rich text controls and the
// Print link of the licence page.
#include <gtest/gtest.h>

#include <richedit.h>

#include <optional>
#include <vector>

#include "core/text.h"
#include "engine/fake_shell.h"
#include "engine/test_session.h"
#include "platform/files.h"
#include "platform/win.h"
#include "wizard/appearance.h"
#include "wizard/control_ids.h"
#include "wizard/wizard.h"

namespace qx::test {
namespace {

using namespace std::string_literals;

using wizard::Appearance;
using wizard::FontPlan;
using wizard::ImageModes;
using wizard::PictureRect;
namespace wid = wizard::id;

// Destroying the window posts WM_QUIT to this thread; taken away again so
// that later tests that look for a quit request do not see it.
struct DrainQuit {
  ~DrainQuit() {
    MSG msg;
    // The filter limits removal to WM_QUIT, and the loop takes every queued one, not just the
    // first.
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
};

// fontOf reads the control's font through WM_GETFONT. A control with no font set fails the check
// and yields a zeroed LOGFONTW.
LOGFONTW fontOf(HWND control) {
  LOGFONTW lf{};
  auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  EXPECT_NE(font, nullptr);
  if (font) GetObjectW(font, sizeof lf, &lf);
  return lf;
}

TEST(AppearanceFont, PlanFromQxfontIniAndTheScript) {
  struct Case {
    const char* what;
    const wchar_t* gui;       // the script's [GUI] lines
    const wchar_t* fontIni;   // qxfont.ini, or null when there is none
    FontPlan expected;
  };
  // A default-constructed FontPlan is the design look: no file, Verdana, text size 8 and header
  // size 10, as the written-out cases show.
  const FontPlan design;
  // Face names compare case-sensitively, so "verdana" counts as a change and "Verdana" does not.
  // [GUI] supplies only name and file; sizes come from qxfont.ini alone. Where qxfont.ini sets
  // Name or File, it wins; where it leaves them out, [GUI] decides.
  const Case cases[] = {
      {"nothing set: the design", L"", nullptr, design},
      {"the design font's name changes nothing", L"FontName=Verdana\n", nullptr, design},
      {"an empty name changes nothing", L"FontName=\n", nullptr, design},
      {"another spelling is another name", L"FontName=verdana\n", nullptr, {L"", L"verdana", 8, 10}},
      {"[GUI] names the font", L"FontName=Tahoma\n", nullptr, {L"", L"Tahoma", 8, 10}},
      {"[GUI] offers no sizes", L"FontName=Tahoma\nTextSize=12\nHeaderSize=14\n", nullptr,
       {L"", L"Tahoma", 8, 10}},
      {"only TextSize: window and Text1 grow, the title keeps 10", L"", L"[Font]\nTextSize=9\n",
       {L"", L"Verdana", 9, 10}},
      {"qxfont.ini's name wins over [GUI]", L"FontName=Tahoma\n", L"[Font]\nName=Segoe UI\nHeaderSize=12\n",
       {L"", L"Segoe UI", 8, 12}},
      {"qxfont.ini without a name leaves it to [GUI]", L"FontName=Tahoma\n", L"[Font]\nTextSize=10\n",
       {L"", L"Tahoma", 10, 10}},
      {"qxfont.ini's file wins over [GUI]", L"FontFile=b.ttf\n", L"[Font]\nFile=a.ttf\n", {L"a.ttf", L"Verdana", 8, 10}},
      {"[GUI] file when qxfont.ini names none", L"FontFile=b.ttf\n", L"[Font]\nName=\n", {L"b.ttf", L"Verdana", 8, 10}},
      {"a file in a subfolder of the temp folder", L"FontFile=fonts\\b.ttf\n", nullptr,
       {L"fonts\\b.ttf", L"Verdana", 8, 10}},
      {"a file outside the temp folder is refused", L"FontFile=..\\..\\Windows\\Fonts\\arial.ttf\n", nullptr,
       design},
      {"an absolute path is refused", L"", L"[Font]\nFile=C:\\Windows\\Fonts\\arial.ttf\n", design},
      {"sizes that are no number keep the design", L"", L"[Font]\nTextSize=big\nHeaderSize=\n", design},
      {"sizes out of range keep the design", L"", L"[Font]\nTextSize=0\nHeaderSize=-3\n", design},
      {"an absurd size keeps the design", L"", L"[Font]\nTextSize=500\nHeaderSize=72\n", {L"", L"Verdana", 8, 72}},
  };
  // More rules from the table: font files must be relative and stay below the temp folder. Each
  // size is checked on its own, so TextSize=500 falls back to 8 while HeaderSize=72 is kept.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The [Setup] and [GUI] headers are prefixed so each case's lines land in the [GUI] section.
    const IniDocument script = IniDocument::parse(std::wstring(L"[Setup]\n[GUI]\n") + c.gui);
    std::optional<IniDocument> fontIni;
    if (c.fontIni) fontIni = IniDocument::parse(c.fontIni);
    // A null pointer stands for a package without qxfont.ini.
    const FontPlan plan = wizard::planWizardFont(script, fontIni ? &*fontIni : nullptr);
    EXPECT_EQ(text::toUtf8(plan.fontFile), text::toUtf8(c.expected.fontFile));
    EXPECT_EQ(text::toUtf8(plan.face), text::toUtf8(c.expected.face));
    EXPECT_EQ(plan.textSize, c.expected.textSize);
    EXPECT_EQ(plan.headerSize, c.expected.headerSize);
  }
}

// A TrueType file below a folder, a few levels deep at most.
std::optional<std::string> fontFileBelow(const std::wstring& folder, int depth) {
  // depth counts how many more subfolder levels may be entered. The first non-empty .ttf in
  // listing order is returned; empty or unreadable files are skipped.
  for (const auto& item : platform::listFolder(folder)) {
    const std::wstring path = folder + L"\\" + item.name;
    if (item.isFolder()) {
      if (depth > 0)
        if (auto found = fontFileBelow(path, depth - 1)) return found;
    } else if (text::endsWithNoCase(item.name, L".ttf")) {
      if (auto bytes = platform::readFileBytes(path); bytes && !bytes->empty()) return bytes;
    }
  }
  return std::nullopt;
}

// A font file the system can load: from the prefix, or from the machine Wine runs on.
std::optional<std::string> someFontFile() {
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  // The Windows fonts folder is searched first, then the host's font folder through the Z: drive,
  // each up to three levels below.
  for (const std::wstring& folder : {std::wstring(windows) + L"\\Fonts", std::wstring(L"Z:\\usr\\share\\fonts")})
    if (auto found = fontFileBelow(folder, 3)) return found;
  return std::nullopt;
}

// The default font of a rich text control (it answers no WM_GETFONT).
CHARFORMAT2W richTextFont(HWND edit) {
  CHARFORMAT2W cf{};
  // cbSize must be set for the rich edit control to fill the structure. SCF_DEFAULT reads the
  // default character format, not that of the selection.
  cf.cbSize = sizeof cf;
  SendMessageW(edit, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
  return cf;
}

TEST(AppearanceFont, LoadsTheNamedFontPrivatelyAndKeepsItsPathForTheCleanUp) {
  const auto font = someFontFile();
  if (!font) GTEST_SKIP() << "no font file to load on this machine";
  struct Case {
    const char* what;
    const wchar_t* script;
    std::optional<std::string> qxfont;
    const wchar_t* loaded;  // file name expected in privateFontPath; empty: none
  };
  // loaded is the file name expected in privateFontPath, and an empty one means nothing was
  // loaded. When qxfont.ini names a missing file, the [GUI] file is not tried at all.
  const Case cases[] = {
      {"qxfont.ini names it", L"[GUI]\n", "[Font]\r\nFile=brand.ttf\r\nName=Brand\r\n"s, L"brand.ttf"},
      {"[GUI] names it", L"[GUI]\nFontFile=brand.ttf\n", std::nullopt, L"brand.ttf"},
      {"qxfont.ini in UTF-16", L"[GUI]\n",
       "\xFF\xFE[\0F\0o\0n\0t\0]\0\n\0F\0i\0l\0e\0=\0b\0r\0a\0n\0d\0.\0t\0t\0f\0\n\0"s, L"brand.ttf"},
      {"a file that is no font", L"[GUI]\nFontFile=broken.ttf\n", std::nullopt, L""},
      {"a file that is not there", L"[GUI]\nFontFile=missing.ttf\n", std::nullopt, L""},
      {"qxfont.ini names one that is not there, [GUI] is not asked", L"[GUI]\nFontFile=brand.ttf\n",
       "[Font]\nFile=missing.ttf\n"s, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestSession t(c.script);
    t.file(L"brand.ttf", *font);
    t.file(L"broken.ttf", "not a font at all");
    if (c.qxfont) t.file(L"qxfont.ini", *c.qxfont);
    // A stale value is set beforehand, so the empty result in the failing cases proves
    // prepareWizardFont resets it rather than leaving it alone.
    t->privateFontPath = L"left over from before";
    wizard::prepareWizardFont(*t);
    // An empty loaded name gives an empty expected path; otherwise the file is expected inside the
    // session's temp folder.
    const std::wstring expected = *c.loaded ? t->setupTempFolder + L"\\" + c.loaded : L"";
    EXPECT_EQ(text::toUtf8(t->privateFontPath), text::toUtf8(expected));
    // Released as the clean-up does it (whose result Wine does not report).
    if (!t->privateFontPath.empty()) RemoveFontResourceExW(t->privateFontPath.c_str(), FR_PRIVATE, nullptr);
  }
}

TEST(AppearanceImages, ModesFollowTheResolutionAndTheSetupParameters) {
  struct Case {
    const wchar_t* parameters;
    int dpi;
    ImageModes expected;  // autoSize, stretch, proportional, transparent
  };
  // At 96 dpi only the named switches turn modes on. Above 96, stretch and proportional start on,
  // and -imgnostretch or -imgnoprop turn each off. At 192 dpi this combination of switches leaves
  // auto size off.
  const Case cases[] = {
      {L"", 96, {false, false, false, false}},
      {L"-imgautosize", 96, {true, false, false, false}},
      {L"-imgstretch -imgpropor", 96, {false, true, true, false}},
      {L"-imgnostretch -imgnoprop", 96, {false, false, false, false}},
      {L"-imgtrans", 96, {false, false, false, true}},
      {L"", 120, {false, true, true, false}},
      {L"-imgnostretch", 120, {false, false, true, false}},
      {L"-imgnoprop", 144, {false, true, false, false}},
      {L"-imgautosize -imgnostretch -imgnoprop -imgtrans", 192, {false, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text::toUtf8(c.parameters) + " at " + std::to_string(c.dpi));
    TestSession t(std::wstring(L"[Setup]\nSetupParameters=") + c.parameters + L"\n");
    EXPECT_EQ(wizard::imageModesFor(*t, c.dpi), c.expected);
  }
}

TEST(AppearanceImages, FittedRectangle) {
  struct Case {
    const char* what;
    int pictureWidth, pictureHeight, boxWidth, boxHeight;
    ImageModes modes;
    PictureRect expected;
  };
  const ImageModes plain{}, stretch{false, true, false, false}, proportional{false, false, true, false},
      both{false, true, true, false};
  // Worked cases: 100×200 in 500×314 with both modes fills the height, and 100 × 314 / 200 gives
  // width 157. At 120 dpi, 500×314 scales by 1.25 to 625×392. At 144 dpi, 498×55 scales by 1.5 to
  // 747×82, the halves dropped.
  const Case cases[] = {
      {"own size from the top left", 500, 314, 500, 314, plain, {0, 0, 500, 314}},
      {"a smaller picture is not enlarged", 200, 100, 500, 314, plain, {0, 0, 200, 100}},
      {"a larger one is cut by the control", 800, 600, 500, 314, plain, {0, 0, 800, 600}},
      {"stretched to the control", 200, 100, 500, 314, stretch, {0, 0, 500, 314}},
      {"the design picture at 120 dpi", 500, 314, 625, 392, both, {0, 0, 625, 392}},
      {"a tall picture fills the height", 100, 200, 500, 314, both, {0, 0, 157, 314}},
      {"a wide picture fills the width", 1000, 100, 500, 314, both, {0, 0, 500, 50}},
      {"proportions alone leave a smaller picture as it is", 100, 50, 500, 314, proportional, {0, 0, 100, 50}},
      {"proportions alone shrink a larger one", 1000, 314, 500, 314, proportional, {0, 0, 500, 157}},
      {"the header at 144 dpi", 498, 55, 747, 82, both, {0, 0, 747, 82}},
      {"a picture without pixels draws nothing", 0, 0, 500, 314, both, {}},
      {"a control without pixels draws nothing", 500, 314, 0, 0, stretch, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PictureRect r = wizard::fitPicture(c.pictureWidth, c.pictureHeight, c.boxWidth, c.boxHeight, c.modes);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
  }
}

TEST(AppearanceImages, TransparentDrawingRemovesTheBottomLeftColour) {
  // halfKey differs from key only in its top byte and survives, so only pixels equal to the key in
  // all 32 bits are cleared.
  const uint32_t key = 0xFFFF00FF, blue = 0xFF0000FF, halfKey = 0x80FF00FF;
  // Three by two, top row first: the key is the first pixel of the last row.
  std::vector<uint32_t> pixels = {key, blue, halfKey,  //
                                  key, blue, key};
  wizard::keyOutBottomLeftColour(pixels, 3, 2);
  EXPECT_EQ(pixels, (std::vector<uint32_t>{0, blue, halfKey, 0, blue, 0}));

  // A picture whose bottom-left pixel is already clear keeps its opaque black.
  std::vector<uint32_t> clear = {0xFF000000, 0, 0, 0x00000000};
  // Here the key is 0, so keying it out can only turn pixels that are already 0 into 0.
  wizard::keyOutBottomLeftColour(clear, 2, 2);
  EXPECT_EQ(clear, (std::vector<uint32_t>{0xFF000000, 0, 0, 0}));

  // Sizes that do not match the pixels change nothing.
  std::vector<uint32_t> small = {key, blue};
  // A 2×2 size needs four pixels and a zero width has none; in both cases the vector is left as it
  // was.
  wizard::keyOutBottomLeftColour(small, 2, 2);
  wizard::keyOutBottomLeftColour(small, 0, 1);
  EXPECT_EQ(small, (std::vector<uint32_t>{key, blue}));
}

TEST(AppearanceStartUp, FrameSwitches) {
  struct Case {
    const wchar_t* parameters;
    bool readyPage;
    bool hideBevel, memo3d, memoBorder;
  };
  // -hidebevel takes effect with or without the ready page, while -ready3d and -readyborder only
  // take effect when page 8 is enabled.
  const Case cases[] = {
      {L"", true, false, false, false},
      {L"-hidebevel", false, true, false, false},
      {L"-ready3d -readyborder", true, false, true, true},
      {L"-ready3d -readyborder", false, false, false, false},  // only with the ready page
      {L"-readyborder", true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text::toUtf8(c.parameters) + (c.readyPage ? " with page 8" : " without page 8"));
    TestSession t(std::wstring(L"[Setup]\nSetupParameters=") + c.parameters + L"\n");
    t->pageEnabled[8] = c.readyPage;
    const Appearance a = wizard::prepareAppearance(*t, 96);
    EXPECT_EQ(a.hideBevel, c.hideBevel);
    EXPECT_EQ(a.memo3d, c.memo3d);
    EXPECT_EQ(a.memoBorder, c.memoBorder);
  }
}

BITMAPINFO topDown32(int width, int height) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, so row 0 is the top row, matching the order of the
  // expected pixel vectors.
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  return bi;
}

// A 32-bit top-down picture as the picture loader makes them: one colour, its
// bottom row another.
HBITMAP twoColourPicture(int width, int height, uint32_t colour, uint32_t bottomRow) {
  BITMAPINFO bi = topDown32(width, height);
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!b) return nullptr;
  auto* p = static_cast<uint32_t*>(bits);
  // height − 1 rows get the main colour, then the last row gets bottomRow; height must be at least
  // 1.
  std::fill_n(p, width * (height - 1), colour);
  std::fill_n(p + width * (height - 1), width, bottomRow);
  return b;
}

std::vector<uint32_t> pixelsOf(HBITMAP picture, int width, int height) {
  // pixelsOf reads the picture back in the same top-down 32-bit layout through a screen device
  // context.
  std::vector<uint32_t> pixels(static_cast<size_t>(width * height));
  BITMAPINFO bi = topDown32(width, height);
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, picture, 0, static_cast<UINT>(height), pixels.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return pixels;
}

TEST(AppearanceWindow, AppliesFontsImageSizeAndFrames) {
  DrainQuit drain;
  TestSession t;
  wizard::WizardWindow w(*t);
  ASSERT_TRUE(w.create());
  w.ensureControls();
  const int dpi = w.dpi();
  // The height lambda gives the negative height that asks for a character height in points. For
  // example, 9 points at 96 dpi gives −MulDiv(9, 96, 72) = −12.
  auto height = [&](int points) { return -MulDiv(points, dpi, 72); };

  // The design, before the package's look.
  EXPECT_EQ(text::toUtf8(fontOf(w.control(wid::LMainText)).lfFaceName), "Verdana");
  EXPECT_EQ(fontOf(w.control(wid::LMainTitle)).lfHeight, height(10));
  // The rich text shows what a loaded text lacks in Tahoma, with Cyrillic letters.
  for (int edit : {wid::RichEdit1, wid::RichEdit2}) {
    const CHARFORMAT2W cf = richTextFont(w.control(edit));
    EXPECT_EQ(text::toUtf8(cf.szFaceName), "Tahoma");
    EXPECT_EQ(cf.bCharSet, RUSSIAN_CHARSET);
  }

  const uint32_t colour = 0xFF336699, key = 0xFFFF00FF;
  HBITMAP picture = twoColourPicture(40, 20, colour, key);
  w.setPicture(wid::Image1, picture);  // the window owns it and keys it in place
  Appearance look;
  // This sets auto size and transparency, so the image control takes the picture's 40×20 size and
  // the bottom-left colour is keyed out.
  look.image = {true, false, false, true};
  look.font = {L"", L"Georgia", 9, 12};
  look.hideBevel = true;
  look.memo3d = true;
  look.memoBorder = true;
  w.applyAppearance(look);

  RECT image{};
  GetClientRect(w.control(wid::Image1), &image);
  EXPECT_EQ(image.right, 40);
  EXPECT_EQ(image.bottom, 20);
  // Transparent: the bottom-left colour is gone, the rest drawn as it is.
  const std::vector<uint32_t> pixels = pixelsOf(picture, 40, 20);
  EXPECT_EQ(pixels.front(), colour);
  // Index 40 × 19 = 760 is the first pixel of the bottom row, and back() is its last; both held
  // the key colour before.
  EXPECT_EQ(pixels[40 * 19], 0u);
  EXPECT_EQ(pixels.back(), 0u);

  struct Expected {
    int control;
    const char* face;
    int points;
    bool bold;
  };
  const Expected fonts[] = {
      {wid::LMainText, "Georgia", 9, false},   // follows the window
      {wid::CheckBox1, "Georgia", 9, false},
      {wid::Text1, "Georgia", 9, true},        // takes the window's size
      {wid::LPublisher, "Georgia", 9, false},  // takes LMainText's size
      {wid::LMainTitle, "Georgia", 12, true},
      {wid::LPrint, "Georgia", 9, false},      // its own 9 points
      {wid::BtnNext, "Georgia", 8, false},     // the buttons keep 8 points
      {wid::BtnCancel, "Georgia", 8, false},
  };
  for (const Expected& e : fonts) {
    SCOPED_TRACE(e.control);
    const LOGFONTW lf = fontOf(w.control(e.control));
    EXPECT_EQ(text::toUtf8(lf.lfFaceName), e.face);
    EXPECT_EQ(lf.lfHeight, height(e.points));
    EXPECT_EQ(lf.lfWeight >= FW_BOLD, e.bold);
  }
  EXPECT_EQ(text::toUtf8(richTextFont(w.control(wid::RichEdit1)).szFaceName), "Tahoma");

  EXPECT_FALSE(w.visible(wid::Bevel1));
  RECT panel{}, bevel{};
  GetWindowRect(w.control(wid::Panel1), &panel);
  GetWindowRect(w.control(wid::Bevel1), &bevel);
  // Hiding the bevel also moves it so its top meets the bottom of the panel.
  EXPECT_EQ(bevel.top, panel.bottom);
  HWND memo = w.control(wid::Memo1);
  EXPECT_TRUE(GetWindowLongPtrW(memo, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_TRUE(GetWindowLongPtrW(memo, GWL_STYLE) & WS_BORDER);
}

TEST(AppearanceWindow, TheDesignLookLeavesLineAndTextBoxAlone) {
  DrainQuit drain;
  TestSession t;
  wizard::WizardWindow w(*t);
  ASSERT_TRUE(w.create());
  w.ensureControls();
  // A default Appearance is the design look: bevel shown, memo without client edge or border, and
  // Verdana kept on the buttons.
  w.applyAppearance(Appearance{});
  EXPECT_TRUE(w.visible(wid::Bevel1));
  HWND memo = w.control(wid::Memo1);
  EXPECT_FALSE(GetWindowLongPtrW(memo, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_FALSE(GetWindowLongPtrW(memo, GWL_STYLE) & WS_BORDER);
  EXPECT_EQ(text::toUtf8(fontOf(w.control(wid::BtnBack)).lfFaceName), "Verdana");
}

ENLINK linkEvent(HWND edit, int controlId, UINT mouseMessage, LONG from, LONG to) {
  // The ENLINK is built as a rich edit control reports a link inside WM_NOTIFY: sender, id,
  // EN_LINK code, mouse message and character range.
  ENLINK link{};
  link.nmhdr.hwndFrom = edit;
  link.nmhdr.idFrom = static_cast<UINT_PTR>(controlId);
  link.nmhdr.code = EN_LINK;
  link.msg = mouseMessage;
  link.chrg = {from, to};
  return link;
}

TEST(AppearanceLinks, RichTextControlsReportLinksAndALeftClickOpensTheAddress) {
  DrainQuit drain;
  TestSession t;
  FakeShell shell;
  wizard::Wizard wz(*t);
  ASSERT_TRUE(wz.create());
  wizard::WizardWindow& w = wz.window();
  w.ensureControls();
  for (int id : {wid::RichEdit1, wid::RichEdit2}) {
    SCOPED_TRACE(id);
    HWND edit = w.control(id);
    // The window turns on link notifications and automatic address detection for both rich text
    // controls.
    EXPECT_TRUE(SendMessageW(edit, EM_GETEVENTMASK, 0, 0) & ENM_LINK);
    EXPECT_TRUE(SendMessageW(edit, EM_GETAUTOURLDETECT, 0, 0));

    SetWindowTextW(edit, L"Terms at http://example.com/terms apply.");
    // "Terms at " is 9 characters long, and the address after it is 24, so the range 9 to 33
    // covers exactly the address.
    const LONG from = 9, to = 33;
    // Moving over the link, releasing the button or pressing the right button open nothing; only
    // the left button down below asks the shell.
    for (UINT other : {static_cast<UINT>(WM_MOUSEMOVE), static_cast<UINT>(WM_LBUTTONUP),
                       static_cast<UINT>(WM_RBUTTONDOWN)}) {
      ENLINK ignored = linkEvent(edit, id, other, from, to);
      EXPECT_EQ(SendMessageW(w.hwnd(), WM_NOTIFY, id, reinterpret_cast<LPARAM>(&ignored)), 0);
    }
    EXPECT_TRUE(shell.calls().empty());

    ENLINK click = linkEvent(edit, id, WM_LBUTTONDOWN, from, to);
    EXPECT_EQ(SendMessageW(w.hwnd(), WM_NOTIFY, id, reinterpret_cast<LPARAM>(&click)), 0);
    ASSERT_EQ(shell.calls().size(), 1u);
    const ShellCall& call = shell.calls().front();
    EXPECT_EQ(call.file.value_or(L""), L"http://example.com/terms");
    EXPECT_FALSE(call.verb.has_value());
    EXPECT_EQ(call.owner, edit);
    EXPECT_EQ(call.show, SW_SHOWNORMAL);
    CHARRANGE selected{};
    // After the click the link's range is selected in the control, which is how its text is read
    // back for the shell call.
    SendMessageW(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selected));
    EXPECT_EQ(selected.cpMin, from);
    EXPECT_EQ(selected.cpMax, to);
    shell.calls().clear();
  }
}

TEST(AppearancePrint, PrintsTheLicenceOfTheChosenLanguageOrTheDefaultOne) {
  struct Case {
    const char* what;
    std::vector<const wchar_t*> files;
    const wchar_t* printed;  // null: nothing asked of the shell
  };
  // Language 1 is German. L<language>.rtf is tried first, then L(Default).rtf; a licence for
  // another language or an R file does not count.
  const Case cases[] = {
      {"the language's own licence", {L"LGerman.rtf", L"L(Default).rtf"}, L"LGerman.rtf"},
      {"the default licence", {L"LEnglish.rtf", L"L(Default).rtf"}, L"L(Default).rtf"},
      {"no licence at all", {L"LEnglish.rtf", L"RGerman.rtf"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestSession t;
    t->language.names = {L"English", L"German"};
    t->language.selected = 1;
    for (const wchar_t* f : c.files) t.file(f, "{\\rtf1 Licence}");
    FakeShell shell;
    // This handle is only passed through; the check below requires it to reach the shell call
    // unchanged.
    HWND owner = reinterpret_cast<HWND>(0x1234);
    EXPECT_EQ(wizard::printLicence(*t, owner), c.printed != nullptr);
    if (!c.printed) {
      EXPECT_TRUE(shell.calls().empty());
      continue;
    }
    ASSERT_EQ(shell.calls().size(), 1u);
    const ShellCall& call = shell.calls().front();
    EXPECT_EQ(call.verb.value_or(L""), L"print");
    EXPECT_EQ(text::toUtf8(call.file.value_or(L"")), text::toUtf8(t->setupTempFolder + L"\\" + c.printed));
    EXPECT_EQ(call.owner, owner);
    EXPECT_EQ(call.show, SW_SHOWNORMAL);
  }
}

TEST(AppearancePrint, ClickingThePrintLinkPrintsWithTheWindowAsOwner) {
  DrainQuit drain;
  TestSession t;
  t.file(L"L(Default).rtf", "{\\rtf1 Licence}");
  FakeShell shell;
  wizard::Wizard wz(*t);
  ASSERT_TRUE(wz.create());
  wz.window().ensureControls();
  HWND link = wz.window().control(wid::LPrint);
  // A static control sends STN_CLICKED only with SS_NOTIFY, so without that style the Print link
  // could not react to a click.
  ASSERT_TRUE(GetWindowLongPtrW(link, GWL_STYLE) & SS_NOTIFY);
  SendMessageW(wz.window().hwnd(), WM_COMMAND, MAKEWPARAM(wid::LPrint, STN_CLICKED), reinterpret_cast<LPARAM>(link));
  ASSERT_EQ(shell.calls().size(), 1u);
  EXPECT_EQ(shell.calls().front().verb.value_or(L""), L"print");
  EXPECT_EQ(shell.calls().front().owner, wz.window().hwnd());
}

}  // namespace
}  // namespace qx::test
