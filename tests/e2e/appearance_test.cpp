// The wizard's look from the package: its picture, font settings and the
// setup parameters that change frames, as the running window shows them.
#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "e2e/harness.h"
#include "support/ui_driver.h"
#include "wizard/control_ids.h"

namespace qx::test {
namespace {

namespace wid = qx::wizard::id;

// A 24-bit BMP file of one colour.
std::string bmpFile(int width, int height) {
  const int row = (width * 3 + 3) / 4 * 4;
  const uint32_t pixels = static_cast<uint32_t>(row * height);
  std::string b;
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  b += "BM";
  put(14 + 40 + pixels, 4);
  put(0, 4);
  put(14 + 40, 4);
  put(40, 4);
  put(static_cast<uint32_t>(width), 4);
  put(static_cast<uint32_t>(height), 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(pixels, 4);
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) b += "\x99\x66\x33";
    b.append(static_cast<size_t>(row - width * 3), '\0');
  }
  return b;
}

// Width in pixels of a text in a font, measured in this process.
int textWidth(const std::wstring& t, const wchar_t* face, int points, int dpi) {
  LOGFONTW lf{};
  lf.lfHeight = -MulDiv(points, dpi, 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = CLEARTYPE_QUALITY;
  wcscpy_s(lf.lfFaceName, face);
  HFONT font = CreateFontIndirectW(&lf);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE extent{};
  GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &extent);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return extent.cx;
}

int screenDpi() {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return dpi;
}

TEST(WizardAppearance, PackagePictureFontAndFrameSwitchesShowInTheWindow) {
  // A font this machine draws unlike the design's Verdana, so that the window
  // shows which one it got; when none does, the sizes still show.
  const std::wstring sample = L"Copyright \u00A9 2025 ";
  std::wstring face = L"Tahoma";
  for (const wchar_t* candidate : {L"DejaVu Serif", L"Liberation Serif", L"Times New Roman", L"Courier New"}) {
    if (textWidth(sample, candidate, 9, screenDpi()) != textWidth(sample, L"Verdana", 9, screenDpi())) {
      face = candidate;
      break;
    }
  }
  TestProject project;
  SetupRunner runner;
  project.script(L"[Setup]\nAppName=Look\nAppVersion=1.0\nWindows 10=1\nGUID=" + uniqueGuid() +
                 L"\nDialogWelcome=1\nDialogReady=1\nShowPublisher=1\nCompanyName=Look Corp\n"
                 L"SetupParameters=-imgautosize -hidebevel -ready3d\n"
                 L"[GUI]\nFontName=" + face + L"\n");
  project.file(L"setup\\qxwizard.bmp", bmpFile(120, 80));
  project.file(L"setup\\qxfont.ini", "[Font]\r\nTextSize=9\r\nHeaderSize=12\r\n");
  const std::wstring package = project.build();

  RunningSetup setup = runner.start(package, L"");
  UiDriver ui(setup.processId());
  auto w = ui.waitForWindow(L"TForm1", 30000);
  // The look is set before the window is first shown.
  ASSERT_TRUE(w.has_value());

  // At 96 dots per inch the picture sizes its control.
  if (screenDpi() == 96) {
    RECT image{};
    GetClientRect(UiDriver::find(w->hwnd, wid::Image1), &image);
    EXPECT_EQ(image.right, 120);
    EXPECT_EQ(image.bottom, 80);
  }
  EXPECT_FALSE(UiDriver::isVisible(w->hwnd, wid::Bevel1));
  EXPECT_TRUE(GetWindowLongPtrW(UiDriver::find(w->hwnd, wid::Memo1), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_FALSE(GetWindowLongPtrW(UiDriver::find(w->hwnd, wid::Memo1), GWL_STYLE) & WS_BORDER);

  // The window's fonts live in the setup process; what shows them from here is
  // the copyright label of the welcome page, which is made as wide as its text
  // in the window's font: the named face at the 9 points of qxfont.ini, not
  // the design's Verdana 8.
  const std::wstring copyright = UiDriver::textOf(w->hwnd, wid::Label9);
  ASSERT_TRUE(copyright.starts_with(L"Copyright \u00A9 20")) << text::toUtf8(copyright);
  RECT label{};
  GetClientRect(UiDriver::find(w->hwnd, wid::Label9), &label);
  const int dpi = screenDpi();
  const int asked = textWidth(copyright, face.c_str(), 9, dpi), design = textWidth(copyright, L"Verdana", 8, dpi);
  ASSERT_NE(asked, design) << "the two fonts measure alike here: the check would prove nothing";
  EXPECT_EQ(label.right, asked);

  ui.click(w->hwnd, wid::BtnCancel);
  auto question = ui.waitForMessageBox(20000);
  ASSERT_TRUE(question.has_value());
  ui.click(question->hwnd, IDYES);
  EXPECT_EQ(setup.wait(30000).exitCode, 0u);
  EXPECT_TRUE(runner.leftoverTempFolders().empty());
}

}  // namespace
}  // namespace qx::test
