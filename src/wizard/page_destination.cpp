// The destination page: the installation folder, the install scope, the
// custom drop-down list and the component list.
#include "platform/win.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "script/language.h"
#include "script/placeholders_engine.h"
#include "script/variables.h"
#include "wizard/control_ids.h"
#include "wizard/destination.h"
#include "wizard/destination_page.h"
#include "wizard/layout.h"
#include "wizard/space.h"
#include "wizard/wizard.h"

namespace qx::wizard {

namespace {

// The vertical gap between stacked group boxes on the destination page, in design pixels.
constexpr int kGap = 6;
constexpr int kPageHeight = 240;  // the page body P4

// A rectangle in design pixels, relative to the page body P4.
struct Box {
  int x, y, w, h;
  int bottom() const { return y + h; }
};

// Reads a control's design rectangle from the layout table, so every layout starts from the same
// figures; an id without a spec yields an all-zero box.
Box designOf(int controlId) {
  const ControlSpec* spec = findSpec(controlId);
  return spec ? Box{spec->x, spec->y, spec->w, spec->h} : Box{};
}

}  // namespace

// Fills the destination page from the choices model, then shows the page. The fills come first
// because they set the visibility that layOutDestination reads back from the window. The required
// space is recalculated before showSpace displays it.
void Wizard::prepareDestination() {
  Choices& c = s_.choices;
  if (c.scopeChoiceVisible) {
    // Item0 stands for the current user and Item1 for all users. The checks below and the command
    // handler's reading of Item1 depend on that order.
    window_.setText(id::RadioGroup2, text(L"AdditionalTasks", 10));
    window_.setText(id::RadioGroup2Item0, text(L"AdditionalTasks", 12));
    window_.setText(id::RadioGroup2Item1, text(L"AdditionalTasks", 11));
  }
  for (int ctl : {id::RadioGroup2, id::RadioGroup2Item0, id::RadioGroup2Item1})
    window_.setVisible(ctl, c.scopeChoiceVisible);
  window_.setChecked(id::RadioGroup2Item0, !c.allUsers);
  window_.setChecked(id::RadioGroup2Item1, c.allUsers);
  // A locked scope leaves the radios visible but disabled, so the user sees the choice and cannot
  // change it.
  window_.setEnabled(id::RadioGroup2Item0, !c.scopeLocked);
  window_.setEnabled(id::RadioGroup2Item1, !c.scopeLocked);

  // A default folder built from the user's input follows that input.
  if (!c.installDirLocked && c.userInfoEdited) computeInstallDir(s_);
  window_.setText(id::Text1, text(L"DestinationFolder", 0));
  window_.setText(id::Text2, text(L"DestinationFolder", 1));
  window_.setText(id::Label10, text(L"DestinationFolder", 2));
  window_.setText(id::GroupBox1, text(L"DestinationFolder", 4));
  window_.setText(id::Button4, text(L"Buttons", 7));
  window_.setText(id::EInstallDir, c.installDir);
  window_.setEnabled(id::EInstallDir, !c.installDirLocked);
  // A locked folder is still shown, but its field and the Browse button are disabled.
  window_.setEnabled(id::Button4, !c.installDirLocked);

  fillComboBox();
  fillComponentList();
  // The required space is recomputed from the component checks only while the component list is
  // shown.
  if (c.componentsVisible) recalculateRequiredSpace(s_);
  showSpace();
  // The layout runs after the fills because it reads from the window, not the model, which groups
  // are visible.
  layOutDestination();
  showBodyPage(id::P4);
  window_.focus(id::BtnNext);
}

// The free space is measured for the model's folder, not for the field's current text.
void Wizard::showSpace() {
  window_.setText(id::LSpaceRequired, requiredSpaceText(s_));
  window_.setText(id::LSpaceFree, freeSpaceText(s_));
}

// Rebuilds the drop-down list from comboItems on every visit, so items are never added twice. A
// comboIndex of -1 leaves nothing selected.
void Wizard::fillComboBox() {
  const Choices& c = s_.choices;
  window_.setVisible(id::GroupBox2, c.comboVisible);
  window_.setVisible(id::ComboBox2, c.comboVisible);
  if (!c.comboVisible) return;
  window_.setText(id::GroupBox2, c.comboCaption);
  HWND combo = window_.control(id::ComboBox2);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (const std::wstring& item : c.comboItems)
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(c.comboIndex), 0);
  window_.setEnabled(id::ComboBox2, c.comboEnabled);
}

