/*
 * Runs downloadFile, fetchUrlText and isInternetConnected against a local TestHttpServer, then
 * checks the bytes left on disk, the request headers and how many requests each path received.
 * Each test uses the fixture's server and a TestSession, and writes its files into the session's
 * setup temp folder. A RecordingView attached through the session's view pointer captures the wait
 * label, task line and busy cursor as the download changes them. Failures come from an unreachable
 * loopback address, a response that the server cuts off, or a WriteFile call swapped out through
 * SystemCallsOverride, which puts the real call back when it leaves scope.
 */
#include "commands/download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/test_session.h"
#include "platform/files.h"
#include "platform/syscalls.h"
#include "platform/win.h"
#include "script/language.h"
#include "support/http_server.h"

namespace qx {
namespace {

using test::TestHttpServer;
using test::TestSession;

// Every byte value, in an order that no off-by-a-chunk error reproduces.
std::string binaryBody(size_t size) {
  std::string body(size, '\0');
  // A fixed seed makes two calls with the same size return identical bodies.
  uint32_t x = 12345;
  for (auto& c : body) {
    // A linear congruential step in 32-bit unsigned arithmetic, so the multiply wraps modulo 2^32
    // instead of overflowing.
    x = x * 1103515245u + 12345u;
    // Only the top 8 bits of the state become the byte, so the output spreads across every byte
    // value, zero included.
    c = static_cast<char>(x >> 24);
  }
  return body;
}

// The wizard's waiting label and task line, remembered as they change.
class RecordingView : public WizardView {
 public:
  // shownEver stays true after the label is hidden again, so a test can prove the label never
  // appeared even though the final state is hidden either way.
  void setWaitVisible(bool v) override {
    visible = v;
    if (v) shownEver = true;
  }
  bool waitVisible() const override { return visible; }
  // Every call is appended, even one that sets the same text again, so an empty textChanges means
  // setWaitText was never called.
  void setWaitText(const std::wstring& t) override {
    text = t;
    textChanges.push_back(t);
  }
  std::wstring waitText() const override { return text; }
  void setTaskText(const std::wstring& t) override { task = t; }
  std::wstring taskText() const override { return task; }
  void setBusyCursor(bool on) override {
    busy = on;
    if (on) {
      // The cursor turns busy right before the first read: what the label shows then is what the user sees.
      visibleWhileBusy = visible;
      textWhileBusy = text;
    }
  }

  // The initial values are sentinels: "initial" and "task" show that a field was never touched, as
  // opposed to being restored to a language text.
  bool visible = false;
  bool shownEver = false;
  bool busy = false;
  bool visibleWhileBusy = false;
  std::wstring text = L"initial";
  std::wstring textWhileBusy;
  std::wstring task = L"task";
  std::vector<std::wstring> textChanges;
};

class DownloadTest : public ::testing::Test {
 protected:
  // Every file a test writes sits directly in the session's setupTempFolder, joined with a
  // backslash.
  std::wstring target(std::wstring_view name) const { return ts.session.setupTempFolder + L"\\" + std::wstring(name); }
  std::string contents(std::wstring_view name) const {
    // A file that cannot be read becomes "<missing>" rather than an empty string, so a missing
    // file never matches an expected empty or short body by accident.
    return platform::readFileBytes(target(name)).value_or("<missing>");
  }

