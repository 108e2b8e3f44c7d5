// The INI reader: whatever it makes of the input, writing the document out and
// reading it again gives the same document, section by section and key by key.
#include <cstdint>
#include <cstdlib>

#include "core/ini.h"
#include "core/text.h"

namespace {

void requireSame(const qx::IniDocument& a, const qx::IniDocument& b) {
  const auto sections = a.sections();
  if (sections != b.sections()) std::abort();
  for (const auto& s : sections) {
    if (!b.sectionExists(s)) std::abort();
    const auto keys = a.keys(s);
    if (keys != b.keys(s) || a.keyCount(s) != b.keyCount(s)) std::abort();
    for (const auto& k : keys) {
      const std::wstring* va = a.find(s, k);
      const std::wstring* vb = b.find(s, k);
      if (va == nullptr || vb == nullptr || *va != *vb) std::abort();
      if (a.readInteger(s, k, 12345) != b.readInteger(s, k, 12345)) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring text = qx::text::fromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  const qx::IniDocument first = qx::IniDocument::parse(text);
  const std::wstring written = first.serialize();
  const qx::IniDocument second = qx::IniDocument::parse(written);
  requireSame(first, second);
  // Through the file encoding as well, and the output is stable from here on.
  const qx::IniDocument third = qx::IniDocument::parse(qx::text::fromUtf8(qx::text::toUtf8(written)));
  requireSame(first, third);
  if (second.serialize() != written) std::abort();
  return 0;
}