// fillingComponents_ stays raised while the items are inserted, so onComponentListNotify neither
// vetoes nor records the check changes that the fill itself causes. Because of this, greyed items
// still get their checks from the model.
void Wizard::fillComponentList() {
  const Choices& c = s_.choices;
  for (int ctl : {id::GroupBox4, id::CheckListBox1, id::LCDesc}) window_.setVisible(ctl, c.componentsVisible);
  if (!c.componentsVisible) return;
  window_.setText(id::GroupBox4, expandPlaceholders(s_, languageVariant(s_, s_.script.readString(L"Setup", L"CustomComponentsText"))));
  window_.setText(id::LCDesc, expandPlaceholders(s_, languageVariant(s_, s_.script.readString(L"Setup", L"CustomComponentsDesc"))));
  HWND list = window_.control(id::CheckListBox1);
  fillingComponents_ = true;
  ListView_DeleteAllItems(list);
  for (size_t k = 0; k < c.components.size(); ++k) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(k);
    item.pszText = const_cast<wchar_t*>(c.components[k].text.c_str());
    const int index = ListView_InsertItem(list, &item);
    // The check is set through the index the insert returns.
    ListView_SetCheckState(list, index, c.components[k].checked);
  }
  fillingComponents_ = false;
}

// Stacks the page's groups, starting from their design places, according to which groups are
// visible. When scope, drop-down list and components are all shown, the scope box shrinks and puts
// its radios side by side, the folder box loses its free-space line and the components take what
// is left. Otherwise the groups follow the folder box with kGap between them.
void Wizard::layOutDestination() {
  const bool scope = window_.visible(id::RadioGroup2);
  const bool combo = window_.visible(id::GroupBox2);
  const bool components = window_.visible(id::GroupBox4);
  // The introductory label is shown only when no optional group is, because the scope and list
  // boxes can take its place at the top.
  window_.setVisible(id::Label10, !scope && !combo && !components);

  // Every showing starts from the design, so that the page can be laid out again.
  Box radio = designOf(id::RadioGroup2), folder = designOf(id::GroupBox1), list = designOf(id::GroupBox2),
      parts = designOf(id::GroupBox4);
  // The drop-down's offset inside its group, 159 - 141 = 18 in the design.
  int comboTop = designOf(id::ComboBox2).y - list.y;
  bool twoColumns = false;
  bool freeSpaceShown = true;

  if (scope && combo && components) {
    radio.h = 35;
    twoColumns = true;
    folder.y = radio.bottom() + kGap;
    freeSpaceShown = false;
    // The folder box now ends below the required-space line: 104 - 56 + 13 + 6 = 67 high, from y
    // 41 (35 + 6) to 108.
    folder.h = designOf(id::LSpaceRequired).y - designOf(id::GroupBox1).y + designOf(id::LSpaceRequired).h + kGap;
    list.y = folder.bottom() + kGap;
    comboTop = 16;
    list.h = comboTop + designOf(id::ComboBox2).h + kGap;
    // The list box runs from 114 to 157 (16 + 21 + 6 = 43 high), so the components start at 163
    // and get 240 - 163 = 77.
    parts.y = list.bottom() + kGap;
    parts.h = kPageHeight - parts.y;
  } else {
    // The folder box moves up to the top only when the scope box is hidden and the components need
    // the room.
    if (!scope && components) folder.y = 2;
    int last = folder.bottom();
    if (combo) {
      list.y = last + kGap;
      last = list.bottom();
    }
    if (components) {
      parts.y = last + kGap;
      // With scope and components but no list, the folder box stays at 56 to 143, and the
      // components go to 149 with 240 - 2 - 149 = 89.
      parts.h = kPageHeight - 2 - parts.y;
    }
    // When the list is the only optional group, it takes the scope box's place at y 0, above the
    // folder box, and replaces the y set just above.
    if (!scope && !components && combo) list.y = radio.y;
  }

  window_.place(id::RadioGroup2, radio.x, radio.y, radio.w, radio.h);
  const Box item0 = designOf(id::RadioGroup2Item0), item1 = designOf(id::RadioGroup2Item1);
  if (twoColumns) {
    // Side by side, each radio gets half of Item0's design width (404 / 2 = 202) at Item0's offset
    // inside the group, moved with the group's top.
    const int half = item0.w / 2;
    window_.place(id::RadioGroup2Item0, item0.x, radio.y + item0.y - designOf(id::RadioGroup2).y, half, item0.h);
    window_.place(id::RadioGroup2Item1, item0.x + half, radio.y + item0.y - designOf(id::RadioGroup2).y, half,
                  item1.h);
  } else {
    // Otherwise both radios return to their design places, which undoes a side-by-side layout from
    // an earlier visit.
    window_.place(id::RadioGroup2Item0, item0.x, item0.y, item0.w, item0.h);
    window_.place(id::RadioGroup2Item1, item1.x, item1.y, item1.w, item1.h);
  }
  // Group members keep their places inside their group; in the component
  // group the description stays at the bottom and the list takes the height
  // the group gained or lost.
  const auto placeGroup = [&](int group, const Box& box) {
    const Box design = designOf(group);
    // How much the group gained or lost. In the crowded layout the component box is 77 high
    // against 90, so grown is -13: the list shrinks from 45 to 32, and the description goes from
    // 217 - 149 + 163 = 231 up to 218.
    const int grown = box.h - design.h;
    window_.place(group, box.x, box.y, box.w, box.h);
    for (const ControlSpec& spec : windowLayout()) {
      if (spec.group != group) continue;
      int y = spec.y - design.y + box.y;
      int h = spec.h;
      // The drop-down's top comes from comboTop, 16 in the crowded layout and 18 otherwise,
      // instead of its design offset.
      if (spec.id == id::ComboBox2) y = box.y + comboTop;
      if (spec.id == id::CheckListBox1) h += grown;
      if (spec.id == id::LCDesc) y += grown;
      // Members keep their design x and width; only y changes, plus the height of the component
      // list.
      window_.place(spec.id, spec.x, y, spec.w, h);
    }
  };
  placeGroup(id::GroupBox1, folder);
  placeGroup(id::GroupBox2, list);
  placeGroup(id::GroupBox4, parts);
  // The free-space line is hidden in the crowded layout because it would land at y 107 to 120,
  // below the folder box's bottom at 108.
  window_.setVisible(id::LSpaceFree, freeSpaceShown);
}

