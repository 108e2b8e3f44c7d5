/*
 * Reads a project folder into a Project and gathers problems as diagnostics. loadProject first
 * checks that the folder and qxsetup.ini exist, and stops early only if one of them fails. After
 * that a Loader, which holds the folder, the script path and the error list, turns [SourceFiles]
 * and [Files] lines into payload entries and expands folder sources file by file. Next, every list
 * section is checked for its field count and, with DataSens, for characters that scrambling cannot
 * take. Last, setup/ is gathered, and the Project is returned only when no step recorded an error.
 */
#include "pack/project.h"

#include <algorithm>

#include "core/byte_io.h"
#include "core/encoding.h"
#include "core/list_entry.h"
#include "core/text.h"

namespace qx::pack {

namespace fs = std::filesystem;

// Section names compare without case, and any other section gets an empty span, so the DataSens
// loop in loadProject runs zero times for it. The indexes stay inside the counts kListSections
// demands (at least 7 for Commands, exactly 6 for Prerequisites), so fields[f] is in range once
// that count check passed.
std::span<const size_t> scrambledFields(std::wstring_view section) {
  static constexpr size_t kCommands[] = {0, 1};
  static constexpr size_t kPrerequisites[] = {1, 5};
  if (text::equalsNoCase(section, L"Commands")) return kCommands;
  if (text::equalsNoCase(section, L"Prerequisites")) return kPrerequisites;
  return {};
}

std::string formatDiagnostic(const Diagnostic& d) {
  std::string out = d.file.string();
  if (d.line > 0) out += ":" + std::to_string(d.line);
  return out + ": " + d.message;
}

namespace {

std::string utf8(std::wstring_view s) { return text::toUtf8(s); }

// script must point at the parsed document before addFileEntries runs; loadProject sets it from
// project.script.
struct Loader {
  fs::path folder;
  fs::path scriptPath;
  const IniDocument* script = nullptr;
  std::vector<Diagnostic> errors;

  void error(int line, std::string message) { errors.push_back({scriptPath, line, std::move(message)}); }

  // "payload\app.exe" or "payload/app.exe", relative to the project folder.
  fs::path sourcePath(std::wstring_view source) const {
    // Backslashes become slashes so that both separators split levels; lexically_normal then folds
    // "." and ".." without touching the disk, so "payload\..\app.exe" gives folder/app.exe.
    std::wstring s(source);
    for (auto& c : s)
      if (c == L'\\') c = L'/';
    return folder / fs::path(text::toUtf8(s)).lexically_normal();
  }

  // Entries are appended in section order, and a bad entry only records an error and is skipped,
  // so the entries after it are still checked.
  void addFileEntries(std::wstring_view section, std::vector<PayloadEntry>& out) {
    for (const IniEntry& e : script->entries(section)) {
      const std::wstring_view source = e.key;
      const std::wstring_view value = e.value;
      // The first "?" splits the value: "<InstallDir>\app.exe?11" gives destination
      // "<InstallDir>\app.exe" and flags "11". The flags are not trimmed, and only their length is
      // checked here.
      const size_t q = value.find(L'?');
      if (q == std::wstring_view::npos) {
        error(e.line, "the destination has no \"?\" before its flags (write destination?flags, such as <InstallDir>\\app.exe?11)");
        continue;
      }
      const std::wstring_view destination = text::trim(value.substr(0, q));
      const std::wstring_view flags = value.substr(q + 1);
      if (destination.empty()) {
        error(e.line, "the destination is empty");
        continue;
      }
      if (flags.size() < 2) {
        error(e.line, "the flags after \"?\" need two characters: the overwrite mode (0-3) and the removal flag (0 or 1)");
        continue;
      }
      // A trailing backslash marks a folder destination. With source "-", the entry becomes a
      // folder entry with no source and size 0, and it keeps the value as written.
      const bool toFolder = destination.back() == L'\\';
      if (source == L"-") {
        if (!toFolder) {
          error(e.line, "an entry without a source (\"-\") creates a folder: its destination must end with \"\\\"");
          continue;
        }
        out.push_back({std::nullopt, std::wstring(value), 0});
        continue;
      }
      const fs::path path = sourcePath(source);
      // ec absorbs filesystem errors, so a path that cannot be examined falls through to the "does
      // not exist" error.
      std::error_code ec;
      if (fs::is_directory(path, ec)) {
        if (!toFolder) {
          error(e.line, "the source " + utf8(source) + " is a folder: its destination must be a folder ending with \"\\\"");
          continue;
        }
        addFolder(path, std::wstring(destination), std::wstring(flags), out);
      } else if (fs::is_regular_file(path, ec)) {
        std::wstring dest(destination);
        if (toFolder) dest += path.filename().wstring();
        out.push_back({path, dest + L"?" + std::wstring(flags), fs::file_size(path, ec)});
      } else {
        error(e.line, "the payload file " + utf8(source) + " does not exist (looked for " + path.string() + ")");
      }
    }
  }

