/*
 * Holds the whole design of the wizard window in one constant table, which callers walk in full or
 * search for a single control by id. Pages 1, 2 and 10 share the white panel. Pages 3 to 9 share
 * Panel2, where a 58-pixel header band and its separator sit above seven body panels. All seven
 * panels lie at y 65 with a height of 240, so they overlap exactly. Controls inside a group box
 * use their page's coordinates, not the box's: EInstallDir at y 76 sits 20 pixels below the top of
 * GroupBox1 at 56. The buttons at y 326, 23 high, end at 349, inside the 360-pixel client height.
 */
#include "wizard/layout.h"

#include "wizard/control_ids.h"

namespace qx::wizard {

namespace {

using K = Kind;

// Parents come before their children.
constexpr ControlSpec kLayout[] = {
    // Pages 1, 2 and 10: the white panel with the wizard picture on the left.
    {id::Panel1, 0, K::WhitePanel, 0, 0, 500, 314, L"", true},
    {id::Image1, id::Panel1, K::Image, 0, 0, 500, 314, L"", true},
    {id::LMainTitle, id::Panel1, K::TitleLabel, 178, 18, 308, 71, L"", true},
    {id::LMainText, id::Panel1, K::Label, 178, 88, 308, 169, L"", true},
    {id::ComboLng, id::Panel1, K::DropDown, 178, 110, 308, 21, L"", false},
    {id::CheckLaunchFile, id::Panel1, K::CheckBox, 178, 184, 308, 17, L"", false},
    {id::CheckViewReadme, id::Panel1, K::CheckBox, 178, 208, 308, 17, L"", false},
    {id::CheckCustomRun, id::Panel1, K::CheckBox, 178, 232, 308, 17, L"", false},
    {id::RadioGroup1, id::Panel1, K::GroupBox, 178, 184, 308, 73, L"", false},
    {id::RadioGroup1Item0, id::Panel1, K::Radio, 186, 204, 292, 17, L"", false, id::RadioGroup1},
    {id::RadioGroup1Item1, id::Panel1, K::Radio, 186, 228, 292, 17, L"", false, id::RadioGroup1},
    {id::LWait, id::Panel1, K::Label, 178, 255, 308, 13, L"Please wait", false},
    {id::Label9, id::Panel1, K::Label, 178, 288, 80, 13, L"", false},
    {id::LPublisher, id::Panel1, K::LinkLabel, 258, 288, 228, 13, L"", false},

    // Pages 3 to 9: a header band and one body panel per page.
    {id::Panel2, 0, K::Panel, 0, 0, 500, 312, L"", false},
    {id::Shape2, id::Panel2, K::Band, 0, 0, 500, 58, L"", true},
    {id::Image2, id::Panel2, K::Image, 1, 1, 498, 55, L"", true},
    {id::Text1, id::Panel2, K::BoldLabel, 24, 5, 409, 20, L"", true},
    {id::Text2, id::Panel2, K::Label, 40, 26, 393, 30, L"", true},
    {id::Bevel2, id::Panel2, K::Line, 0, 58, 500, 2, L"", true},
    {id::P1, id::Panel2, K::Panel, 0, 65, 500, 240, L"", false},
    {id::P2, id::Panel2, K::Panel, 0, 65, 500, 240, L"", false},
    {id::P3, id::Panel2, K::Panel, 0, 65, 500, 240, L"", false},
    {id::P4, id::Panel2, K::Panel, 0, 65, 500, 240, L"", false},
    {id::P5, id::Panel2, K::Panel, 0, 65, 500, 240, L"", false},
    {id::P6, id::Panel2, K::Panel, 0, 65, 500, 240, L"", false},
    {id::P7, id::Panel2, K::Panel, 0, 65, 500, 240, L"", false},

    // Page 3: licence.
    {id::Label4, id::P1, K::Label, 40, 1, 420, 46, L"", true},
    {id::RichEdit1, id::P1, K::RichText, 40, 48, 420, 161, L"", true},
    {id::Label11, id::P1, K::Label, 40, 213, 420, 26, L"", false},
    {id::CheckBox1, id::P1, K::CheckBox, 40, 220, 420, 18, L"", false},
    // Page 4: readme.
    {id::Label18, id::P2, K::Label, 40, 1, 420, 32, L"", true},
    {id::RichEdit2, id::P2, K::RichText, 40, 40, 420, 193, L"", true},
    // Page 5: user information.
    {id::Label5, id::P3, K::Label, 40, 8, 420, 100, L"", true},
    {id::LUser, id::P3, K::Label, 40, 50, 420, 13, L"", false},
    {id::EQueryText, id::P3, K::Edit, 40, 66, 420, 21, L"", false},
    {id::LCustomInfo, id::P3, K::Label, 40, 93, 420, 28, L"", false},
    {id::ECustomInfo, id::P3, K::Edit, 40, 124, 388, 21, L"", false},
    {id::BCustBrowse, id::P3, K::Button, 437, 123, 23, 23, L"...", false},
    // Page 6: destination, scope, drop-down list, components.
    {id::Label10, id::P4, K::Label, 40, 0, 420, 58, L"", true},
    {id::RadioGroup2, id::P4, K::GroupBox, 40, 0, 420, 50, L"", false},
    {id::RadioGroup2Item0, id::P4, K::Radio, 48, 14, 404, 16, L"", false, id::RadioGroup2},
    {id::RadioGroup2Item1, id::P4, K::Radio, 48, 30, 404, 16, L"", false, id::RadioGroup2},
    {id::GroupBox1, id::P4, K::GroupBox, 40, 56, 420, 87, L"", true},
    {id::EInstallDir, id::P4, K::Edit, 55, 76, 302, 21, L"", true, id::GroupBox1},
    {id::Button4, id::P4, K::Button, 365, 75, 81, 23, L"", true, id::GroupBox1},
    {id::LSpaceRequired, id::P4, K::Label, 55, 104, 380, 13, L"", true, id::GroupBox1},
    {id::LSpaceFree, id::P4, K::Label, 55, 122, 380, 13, L"", true, id::GroupBox1},
    {id::GroupBox2, id::P4, K::GroupBox, 40, 141, 420, 50, L"", false},
    {id::ComboBox2, id::P4, K::DropDown, 54, 159, 392, 21, L"", false, id::GroupBox2},
    {id::GroupBox4, id::P4, K::GroupBox, 40, 149, 420, 90, L"Select Components", false},
    {id::CheckListBox1, id::P4, K::CheckList, 54, 169, 392, 45, L"", false, id::GroupBox4},
    {id::LCDesc, id::P4, K::Label, 55, 217, 391, 13, L"", false, id::GroupBox4},
    // Page 7: additional tasks.
    {id::Label3, id::P5, K::Label, 40, 8, 420, 56, L"", true},
    {id::CheckPrograms, id::P5, K::CheckBox, 40, 70, 420, 17, L"", false},
    {id::CheckDesktop, id::P5, K::CheckBox, 40, 100, 420, 17, L"", false},
    {id::CheckAddTask, id::P5, K::CheckBox, 40, 130, 420, 17, L"", false},
    {id::CheckStartup, id::P5, K::CheckBox, 40, 160, 420, 17, L"", false},
    {id::CheckAssociate, id::P5, K::CheckBox, 40, 183, 420, 30, L"", false},
    // Page 8: ready.
    {id::Label7, id::P6, K::Label, 40, 8, 420, 49, L"", true},
    {id::Memo1, id::P6, K::Memo, 40, 64, 420, 169, L"", true},
    // Page 9: installing.
    {id::LTask, id::P7, K::Label, 40, 8, 420, 13, L"Extracting files...", true},
    {id::LFile, id::P7, K::Label, 40, 32, 420, 13, L"", true},
    {id::ProgressBar1, id::P7, K::Progress, 40, 56, 420, 17, L"", true},

    // Below the pages.
    {id::Bevel1, 0, K::Line, 0, 314, 500, 2, L"", true},
    {id::LPrint, 0, K::LinkLabel, 40, 331, 120, 15, L"", false},
    {id::BtnBack, 0, K::Button, 256, 326, 75, 23, L"< &Back", false},
    {id::BtnNext, 0, K::Button, 334, 326, 75, 23, L"&Next >", true},
    {id::BtnCancel, 0, K::Button, 415, 326, 75, 23, L"&Cancel", true},
};

}  // namespace

// Returns a view of the static table, not a copy, so the entries stay valid for the whole run and
// keep the table's order. The destination page walks this view to find the members of each group
// through their group field.
std::span<const ControlSpec> windowLayout() { return kLayout; }

// Searches linearly from the start of the table and returns a pointer into the static table for
// the first entry with the id. No id appears in more than one entry, so the match is unique;
// findSpec(id::Button4) gives the Browse button's design at 365, 75, 81 wide and 23 high.
const ControlSpec* findSpec(int controlId) {
  for (const auto& c : kLayout)
    if (c.id == controlId) return &c;
  // Returns null for an id that has no entry, such as 0, the parent value that stands for the
  // window. designOf turns null into an all-zero box, and the user-information helpers skip the
  // control.
  return nullptr;
}

}  // namespace qx::wizard
