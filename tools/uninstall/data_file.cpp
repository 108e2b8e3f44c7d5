/*
 * Locates, decodes and reads the uninstall data file, and turns its numbered sections and
 * [General] keys into ordered values and a GeneralOptions record. loadDataFile sets Missing or
 * Unreadable itself. parseDataFile decodes the bytes, parses them, and sets NothingListed when
 * countItems, which sums sectionValues over every item section, finds nothing.
 */
#include "uninstall/data_file.h"

#include <algorithm>
#include <climits>

#include "core/encoding.h"
#include "core/text.h"
#include "platform/files.h"

namespace qx::uninstall {

std::wstring dataFilePathFor(std::wstring_view uninstallerPath) {
  const size_t slash = uninstallerPath.find_last_of(L"\\/");
  const size_t dot = uninstallerPath.rfind(L'.');
  const bool hasExtension = dot != std::wstring_view::npos && (slash == std::wstring_view::npos || dot > slash);
  return std::wstring(hasExtension ? uninstallerPath.substr(0, dot) : uninstallerPath) + L".ini";
}

DataFile parseDataFile(std::wstring path, std::string_view bytes) {
  DataFile data;
  data.path = std::move(path);
  // The setup writes UTF-8; a file without a mark is read as UTF-8 too.
  const auto decoded = encoding::decodeWithBom(bytes, [](std::string_view b) { return text::fromUtf8(b); });
  data.doc = IniDocument::parse(decoded.text);
  data.status = countItems(data.doc) == 0 ? DataStatus::NothingListed : DataStatus::Ok;
  return data;
}

DataFile loadDataFile(const std::wstring& path) {
  if (!platform::pathExists(path)) return DataFile{path, DataStatus::Missing, {}};
  const auto bytes = platform::readFileBytes(path);
  // A folder at the path counts as unreadable whatever the read returned.
  if (!bytes || platform::folderExists(path)) return DataFile{path, DataStatus::Unreadable, {}};
  return parseDataFile(path, *bytes);
}

std::vector<std::wstring> sectionValues(const IniDocument& doc, std::wstring_view section) {
  struct Numbered {
    long long number;
    std::wstring value;
  };
  std::vector<Numbered> items;
  std::vector<std::wstring> seen;
  for (const auto& entry : doc.entries(section)) {
    // A key written twice counts once, with its first value, as the document reads it.
    if (std::any_of(seen.begin(), seen.end(), [&](const auto& k) { return text::equalsNoCase(k, entry.key); }))
      continue;
    seen.push_back(entry.key);
    // A blank value is skipped after its key is marked as seen, so a later copy of that key cannot
    // bring it back.
    if (text::trim(entry.value).empty()) continue;
    const auto n = text::parseInt64(entry.key);
    // Keys that are not a number of 0 or more sort as LLONG_MAX, after every numbered key.
    // stable_sort keeps file order among equal numbers, so keys 10, 2, x, 1 give the values of 1,
    // 2, 10, x.
    items.push_back({n && *n >= 0 ? *n : LLONG_MAX, entry.value});
  }
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
  std::vector<std::wstring> values;
  values.reserve(items.size());
  for (auto& i : items) values.push_back(std::move(i.value));
  return values;
}

size_t countItems(const IniDocument& doc) {
  size_t n = 0;
  // Each section is deduplicated and sorted only to be counted.
  for (auto s : kItemSections) n += sectionValues(doc, s).size();
  return n;
}

GeneralOptions readGeneral(const IniDocument& doc) {
  // String options are trimmed; flags are false when the key is absent.
  const auto str = [&](std::wstring_view key) { return std::wstring(text::trim(doc.readString(section::kGeneral, key))); };
  const auto flag = [&](std::wstring_view key) { return doc.readBool(section::kGeneral, key, false); };
  GeneralOptions g;
  g.appName = str(L"AppName");
  g.guid = str(L"GUID");
  g.installDir = str(L"InstallDir");
  g.mainExe = str(L"MainExe");
  g.admin = flag(L"Admin");
  // AllUsers wins when present. Without it, CurrentUser=no means all users, and a missing
  // CurrentUser defaults to true, so a file with neither key gives false.
  g.allUsers = doc.readBool(section::kGeneral, L"AllUsers", !doc.readBool(section::kGeneral, L"CurrentUser", true));
  g.x64 = flag(L"x64");
  g.silentMode = flag(L"SilentMode");
  g.uninstallFull = flag(L"UninstallFull");
  g.uninstallRestart = flag(L"UninstallRestart");
  g.settingsCommand = str(L"UninstallSettingsCommand");
  g.uninstallUrl = str(L"UninstallURL");
  g.closeMainExe = flag(L"CloseMainExe");
  g.closeApp = str(L"CloseApp");
  g.closeAppName = str(L"CloseAppName");
  g.forceCloseApp = flag(L"ForceCloseApp");
  g.noCmdIfSilent = flag(L"NoCmdIfSilent");
  g.noCmdIfReinstall = flag(L"NoCmdIfReinstall");
  g.cmdNoHideIfSilent = flag(L"CmdNoHideIfSilent");
  g.dontAskUninstall = flag(L"DontAskUninstall");
  g.dontAskOnReinstall = flag(L"DontAskOnReinstall");
  g.dontInformOnReinstall = flag(L"DontInformOnReinstall");
  g.regAsmExe = str(L"RegAsmExe");
  return g;
}

}  // namespace qx::uninstall
