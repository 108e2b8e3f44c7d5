#pragma once
// The downloader's small window: what is fetched, a progress bar and Cancel.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/win.h"

namespace qx::downloader {

class ProgressWindow {
 public:
  explicit ProgressWindow(const std::wstring& fileName);
  ~ProgressWindow();
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // Shows the amount and keeps the window responsive; false once Cancel was pressed.
  bool update(uint64_t received, std::optional<uint64_t> total);
  // Shows a failure until the user closes the message.
  void showFailure(const std::wstring& reason);

 private:
  static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

  HWND window_ = nullptr;
  HWND label_ = nullptr;
  HWND bar_ = nullptr;
  HFONT font_ = nullptr;
  std::wstring fileName_;
  bool cancelled_ = false;
  bool marquee_ = false;
};

}  // namespace qx::downloader
