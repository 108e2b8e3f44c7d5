/*
 * Evaluates the [Variables] entries of the setup script. defineVariable splits an entry into six
 * fields and expands placeholders in the source, parameter and default. Two size names adjust the
 * session's counters at once; every other entry asks evaluateSource for a value. evaluateSource
 * first tries keywords (dialogs, web text, download); failing those, an existing file is read as
 * an INI when the parameter holds a semicolon and as a text file otherwise, and anything else is
 * read from the registry. When a source fails, the default applies, and a MSG( or HALT( default
 * shows a message or ends the setup. store then routes special names into the session's choices or
 * language state and appends every other name as "name?value".
 */
#include "script/variables.h"

#include <optional>
#include <vector>

#include "app/exits.h"
#include "commands/download.h"
#include "core/encoding.h"
#include "core/list_entry.h"
#include "core/placeholders.h"
#include "core/text.h"
#include "core/versions.h"
#include "platform/dialogs.h"
#include "platform/file_dialogs.h"
#include "platform/files.h"
#include "platform/input_box.h"
#include "platform/registry.h"
#include "script/file_versions.h"
#include "script/language.h"
#include "script/placeholders_engine.h"

namespace qx {

namespace {

using platform::RegView;

// An entry must split into exactly this many fields: name, source, parameter, type, default, view.
// defineVariable ignores an entry with any other count.
constexpr size_t kEntryFields = 6;
// GETFILE always downloads to this name in the setup temp folder, and the variable itself only
// receives "1" on success.
constexpr std::wstring_view kDownloadedFileName = L"qxtempfile.txt";

// Names that steer the session instead of becoming variables.
enum class Special {
  // None marks an ordinary variable. ExtraDataFileSize and TotalSize are handled in defineVariable
  // before any source runs; the other kinds are handled in store once the value is known.
  None,
  ExtraDataFileSize,
  TotalSize,
  QueryText,
  QueryCustom,
  CheckBox,
  ComboBoxIndex,
  ComboBox,
  Language,
  SetLanguage,
};

struct SpecialName {
  std::wstring_view name;
  Special kind;
};

// Matched case-insensitively by specialName, so "<totalsize>" equals "<TotalSize>"; the angle
// brackets are part of the name.
constexpr SpecialName kSpecialNames[] = {
    {L"<ExtraDataFileSize>", Special::ExtraDataFileSize},
    {L"<TotalSize>", Special::TotalSize},
    {L"<QueryText>", Special::QueryText},
    {L"<QueryCustom>", Special::QueryCustom},
    {L"<CheckBox>", Special::CheckBox},
    {L"<ComboBoxIndex>", Special::ComboBoxIndex},
    {L"<ComboBox>", Special::ComboBox},
    {L"<Language>", Special::Language},
    {L"<SetLanguage>", Special::SetLanguage},
};

Special specialName(std::wstring_view name) {
  for (const auto& s : kSpecialNames)
    if (text::equalsNoCase(s.name, name)) return s.kind;
  return Special::None;
}

// The fields of an entry, prepared for evaluation.
struct Definition {
  std::wstring name;       // as written
  std::wstring source;     // expanded
  std::wstring parameter;  // expanded
  std::wstring type;       // upper case: "STRING" or anything else for an integer
  std::wstring view;       // upper case: "DEFAULT", "32-BIT", "64-BIT" or anything else
};

// What a source gave: its value, or nothing when it failed. A value from
// GETMAXREGKEY/GETMAXREGVAL is final: it is stored as it is, by name.
struct SourceResult {
  std::optional<std::wstring> value;
  // Set only by the GETMAXREGKEY/GETMAXREGVAL branch. defineVariable then appends the name as it
  // stands, with no second expansion, no default handling and no special-name routing.
  bool final = false;
};

HWND ownerOf(const Session& s) { return static_cast<HWND>(s.view->ownerWindow()); }

// Drops every CR and LF, so the lines run together with nothing between them; used for
// -geturlremnl.
std::wstring withoutLineBreaks(std::wstring_view t) {
  std::wstring out;
  out.reserve(t.size());
  for (const wchar_t c : t)
    if (c != L'\r' && c != L'\n') out += c;
  return out;
}

// Lines as a text editor sees them: CR LF, LF and CR each end a line; a final
// line break does not start another line, and empty text has no lines.
std::vector<std::wstring> textLines(std::wstring_view t) {
  std::vector<std::wstring> lines;
  size_t pos = 0;
  while (pos < t.size()) {
    size_t end = t.find_first_of(L"\r\n", pos);
    if (end == std::wstring_view::npos) end = t.size();
    lines.emplace_back(t.substr(pos, end - pos));
    // A CR directly followed by an LF is consumed as one break. For example, "a\r\nb\n" gives the
    // lines "a" and "b", while "a\n\nb" gives "a", "" and "b".
    if (end < t.size() && t[end] == L'\r') ++end;
    if (end < t.size() && t[end] == L'\n') ++end;
    pos = end;
  }
  return lines;
}

// --- Dialog sources --------------------------------------------------------

void showNotice(const Session& s, const std::wstring& message) {
  // Shown before SELECTFILE and SELECTDIR; the picker opens afterwards whether or not the notice
  // appeared.
  if (s.silent || message.empty()) return;
  platform::showMessage(ownerOf(s), message, s.view->caption(), MB_OK | MB_ICONINFORMATION);
}

// The question before an ...ASK picker; silent mode and an empty question count as No.
bool userAgrees(const Session& s, const std::wstring& question) {
  if (s.silent || question.empty()) return false;
  return platform::showMessage(ownerOf(s), question, s.view->caption(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

std::optional<std::wstring> inputBoxSource(const Session& s, const std::wstring& prompt) {
  // The input box caption is the app name-and-version built-in, or empty when that cannot be
  // computed.
  const std::wstring caption = builtInValue(s, builtin::kAppNameVersion).value_or(L"");
  auto answer = platform::inputBox(ownerOf(s), caption, prompt);
  if (!answer) return std::nullopt;
  // A cancelled box fails the source. With -noemptyanswer, a blank answer fails it too, so the
  // default applies instead.
  if (text::trim(*answer).empty() && s.parameter(L"-noemptyanswer")) return std::nullopt;
  return answer;
}

std::optional<std::wstring> pickedFolder(const Session& s, const std::wstring& initial) {
  // Passing true makes a cancelled picker return empty text, which becomes a failed source; the
  // entry's expanded default only sets where the picker starts.
  std::wstring folder = browseForFolder(s, initial, true);
  if (folder.empty()) return std::nullopt;
  return folder;
}

// --- Web sources -----------------------------------------------------------

std::optional<std::wstring> urlTextSource(const Session& s, std::wstring_view parameter) {
  const std::wstring address(text::trim(parameter));
  if (address.empty()) return std::nullopt;
  std::wstring body = fetchUrlText(s, address);
  // An empty response fails the source. -geturlremnl is checked before -geturlall, so it wins when
  // both are given.
  if (body.empty()) return std::nullopt;
  if (s.parameter(L"-geturlremnl")) return withoutLineBreaks(body);
  if (s.parameter(L"-geturlall")) return body;
  // By default only the first line is kept: the text is cut at the first LF and then at any CR, so
  // "1.2\r\nrest" gives "1.2".
  body = body.substr(0, body.find(L'\n'));
  return body.substr(0, body.find(L'\r'));
}

std::optional<std::wstring> urlFileSource(Session& s, std::wstring_view parameter) {
  const std::wstring address(text::trim(parameter));
  if (address.empty()) return std::nullopt;
  const std::wstring target = s.setupTempFolder + L"\\" + std::wstring(kDownloadedFileName);
  if (!downloadFile(s, address, target, false)) return std::nullopt;
  return L"1";
}

// --- File sources ----------------------------------------------------------

// A source names a file when it is longer than two characters, does not look
// like a registry root and the file exists.
bool namesFile(std::wstring_view source) {
  // "C:\x.ini" qualifies as a file when it exists. A source starting with "HK" in any case is
  // never tried as a file, and a missing file falls through to the registry source.
  return source.size() > 2 && !text::startsWithNoCase(source, L"HK") && platform::fileExists(source);
}

std::optional<std::wstring> iniFileSource(const Definition& d) {
  // The parameter is "section;key", and this is only called when a semicolon is present.
  // "Main;Path" gives section "Main" and key "Path"; text after a second semicolon stays in the
  // key.
  const size_t semicolon = d.parameter.find(L';');
  const std::wstring section = d.parameter.substr(0, semicolon);
  const std::wstring key = d.parameter.substr(semicolon + 1);
  // An unreadable or unparsable file fails the source, and so does a missing key.
  const auto ini = readLanguageFile(d.source);
  if (!ini) return std::nullopt;
  const std::wstring* value = ini->find(section, key);
  if (!value) return std::nullopt;
  if (d.type == L"STRING") return *value;
  // Non-STRING types re-read the key through readInteger with 0 as its fallback, and the number is
  // stored as decimal text.
  return text::fromInt(ini->readInteger(section, key, 0));
}

std::optional<std::wstring> textFileSource(const Session& s, const Definition& d) {
  const auto bytes = platform::readFileBytes(d.source);
  if (!bytes) return std::nullopt;
  // A byte-order mark selects the decoding; without one, platform::fromAnsi is the fallback
  // decoder.
  const std::wstring content = encoding::decodeWithBom(*bytes, platform::fromAnsi).text;
  const std::vector<std::wstring> lines = textLines(content);
  // A file with no lines fails even under -geturlremnl. That switch returns the whole content with
  // its line breaks removed and ignores the parameter.
  if (lines.empty()) return std::nullopt;
  if (s.parameter(L"-geturlremnl")) return withoutLineBreaks(content);
  // The parameter is a zero-based line number: "0" is the first line, and a blank or unparsable
  // number also means 0. A negative number or one past the last line fails the source.
  const int32_t number = text::parseInt32(text::trim(d.parameter)).value_or(0);
  if (number < 0 || static_cast<size_t>(number) >= lines.size()) return std::nullopt;
  return lines[static_cast<size_t>(number)];
}

// --- Registry source -------------------------------------------------------

struct RegistryAccess {
  RegView view;
  REGSAM rights;
};

RegistryAccess registryAccess(const Session& s, std::wstring_view viewField) {
  // DEFAULT follows the package's bitness, not the process's: a 64-bit package reads the 64-bit
  // view.
  if (viewField == L"DEFAULT") return {s.package64 ? RegView::Wow64 : RegView::Wow32, KEY_READ};
  if (viewField == L"32-BIT") return {RegView::Wow32, KEY_READ};
  if (viewField == L"64-BIT") return {RegView::Wow64, KEY_READ};
  // Any other view (none given included) asks for full access in the
  // process's own view, which fails for machine-wide keys without
  // administrator rights; scripts rely on that as a rights test.
  return {RegView::Default, KEY_ALL_ACCESS};
}

std::optional<HKEY> registryRoot(const Session& s, std::wstring_view name) {
  if (text::equalsNoCase(name, L"HKDE") || text::equalsNoCase(name, L"HKEY_DEFAULT"))
    return s.choices.allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  return platform::registryRootNamed(name);
}

SourceResult registrySource(const Session& s, const Definition& d) {
  // The source is "ROOT\path": "HKCU\Software\X" gives the root "HKCU" and the path "Software\X".
  // A source without a backslash, an unknown root or a key that will not open fails.
  const size_t slash = d.source.find(L'\\');
  if (slash == std::wstring::npos) return {};
  const auto root = registryRoot(s, std::wstring_view(d.source).substr(0, slash));
  if (!root) return {};
  const std::wstring path = d.source.substr(slash + 1);
  const RegistryAccess access = registryAccess(s, d.view);
  const platform::UniqueRegKey key = platform::openRegKey(*root, path, access.rights, access.view);
  if (!key) return {};

  // GETMAXREGKEY or GETMAXREGVAL picks the highest-version name among the key's subkeys or values,
  // ordered by the script's version rules. A key with none fails the source.
  const bool subkeys = text::equalsNoCase(d.parameter, L"GETMAXREGKEY");
  if (subkeys || text::equalsNoCase(d.parameter, L"GETMAXREGVAL")) {
    const std::vector<std::wstring> names =
        subkeys ? platform::regSubkeyNames(key.get()) : platform::regValueNames(key.get());
    if (names.empty()) return {};
    return {highestVersionName(names, versionRules(s)), true};
  }

  // -getasstr reads any value type as text and overrides the declared type. Otherwise STRING reads
  // a string value, and any other type reads a DWORD that is stored as unsigned decimal text.
  if (s.parameter(L"-getasstr")) return {platform::readRegValueAsText(key.get(), d.parameter)};
  if (d.type == L"STRING") return {platform::readRegString(key.get(), d.parameter)};
  const auto number = platform::readRegDword(key.get(), d.parameter);
  if (!number) return {};
  return {text::fromUInt(*number)};
}

// Keywords are matched case-insensitively before files and the registry are considered, so a
// source equal to a keyword is never read as a file. Each ...ASK variant fails when the user
// declines, leaving the default to apply.
SourceResult evaluateSource(Session& s, const Definition& d, const std::wstring& defaultValue) {
  const std::wstring& source = d.source;
  if (text::equalsNoCase(source, L"INPUTBOX")) return {inputBoxSource(s, d.parameter)};
  if (text::equalsNoCase(source, L"SELECTFILE")) {
    showNotice(s, d.parameter);
    return {platform::openFileDialog(ownerOf(s))};
  }
  if (text::equalsNoCase(source, L"SELECTFILEASK")) {
    if (!userAgrees(s, d.parameter)) return {};
    return {platform::openFileDialog(ownerOf(s))};
  }
  if (text::equalsNoCase(source, L"SELECTDIR")) {
    showNotice(s, d.parameter);
    return {pickedFolder(s, defaultValue)};
  }
  if (text::equalsNoCase(source, L"SELECTDIRASK")) {
    if (!userAgrees(s, d.parameter)) return {};
    return {pickedFolder(s, defaultValue)};
  }
  if (text::equalsNoCase(source, L"GETURL")) return {urlTextSource(s, d.parameter)};
  if (text::equalsNoCase(source, L"GETFILE")) return {urlFileSource(s, d.parameter)};
  if (namesFile(source)) {
    if (d.parameter.find(L';') != std::wstring::npos) return {iniFileSource(d)};
    return {textFileSource(s, d)};
  }
  return registrySource(s, d);
}

// --- MSG( and HALT( defaults -------------------------------------------------

// A default written "MSG(message)[value]" or "HALT(message)[value]": the
// message, and the value that remains (empty without the "[value]" part).
struct DefaultForm {
  std::wstring message;
  std::wstring value;
};

// The first ")[" ends the message. "MSG(Hello (x))[5]" gives message "Hello (x)" and value "5";
// "MSG(Hi)" gives "Hi" and an empty value, and "MSG()" gives an empty message.
DefaultForm splitDefaultForm(const std::wstring& v, size_t prefixLength) {
  std::wstring part = v;
  std::wstring value;
  // The message ends at the ")" that opens the value, so that a message may
  // itself contain parentheses.
  const size_t open = v.find(L")[");
  if (open != std::wstring::npos && v.back() == L']') {
    part = v.substr(0, open + 1);
    value = v.substr(open + 2, v.size() - 1 - (open + 2));
  }
  // Without its prefix and its closing character.
  std::wstring message = part.size() > prefixLength + 1 ? part.substr(prefixLength, part.size() - prefixLength - 1)
                                                        : std::wstring();
  return {std::move(message), std::move(value)};
}

// Applies a MSG( or HALT( default of a failed source; HALT( ends the setup.
void applyDefaultForms(Session& s, std::wstring& v) {
  // MSG( replaces v with its bracketed value. v is then tested for HALT(, so a bracketed value
  // that itself begins with HALT( also halts.
  if (text::startsWithNoCase(v, L"MSG(")) {
    DefaultForm form = splitDefaultForm(v, 4);
    v = std::move(form.value);
    if (!s.silent)
      platform::showMessage(ownerOf(s), form.message, builtInValue(s, builtin::kAppNameVersion).value_or(L""),
                            MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
  }
  if (text::startsWithNoCase(v, L"HALT(")) {
    const DefaultForm form = splitDefaultForm(v, 5);
    // HALT( shows its message only when one is given and the run is not silent; its value part is
    // never used.
    if (!s.silent && !form.message.empty())
      platform::showMessage(ownerOf(s), form.message, builtInValue(s, builtin::kAppName).value_or(L""),
                            MB_OK | MB_ICONWARNING | MB_TOPMOST);
    exitSetup(s, exitcode::kAborted);
  }
}

// --- Storing ---------------------------------------------------------------

void selectLanguage(Session& s, const std::wstring& name, bool only) {
  LanguageState& lang = s.language;
  // The match is case-insensitive, and an unknown name changes nothing. With only set, the list
  // shrinks to the one language, so the other languages are gone for the rest of the run.
  for (size_t i = 0; i < lang.names.size(); ++i) {
    if (!text::equalsNoCase(lang.names[i], name)) continue;
    if (only) {
      lang.names = {lang.names[i]};
      lang.selected = 0;
    } else {
      lang.selected = static_cast<int>(i);
    }
    return;
  }
}

void store(Session& s, const std::wstring& name, const std::wstring& v) {
  switch (specialName(name)) {
    case Special::QueryText: s.choices.queryText = v; return;
    case Special::QueryCustom: s.choices.queryCustom = v; return;
    // A CheckBox value that is not a number presets 1; a ComboBoxIndex value that is not a number
    // presets -1.
    case Special::CheckBox: s.choices.checkBoxPreset = text::parseInt32(v).value_or(1); return;
    case Special::ComboBoxIndex: s.choices.comboIndexPreset = text::parseInt32(v).value_or(-1); return;
    case Special::ComboBox: s.choices.comboItemPreset = v; return;
    case Special::Language: selectLanguage(s, v, false); return;
    case Special::SetLanguage: selectLanguage(s, v, true); return;
    case Special::ExtraDataFileSize:
    case Special::TotalSize:
    case Special::None: break;
  }
  // Ordinary names are appended rather than replaced, so the list can hold the same name more than
  // once.
  s.variables.push_back(name + L"?" + v);
}

}  // namespace

void defineVariable(Session& s, std::wstring_view entry) {
  std::vector<std::wstring> fields = splitListEntry(entry);
  if (fields.size() != kEntryFields) return;
  // The name is kept as written. The source, parameter and default are expanded now, so they can
  // use variables from earlier entries; the type and view are upper-cased for exact comparison.
  Definition d{std::move(fields[0]), expandPlaceholders(s, fields[1]), expandPlaceholders(s, fields[2]),
               text::toUpper(fields[3]), text::toUpper(fields[5])};
  std::wstring v = expandPlaceholders(s, fields[4]);

  switch (specialName(d.name)) {
    case Special::ExtraDataFileSize: {
      // Spaces are trimmed, and a non-number adds 0. With both counters at 1000 and a default of
      // "500", both become 1500.
      const int64_t extra = text::parseInt64(text::trim(v)).value_or(0);
      s.sizes.totalSize += extra;
      s.sizes.requiredSpace += extra;
      return;
    }
    case Special::TotalSize:
      // TotalSize overwrites both counters with the same value.
      s.sizes.totalSize = s.sizes.requiredSpace = text::parseInt64(text::trim(v)).value_or(0);
      return;
    default: break;
  }

  SourceResult result = evaluateSource(s, d, v);
  if (result.final) {
    s.variables.push_back(d.name + L"?" + *result.value);
    return;
  }
  const bool failed = !result.value;
  if (!failed) v = std::move(*result.value);
  // A source's value is expanded after it is read, so placeholders found in a registry value or a
  // file resolve here. A default is expanded a second time.
  v = expandPlaceholders(s, v);
  // Defaults apply only to a failed source and only when longer than five characters: "MSG()"
  // (five) is stored literally, while "HALT()" (six) ends the setup.
  if (failed && v.size() > 5) applyDefaultForms(s, v);
  store(s, d.name, v);
}

void defineAllVariables(Session& s) {
  const size_t count = s.script.keyCount(L"Variables");
  // Keys are read as "0", "1" and so on in order, so each entry can use the variables of the
  // entries before it.
  for (size_t i = 0; i < count; ++i)
    defineVariable(s, s.script.readString(L"Variables", text::fromUInt(i)));
}

std::wstring browseForFolder(const Session& s, std::wstring_view initial, bool startEmpty) {
  std::wstring result = startEmpty ? std::wstring() : std::wstring(initial);
  // Major version 6 and later get the modern picker.
  if (s.windows.major > 5) {
    // The picker refuses a folder that does not exist: it opens at the
    // nearest of the folder, its parent and the parent's parent that does.
    std::wstring start;
    std::wstring candidate(initial);
    // With initial "C:\A\B\C" where only "C:\A" exists, the loop tries "C:\A\B\C", then "C:\A\B",
    // then "C:\A", and the picker starts there. If none of the three exists, it starts with no
    // folder.
    for (int level = 0; level < 3 && !candidate.empty(); ++level) {
      if (platform::folderExists(candidate)) {
        start = candidate;
        break;
      }
      candidate = platform::parentPath(candidate);
    }
    if (auto picked = platform::pickFolderModern(ownerOf(s), L"Select Folder", start)) result = std::move(*picked);
  } else {
    if (auto picked = platform::pickFolderClassic(ownerOf(s), L"Select Directory", initial))
      result = std::move(*picked);
  }
  // A trailing backslash is dropped, so a drive root "C:\" becomes "C:".
  if (!result.empty() && result.back() == L'\\') result.pop_back();
  // Only paths containing "~1" are converted to the long form; -nospathconvert keeps them as
  // picked.
  if (result.find(L"~1") != std::wstring::npos && !s.parameter(L"-nospathconvert"))
    result = platform::longPathName(result);
  return result;
}

}  // namespace qx
