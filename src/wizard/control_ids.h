#pragma once
// Control ids of the wizard window, one per control and named after it. UI
// tests find controls by these ids, so they never change.
namespace qx::wizard::id {

enum : int {
  // Pages 1, 2 and 10.
  Panel1 = 100, Image1, LMainTitle, LMainText, ComboLng, CheckLaunchFile, CheckViewReadme, CheckCustomRun,
  RadioGroup1, RadioGroup1Item0, RadioGroup1Item1, LWait, Label9, LPublisher,
  // Header and page bodies of pages 3 to 9.
  Panel2 = 200, Shape2, Bevel2, Image2, Text1, Text2,
  P1 = 211, P2, P3, P4, P5, P6, P7,
  Label4 = 220, RichEdit1, Label11, CheckBox1,
  Label18 = 230, RichEdit2,
  Label5 = 240, LUser, EQueryText, LCustomInfo, ECustomInfo, BCustBrowse,
  Label10 = 250, RadioGroup2, RadioGroup2Item0, RadioGroup2Item1, GroupBox1, EInstallDir, Button4, LSpaceRequired,
  LSpaceFree, GroupBox2, ComboBox2, GroupBox4, CheckListBox1, LCDesc,
  Label3 = 270, CheckPrograms, CheckDesktop, CheckAddTask, CheckStartup, CheckAssociate,
  Label7 = 280, Memo1,
  LTask = 290, LFile, ProgressBar1,
  // Below the pages.
  Bevel1 = 300, LPrint, BtnBack, BtnNext, BtnCancel,
};

}  // namespace qx::wizard::id
