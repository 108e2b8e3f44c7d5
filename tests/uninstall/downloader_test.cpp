// The real Downloader.exe against a local HTTP server: the file byte for byte
// and exit code 0, or exit code 2 and no file.
#include <gtest/gtest.h>

#include "support/http_server.h"
#include "uninstall/support.h"

namespace qx::test {
namespace {

// Runs the built Downloader.exe against a local test HTTP server and judges it only from outside,
// by its exit code and by the target file. fetch passes /S, the quoted address, and /D with the
// quoted target, and allows 30 seconds. A served body must arrive byte for byte, with exit code 0,
// after a single request. A closed port, an error status, a body broken off, a missing target
// folder, or a missing address or target must each give exit code 2 and leave no file at the
// target.
std::wstring downloader() { return programFolder() + L"\\Downloader.exe"; }

ProgramRun fetch(const Scratch& s, const std::wstring& url, const std::wstring& target) {
  return runProgram(downloader(), L"/S \"" + url + L"\" /D \"" + target + L"\"", s.path(), 30000);
}

TEST(Downloader, WritesTheFileByteForByte) {
  TestHttpServer server;
  std::string body(300 * 1024 + 17, '\0');
  // The 307,217 bytes follow a pattern that changes along the file, so a lost, repeated or shifted
  // part shows up in the comparison.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 7919) >> 3);
  server.serve("/data.7z", body);
  Scratch s;
  // The folder name holds a blank, so the target reaches the program intact only if its quoting
  // holds.
  const std::wstring target = s / L"with blank\\data.7z";
  makeFolder(s / L"with blank");
  const auto run = fetch(s, server.url(L"/data.7z"), target);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(readFile(target).value_or(""), body);
  EXPECT_EQ(server.requests("/data.7z"), 1);
}

TEST(Downloader, FailuresEndWithTwoAndLeaveNoFile) {
  TestHttpServer server;
  server.serve("/missing", "<html>not here</html>", 404, "text/html");
  server.serveCutOff("/cut", std::string(200000, 'x'), 50000);
  server.serve("/ok", "data");
  struct Case {
    const char* name;
    std::wstring url;
    std::wstring target;
  };
  Scratch s;
  const Case cases[] = {
      {"closed port", L"http://127.0.0.1:1/data.7z", s / L"a.7z"},
      {"error status", server.url(L"/missing"), s / L"b.7z"},
      {"broken off", server.url(L"/cut"), s / L"c.7z"},
      {"no such folder", server.url(L"/ok"), s / L"nowhere\\d.7z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = fetch(s, c.url, c.target);
    ASSERT_FALSE(run.timedOut) << "a window in silent mode";
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_FALSE(fileExists(c.target));
  }
  // Without an address or a target there is nothing to do.
  EXPECT_EQ(runProgram(downloader(), L"/S /D \"" + (s / L"e.7z") + L"\"", s.path(), 30000).exitCode, 2u);
  EXPECT_EQ(runProgram(downloader(), L"/S \"" + server.url(L"/missing") + L"\"", s.path(), 30000).exitCode, 2u);
}

}  // namespace
}  // namespace qx::test
