#include "core/placeholders.h"

#include <array>

#include "core/text.h"

namespace qx {

namespace {

constexpr std::array<std::wstring_view, builtin::kCount> kNames = {
    L"<PROGRAMFILES>",      L"<COMMONFILES>",    L"<WINDOWSDIR>",      L"<SYSTEMDIR>",
    L"<TEMPDIR>",           L"<FONTSDIR>",       L"<MYDOCUMENTS>",     L"<SYSTEMDRIVE>",
    L"<CURRENTDIR>",        L"<INSTALLDIR>",     L"<SENTTO>",          L"<FAVORITES>",
    L"<COMMONFAVORITES>",   L"<TEMPLATES>",      L"<APPDATA>",         L"<LOCALSETTINGS>",
    L"<USERPROFILE>",       L"<DESKTOP>",        L"<STARTMENU>",       L"<PROGRAMSMENU>",
    L"<STARTUP>",           L"<COMMONDESKTOP>",  L"<COMMONSTARTMENU>", L"<COMMONPROGRAMSMENU>",
    L"<COMMONSTARTUP>",     L"<PROGRAMGROUP>",   L"<QUICKLAUNCH>",     L"<APPNAME>",
    L"<APPVERSION>",        L"<COMPANYNAME>",    L"<WEBSITE>",         L"<SUPPORTLINK>",
    L"<QUERYTEXT>",         L"<QUERYCUSTOM>",    L"<DATE>",            L"<LOCALAPPDATA>",
    L"<COMMONAPPDATA>",     L"<COMMONMYDOCUMENTS>", L"<COMMONTEMPLATES>", L"<ALLUSERPROFILE>",
    L"<CUSTOMUSERINFO>",    L"<LANGUAGE>",       L"<LNG>",             L"<LNGID>",
    L"<SETUPTEMPDIR>",      L"<SYSTEMLNGID>",    L"<BUILDDATE>",       L"<SETUPEXE>",
    L"<PROGRAMFILES64>",    L"<INSTALLDRIVE>",   L"<SYSTEMDIR64>",     L"<PROGRAMFILES86>",
    L"<USERPROFILENAME>",   L"<GUID>",           L"<MYPICTURES>",      L"<MYMUSIC>",
    L"<COMMONPICTURES>",    L"<COMMONMUSIC>",    L"<COMMONDOCUMENTS>", L"<FORMATDATE>",
    L"<SETUPFILE>",         L"<MAINEXECUTABLE>", L"<WINDOWS>",         L"<WINDOWSVERSION>",
    L"<APPNAMEVERSION>",    L"<REGASMEXE>",      L"<NEWGUID>",         L"<EXTRAVAR>",
    L"<CUSTOMCHECKBOX>",    L"<WIN64BIT>",       L"<COMBOBOX>",        L"<COMBOBOXINDEX>",
    L"<ADMIN>",             L"<ALLUSERS>",       L"<WINVERMAJ>",       L"<WINVERMIN>",
    L"<WINVERBUILD>",       L"<WINVERSERVER>",   L"<CHECKBOX>",        L"<UPGRADE>",
    L"<BITNESS>",           L"<WIN>",
};

// No script needs more: forms only nest when an inner one comes later in the
// GETDIRX, GETNAMEX, GETVERX order, and <APPVERSION> adds one level. The limits
// keep values that contain forms (a variable holding "GETDIRX[<V>]") from
// multiplying the work; a form past them stays in the text as written.
constexpr int kMaxNesting = 8;
constexpr int kMaxNestedExpansions = 64;

constexpr std::wstring_view kComponentPrefix = L"<COMPONENT";

bool isPathDelimiter(wchar_t c) { return c == L'\\' || c == L':'; }

// Replaces every occurrence, without regard to case, unless the text would
// grow past kMaxExpansionLength. False when the replacement was not made.
bool replaceEvery(std::wstring& text, std::wstring_view from, std::wstring_view to) {
  if (from.empty()) return false;
  if (to.size() > from.size()) {
    size_t count = 0;
    for (size_t at = text::findNoCase(text, from); at != std::wstring::npos;
         at = text::findNoCase(text, from, at + from.size()))
      ++count;
    if (count == 0) return true;
    const size_t growth = to.size() - from.size();
    if (text.size() > kMaxExpansionLength || count > (kMaxExpansionLength - text.size()) / growth) return false;
  }
  text = text::replaceAllNoCase(text, from, to);
  return true;
}

class Expander {
 public:
  explicit Expander(PlaceholderSource& source) : source_(source) {}

