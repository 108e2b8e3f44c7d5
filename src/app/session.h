#pragma once
// The run-wide state of one setup run. Every module takes the session (or the
// part of it it needs) as a parameter; there are no hidden globals.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/view.h"
#include "core/command_line.h"
#include "core/ini.h"

namespace qx {

class UninstallData;
struct InstallRun;

// The setup log: "Key=Value" lines in memory, written out by finishSession.
class SetupLog {
 public:
  void add(std::wstring line) { lines_.push_back(std::move(line)); }
  const std::vector<std::wstring>& lines() const { return lines_; }

 private:
  std::vector<std::wstring> lines_;
};

// Where the two archives lie and how large the payload is.
struct PackageSizes {
  uint32_t engineSize = 0;  // offset of the data archive
  uint32_t dataArchiveSize = 0;
  int64_t totalSize = 0;
  int64_t sourceSize = 0;
  int64_t addonSize = 0;
  // What the installation needs: the total size until the component choice
  // recomputes it from the checked components.
  int64_t requiredSpace = 0;
};

// The available languages (the language list `ComboLng`) and the loaded table.
struct LanguageState {
  std::vector<std::wstring> names;  // language names, file names without "qx.lng"
  int selected = -1;                // index into names, -1 when nothing is selected
  IniDocument table;                // the selected language file
  bool loaded = false;
  std::wstring appNameVersion;      // <APPNAMEVERSION> as composed when the language was applied

  std::wstring selectedName() const { return selected >= 0 ? names[static_cast<size_t>(selected)] : std::wstring(); }
};

// Facts about the machine, found once at start-up.
struct WindowsFacts {
  std::wstring name = L"Windows Unknow";  // the spelling is part of the format: scripts test [Setup] keys by it
  std::wstring versionText;               // "10.0"
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  bool server = false;
  std::wstring shortName = L"0";          // "10", "8.1", "2019", "2008 R2"
  bool is64 = false;
  bool admin = false;
  long lastFoundProcessId = -1;
};

// One entry of the component list (`CheckListBox1`).
struct ComponentChoice {
  std::wstring text;
  bool checked = false;
  bool enabled = true;
};

// The user's choices. The wizard is a view that edits them; the installation
// run, the placeholders and silent mode read them. Nothing outside the wizard
// touches a window.
struct Choices {
  std::wstring installDir;           // destination field `EInstallDir`
  bool installDirLocked = false;
  bool allUsers = true;              // install scope
  bool scopeChoiceVisible = false;   // the scope choice `RadioGroup2` is offered
  bool scopeLocked = false;
  std::wstring programGroup;         // program group name (Start menu folder)
  std::wstring queryText;            // `EQueryText`
  std::wstring queryCustom;          // `ECustomInfo`
  bool customCheckBox = false;       // `CheckAddTask`
  std::vector<std::wstring> comboItems;  // `ComboBox2`
  int comboIndex = -1;
  // Presets of the custom controls given by script variables.
  int checkBoxPreset = -1;
  int comboIndexPreset = -1;
  std::wstring comboItemPreset;
  // The custom drop-down list (`GroupBox2` with `ComboBox2`) of the destination page.
  bool comboVisible = false;
  bool comboEnabled = true;
  std::wstring comboCaption;         // the script's question, also the message when nothing is chosen
  // The user has typed into the name or the custom field: the destination
  // page then computes its default folder again, as it may be built from them.
  bool userInfoEdited = false;
  // The name field `EQueryText` and the custom field `ECustomInfo` as the
  // last set-up of their page left them: the page's checks skip a hidden
  // field and may let a disabled one pass.
  bool queryTextVisible = false;
  bool queryTextEnabled = true;
  bool queryCustomVisible = false;
  bool queryCustomEnabled = true;
  bool componentsVisible = false;    // the components group box `GroupBox4` is shown
  std::vector<ComponentChoice> components;
  // Additional tasks (`CheckDesktop`, `CheckPrograms`, `CheckStartup`,
  // `CheckAssociate`): whether each box is offered and whether it is ticked.
  bool desktopShortcutVisible = false;
  bool desktopShortcut = false;
  bool startMenuShortcutsVisible = false;
  bool startMenuShortcuts = false;
  bool customCheckBoxVisible = false;
  bool customCheckBoxEnabled = true;
  bool startupTaskVisible = false;
  bool startupTask = false;
  bool associationsVisible = false;
  bool associations = false;
  // Finish page.
  bool launchFile = false;
  bool customAction = false;
  bool restart = false;
};

// An installation of the same product found on the machine.
struct InstalledCopy {
  std::wstring keyName;      // name of its uninstall registry key: the GUID, or GUID + "_qx" + n
  std::wstring version;      // its DisplayVersion
  std::wstring uninstaller;  // its UninstallString, when that file exists
  bool forAllUsers = true;   // found under HKEY_LOCAL_MACHINE
};

struct Session {
  Session() = default;
  // `view` may point into the session itself: it is never copied or moved.
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  CommandLine commandLine;
  std::wstring programPath;      // the running setup package