bool Wizard::destinationPageValid() {
  const DestinationVerdict verdict = validateDestination(s_);
  // The trimmed folder goes back into the field whatever the verdict.
  window_.setText(id::EInstallDir, s_.choices.installDir);
  switch (verdict) {
    case DestinationVerdict::Valid:
      return true;
    case DestinationVerdict::StayOnFolder:
      window_.focus(id::EInstallDir);
      break;
    case DestinationVerdict::StayOnCombo:
      window_.focus(id::ComboBox2);
      break;
    case DestinationVerdict::Stay:
      break;
  }
  // On every stay the free-space text is refreshed for the model's current folder.
  window_.setText(id::LSpaceFree, freeSpaceText(s_));
  return false;
}

void Wizard::onDestinationCommand(int controlId, int code) {
  Choices& c = s_.choices;
  switch (controlId) {
    case id::EInstallDir:
      // The model follows each edit of the folder field, so the checks and the space texts use
      // what the user typed.
      if (code == EN_CHANGE) c.installDir = window_.text(id::EInstallDir);
      break;
    case id::RadioGroup2Item0:
    case id::RadioGroup2Item1:
      // Only the user's choice on this page counts, not one made from code.
      if (code != BN_CLICKED || s_.currentPage != 6) break;
      // The scope is read from Item1, which is checked for all users. chooseScope may replace the
      // folder, so the field and the free space are refreshed.
      chooseScope(s_, window_.checked(id::RadioGroup2Item1));
      window_.setText(id::EInstallDir, c.installDir);
      window_.setText(id::LSpaceFree, freeSpaceText(s_));
      break;
    case id::Button4: {
      if (code != BN_CLICKED) break;
      // The field is normalised and shown that way before the dialog opens, and it stays so even
      // when the user cancels.
      const std::wstring current = browseStart(window_.text(id::EInstallDir));
      window_.setText(id::EInstallDir, current);
      const std::wstring picked = browseForFolder(s_, current, false);
      // SelectFolderMode defaults to 0, which appends the current folder's last name to the pick.
      if (auto folder = browsedFolder(current, picked, s_.script.readInteger(L"Setup", L"SelectFolderMode", 0))) {
        window_.setText(id::EInstallDir, *folder);
        window_.setText(id::LSpaceFree, freeSpaceText(s_));
        window_.focus(id::BtnNext);
      }
      break;
    }
    case id::ComboBox2:
      if (code != CBN_SELCHANGE) break;
      // CB_GETCURSEL returns -1 when nothing is selected, and the leave-page check treats that as
      // no choice.
      c.comboIndex = static_cast<int>(SendMessageW(window_.control(id::ComboBox2), CB_GETCURSEL, 0, 0));
      // A default folder built from the choice follows it (and replaces a typed one).
      if (s_.script.readBool(L"Setup", L"ComboBoxUpdateInstallDir", false)) {
        // computeInstallDir also rereads MainExe from the script.
        computeInstallDir(s_);
        window_.setText(id::EInstallDir, c.installDir);
      }
      break;
    default:
      break;
  }
}