  // Every file below `root`, in name order, under the destination folder; an
  // empty subfolder becomes a folder entry so that it is created too.
  void addFolder(const fs::path& root, const std::wstring& destination, const std::wstring& flags,
                 std::vector<PayloadEntry>& out) {
    std::vector<fs::path> items;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      items.push_back(it->path());
    if (ec) {
      errors.push_back({root, 0, "cannot list the folder: " + ec.message()});
      return;
    }
    // Sorting the full paths fixes the package order whatever order the directory iteration
    // yields.
    std::sort(items.begin(), items.end());
    for (const auto& p : items) {
      std::wstring rel = p.lexically_relative(root).wstring();
      for (auto& c : rel)
        if (c == L'/') c = L'\\';
      // A subfolder that holds something adds no entry of its own, because the files below it
      // imply it.
      if (fs::is_directory(p, ec)) {
        if (fs::is_empty(p, ec)) out.push_back({std::nullopt, destination + rel + L"\\?" + flags, 0});
      } else {
        out.push_back({p, destination + rel + L"?" + flags, fs::file_size(p, ec)});
      }
    }
  }
};

// A project without a setup folder is not an error. Unlike addFolder, a listing error here keeps
// the files already found.
void collectSetupFiles(const fs::path& folder, Project& project, std::vector<Diagnostic>& errors) {
  const fs::path setupDir = folder / "setup";
  std::error_code ec;
  if (!fs::is_directory(setupDir, ec)) return;
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(setupDir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file()) files.push_back(it->path());
  if (ec) errors.push_back({setupDir, 0, "cannot list the folder: " + ec.message()});
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    // Archive names are relative to setup/ and use "/", such as "lang/de.qx.lng", which also sets
    // hasLanguageFile through the "qx.lng" suffix test.
    std::wstring name = f.lexically_relative(setupDir).generic_wstring();
    // The test is on the relative name, so only setup/qxsetup.ini itself is refused; a file of
    // that name in a subfolder passes.
    if (text::equalsNoCase(name, L"qxsetup.ini")) {
      errors.push_back({f, 0, "the setup script belongs in the project folder, not in setup/"});
      continue;
    }
    if (text::endsWithNoCase(name, L"qx.lng")) project.hasLanguageFile = true;
    project.setupFiles.push_back({f, name});
  }
}

}  // namespace

ProjectResult loadProject(const fs::path& folder) {
  ProjectResult result;
  Loader loader;
  loader.folder = folder;
  loader.scriptPath = folder / "qxsetup.ini";

  std::string bytes;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    result.errors.push_back({folder, 0, "the project folder does not exist"});
    return result;
  }
  if (!readWholeFile(loader.scriptPath, bytes)) {
    result.errors.push_back({loader.scriptPath, 0, "cannot read the setup script"});
    return result;
  }
  Project project;
  project.folder = folder;
  // The script is decoded as UTF-8. loader.script points into project.script, so project must stay
  // in place until every check is done; it moves into the result only at the end.
  project.script = IniDocument::parse(encoding::decodeUtf8(bytes));
  loader.script = &project.script;

  // A missing [Setup] section is reported, but the load goes on, so the other sections are still
  // checked.
  if (!project.script.sectionExists(L"Setup")) loader.error(0, "the script has no [Setup] section");
  for (const IniEntry& e : project.script.entries(L"Setup")) {
    // Each match is its own error, so a script holding three computed keys gets three errors.
    for (const wchar_t* computed : kComputedKeys) {
      if (text::equalsNoCase(e.key, computed))
        loader.error(e.line, "[Setup] " + utf8(e.key) + " is computed by the builder: remove it from the script");
    }
  }

  // Both sections append to the same list, so sourceFileCount records where the [SourceFiles]
  // entries end.
  loader.addFileEntries(L"SourceFiles", project.files);
  project.sourceFileCount = project.files.size();
  loader.addFileEntries(L"Files", project.files);

  const bool dataSens = project.script.readBool(L"Setup", L"DataSens", false);
  for (const ListSection& list : kListSections) {
    for (const IniEntry& e : project.script.entries(list.name)) {
      const auto fields = splitListEntry(e.value);
      // A final empty field does not count for commands (a value ending in "*?").
      size_t count = fields.size();
      if (list.fields < 0 && count > 0 && fields.back().empty()) --count;
      // A positive count must match exactly and a negative one is a minimum: [Registry] (7) takes
      // exactly seven fields, and [Commands] (-7) takes seven or more.
      const bool ok = list.fields < 0 ? count >= static_cast<size_t>(-list.fields)
                                      : count == static_cast<size_t>(list.fields);
      if (!ok) {
        loader.error(e.line, "a [" + utf8(list.name) + "] entry needs " +
                                 (list.fields < 0 ? "at least " + std::to_string(-list.fields)
                                                  : "exactly " + std::to_string(list.fields)) +
                                 " fields separated by \"*?\"; this one has " + std::to_string(count));
        continue;
      }
      // Field contents are checked only with DataSens on, and only for entries whose count passed,
      // which keeps the scrambledFields indexes in range.
      if (!dataSens) continue;
      for (size_t f : scrambledFields(list.name)) {
        for (wchar_t c : fields[f]) {
          // At most one error per field: the break stops at the first character from U+E000 to
          // U+E7FF.
          if (c >= 0xE000 && c <= 0xE7FF) {
            loader.error(e.line, "field " + std::to_string(f) +
                                     " holds a private-use character, which DataSens cannot scramble");
            break;
          }
        }
      }
    }
  }
  // Setup-file problems join the same list, so they also withhold the project.
  collectSetupFiles(folder, project, loader.errors);

  result.errors = std::move(loader.errors);
  if (result.errors.empty()) result.project = std::move(project);
  return result;
}

}  // namespace qx::pack
