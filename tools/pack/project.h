#pragma once
// A project folder, read and checked: what the package will hold.
//
// Project layout:
//   qxsetup.ini   the setup script; [Files] and [SourceFiles] lines are
//                 "source = destination?flags" (see README); other list
//                 sections may use any keys and are numbered by the builder
//   setup/        files for the setup archive: language files, licence and
//                 readme texts, pictures, fonts, helper programs
//   anything else the [Files] sources name (a payload folder, say)
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/ini.h"

namespace qx::pack {

struct Diagnostic {
  std::filesystem::path file;
  int line = 0;  // 0: the file as a whole
  std::string message;
};

std::string formatDiagnostic(const Diagnostic& d);

// One [Files] entry of the package: a payload file or a folder to create.
struct PayloadEntry {
  std::optional<std::filesystem::path> source;  // none for a folder entry
  std::wstring destination;                     // "<InstallDir>\app.exe?11"
  uint64_t size = 0;
};

struct SetupFile {
  std::filesystem::path source;
  std::wstring archiveName;  // "/" separated
};

struct Project {
  std::filesystem::path folder;
  IniDocument script;                // as the author wrote it, list sections not yet numbered
  std::vector<PayloadEntry> files;   // [SourceFiles] entries first, then [Files]
  size_t sourceFileCount = 0;
  std::vector<SetupFile> setupFiles;
  bool hasLanguageFile = false;
};

struct ProjectResult {
  std::optional<Project> project;
  std::vector<Diagnostic> errors;
};

// Reads the project and checks everything that can be checked before writing.
ProjectResult loadProject(const std::filesystem::path& folder);

// [Setup] keys that only the builder writes.
inline constexpr const wchar_t* kComputedKeys[] = {L"EngineSize", L"QXDataFileSize", L"TotalSize", L"TotalFiles",
                                                   L"SourceFiles", L"SourceSize",     L"AddonSize", L"BDID",
                                                   L"UninstallIndex"};

// List sections and the number of "*?" fields of their entries. A negative
// count is a minimum ([Commands] entries may carry extra fields).
struct ListSection {
  const wchar_t* name;
  int fields;
};
inline constexpr ListSection kListSections[] = {
    {L"Shortcuts", 10}, {L"Registry", 7},   {L"INI", 7},        {L"Extensions", 8},    {L"Environments", 5},
    {L"Others", 3},     {L"Commands", -7},  {L"Components", 6}, {L"Prerequisites", 6}, {L"Variables", 6},
};

// Fields stored scrambled when [Setup] DataSens is set: 0 and 1 of [Commands],
// 1 and 5 of [Prerequisites]; none elsewhere.
std::span<const size_t> scrambledFields(std::wstring_view section);

}  // namespace qx::pack
