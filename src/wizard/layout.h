#pragma once
// The design of the wizard window: every control, where it sits (in pixels at
// 96 dots per inch, relative to its parent) and how it starts.
#include <span>

namespace qx::wizard {

enum class Kind {
  Panel,      // a container that shows or hides a group of controls
  WhitePanel, // the same on a white background
  Label,
  BoldLabel,
  TitleLabel,  // LMainTitle: larger and bold
  LinkLabel,
  Image,
  Band,        // a plain white area
  Line,        // an etched separator
  Button,
  CheckBox,
  Radio,
  GroupBox,
  Edit,
  DropDown,
  CheckList,
  RichText,
  Memo,
  Progress,
};

struct ControlSpec {
  int id;
  int parent;   // 0: the window itself
  Kind kind;
  int x, y, w, h;
  const wchar_t* text;
  bool visible;
  int group = 0;  // a group box the control sits in (moves with it); 0: none
};

std::span<const ControlSpec> windowLayout();
const ControlSpec* findSpec(int id);

// The window's client area at 96 dots per inch.
inline constexpr int kClientWidth = 500;
inline constexpr int kClientHeight = 360;

}  // namespace qx::wizard
