/*
 * Makes per-test folders below C:\qxtests and deletes them with their contents, and wraps the
 * platform file calls so that writes create missing parent folders and record a test failure when
 * they fail.
 */
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <atomic>

#include "core/text.h"
#include "platform/files.h"

namespace qx::test {

namespace {

// The root folder is created once per process on first use; CreateDirectoryW failing because it
// already exists is ignored.
std::wstring scratchRoot() {
  static const std::wstring root = [] {
    std::wstring r = L"C:\\qxtests";
    CreateDirectoryW(r.c_str(), nullptr);
    return r;
  }();
  return root;
}

}  // namespace

ScratchFolder::ScratchFolder(std::wstring_view hint) {
  static std::atomic<unsigned> counter{0};
  // Tries hint, process id, "_" and counter, e.g. "t1234_0" then "t1234_1", until CreateDirectoryW
  // makes a new folder, so leftovers of an earlier process with the same id are skipped, never
  // reused.
  while (true) {
    path_ = scratchRoot() + L"\\" + std::wstring(hint) + std::to_wstring(GetCurrentProcessId()) + L"_" +
            std::to_wstring(counter++);
    if (CreateDirectoryW(path_.c_str(), nullptr)) break;
  }
}

ScratchFolder::~ScratchFolder() { removeTree(path_); }

void removeTree(const std::wstring& path) {
  for (const auto& item : platform::listFolder(path)) {
    const std::wstring full = path + L"\\" + item.name;
    // Reparse-point folders are removed themselves, not walked into, so nothing outside the tree
    // is deleted.
    if (item.isFolder() && !(item.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      removeTree(full);
    } else if (item.isFolder()) {
      RemoveDirectoryW(full.c_str());
    } else {
      // Clearing the attributes first lets read-only files, and below the folder itself, be
      // deleted.
      SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(full.c_str());
    }
  }
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryW(path.c_str());
}

void createParents(const std::wstring& path) {
  // Starting at index 3 skips the drive root "C:\"; each later backslash ends one prefix to
  // create, e.g. C:\a\b\c.txt creates C:\a then C:\a\b, and folders that already exist are left as
  // they are.
  for (size_t sep = 3; (sep = path.find(L'\\', sep)) != std::wstring::npos; ++sep)
    CreateDirectoryW(path.substr(0, sep).c_str(), nullptr);
}

void writeFile(const std::wstring& path, std::string_view bytes) {
  createParents(path);
  // ASSERT_TRUE returns only from this helper; the caller carries on after the failure is
  // recorded.
  ASSERT_TRUE(platform::writeFileBytes(path, bytes)) << text::toUtf8(path);
}

void writeText(const std::wstring& path, std::wstring_view t) { writeFile(path, text::toUtf8(t)); }

std::optional<std::string> readFile(const std::wstring& path) { return platform::readFileBytes(path); }

bool fileExists(const std::wstring& path) { return platform::fileExists(path); }

bool folderExists(const std::wstring& path) { return platform::folderExists(path); }

}  // namespace qx::test
