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

// Lines as a list control takes them from one text: a break ends a line
// (CR LF, CR or LF), so a break at the very end adds no empty item.
std::vector<std::wstring> textLines(std::wstring_view all) {
  std::vector<std::wstring> lines;
  std::wstring line;
  for (size_t i = 0; i < all.size(); ++i) {
    const wchar_t ch = all[i];
    if (ch != L'\r' && ch != L'\n') {
      line += ch;
      continue;
    }
    if (ch == L'\r' && i + 1 < all.size() && all[i + 1] == L'\n') ++i;
    lines.push_back(std::move(line));
    line.clear();
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

void prepareComboChoice(Session& s) {
  Choices& c = s.choices;
  c.comboVisible = s.script.readBool(L"Setup", L"CustomComboBox", false);
  if (!c.comboVisible) return;
  c.comboCaption = expandPlaceholders(s, languageVariant(s, s.script.readString(L"Setup", L"CustomComboBoxName")));
  // Split after expansion: a placeholder's value may itself hold line breaks.
  const std::wstring items = text::replaceAll(s.script.readString(L"Setup", L"CustomComboBoxItems"), L"##", L"\r\n");
  c.comboItems.clear();
  for (const std::wstring& item : textLines(expandPlaceholders(s, items)))
    c.comboItems.push_back(languageVariant(s, item));

  // The start item becomes the preset itself, so that later preparations
  // (a language reload, re-read variables) choose the same item.
  if (c.comboIndexPreset == -1) {
    const std::wstring defaultItem =
        expandPlaceholders(s, languageVariant(s, s.script.readString(L"Setup", L"CustomComboDefItem", L"-1")));
    c.comboIndexPreset = text::parseInt32(text::trim(defaultItem)).value_or(-1);
  }
  if (!c.comboItemPreset.empty()) {
    for (size_t i = 0; i < c.comboItems.size(); ++i) {
      if (text::equalsNoCase(c.comboItems[i], c.comboItemPreset)) {
        c.comboIndexPreset = static_cast<int>(i);
        break;
      }
    }
  }
  // New items clear the choice; a preset outside the list chooses none.
  const int preset = c.comboIndexPreset;
  c.comboIndex = preset >= 0 && static_cast<size_t>(preset) < c.comboItems.size() ? preset : -1;

  c.comboEnabled = true;
  const std::wstring variable = expandPlaceholders(s, L"<ENABLECOMBOBOX>");
  if (!text::equalsNoCase(variable, L"<ENABLECOMBOBOX>")) c.comboEnabled = variable.empty();
  // A preset locks the choice the setup made for the user.
  if (s.parameter(L"-enablecombobox")) c.comboEnabled = c.comboIndexPreset == -1;
  if (s.parameter(L"-disablecombobox") ||
      (s.updateMode && s.script.readBool(L"Setup", L"ComboBoxDisableOnUpgrade", false)))
    c.comboEnabled = false;
}

}  // namespace

void prepareTaskControls(Session& s) {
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
  prepareComboChoice(s);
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
