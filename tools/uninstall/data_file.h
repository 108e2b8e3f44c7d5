#pragma once
// The uninstall data file beside the uninstaller: reading it, its numbered
// sections, and the [General] options that steer the removal.
#include <string>
#include <string_view>
#include <vector>

#include "core/ini.h"
#include "core/uninstall_sections.h"

namespace qx::uninstall {

namespace section = qx::uninstall_section;

// The sections that name things to remove (commands are not among them).
inline constexpr std::wstring_view kItemSections[] = {
    section::kFiles,      section::kFolders,    section::kRegistryKeys,  section::kRegistryValues,
    section::kIniValues,  section::kEnvironment, section::kFonts,        section::kActiveX,
    section::kAssemblies, section::kTypeLibraries, section::kScreenSavers};

enum class DataStatus {
  Ok,
  Missing,        // no file at the path
  Unreadable,     // there, but it cannot be read
  NothingListed,  // read, but it names nothing to remove
};

struct DataFile {
  std::wstring path;
  DataStatus status = DataStatus::Missing;
  IniDocument doc;
};

// The data file of an uninstaller: its path with the extension ".ini".
std::wstring dataFilePathFor(std::wstring_view uninstallerPath);

// UTF-8 (with or without a byte-order mark) or UTF-16 with its mark.
DataFile loadDataFile(const std::wstring& path);
DataFile parseDataFile(std::wstring path, std::string_view bytes);

// The non-empty values of a numbered section in the order of their numbers
// (keys that are no number follow in file order). An emptied entry is one the
// setup withdrew: it names nothing.
std::vector<std::wstring> sectionValues(const IniDocument& doc, std::wstring_view section);

// Everything the item sections list, counted.
size_t countItems(const IniDocument& doc);

struct GeneralOptions {
  std::wstring appName;
  std::wstring guid;
  std::wstring installDir;
  std::wstring mainExe;
  bool admin = false;
  // AllUsers; when the file lacks it, the opposite of CurrentUser.
  bool allUsers = false;
  bool x64 = false;
  bool silentMode = false;
  bool uninstallFull = false;
  bool uninstallRestart = false;
  std::wstring settingsCommand;
  std::wstring uninstallUrl;
  bool closeMainExe = false;
  std::wstring closeApp;
  std::wstring closeAppName;
  bool forceCloseApp = false;
  bool noCmdIfSilent = false;
  bool noCmdIfReinstall = false;
  bool cmdNoHideIfSilent = false;
  bool dontAskUninstall = false;
  bool dontAskOnReinstall = false;
  bool dontInformOnReinstall = false;
  std::wstring regAsmExe;
};
GeneralOptions readGeneral(const IniDocument& doc);

}  // namespace qx::uninstall
