/*
 * Builds a Session for unit tests: the user temp folder, the program path, a fresh setup temp
 * folder and a parsed script. The destructor removes that folder together with all its contents.
 */
#include "engine/test_session.h"

#include <atomic>

#include "platform/files.h"
#include "platform/win.h"
#include "support/scratch.h"

namespace qx::test {


TestSession::TestSession(std::wstring_view script) {
  static std::atomic<int> counter{0};
  session.userTempFolder = platform::tempFolder();
  session.programPath = platform::moduleFileName();
  // The folder name joins the process id with a counter shared by all sessions in the process. A
  // name whose folder cannot be created is skipped, and the next counter value is tried.
  do {
    session.setupTempFolder = session.userTempFolder + L"\\QXTMP_test" + std::to_wstring(GetCurrentProcessId()) +
                              L"_" + std::to_wstring(counter++);
  } while (!platform::createFolder(session.setupTempFolder));
  setScript(script);
}

TestSession::~TestSession() { removeTree(session.setupTempFolder); }

void TestSession::file(std::wstring_view name, std::string_view bytes) {
  platform::writeFileBytes(session.setupTempFolder + L"\\" + std::wstring(name), bytes);
}

void TestSession::setScript(std::wstring_view script) {
  session.script = IniDocument::parse(script);
  session.scriptLoaded = true;
}

}  // namespace qx::test
