#pragma once
// Files for the Windows tests: scratch folders that go away with everything
// in them, and small readers and writers.
#include <optional>
#include <string>
#include <string_view>

namespace qx::test {

// A folder of its own under C:\qxtests, deleted with everything in it when the object goes.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::wstring_view hint = L"t");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::wstring& path() const { return path_; }
  std::wstring operator/(std::wstring_view rel) const { return path_ + L"\\" + std::wstring(rel); }

 private:
  std::wstring path_;
};

// Deletes a folder with everything in it; links to folders are removed, not entered.
void removeTree(const std::wstring& path);
// Creates every folder on the way to a path (not the last part).
void createParents(const std::wstring& path);

// Writes a file (bytes, or text as UTF-8), creating its folders; fails the test when it cannot.
void writeFile(const std::wstring& path, std::string_view bytes);
void writeText(const std::wstring& path, std::wstring_view text);
std::optional<std::string> readFile(const std::wstring& path);
bool fileExists(const std::wstring& path);
bool folderExists(const std::wstring& path);

}  // namespace qx::test