  std::wstring expand(std::wstring_view input) {
    if (input.empty()) return {};
    std::wstring text = text::replaceAll(input, L"<#>", L"\r\n");
    if (text.find(L'<') == std::wstring::npos && text.find(L'[') == std::wstring::npos) return text;

    if (source_.customComponents()) componentFlag(text);

    if (text.find(L'[') != std::wstring::npos) {
      form(text, L"GETDIRX[", [](std::wstring_view v) { return pathFolderPart(v); });
      form(text, L"GETNAMEX[", [](std::wstring_view v) { return pathNamePart(v); });
      form(text, L"GETVERX[", [this](std::wstring_view v) { return source_.versionForm(v); });
    }

    if (text::containsNoCase(text, L"<EXITCODE>")) replaceEvery(text, L"<ExitCode>", source_.lastExitCode());

    if (text.find(L'<') == std::wstring::npos) return text;
    variables(text);
    if (text.find(L'<') == std::wstring::npos) return text;
    builtIns(text);
    environmentReference(text);
    return text;
  }

  std::optional<std::wstring> value(int number) {
    // <APPVERSION> is expanded without itself, so a version that names itself
    // (directly or through a variable) keeps the placeholder instead of recursing.
    if (number == builtin::kAppVersion && expandingAppVersion_) return std::nullopt;
    std::optional<std::wstring> v = source_.builtInValue(number);
    if (!v) return std::nullopt;
    if (number == builtin::kAppVersion) {
      expandingAppVersion_ = true;
      v = nested(*v);
      expandingAppVersion_ = false;
      if (!v) return std::nullopt;
    }
    return withoutTrailingBackslash(std::move(*v));
  }

 private:
  std::optional<std::wstring> nested(std::wstring_view text) {
    if (depth_ >= kMaxNesting || nestedLeft_ <= 0) return std::nullopt;
    --nestedLeft_;
    ++depth_;
    std::wstring r = expand(text);
    --depth_;
    return r;
  }

  // Only the first "<COMPONENTn>" token of the text is handled per call.
  void componentFlag(std::wstring& text) {
    const size_t start = text::findNoCase(text, kComponentPrefix);
    if (start == std::wstring::npos) return;
    const size_t end = text.find(L'>', start + kComponentPrefix.size());
    if (end == std::wstring::npos) return;
    const std::wstring_view middle =
        std::wstring_view(text).substr(start + kComponentPrefix.size(), end - start - kComponentPrefix.size());
    const int n = text::parseInt32(middle).value_or(-1);
    if (n < 1 || n > source_.componentCount()) return;
    const std::wstring token = text.substr(start, end - start + 1);
    replaceEvery(text, token, flagText(source_.componentTicked(n)));
  }

  // The opening text is found with its case as written; the whole form is then
  // replaced wherever it occurs in any case. An unclosed form stays.
  template <typename Result>
  void form(std::wstring& text, std::wstring_view opening, Result result) {
    const size_t open = text.find(opening);
    if (open == std::wstring::npos) return;
    const size_t innerStart = open + opening.size();
    const size_t close = text.find(L']', innerStart);
    if (close == std::wstring::npos) return;
    const std::wstring inner = text.substr(innerStart, close - innerStart);
    const std::optional<std::wstring> expanded = nested(inner);
    if (!expanded) return;
    const std::wstring value = result(*expanded);
    std::wstring whole(opening);
    whole += inner;
    whole += L']';
    replaceEvery(text, whole, value);
  }

  // Walked from the last definition to the first, so a later definition wins
  // over an earlier one of the same name, and any variable over a built-in.
  void variables(std::wstring& text) {
    const std::vector<std::wstring>& list = source_.variables();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      const size_t mark = it->find(L'?');
      if (mark == std::wstring::npos || mark == 0) continue;
      const std::wstring_view line(*it);
      const std::wstring_view name = line.substr(0, mark);
      if (text::containsNoCase(text, name)) replaceEvery(text, name, line.substr(mark + 1));
    }
  }

  // Which built-ins to compute is decided on the text as it is before any of
  // them is inserted: a placeholder that only an inserted value brings in stays.
  void builtIns(std::wstring& text) {
    const std::wstring before = text;
    for (int n = 1; n <= builtin::kCount; ++n) {
      const std::wstring_view name = kNames[static_cast<size_t>(n - 1)];
      if (!text::containsNoCase(before, name)) continue;
      if (std::optional<std::wstring> v = value(n)) replaceEvery(text, name, *v);
    }
  }

  // Only the first "<%NAME%>" of the text is handled per call.
  void environmentReference(std::wstring& text) {
    const size_t open = text.find(L"<%");
    if (open == std::wstring::npos) return;
    const size_t close = text.find(L"%>", open + 2);
    if (close == std::wstring::npos) return;
    const std::wstring name = text.substr(open + 2, close - open - 2);
    replaceEvery(text, L"<%" + name + L"%>", source_.environmentValue(name));
  }

  PlaceholderSource& source_;
  int depth_ = 0;
  int nestedLeft_ = kMaxNestedExpansions;
  bool expandingAppVersion_ = false;
};

}  // namespace

std::wstring_view builtInName(int number) {
  if (number < 1 || number > builtin::kCount) return {};
  return kNames[static_cast<size_t>(number - 1)];
}

