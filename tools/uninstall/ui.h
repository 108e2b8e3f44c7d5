#pragma once
// What the user sees of the uninstaller: questions, reports and a progress
// window. The silent form answers nothing and shows nothing.
#include <memory>
#include <string>

namespace qx::uninstall {

class Ui {
 public:
  virtual ~Ui() = default;
  virtual bool askYesNo(const std::wstring& text) = 0;
  // Retry is true, Cancel false.
  virtual bool askRetryCancel(const std::wstring& text) = 0;
  virtual bool askOkCancel(const std::wstring& text) = 0;
  virtual void inform(const std::wstring& text, bool problem) = 0;
  virtual void showProgress(const std::wstring& text, size_t steps) = 0;
  // One item done; also keeps the window responsive.
  virtual void step() = 0;
  virtual void hideProgress() = 0;
  // The window that owns programs started meanwhile (an HWND), or null.
  virtual void* owner() const = 0;
};

class SilentUi final : public Ui {
 public:
  bool askYesNo(const std::wstring&) override { return false; }
  bool askRetryCancel(const std::wstring&) override { return false; }
  bool askOkCancel(const std::wstring&) override { return false; }
  void inform(const std::wstring&, bool) override {}
  void showProgress(const std::wstring&, size_t) override {}
  void step() override {}
  void hideProgress() override {}
  void* owner() const override { return nullptr; }
};

// Message boxes with `caption` and a small progress window.
std::unique_ptr<Ui> makeWindowUi(std::wstring caption);

}  // namespace qx::uninstall
