#include "wizard/task_choices.h"

#include <vector>

#include "core/list_entry.h"
#include "core/text.h"
#include "script/language.h"
#include "script/placeholders_engine.h"

namespace qx {

namespace {

bool pointsIntoStartMenu(std::wstring_view entry) {
  return text::containsNoCase(entry, L"PROGRAMGROUP>") || text::containsNoCase(entry, L"PROGRAMSMENU>") ||
         text::containsNoCase(entry, L"STARTMENU>");
}

// A <CheckBox> variable presets the custom box. Its meaning is inverted
// unless -altcheckbox: scripts written for either reading exist.
bool customCheckBoxInitialCheck(const Session& s) {
  bool checked = s.script.readBool(L"Setup", L"InfoCustomBoxReq", false);
  const int preset = s.choices.checkBoxPreset;
  if (preset != -1) {
    checked = s.parameter(L"-altcheckbox") ? preset == 1 : preset == 0;
    if (s.parameter(L"-inversecheckbox")) checked = !checked;
  }
  return checked;
}

bool yes(const Session& s, std::wstring_view field) { return text::equalsNoCase(expandPlaceholders(s, field), L"YES"); }

}  // namespace

void prepareTaskChoices(Session& s) {
  Choices& c = s.choices;
  for (const IniEntry& e : s.script.entries(L"Shortcuts")) {
    if (!c.desktopShortcutVisible && text::containsNoCase(e.value, L"DESKTOP>"))
      c.desktopShortcutVisible = c.desktopShortcut = true;
    if (!c.startMenuShortcutsVisible && pointsIntoStartMenu(e.value))
      c.startMenuShortcutsVisible = c.startMenuShortcuts = true;
  }
  if (s.script.sectionExists(L"Extensions")) c.associationsVisible = c.associations = true;
  if (s.script.readBool(L"Setup", L"LaunchOnStatup", false)) c.startupTaskVisible = c.startupTask = true;
  if (s.script.readBool(L"Setup", L"InfoCustomBox", false)) {
    c.customCheckBoxVisible = true;
    c.customCheckBox = customCheckBoxInitialCheck(s);
    c.customCheckBoxEnabled = customCheckBoxEnabled(s);
  }
  fillComponentList(s);
}

bool customCheckBoxEnabled(const Session& s) {
  bool enabled = s.script.readBool(L"Setup", L"InfoCustomBoxEnabled", true);
  const std::wstring variable = expandPlaceholders(s, L"<ENABLECHECKBOX>");
  if (!text::equalsNoCase(variable, L"<ENABLECHECKBOX>")) enabled = variable == L"0";
  if (s.parameter(L"-disablecheckbox")) enabled = false;
  if (s.parameter(L"-discheckboxifchecked")) enabled = !s.choices.customCheckBox;
  return enabled;
}

void fillComponentList(Session& s) {
  Choices& c = s.choices;
  c.componentsVisible = s.script.readBool(L"Setup", L"CustomComponents", false);
  if (!c.componentsVisible) return;
  c.components.clear();
  const size_t count = s.script.keyCount(L"Components");
  std::vector<ComponentChoice> items;
  for (size_t k = 0; k < count; ++k) {
    const std::wstring entry = s.script.readString(L"Components", text::fromUInt(k));
    if (entry.empty()) continue;
    std::vector<std::wstring> f = splitListEntry(entry);
    ComponentChoice item;
    item.text = expandPlaceholders(s, languageVariant(s, f[0]));
    // An entry too short to hold fields 4 and 5 stays enabled and unticked.
    if (f.size() >= 6) {
      item.enabled = yes(s, f[4]);
      std::vector<std::wstring> rest(f.begin() + 5, f.end());  // field 5 runs to the end
      item.checked = yes(s, joinListEntry(rest));
    }
    items.push_back(std::move(item));
  }
  c.components = std::move(items);
}

std::wstring associationsCaption(const Session& s) {
  std::wstring list;
  for (const IniEntry& e : s.script.entries(L"Extensions"))
    list += L" ." + e.value.substr(0, e.value.find(kListFieldSeparator)) + L",";
  if (!list.empty()) list.pop_back();
  return formatAndExpand(s, languageText(s, L"AdditionalTasks", 6), list);
}

}  // namespace qx
