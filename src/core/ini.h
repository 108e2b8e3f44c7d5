#pragma once
// The in-memory INI document: the setup script, language files, the uninstall
// data file and the target system's INI files all go through it.
//
// Dialect: lines are trimmed; empty lines and lines starting with ";" are
// ignored; "[name]" opens a section; any other line in a section is split at
// its first "=" into a trimmed key and value; lines before the first section
// are ignored. Section and key names compare without regard to case and keep
// the order of their first appearance. A section named twice is one section.
// A key written twice reads as its first value.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qx {

struct IniEntry {
  std::wstring key;
  std::wstring value;
  int line = 0;  // 1-based line in the parsed text; 0 for entries written in memory
};

class IniDocument {
 public:
  IniDocument() = default;

  static IniDocument parse(std::wstring_view text);
  // "[Section]" and "key=value" lines ending in CR LF, a blank line between sections.
  std::wstring serialize() const;

  // A present key with an empty value reads as the empty text.
  std::wstring readString(std::wstring_view section, std::wstring_view key,
                          std::wstring_view defaultValue = {}) const;
  // Decimal, or hexadecimal after "0x" or "$"; empty or not a number gives the default.
  int32_t readInteger(std::wstring_view section, std::wstring_view key, int32_t defaultValue) const;
  // Read as an integer: 0 is false, any other number true, anything else the default.
  bool readBool(std::wstring_view section, std::wstring_view key, bool defaultValue) const;
  // The raw value, or nothing when the key is absent.
  const std::wstring* find(std::wstring_view section, std::wstring_view key) const;

  bool sectionExists(std::wstring_view section) const;
  bool keyExists(std::wstring_view section, std::wstring_view key) const;
  // Key names of a section in file order (empty when the section is absent).
  std::vector<std::wstring> keys(std::wstring_view section) const;
  size_t keyCount(std::wstring_view section) const;
  // Every entry of a section in file order, repeated keys included.
  const std::vector<IniEntry>& entries(std::wstring_view section) const;
  std::vector<std::wstring> sections() const;

  // Writing an existing key replaces its value in place; a new key goes to the
  // end of its section; a new section goes to the end of the document.
  void writeString(std::wstring_view section, std::wstring_view key, std::wstring_view value);
  void writeInteger(std::wstring_view section, std::wstring_view key, int64_t value);
  void writeBool(std::wstring_view section, std::wstring_view key, bool value);
  void deleteKey(std::wstring_view section, std::wstring_view key);
  void eraseSection(std::wstring_view section);

 private:
  struct Section {
    std::wstring name;
    std::vector<IniEntry> entries;
    std::unordered_map<std::wstring, size_t> index;  // folded key -> first entry
    void reindex();
  };

  const Section* findSection(std::wstring_view name) const;
  Section& sectionForWrite(std::wstring_view name);
  void reindexSections();

  std::vector<Section> sections_;
  std::unordered_map<std::wstring, size_t> sectionIndex_;  // folded name -> position
};

}  // namespace qx
