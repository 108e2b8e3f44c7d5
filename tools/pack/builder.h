#pragma once
// Turns a project folder into a setup package.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pack/project.h"

namespace qx::pack {

struct BuildOptions {
  std::filesystem::path projectFolder;
  std::filesystem::path output;
  std::filesystem::path engine;       // the program image (setup.exe)
  std::filesystem::path uninstaller;  // the default uninstaller; empty when there is none
  std::string buildDate;              // yymmdd; empty: today (or SOURCE_DATE_EPOCH)
};

struct BuildSummary {
  uint64_t engineSize = 0;
  uint64_t dataArchiveSize = 0;
  uint64_t setupArchiveSize = 0;
  uint64_t packageSize = 0;
  uint64_t payloadBytes = 0;
  size_t fileEntries = 0;
  std::vector<std::wstring> setupArchiveNames;
};

struct BuildResult {
  bool ok = false;
  std::vector<Diagnostic> errors;
  BuildSummary summary;
};

// Writes the package, or nothing at all: on any failure no file is left at
// the output path (an existing one stays as it was).
BuildResult buildPackage(const BuildOptions& options);

// The script the package will carry, made from a loaded project: list
// sections numbered, [Files] written out, DataSens fields scrambled. The
// computed sizes are filled in by buildPackage.
IniDocument makePackageScript(const Project& project);

// The builder's default English texts (lang/Englishqx.lng).
std::string_view defaultLanguageFile();
inline constexpr const wchar_t* kDefaultLanguageName = L"Englishqx.lng";

}  // namespace qx::pack
