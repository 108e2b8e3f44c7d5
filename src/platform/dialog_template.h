#pragma once
// A dialog template built in memory (DLGTEMPLATE and DLGITEMTEMPLATE records),
// so that the program's own dialogs need no resource script. Sizes are in
// dialog units; a dialog that lays itself out when it starts may give zeros.
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/win.h"

namespace qx::platform {

class DialogTemplate {
 public:
  // Item classes by their atom.
  static constexpr WORD kButton = 0x0080;
  static constexpr WORD kEdit = 0x0081;
  static constexpr WORD kStatic = 0x0082;

  DialogTemplate(DWORD style, short cx = 0, short cy = 0, const std::wstring& title = {}) {
    addDword(style | DS_SETFONT);
    addDword(0);  // extended style
    countAt_ = words_.size();
    words_.push_back(0);  // number of items, filled in as they are added
    addShorts({0, 0, cx, cy});
    words_.push_back(0);  // no menu
    words_.push_back(0);  // the standard dialog class
    addText(title);
    words_.push_back(8);  // point size of the font
    addText(L"MS Shell Dlg");
  }

  void addItem(WORD atom, int id, DWORD style, short x, short y, short cx, short cy, const std::wstring& text = {}) {
    if (words_.size() % 2 != 0) words_.push_back(0);  // items start on a DWORD boundary
    addDword(style | WS_CHILD | WS_VISIBLE);
    addDword(0);
    addShorts({x, y, cx, cy});
    words_.push_back(static_cast<WORD>(id));
    words_.push_back(0xFFFF);
    words_.push_back(atom);
    addText(text);
    words_.push_back(0);  // no creation data
    ++words_[countAt_];
  }
  void addItem(WORD atom, int id, DWORD style, const std::wstring& text = {}) {
    addItem(atom, id, style, 0, 0, 0, 0, text);
  }

  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void addDword(DWORD v) {
    words_.push_back(LOWORD(v));
    words_.push_back(HIWORD(v));
  }
  void addShorts(std::initializer_list<short> values) {
    for (short v : values) words_.push_back(static_cast<WORD>(v));
  }
  void addText(const std::wstring& t) {
    for (wchar_t c : t) words_.push_back(static_cast<WORD>(c));
    words_.push_back(0);
  }

  std::vector<WORD> words_;
  size_t countAt_ = 0;
};

}  // namespace qx::platform
