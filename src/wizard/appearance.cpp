#include "wizard/appearance.h"

#include "core/archive_names.h"
#include "platform/files.h"
#include "platform/private_font.h"
#include "platform/process.h"
#include "platform/text_file.h"

namespace qx::wizard {

namespace {

// A size the package gives in qxfont.ini, or the design size when it gives
// none that can be used: a zero, negative or absurd size would leave the
// wizard unreadable rather than restyled.
int pointSize(const IniDocument& settings, std::wstring_view key, int design) {
  const int32_t size = settings.readInteger(L"Font", key, design);
  return size >= 1 && size <= 72 ? size : design;
}

}  // namespace

FontPlan planWizardFont(const IniDocument& script, const IniDocument* fontSettings) {
  FontPlan plan;
  std::wstring file, face;
  if (fontSettings) {
    file = fontSettings->readString(L"Font", L"File");
    face = fontSettings->readString(L"Font", L"Name");
    plan.textSize = pointSize(*fontSettings, L"TextSize", plan.textSize);
    plan.headerSize = pointSize(*fontSettings, L"HeaderSize", plan.headerSize);
  }
  if (file.empty()) file = script.readString(L"GUI", L"FontFile");
  // Only a file inside the setup temp folder: the clean-up deletes this path
  // when the font still holds it, so a name that leads out of the folder
  // would have it delete a file of the user's.
  if (isSafeArchiveName(file)) plan.fontFile = file;
  if (face.empty()) face = script.readString(L"GUI", L"FontName", L"Verdana");
  // Exactly the design font's name changes nothing; any other spelling is
  // handed to the window as it stands.
  if (!face.empty() && face != L"Verdana") plan.face = face;
  return plan;
}

FontPlan prepareWizardFont(Session& s) {
  s.privateFontPath.clear();
  if (s.setupTempFolder.empty()) return planWizardFont(s.script, nullptr);
  std::optional<IniDocument> settings;
  const std::wstring settingsPath = s.setupTempFolder + L"\\qxfont.ini";
  if (platform::fileExists(settingsPath)) {
    const auto file = platform::readTextFile(settingsPath);
    settings = IniDocument::parse(file ? std::wstring_view(file->text) : std::wstring_view());
  }
  FontPlan plan = planWizardFont(s.script, settings ? &*settings : nullptr);
  if (!plan.fontFile.empty()) {
    const std::wstring path = s.setupTempFolder + L"\\" + plan.fontFile;
    if (platform::fileExists(path) && platform::addPrivateFont(path)) s.privateFontPath = path;
  }
  return plan;
}

ImageModes imageModesFor(const Session& s, int dpi) {
  ImageModes m;
  if (dpi == 96) {
    m.autoSize = s.parameter(L"-imgautosize");
    m.stretch = s.parameter(L"-imgstretch");
    m.proportional = s.parameter(L"-imgpropor");
  } else {
    // The window grows with the resolution, and a picture made for 96 dots
    // per inch grows with it unless the package says otherwise.
    m.stretch = !s.parameter(L"-imgnostretch");
    m.proportional = !s.parameter(L"-imgnoprop");
  }
  m.transparent = s.parameter(L"-imgtrans");
  return m;
}

Appearance prepareAppearance(Session& s, int dpi) {
  Appearance a;
  a.image = imageModesFor(s, dpi);
  a.font = prepareWizardFont(s);
  a.hideBevel = s.parameter(L"-hidebevel");
  if (s.pageEnabled[8]) {
    a.memo3d = s.parameter(L"-ready3d");
    a.memoBorder = s.parameter(L"-readyborder");
  }
  return a;
}

PictureRect fitPicture(int pictureWidth, int pictureHeight, int boxWidth, int boxHeight, const ImageModes& modes) {
  if (pictureWidth <= 0 || pictureHeight <= 0) return {};
  const bool tooLarge = pictureWidth > boxWidth || pictureHeight > boxHeight;
  // Keeping the proportions also shrinks a picture that would not fit, even
  // without stretching; a smaller one then keeps its own size.
  if (!modes.stretch && !(modes.proportional && tooLarge)) return {0, 0, pictureWidth, pictureHeight};
  if (boxWidth <= 0 || boxHeight <= 0) return {};
  if (!modes.proportional) return {0, 0, boxWidth, boxHeight};
  int64_t width = boxWidth;
  int64_t height = static_cast<int64_t>(pictureHeight) * boxWidth / pictureWidth;
  if (height > boxHeight) {
    height = boxHeight;
    width = static_cast<int64_t>(pictureWidth) * boxHeight / pictureHeight;
  }
  return {0, 0, static_cast<int>(width), static_cast<int>(height)};
}

void keyOutBottomLeftColour(std::span<uint32_t> pixels, int width, int height) {
  if (width <= 0 || height <= 0) return;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (pixels.size() < count) return;
  const uint32_t key = pixels[static_cast<size_t>(height - 1) * static_cast<size_t>(width)];
  for (uint32_t& p : pixels.first(count))
    if (p == key) p = 0;
}

std::wstring pageTextFile(const Session& s, wchar_t prefix) {
  if (s.setupTempFolder.empty()) return {};
  const std::wstring start(1, prefix);
  for (const std::wstring& name : {start + s.language.selectedName() + L".rtf", start + L"(Default).rtf"}) {
    const std::wstring path = s.setupTempFolder + L"\\" + name;
    if (platform::fileExists(path)) return path;
  }
  return {};
}

bool printLicence(const Session& s, void* owner) {
  const std::wstring path = licenceFile(s);
  if (path.empty()) return false;
  return platform::shellVerb(static_cast<HWND>(owner), L"print", path, SW_SHOWNORMAL);
}

}  // namespace qx::wizard
