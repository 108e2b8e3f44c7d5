// Placeholder expansion over values that themselves hold placeholders, forms
// and references to each other: whatever the text, the expansion ends, stays
// within its length limit, and leaves a text without "<" and "[" untouched.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "core/placeholders.h"
#include "core/text.h"

namespace {

// Every value this source returns holds further placeholders or forms. <D2> holds four <D1>, and
// each <D1> holds <V> and <W> twice, so a naive expansion grows geometrically and the length check
// below is driven against its limit.
class SelfReferringSource : public qx::PlaceholderSource {
 public:
  explicit SelfReferringSource(uint8_t flags) : flags_(flags) {}

  // Bit 0 of the flags chooses custom components, and bits 1 to 3 tick components 1 to 3: flags
  // 0x0A ticks components 1 and 3.
  bool customComponents() override { return (flags_ & 1) != 0; }
  int componentCount() override { return 3; }
  bool componentTicked(int n) override {
    // Aborts when the expander asks about a component outside the three it was told of.
    if (n < 1 || n > 3) std::abort();
    return ((flags_ >> n) & 1) != 0;
  }
  std::wstring lastExitCode() override { return L"<ExitCode>GETVERX[<EXITCODE>]"; }
  const std::vector<std::wstring>& variables() override { return variables_; }
  std::optional<std::wstring> builtInValue(int number) override {
    if (number < 1 || number > qx::builtin::kCount) std::abort();
    // Each kind of value comes back every sixth number: for example, 7 gives "C:\dir7\" and 4
    // gives the names of built-ins 4 and 3.
    switch (number % 6) {
      case 0: return std::nullopt;
      case 1: return L"C:\\dir" + std::to_wstring(number) + L"\\";
      case 2: return L"<APPVERSION><V>GETDIRX[<AppVersion>]\\";
      case 3: return L"GETNAMEX[<W>]<%PATH%><COMPONENT2>";
      case 4: return std::wstring(qx::builtInName(number)) + std::wstring(qx::builtInName(number - 1)) + L"<#>";
      default: return L"";
    }
  }
  std::wstring environmentValue(std::wstring_view name) override { return L"<%" + std::wstring(name) + L"%><V>"; }
  std::wstring versionForm(std::wstring_view v) override { return std::wstring(v.substr(0, 16)) + L".0"; }

 private:
  uint8_t flags_;
  std::vector<std::wstring> variables_ = {
      L"<X>?x",
      L"<V>?GETDIRX[<V>]\\GETNAMEX[<W>]GETVERX[<V>]<AppVersion><X><X>",
      L"<W>?<V><V>GETDIRX[<W>]<%W%><InstallDir>",
      L"<D1>?<V><W><V><W>",
      L"<D2>?<D1><D1><D1><D1>",
      L"<AppVersion>?<APPVERSION><D1>",
  };
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte sets the flags, and the rest is the text.
  SelfReferringSource source(data[0]);
  const std::wstring text = qx::text::fromUtf8(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));

  const std::wstring result = qx::expandPlaceholders(source, text);
  // Only an input already longer than the limit may give a longer result.
  if (result.size() > std::max(text.size(), qx::kMaxExpansionLength)) std::abort();
  // Without "<" or "[", no placeholder or form can begin, so the text must come back unchanged.
  if (text.find_first_of(L"<[") == std::wstring::npos && result != text) std::abort();

  // The same text as a format with one argument, and as an argument.
  qx::formatAndExpand(source, text, L"<APPVERSION>GETDIRX[<V>]");
  qx::formatAndExpand(source, L"%s<V>", text);
  // Samples built-ins 1, 8, 15 and so on; only a crash or an abort counts here.
  for (int n = 1; n <= qx::builtin::kCount; n += 7) qx::builtInValue(source, n);
  return 0;
}
