#pragma once
// What the uninstaller did, line by line ("Key=Value", English, like the
// setup's log), and the items it could not remove, for the one report at the
// end. Saved as QXUNINSTALLLOG.TXT in the temporary folder when something
// failed or /L asks for it.
#include <string>
#include <string_view>
#include <vector>

namespace qx::uninstall {

inline constexpr std::wstring_view kLogFileName = L"QXUNINSTALLLOG.TXT";

class RemovalLog {
 public:
  void add(std::wstring_view key, std::wstring_view value);
  // A line, and the item (as the user should read it) for the final report.
  void failure(std::wstring_view key, std::wstring_view item, std::wstring_view reason = {});

  const std::vector<std::wstring>& lines() const { return lines_; }
  const std::vector<std::wstring>& failedItems() const { return failed_; }
  bool hasFailures() const { return !failed_.empty(); }

  // "[Uninstall]" and the lines, UTF-8 with a byte-order mark. False when it cannot be written.
  bool save(const std::wstring& path) const;

 private:
  std::vector<std::wstring> lines_;
  std::vector<std::wstring> failed_;
};

// The failed items for the report: the first `limit`, then "..." when there are more.
std::wstring listForReport(const std::vector<std::wstring>& items, size_t limit = 10);

}  // namespace qx::uninstall