// Vetoes check changes on greyed items and copies the user's check changes into the model together
// with the required space. It also shows the description of a newly selected item and draws greyed
// items in the grey text colour.
LRESULT Wizard::onComponentListNotify(const NMHDR& header) {
  std::vector<ComponentChoice>& items = s_.choices.components;
  switch (header.code) {
    case LVN_ITEMCHANGING: {
      // A greyed item keeps its check.
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
      const bool checkChanges = (change.uChanged & LVIF_STATE) &&
                                ((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK) != 0;
      const size_t k = static_cast<size_t>(change.iItem);
      // Returning TRUE vetoes the change. During a fill every change is allowed.
      if (!fillingComponents_ && checkChanges && k < items.size() && !items[k].enabled) return TRUE;
      return FALSE;
    }
    case LVN_ITEMCHANGED: {
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
      const size_t k = static_cast<size_t>(change.iItem);
      // Changes made during a fill, changes to rows outside the model and changes that do not
      // touch the state are all ignored.
      if (fillingComponents_ || k >= items.size() || !(change.uChanged & LVIF_STATE)) return 0;
      if ((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK) {
        items[k].checked = ListView_GetCheckState(window_.control(id::CheckListBox1), change.iItem) != 0;
        // The label is rewritten only when recalculateRequiredSpace reports a change.
        if (recalculateRequiredSpace(s_)) window_.setText(id::LSpaceRequired, requiredSpaceText(s_));
      }
      if ((change.uNewState & LVIS_SELECTED) && !(change.uOldState & LVIS_SELECTED)) {
        std::wstring description = expandPlaceholders(s_, componentField(s_, k, 1));
        if (const int64_t size = componentSize(s_, k); size != 0)
          description = description.empty() ? formatSize(size) : description + L" (" + formatSize(size) + L")";
        window_.setText(id::LCDesc, description);
      }
      return 0;
    }
    case NM_CUSTOMDRAW: {
      auto& draw = const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(header));
      // Asking for item notifications here is what makes CDDS_ITEMPREPAINT arrive for each row.
      if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
      if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        const size_t k = static_cast<size_t>(draw.nmcd.dwItemSpec);
        // dwItemSpec is the row index, and it matches the component index because the fill inserts
        // the rows in model order.
        if (k < items.size() && !items[k].enabled) draw.clrText = GetSysColor(COLOR_GRAYTEXT);
      }
      return CDRF_DODEFAULT;
    }
    default:
      return 0;
  }
}

}  // namespace qx::wizard
