/*
 * Finds the language files unpacked into the setup temp folder, selects one by script settings or
 * by the system language, and loads it as the session's text table. chooseLanguage must run before
 * applyLanguage, because applyLanguage opens the file named by the selection. languageVariant and
 * languageText read that selection and that table. Texts fall back from the loaded file to the
 * program's built-in defaults, then to a caller-supplied fallback.
 */
#include "script/language.h"

#include "app/exits.h"
#include "core/encoding.h"
#include "core/text.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "script/placeholders_engine.h"

namespace qx {

namespace {

// One built-in text, keyed by section name and number, as a language file would hold it.
struct DefaultText {
  std::wstring_view section;
  int number;
  std::wstring_view text;
};

// The program's own texts for numbers a language file may lack.
constexpr DefaultText kDefaults[] = {
    {L"Buttons", 0, L"< Back"},
    {L"Buttons", 1, L"Next >"},
    {L"Buttons", 2, L"Cancel"},
    {L"Buttons", 3, L"Install"},
    {L"Buttons", 12, L"Print"},
    {L"AdditionalTasks", 9, L"Run the program on Windows startup"},
    {L"UserInformation", 7, L"Please fill in all the required fields."},
    {L"UserInformation", 8, L"Only numbers are allowed in this field."},
    {L"UserInformation", 9, L"File does not exist."},
    {L"UserInformation", 10, L"Folder does not exist."},
    {L"Install", 2, L"Copying files..."},
    {L"Install", 3, L"Creating shortcuts..."},
    {L"Install", 4, L"Creating registry entries..."},
    {L"Install", 6, L"Creating associations..."},
    {L"Install", 10, L"Finishing setup..."},
    {L"Install", 12, L"Preparing..."},
    {L"Install", 13, L"Extracting files..."},
    {L"SetupComplete", 10, L"WARNING! Your computer will restart now.<#><#>Save your work and click OK."},
    {L"Messages", 2, L"64-bit version of Windows required"},
    {L"Messages", 14, L"Error creating file:"},
    {L"Messages", 29, L"32-bit version of Windows required"},
    {L"Messages", 32, L"Unable to set Environment Variable:"},
    {L"Messages", 33,
     L"\"%s\" was not installed on your computer.<#>You can continue with this installation, but please note: "
     L"the application may not function properly."},
    {L"Messages", 34, L"Please select at least one component."},
    {L"Messages", 35,
     L"Currently, you have \"<AppName> v%s\" installed on your computer.<#><#>Click \"YES\" to uninstall this "
     L"version before installing v<AppVersion>.<#><#>Click \"NO\" to overwrite v%s with v<AppVersion>.<#><#>Click "
     L"\"CANCEL\" to keep v%s and install v<AppVersion> in other location."},
    {L"Messages", 36, L"Continue anyway?"},
    {L"Messages", 37, L"Click Retry to continue, or Cancel to exit."},
    {L"Messages", 38, L"Please wait"},
    {L"Messages", 39, L"The file may be open in another program. Close it and try again."},
    {L"Messages", 40, L"Downloading data"},
    {L"Messages", 41, L"<AppName> cannot run on %s.<#><#>Installation cannot continue."},
};

// Every language file name ends with this; the language's name is what precedes it, so
// "Germanqx.lng" is the language "German".
constexpr std::wstring_view kLanguageSuffix = L"qx.lng";

// Rebuilds a language file's path from its name by joining the temp folder, a backslash, the name
// and the suffix.
std::wstring languageFilePath(const Session& s, std::wstring_view name) {
  return s.setupTempFolder + L"\\" + std::wstring(name) + std::wstring(kLanguageSuffix);
}

}  // namespace

std::wstring languageVariant(const Session& s, std::wstring_view value) {
  // A value without "[" comes back whole, even when it contains "#". With -nosublng, even a value
  // with markers comes back whole.
  if (value.find(L'[') == std::wstring_view::npos || s.parameter(L"-nosublng")) return std::wstring(value);
  const size_t hash = value.find(L'#');
  // The fallback is the text before the first "#", or the whole value when there is none.
  const std::wstring_view fallback = hash == std::wstring_view::npos ? value : value.substr(0, hash);
  // With no language selected (before the choice) no variant can be current.
  if (s.language.selected < 0) return std::wstring(fallback);
  // Example: with "Hello#German[Hallo]French[Bonjour]" and German selected, the case-insensitive
  // marker "German[" is found and the rest "Hallo]French[Bonjour]" yields "Hallo". With another
  // language selected, the result is "Hello".
  const std::wstring marker = s.language.selectedName() + L"[";
  const size_t at = text::findNoCase(value, marker);
  if (at == std::wstring_view::npos) return std::wstring(fallback);
  const std::wstring_view rest = value.substr(at + marker.size());
  const size_t close = rest.find(L']');
  // An opening marker with no closing bracket gives the fallback, not the rest of the value.
  if (close == std::wstring_view::npos) return std::wstring(fallback);
  return std::wstring(rest.substr(0, close));
}

std::optional<std::wstring_view> defaultLanguageText(std::wstring_view section, int number) {
  // A linear scan in which the section name matches case-insensitively and the number exactly; the
  // first match wins.
  for (const auto& d : kDefaults)
    if (d.number == number && text::equalsNoCase(d.section, section)) return d.text;
  return std::nullopt;
}

std::wstring languageText(const Session& s, std::wstring_view section, int number, std::wstring_view fallback) {
  // The language file's entry takes precedence, and the program default is consulted only when the
  // table has no such entry.
  if (const std::wstring* t = s.language.table.find(section, text::fromInt(number))) return *t;
  if (auto d = defaultLanguageText(section, number)) return std::wstring(*d);
  return std::wstring(fallback);
}

std::optional<IniDocument> readLanguageFile(const std::wstring& path) {
  const auto bytes = platform::readFileBytes(path);
  if (!bytes) return std::nullopt;
  // Bytes with no byte-order mark are decoded from the ANSI code page; the detected encoding kind
  // is dropped and only the text is parsed.
  return IniDocument::parse(encoding::decodeWithBom(*bytes, platform::fromAnsi).text);
}

std::optional<uint16_t> systemLanguageId(int method) {
  switch (method) {
    // The method numbers follow [Setup] LangIDMethod: 0 user UI, 1 system default, 2 system UI, 3
    // user default language.
    case 0: return platform::userUiLanguage();
    case 1: return platform::systemDefaultLanguage();
    case 2: return platform::systemUiLanguage();
    case 3: return platform::userDefaultLanguage();
    default: return std::nullopt;
  }
}

void chooseLanguage(Session& s) {
  LanguageState& lang = s.language;
  // Resetting first means a repeated call starts from an empty list with nothing selected (-1).
  lang.names.clear();
  lang.selected = -1;
  for (const auto& item : platform::listFolder(s.setupTempFolder, L"*qx.lng")) {
    // Folders are skipped, and the length check keeps substr from underflowing. A file named
    // exactly "qx.lng" yields an empty language name.
    if (item.isFolder() || item.name.size() < kLanguageSuffix.size()) continue;
    lang.names.push_back(item.name.substr(0, item.name.size() - kLanguageSuffix.size()));
  }
  // No language file at all is reported with the no-language exit code.
  if (lang.names.empty()) fatalSetupError(s, exitcode::kNoLanguage);
  // A single language is selected outright; neither [Setup] Language nor auto-detection is
  // consulted.
  if (lang.names.size() == 1) {
    lang.selected = 0;
    return;
  }
  // The name defaults to "English". When no file matches it, selected stays -1 unless
  // auto-detection finds one below.
  const std::wstring wanted = s.script.readString(L"Setup", L"Language", L"English");
  for (size_t i = 0; i < lang.names.size(); ++i) {
    if (text::equalsNoCase(lang.names[i], wanted)) {
      lang.selected = static_cast<int>(i);
      break;
    }
  }
  // Auto-detection is off by default, and then the [Setup] Language choice stands.
  if (!s.script.readBool(L"Setup", L"AutoDetectLanguage", false)) return;

  int method = s.script.readInteger(L"Setup", L"LangIDMethod", 0);
  // Out-of-range methods are clamped to 0. systemLanguageId therefore always returns a value here,
  // which the dereference below relies on.
  if (method < 0 || method > 3) method = 0;
  const uint16_t system = *systemLanguageId(method);
  // Each file is parsed in turn, and unreadable ones are skipped. The first whose [Info] id equals
  // the system's number wins. When none matches, the earlier selection is kept.
  for (size_t i = 0; i < lang.names.size(); ++i) {
    const auto file = readLanguageFile(languageFilePath(s, lang.names[i]));
    if (!file || file->readInteger(L"Info", L"id", 0) != system) continue;
    if (s.script.readBool(L"Setup", L"HideOtherLanguages", false)) {
      // With HideOtherLanguages, the list shrinks to the detected language alone, so its index
      // becomes 0.
      lang.names = {lang.names[i]};
      lang.selected = 0;
    } else {
      lang.selected = static_cast<int>(i);
    }
    return;
  }
}

void applyLanguage(Session& s) {
  const std::wstring path = languageFilePath(s, s.language.selectedName());
  // A missing file and an unreadable one end in the same no-language error.
  auto table = platform::fileExists(path) ? readLanguageFile(path) : std::nullopt;
  if (!table) fatalSetupError(s, exitcode::kNoLanguage);
  s.language.table = std::move(*table);
  s.language.loaded = true;

  // <APPNAMEVERSION>: name, edition (unless -noappedition) and version.
  const std::wstring name = builtInValue(s, 28).value_or(L"");
  // The edition is reduced to the selected language's variant before its placeholders are
  // expanded. The table and selection set above are already in place for that.
  const std::wstring version = builtInValue(s, 29).value_or(L"");
  const std::wstring edition =
      expandPlaceholders(s, languageVariant(s, s.script.readString(L"Setup", L"AppEdition")));
  // Example: name "Tool", edition "Pro" and version "2.1" give "Tool Pro 2.1"; with an empty
  // edition or -noappedition the result is "Tool 2.1".
  if (edition.empty() || s.parameter(L"-noappedition"))
    s.language.appNameVersion = name + L" " + version;
  else
    s.language.appNameVersion = name + L" " + edition + L" " + version;
}

}  // namespace qx