  std::wstring userTempFolder;   // the user's temporary folder, no trailing backslash
  std::wstring setupTempFolder;  // QXTMPn inside it; empty until chosen
  IniDocument script;
  bool scriptLoaded = false;
  PackageSizes sizes;
  LanguageState language;
  WindowsFacts windows;
  Choices choices;

  // Script variables: "name?value" lines in the order of definition; the name
  // includes its angle brackets.
  std::vector<std::wstring> variables;

  SetupLog log;
  std::wstring privateFontPath;  // a font loaded for the wizard, released before clean-up

  // The wizard window as the rest of the engine sees it; never null.
  WizardView* view = &noView;
  WizardView noView;
  int currentPage = 0;           // wizard page shown; 0 until the start-up sequence completes
  bool pageEnabled[11] = {};     // pages 1 to 10 of the wizard
  bool firstActivationPending = true;

  // Run-wide flags.
  bool silent = false;
  bool package64 = false;        // [Setup] SystemType = 1: 64-bit registry view and folders
  bool updateMode = false;
  bool completedWithError = false;
  bool installationCompleted = false;
  bool saveLogOnError = false;
  bool recordForUninstall = false;
  bool checksPending = true;     // the preparation step has not run yet
  bool cancelRequested = false;  // the user asked to cancel the installation
  bool haltRequested = false;    // a command asked the whole setup to stop
  bool stopRequested = false;    // a command asked the current wizard stage to stop
  // File-system redirection of the setup's thread, while it is switched off:
  // the state to restore. One value for the whole run, shared by the
  // preparation step, the command stages, the installation run and the
  // WOW64OFF/WOW64ON commands, so that whichever restores it undoes the
  // switch made by any of them. Empty while redirection is as it was.
  std::optional<void*> fsRedirection;
  std::wstring uninstallFileName = L"Uninstall.exe";
  std::wstring lastExitCode = L"-1";  // exit code of the last program waited for, as text
  std::wstring extraValue;            // <EXTRAVAR>
  std::wstring startingUser;          // /U: profile folder name of the user who started a relaunch
  std::wstring programGroupPath;      // full path of the program group folder
  std::wstring mainExecutable;        // full path of the product's main executable
  std::wstring regAsmExe;             // the .NET assembly registration tool found for this run
  std::wstring externalDataFile;      // an external data archive found or chosen before the run
  InstalledCopy installed;
  bool hideFileNames = false;         // do not show the names of the files being copied
  // The INI file whose last write failed: its further entries are skipped, so
  // that one unwritable file is reported once. Empty when none.
  std::wstring lastFailedIniFile;

  // The uninstall data and the shared state of the installation run; empty outside the run.
  std::shared_ptr<UninstallData> uninstall;
  std::shared_ptr<InstallRun> installRun;

  bool parameter(std::wstring_view name) const { return setupParameterPresent(script, name); }
};

}  // namespace qx