  // Members are destroyed in reverse order of declaration: ts goes first, then view, and the
  // server last.
  TestHttpServer server;
  RecordingView view;  // outlives the session that points at it
  TestSession ts;
};

TEST_F(DownloadTest, LargeBodyArrivesByteForByteAndReplacesTheFile) {
  // 3 * 65536 + 777 = 197385 bytes, which crosses several 65536-byte boundaries and ends part-way
  // through the next one, so a dropped or repeated tail shows up.
  const std::string body = binaryBody(3 * 65536 + 777);
  server.serve("/big.bin", body);
  // The file already there holds 400000 'x' bytes, more than the body. If the download wrote over
  // it without truncating, trailing x's would remain and the comparison would fail.
  ASSERT_TRUE(platform::writeFileBytes(target(L"big.bin"), std::string(400000, 'x')));

  EXPECT_TRUE(downloadFile(*ts, server.url(L"/big.bin"), target(L"big.bin"), false));
  // EXPECT_TRUE with == avoids printing two strings of about 200 KB on failure; only the size that
  // arrived is reported.
  EXPECT_TRUE(contents(L"big.bin") == body) << "size " << contents(L"big.bin").size();
  // A single request shows the download neither retried nor fetched the file twice.
  EXPECT_EQ(server.requests("/big.bin"), 1);
}

// The HTTP status is not checked: a 500 page and the server's 404 page are both saved as the file,
// and the call still reports success.
TEST_F(DownloadTest, ErrorPagesAreDownloadedAsTheyCome) {
  server.serve("/broken", "<html>server trouble</html>", 500, "text/html");
  EXPECT_TRUE(downloadFile(*ts, server.url(L"/broken"), target(L"broken.html"), false));
  EXPECT_EQ(contents(L"broken.html"), "<html>server trouble</html>");

  EXPECT_TRUE(downloadFile(*ts, server.url(L"/nothing-here"), target(L"missing.html"), false));
  EXPECT_NE(contents(L"missing.html").find("404 Not Found"), std::string::npos) << contents(L"missing.html");
}

// The target's parent folder does not exist; the call must fail without creating that folder.
TEST_F(DownloadTest, MissingFolderFailsAndCreatesNothing) {
  server.serve("/a.bin", "data");
  const std::wstring folder = target(L"no such folder");
  EXPECT_FALSE(downloadFile(*ts, server.url(L"/a.bin"), folder + L"\\a.bin", false));
  EXPECT_FALSE(platform::pathExists(folder));
}

TEST_F(DownloadTest, UnreachableAddressFailsAtOnceAndCreatesNothing) {
  const auto start = std::chrono::steady_clock::now();
  // A loopback address on port 1 stands for a host that cannot be reached. Progress display is
  // switched on here, and the call must still fail.
  EXPECT_FALSE(downloadFile(*ts, L"http://127.0.0.1:1/file.bin", target(L"file.bin"), true));
  // The 20-second bound is loose: it only catches a call that waits out a long timeout or retries.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_FALSE(platform::pathExists(target(L"file.bin")));
}

// A connection that breaks midway is not the end of the data: reporting the
// download as complete would hand a truncated file to whatever runs it next.
TEST_F(DownloadTest, BrokenConnectionFailsAndLeavesWhatArrived) {
  const std::string body = binaryBody(200000);
  // serveCutOff sends no more than 100000 of the 200000 bytes and then breaks the connection.
  server.serveCutOff("/cut.bin", body, 100000);

  EXPECT_FALSE(downloadFile(*ts, server.url(L"/cut.bin"), target(L"cut.bin"), false));
  const std::string arrived = contents(L"cut.bin");
  // The check is <= rather than == because fewer bytes may reach the client than the server sent
  // before the break; what did arrive must be an exact prefix of the body.
  EXPECT_LE(arrived.size(), 100000u);
  EXPECT_TRUE(body.starts_with(arrived)) << "size " << arrived.size();
}

TEST_F(DownloadTest, FailingWriteLeavesThePartlyWrittenFile) {
  const std::string body = binaryBody(4 * 65536);
  server.serve("/big.bin", body);

  // These are statics because the lambda below must convert to a plain function pointer, which
  // rules out captures. They are reset here so that each run starts from zero.
  static int writes;
  static size_t firstWrite;
  writes = 0;
  firstWrite = 0;
  // restore is declared before the swap, so the real WriteFile comes back when the test ends, even
  // after a failed ASSERT.
  platform::SystemCallsOverride restore;
  // The first write passes through to the real ::WriteFile. Every later write fails with
  // ERROR_DISK_FULL.
  platform::sys().WriteFile = [](HANDLE h, LPCVOID data, DWORD n, LPDWORD written, LPOVERLAPPED ov) -> BOOL {
    if (++writes == 1) {
      firstWrite = n;
      return ::WriteFile(h, data, n, written, ov);
    }
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  };
  // The view is attached so the test can check that a failed download still puts the wizard back.
  ts->view = &view;

  EXPECT_FALSE(downloadFile(*ts, server.url(L"/big.bin"), target(L"big.bin"), true));
  // Exactly two writes: the download stops at the first refused write and does not try it again.
  EXPECT_EQ(writes, 2);
  ASSERT_GT(firstWrite, 0u);
  // The partial file is kept, not deleted, and holds exactly the bytes of the one write that
  // succeeded.
  EXPECT_TRUE(contents(L"big.bin") == body.substr(0, firstWrite)) << "size " << contents(L"big.bin").size();
  // The wizard is left as it was before the download.
  EXPECT_FALSE(view.visible);
  // On the way out, the label text is reset to language message 38, not returned to the "initial"
  // sentinel.
  EXPECT_EQ(view.text, languageText(*ts, L"Messages", 38));
  EXPECT_FALSE(view.busy);
}

TEST_F(DownloadTest, WizardShowsDownloadingThenPleaseWait) {
  ts.setScript(L"[Setup]\n");
  // Messages 38 and 40 are given distinct texts, so the test can tell which one the label shows at
  // each moment.
  ts->language.table = IniDocument::parse(L"[Messages]\n38=Bitte warten\n40=Daten werden geladen\n");
  server.serve("/f.bin", binaryBody(100000));
  ts->view = &view;

  // Page 9 is the one whose task line is expected to change; page 7 is expected to leave it alone.
  for (const int page : {9, 7}) {
    SCOPED_TRACE(page);
    ts->currentPage = page;
    // Assigning a fresh RecordingView resets the recorded fields in place. ts->view still points
    // at the same member, so the view stays attached.
    view = RecordingView();
    EXPECT_TRUE(downloadFile(*ts, server.url(L"/f.bin"), target(L"f.bin"), true));
    // Checked at the moment the busy cursor came on: the label was already visible and showed
    // message 40.
    EXPECT_TRUE(view.visibleWhileBusy);
    EXPECT_EQ(view.textWhileBusy, L"Daten werden geladen");
    // The installing page repeats the notice in its task line (animated with dots); other pages have none.
    if (page == 9) {
      // starts_with, because trailing dots may be added to the text.
      EXPECT_TRUE(view.task.starts_with(L"Daten werden geladen")) << text::toUtf8(view.task);
    } else {
      EXPECT_EQ(view.task, L"task");
    }
    // After the download the label is hidden again, shows message 38 and the cursor is no longer
    // busy.
    EXPECT_FALSE(view.visible);
    EXPECT_EQ(view.text, L"Bitte warten");
    EXPECT_FALSE(view.busy);
  }
}

// Each case turns the display off by one means alone: a silent session, -noshowdownload in
// SetupParameters, or showProgress false. The file must still download in full.
TEST_F(DownloadTest, NoDisplayWhenSilentOrSwitchedOff) {
  server.serve("/f.bin", binaryBody(70000));
  const struct {
    const wchar_t* script;
    bool silent;
    bool showProgress;
  } cases[] = {
      {L"[Setup]\n", true, true},
      {L"[Setup]\nSetupParameters=-nosavelog -noshowdownload\n", false, true},
      {L"[Setup]\n", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "silent " << c.silent << ", progress " << c.showProgress);
    ts.setScript(c.script);
    ts->silent = c.silent;
    // Page 9 is used because on that page the task line would otherwise change, so an unchanged
    // "task" proves the display really was off.
    ts->currentPage = 9;
    view = RecordingView();
    ts->view = &view;
    EXPECT_TRUE(downloadFile(*ts, server.url(L"/f.bin"), target(L"f.bin"), c.showProgress));
    EXPECT_EQ(contents(L"f.bin").size(), 70000u);
    EXPECT_FALSE(view.shownEver);
    EXPECT_TRUE(view.textChanges.empty());
    EXPECT_EQ(view.task, L"task");
    EXPECT_FALSE(view.busy);
  }
}

TEST_F(DownloadTest, RequestsAskForAFreshCopyAndNameTheProgram) {
  ts->programPath = L"C:\\Downloads\\MySetup_1.exe";
  server.serve("/f.bin", "x");
  server.serve("/t.txt", "x");
  server.serve("/probe", "x");
  // The first probe reaches the server and the second is unreachable, so isInternetConnected
  // succeeds through the first probe.
  ConnectivityProbesOverride probes({server.url(L"/probe"), L"http://127.0.0.1:1/"});

  ASSERT_TRUE(downloadFile(*ts, server.url(L"/f.bin"), target(L"f.bin"), false));
  ASSERT_EQ(fetchUrlText(*ts, server.url(L"/t.txt")), L"x");
  ASSERT_TRUE(isInternetConnected(*ts));

  const struct {
    const char* path;
    const char* agent;
  } cases[] = {
      {"/f.bin", "User-Agent: MySetup_1.exe\r\n"},
      {"/t.txt", "User-Agent: MySetup_1.exe\r\n"},
      {"/probe", "User-Agent: C:\\Downloads\\MySetup_1.exe\r\n"},
  };
  for (const auto& c : cases) {
    // Appending CRLF lets a header that is the last line of the stored request still match a
    // pattern that ends in CRLF.
    const std::string request = server.lastRequest(c.path) + "\r\n";
    EXPECT_NE(request.find(c.agent), std::string::npos) << request;
    EXPECT_NE(request.find("Pragma: no-cache\r\n"), std::string::npos) << request;
  }
}

TEST_F(DownloadTest, FetchUrlTextReturnsTheWholeBody) {
  std::string body;
  for (int i = 0; i < 300; ++i) body += "line " + std::to_string(i) + "\r\n";
  ASSERT_GT(body.size(), 2048u);
  server.serve("/lines.txt", body, 200, "text/plain");

  // The body is plain ASCII, so widening it byte by byte gives the expected wide text.
  EXPECT_EQ(fetchUrlText(*ts, server.url(L"/lines.txt")), std::wstring(body.begin(), body.end()));
  // Failure, whether the host is unreachable or the address cannot be parsed, comes back as an
  // empty string, which looks the same as an empty body.
  EXPECT_EQ(fetchUrlText(*ts, L"http://127.0.0.1:1/lines.txt"), L"");
  EXPECT_EQ(fetchUrlText(*ts, L"not an address"), L"");
}

TEST_F(DownloadTest, FetchUrlTextKeepsDoubleByteCharactersAcrossReads) {
  if (GetACP() != 932) GTEST_SKIP() << "needs the Japanese ANSI code page (LANG=ja_JP.UTF-8)";
  // "\x82\xa0" is one character in code page 932; it straddles the first 1024-byte read.
  server.serve("/jp.txt", std::string(1023, 'a') + "\x82\xa0" + "b", 200, "text/plain");
  // The body is 1026 bytes. The two-byte pair decodes to one character, so the text is 1025
  // characters long, and substr(1020) holds three 'a's, that character and 'b'.
  const std::wstring fetched = fetchUrlText(*ts, server.url(L"/jp.txt"));
  EXPECT_EQ(fetched.size(), 1025u);
  EXPECT_EQ(fetched.substr(1020), L"aaa\u3042b");
}

// The probes are tried in order, and the second is asked only when the first fails; when both
// fail, neither server path is counted.
TEST_F(DownloadTest, InternetConnectedWhenEitherProbeAnswers) {
  server.serve("/first", "ok");
  server.serve("/second", "ok");
  const std::wstring unreachable = L"http://127.0.0.1:1/";
  const struct {
    std::wstring http;
    std::wstring https;
    bool connected;
    int firstRequests;
    int secondRequests;
  } cases[] = {
      {server.url(L"/first"), server.url(L"/second"), true, 1, 0},
      {unreachable, server.url(L"/second"), true, 0, 1},
      {server.url(L"/first"), unreachable, true, 1, 0},
      {unreachable, unreachable, false, 0, 0},
  };
  // The server's request counts build up over every case, so the expected totals build up the same
  // way.
  int first = 0;
  int second = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << text::toUtf8(c.http) << " | " << text::toUtf8(c.https));
    // Each override ends with its loop iteration, so every case starts again from the default
    // probes.
    ConnectivityProbesOverride probes({c.http, c.https});
    EXPECT_EQ(isInternetConnected(*ts), c.connected);
    first += c.firstRequests;
    second += c.secondRequests;
    EXPECT_EQ(server.requests("/first"), first);
    EXPECT_EQ(server.requests("/second"), second);
  }
  // The override is gone: the public addresses are back.
  EXPECT_EQ(connectivityProbes().http, ConnectivityProbes().http);
}

}  // namespace
}  // namespace qx
