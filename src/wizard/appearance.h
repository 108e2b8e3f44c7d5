#pragma once
// The wizard's look as the package sets it: the private font and font sizes,
// how the two pictures are fitted, the separator line and the frame of the
// ready page's text box, and printing the licence. The decisions are plain
// data worked out here; the window applies them (WizardWindow::applyAppearance).
#include <cstdint>
#include <span>
#include <string>

#include "app/session.h"
#include "core/ini.h"

namespace qx::wizard {

// The fonts of the window. The design is Verdana 8 point for the window and
// the controls that follow its font, 10 point bold for the page title; the
// buttons, the Print link and the rich text keep their own sizes whatever the
// package says.
struct FontPlan {
  std::wstring fontFile;          // font file in the setup temp folder to load privately; empty: none
  std::wstring face = L"Verdana";  // the window, the titles, the links and the three buttons
  int textSize = 8;                // the window and what follows it, `Text1` and `LPublisher` too
  int headerSize = 10;             // `LMainTitle`

  bool operator==(const FontPlan&) const = default;
};

// What the script's [GUI] keys and qxfont.ini (null when the setup temp folder
// has none) ask for.
FontPlan planWizardFont(const IniDocument& script, const IniDocument* fontSettings);

// ApplyWizardFont, all but the window: reads qxfont.ini from the setup temp
// folder and loads the font file it or the script names for this process
// only, keeping its path in `privateFontPath` for the clean-up (empty when
// there is none or it could not be loaded).
FontPlan prepareWizardFont(Session& s);

// How an image control fits its picture.
struct ImageModes {
  bool autoSize = false;      // the control takes the picture's size
  bool stretch = false;       // the picture is scaled to the control
  bool proportional = false;  // scaling keeps the picture's proportions
  bool transparent = false;   // the colour of the bottom-left pixel is not drawn

  bool operator==(const ImageModes&) const = default;
};

// The modes of `Image1` on a screen of `dpi` dots per inch, after the setup
// parameters. `Image2` takes the same without auto-sizing.
ImageModes imageModesFor(const Session& s, int dpi);

// Everything the start-up sets once before the window is first shown.
struct Appearance {
  ImageModes image;
  FontPlan font;
  bool hideBevel = false;    // `Bevel1`, the line above the buttons
  bool memo3d = false;       // `Memo1` of the ready page: sunken edge
  bool memoBorder = false;   // `Memo1`: single-line border
};

// Works out the whole look; loads the private font (prepareWizardFont).
Appearance prepareAppearance(Session& s, int dpi);

// Where a picture of the given size is drawn in a control of the given size,
// from the control's top left corner.
struct PictureRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PictureRect&) const = default;
};
PictureRect fitPicture(int pictureWidth, int pictureHeight, int boxWidth, int boxHeight, const ImageModes& modes);

// Makes every pixel of a top-down 32-bit picture that equals its bottom-left
// pixel fully transparent (premultiplied: all zero), the usual key colour of
// transparently drawn bitmaps.
void keyOutBottomLeftColour(std::span<uint32_t> pixels, int width, int height);

// The rich text file of a page: `prefix` ("L" licence, "R" readme) + the
// selected language + ".rtf" in the setup temp folder, else the prefix +
// "(Default).rtf"; empty when neither exists.
std::wstring pageTextFile(const Session& s, wchar_t prefix);
inline std::wstring licenceFile(const Session& s) { return pageTextFile(s, L'L'); }

// LPrintClick: asks the shell to print the licence file, the window as owner.
// Does nothing (false) when there is no licence file.
bool printLicence(const Session& s, void* owner);

}  // namespace qx::wizard
