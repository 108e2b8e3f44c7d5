#include "engine/test_session.h"

#include <atomic>

#include "platform/files.h"
#include "platform/win.h"

namespace qx::test {

namespace {

void removeTree(const std::wstring& path) {
  for (const auto& item : platform::listFolder(path)) {
    const std::wstring full = path + L"\\" + item.name;
    if (item.isFolder()) {
      removeTree(full);
    } else {
      SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(full.c_str());
    }
  }
  RemoveDirectoryW(path.c_str());
}

}  // namespace

TestSession::TestSession(std::wstring_view script) {
  static std::atomic<int> counter{0};
  session.userTempFolder = platform::tempFolder();
  session.programPath = platform::moduleFileName();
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
