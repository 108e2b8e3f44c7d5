#pragma once
// A session for unit tests: a script from text and a setup temp folder of its
// own (deleted afterwards), so that modules can be called directly.
#include <string>

#include "app/session.h"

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

}  // namespace qx::test
