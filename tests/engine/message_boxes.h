#pragma once
// Message boxes of the code under test, answered from a second thread while
// the test thread sits in their modal loops.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win.h"
#include "support/ui_driver.h"

namespace qx::test {

struct SeenBox {
  std::wstring caption;
  std::wstring message;
  bool owned = false;  // the box has an owner window
  // Whether a box is topmost is not seen here: Wine's null display driver
  // does not mark message boxes so.
};

// Runs `action` while every message box of this process is answered: the
// n-th box with answers[n] (if it has that button), any further one with
// `otherwise`, a box without the button with OK. Each box is recorded. The
// action never hangs on a box: every box that appears is answered.
inline std::vector<SeenBox> withBoxesAnswered(const std::function<void()>& action, std::vector<int> answers,
                                              int otherwise = IDOK) {
  std::vector<SeenBox> seen;
  std::atomic<bool> done{false};
  std::thread driver([&] {
    const UiDriver ui(GetCurrentProcessId());
    while (!done) {
      for (const auto& w : ui.windows()) {
        if (w.className != L"#32770") continue;
        seen.push_back({w.caption, w.message, GetWindow(w.hwnd, GW_OWNER) != nullptr});
        const int wanted = seen.size() <= answers.size() ? answers[seen.size() - 1] : otherwise;
        ui.click(w.hwnd, w.hasControl(wanted) ? wanted : IDOK);
        for (int i = 0; i < 200 && IsWindow(w.hwnd); ++i) Sleep(25);
      }
      Sleep(20);
    }
  });
  try {
    action();
  } catch (...) {
    done = true;
    driver.join();
    throw;
  }
  done = true;
  driver.join();
  return seen;
}

inline std::vector<SeenBox> withBoxesAnswered(const std::function<void()>& action, int button = IDOK) {
  return withBoxesAnswered(action, {}, button);
}

}  // namespace qx::test
