#pragma once
// A session for unit tests: a script from text and a setup temp folder of its
// own (deleted afterwards), so that modules can be called directly.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/exits.h"
#include "app/session.h"
#include "app/view.h"

namespace qx::test {

class TestSession {
 public:
  explicit TestSession(std::wstring_view script = L"[Setup]\n");
  ~TestSession();
  TestSession(const TestSession&) = delete;
  TestSession& operator=(const TestSession&) = delete;

  Session& operator*() { return session; }
  const Session& operator*() const { return session; }
  Session* operator->() { return &session; }
  const Session* operator->() const { return &session; }
  // Writes a file into the setup temp folder.
  void file(std::wstring_view name, std::string_view bytes);
  void setScript(std::wstring_view script);

  Session session;
};

// A view without a window; message boxes show its caption.
class CaptionView : public WizardView {
 public:
  std::wstring caption() const override { return L"Demo 1.0 Setup"; }
};

// The exit code the setup ended with inside `f`, or nothing when `f` returned.
inline std::optional<uint32_t> endedWith(const std::function<void()>& f) {
  try {
    f();
  } catch (const SetupEnded& e) {
    return e.exitCode;
  }
  return std::nullopt;
}

}  // namespace qx::test