int builtInNumber(std::wstring_view name) {
  for (int n = 1; n <= builtin::kCount; ++n)
    if (text::equalsNoCase(kNames[static_cast<size_t>(n - 1)], name)) return n;
  return 0;
}

std::wstring expandPlaceholders(PlaceholderSource& source, std::wstring_view text) {
  return Expander(source).expand(text);
}

std::optional<std::wstring> builtInValue(PlaceholderSource& source, int number) {
  if (number < 1 || number > builtin::kCount) return std::nullopt;
  return Expander(source).value(number);
}

std::optional<std::wstring> formatOneText(std::wstring_view format, std::wstring_view argument) {
  std::wstring out;
  bool used = false;
  size_t i = 0;
  // Decimal digits at `at` (capped: widths beyond any text are meaningless); `at` moves past them.
  const auto digits = [&](size_t& at) {
    size_t n = 0;
    while (at < format.size() && format[at] >= L'0' && format[at] <= L'9') {
      if (n < 100000) n = n * 10 + static_cast<size_t>(format[at] - L'0');
      ++at;
    }
    return n;
  };
  while (i < format.size()) {
    const size_t pct = format.find(L'%', i);
    if (pct == std::wstring_view::npos) {
      out.append(format.substr(i));
      break;
    }
    out.append(format.substr(i, pct - i));
    size_t at = pct + 1;
    if (at < format.size() && format[at] == L'%') {
      out += L'%';
      i = at + 1;
      continue;
    }
    // "%" [index ":"] ["-"] [width] ["." precision] "s"
    bool indexed = false;
    const size_t start = at;
    size_t width = digits(at);
    bool haveWidth = at > start;
    if (haveWidth && at < format.size() && format[at] == L':') {
      if (width != 0) return std::nullopt;
      indexed = true;
      ++at;
      haveWidth = false;
    }
    bool left = false;
    if (!haveWidth) {
      if (at < format.size() && format[at] == L'-') {
        left = true;
        ++at;
      }
      width = digits(at);
    }
    bool limited = false;
    size_t precision = 0;
    if (at < format.size() && format[at] == L'.') {
      ++at;
      limited = true;
      precision = digits(at);
    }
    if (at >= format.size() || (format[at] != L's' && format[at] != L'S')) return std::nullopt;
    if (used && !indexed) return std::nullopt;
    used = true;
    std::wstring_view arg = argument;
    if (limited && precision < arg.size()) arg = arg.substr(0, precision);
    const size_t pad = width > arg.size() ? width - arg.size() : 0;
    if (!left) out.append(pad, L' ');
    out.append(arg);
    if (left) out.append(pad, L' ');
    i = at + 1;
  }
  return out;
}

std::wstring formatAndExpand(PlaceholderSource& source, std::wstring_view format, std::wstring_view argument) {
  const std::optional<std::wstring> formatted = formatOneText(format, argument);
  return expandPlaceholders(source, formatted ? std::wstring_view(*formatted) : format);
}

std::wstring withoutTrailingBackslash(std::wstring value) {
  if (!value.empty() && value.back() == L'\\') value.pop_back();
  return value;
}

std::wstring pathFolderPart(std::wstring_view path) {
  size_t end = path.find_last_of(L"\\:");
  if (end == std::wstring_view::npos) return {};
  // The backslash after a drive ("C:\") or a server prefix ("\\") stays.
  if (path[end] == L'\\' && end > 0 && !isPathDelimiter(path[end - 1])) return std::wstring(path.substr(0, end));
  return std::wstring(path.substr(0, end + 1));
}

std::wstring pathNamePart(std::wstring_view path) {
  const size_t end = path.find_last_of(L"\\:");
  return std::wstring(end == std::wstring_view::npos ? path : path.substr(end + 1));
}

std::wstring mapToStartingUser(std::wstring_view folder, std::wstring_view profileFolder,
                               std::wstring_view startingUser) {
  const std::wstring name = pathNamePart(profileFolder);
  if (name.empty()) return std::wstring(folder);
  // Where the folder lies in the profile, the profile's own component is the one to change.
  if (text::startsWithNoCase(folder, profileFolder) &&
      (folder.size() == profileFolder.size() || folder[profileFolder.size()] == L'\\')) {
    const size_t at = profileFolder.size() - name.size();
    return std::wstring(folder.substr(0, at)) + std::wstring(startingUser) +
           std::wstring(folder.substr(profileFolder.size()));
  }
  // A folder moved out of the profile: the first component that is the name.
  size_t start = 0;
  while (start <= folder.size()) {
    size_t end = folder.find(L'\\', start);
    if (end == std::wstring_view::npos) end = folder.size();
    if (text::equalsNoCase(folder.substr(start, end - start), name))
      return std::wstring(folder.substr(0, start)) + std::wstring(startingUser) + std::wstring(folder.substr(end));
    start = end + 1;
  }
  return std::wstring(folder);
}

}  // namespace qx
