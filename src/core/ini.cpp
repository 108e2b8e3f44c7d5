/*
 * Parses INI text into sections of entries kept in file order, answers case-blind reads, applies
 * writes and deletions in memory, and serializes the result back to text. Beside the vectors it
 * keeps two lookup maps from upper-cased names to positions: sectionIndex_ for sections_, and one
 * per Section for its entries. Any change that adds or removes a section or entry must also update
 * the matching map, because lookups index the vectors with the stored positions directly.
 */
#include "core/ini.h"

#include "core/text.h"

namespace qx {

void IniDocument::Section::reindex() {
  index.clear();
  // try_emplace keeps the earliest position, so for entries "A=1" then "a=2" the key "A" maps to 0
  // and the first value wins.
  for (size_t i = 0; i < entries.size(); ++i) index.try_emplace(text::toUpper(entries[i].key), i);
}

void IniDocument::reindexSections() {
  sectionIndex_.clear();
  for (size_t i = 0; i < sections_.size(); ++i) sectionIndex_.try_emplace(text::toUpper(sections_[i].name), i);
}

IniDocument IniDocument::parse(std::wstring_view content) {
  IniDocument doc;
  Section* current = nullptr;
  size_t pos = 0;
  int lineNumber = 0;
  // When the text ends with a line break, pos lands exactly on the end, and one more pass sees an
  // empty line and skips it.
  while (pos <= content.size()) {
    ++lineNumber;
    size_t end = content.find_first_of(L"\r\n", pos);
    if (end == std::wstring_view::npos) end = content.size();
    const std::wstring_view line = text::trim(content.substr(pos, end - pos));
    // CR LF, LF and a lone CR all end a line.
    pos = end + 1;
    if (end < content.size() && content[end] == L'\r' && end + 1 < content.size() && content[end + 1] == L'\n')
      ++pos;

    if (line.empty() || line[0] == L';') continue;
    if (line.front() == L'[' && line.back() == L']' && line.size() >= 2) {
      // sectionForWrite merges a repeated header into the earlier section. Its push_back can move
      // every Section, so current is taken only from its return value.
      current = &doc.sectionForWrite(text::trim(line.substr(1, line.size() - 2)));
      continue;
    }
    // Key lines before the first header have no section and are dropped.
    if (current == nullptr) continue;
    const size_t eq = line.find(L'=');
    if (eq == std::wstring_view::npos) continue;
    const std::wstring_view key = text::trim(line.substr(0, eq));
    if (key.empty()) continue;
    // Every entry is kept, duplicates included; the index on the next line keeps only the first.
    current->entries.push_back({std::wstring(key), std::wstring(text::trim(line.substr(eq + 1))), lineNumber});
    current->index.try_emplace(text::toUpper(key), current->entries.size() - 1);
  }
  return doc;
}

// Comments, blank lines and source line numbers are not reproduced, and a section without entries
// still gets its header. For example, [A] x=1 and [B] give "[A]\r\nx=1\r\n\r\n[B]\r\n".
std::wstring IniDocument::serialize() const {
  std::wstring out;
  bool first = true;
  for (const auto& s : sections_) {
    if (!first) out += L"\r\n";
    first = false;
    out += L"[" + s.name + L"]\r\n";
    for (const auto& e : s.entries) out += e.key + L"=" + e.value + L"\r\n";
  }
  return out;
}

const IniDocument::Section* IniDocument::findSection(std::wstring_view name) const {
  auto it = sectionIndex_.find(text::toUpper(name));
  return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

IniDocument::Section& IniDocument::sectionForWrite(std::wstring_view name) {
  const std::wstring folded = text::toUpper(name);
  auto it = sectionIndex_.find(folded);
  if (it != sectionIndex_.end()) return sections_[it->second];
  // The name keeps the spelling of its first use; later calls differing only in case reuse it.
  sections_.push_back(Section{std::wstring(name), {}, {}});
  sectionIndex_.emplace(folded, sections_.size() - 1);
  return sections_.back();
}

const std::wstring* IniDocument::find(std::wstring_view section, std::wstring_view key) const {
  const Section* s = findSection(section);
  if (s == nullptr) return nullptr;
  auto it = s->index.find(text::toUpper(key));
  return it == s->index.end() ? nullptr : &s->entries[it->second].value;
}

std::wstring IniDocument::readString(std::wstring_view section, std::wstring_view key,
                                     std::wstring_view defaultValue) const {
  const std::wstring* v = find(section, key);
  return v ? *v : std::wstring(defaultValue);
}

int32_t IniDocument::readInteger(std::wstring_view section, std::wstring_view key, int32_t defaultValue) const {
  const std::wstring* v = find(section, key);
  if (v == nullptr) return defaultValue;
  return text::parseInt32(*v).value_or(defaultValue);
}

bool IniDocument::readBool(std::wstring_view section, std::wstring_view key, bool defaultValue) const {
  const std::wstring* v = find(section, key);
  if (v == nullptr) return defaultValue;
  auto n = text::parseInt32(*v);
  // For example, "2" reads true, "0" reads false, and "yes" gives the default.
  return n ? *n != 0 : defaultValue;
}

bool IniDocument::sectionExists(std::wstring_view section) const { return findSection(section) != nullptr; }

bool IniDocument::keyExists(std::wstring_view section, std::wstring_view key) const {
  return find(section, key) != nullptr;
}

std::vector<std::wstring> IniDocument::keys(std::wstring_view section) const {
  std::vector<std::wstring> out;
  if (const Section* s = findSection(section)) {
    out.reserve(s->entries.size());
    for (const auto& e : s->entries) out.push_back(e.key);
  }
  return out;
}

size_t IniDocument::keyCount(std::wstring_view section) const {
  const Section* s = findSection(section);
  return s ? s->entries.size() : 0;
}

const std::vector<IniEntry>& IniDocument::entries(std::wstring_view section) const {
  // The static empty vector lets a reference be returned for an absent section.
  static const std::vector<IniEntry> kNone;
  const Section* s = findSection(section);
  return s ? s->entries : kNone;
}

std::vector<std::wstring> IniDocument::sections() const {
  std::vector<std::wstring> out;
  out.reserve(sections_.size());
  for (const auto& s : sections_) out.push_back(s.name);
  return out;
}

void IniDocument::writeString(std::wstring_view section, std::wstring_view key, std::wstring_view value) {
  Section& s = sectionForWrite(section);
  const std::wstring folded = text::toUpper(key);
  auto it = s.index.find(folded);
  if (it != s.index.end()) {
    // Only the first entry with this key changes; later duplicates and the key's spelling stay as
    // they were.
    s.entries[it->second].value = value;
    return;
  }
  s.entries.push_back({std::wstring(key), std::wstring(value), 0});
  s.index.emplace(folded, s.entries.size() - 1);
}

void IniDocument::writeInteger(std::wstring_view section, std::wstring_view key, int64_t value) {
  writeString(section, key, text::fromInt(value));
}

void IniDocument::writeBool(std::wstring_view section, std::wstring_view key, bool value) {
  writeString(section, key, value ? L"1" : L"0");
}

void IniDocument::deleteKey(std::wstring_view section, std::wstring_view key) {
  auto it = sectionIndex_.find(text::toUpper(section));
  if (it == sectionIndex_.end()) return;
  Section& s = sections_[it->second];
  const std::wstring folded = text::toUpper(key);
  // Every entry with the key goes, duplicates included. The erase shifts positions, so the index
  // is rebuilt, and an emptied section stays.
  std::erase_if(s.entries, [&](const IniEntry& e) { return text::toUpper(e.key) == folded; });
  s.reindex();
}

void IniDocument::eraseSection(std::wstring_view section) {
  auto it = sectionIndex_.find(text::toUpper(section));
  if (it == sectionIndex_.end()) return;
  // Erasing shifts every later position, so the whole map is rebuilt. Each section's own entry
  // index is relative to that section and stays valid.
  sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(it->second));
  reindexSections();
}

}  // namespace qx
