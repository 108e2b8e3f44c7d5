// qxpack: builds a setup package from a project folder.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/text.h"
#include "pack/builder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Printed to stdout for --help, and to stderr for an unknown option or a wrong number of folders.
constexpr const char* kUsage =
    "usage: qxpack [options] PROJECT-FOLDER\n"
    "\n"
    "Builds a setup package from a project folder (see README.md).\n"
    "\n"
    "options:\n"
    "  -o, --output FILE       the package to write (default: <project folder name>-setup.exe)\n"
    "      --engine FILE       the engine image (default: setup.exe beside qxpack)\n"
    "      --uninstaller FILE  the default uninstaller (default: Uninstall.exe beside the engine)\n"
    "      --date YYMMDD       the build date written to the package (default: today)\n"
    "  -q, --quiet             print errors only\n"
    "  -h, --help              this text\n";

fs::path selfFolder() {
#ifdef _WIN32
  // 32768 wide characters covers the longest extended path; the string is then cut to the returned
  // length.
  std::wstring buf(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  buf.resize(n);
  return fs::path(buf).parent_path();
#else
  std::error_code ec;
  // When the link cannot be read, ec is set and the result is an empty path.
  return fs::read_symlink("/proc/self/exe", ec).parent_path();
#endif
}

// Folder holding a file of this name: beside qxpack, or in the build tree's
// sibling bin folder of the Windows build (where setup.exe is built).
fs::path findBeside(const fs::path& name) {
  const fs::path self = selfFolder();
  // The own folder is tried first, then ../../win64/bin relative to it; the first regular file
  // found is returned with ".." removed.
  for (const fs::path& dir : {self, self / ".." / ".." / "win64" / "bin"}) {
    std::error_code ec;
    if (fs::is_regular_file(dir / name, ec)) return (dir / name).lexically_normal();
  }
  // When neither place has the file, the path beside qxpack is returned, so the later read error
  // names it.
  return self / name;
}

bool validDate(const std::string& s) {
  // Only six ASCII digits are required; month and day ranges are not checked.
  if (s.size() != 6) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int run(const std::vector<std::string>& args) {
  qx::pack::BuildOptions options;
  bool quiet = false;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the value by advancing i; an option given last with no value ends
    // the run with exit code 2.
    auto value = [&](const char* what) -> const std::string* {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "qxpack: %s needs a value\n", what);
        return nullptr;
      }
      return &args[++i];
    };
    // Help returns at once, whatever other arguments are given.
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "-q" || a == "--quiet") {
      quiet = true;
    } else if (a == "-o" || a == "--output") {
      auto v = value("--output");
      if (!v) return 2;
      options.output = fs::u8path(*v);
    } else if (a == "--engine") {
      auto v = value("--engine");
      if (!v) return 2;
      options.engine = fs::u8path(*v);
    } else if (a == "--uninstaller") {
      auto v = value("--uninstaller");
      if (!v) return 2;
      options.uninstaller = fs::u8path(*v);
    } else if (a == "--date") {
      auto v = value("--date");
      if (!v) return 2;
      if (!validDate(*v)) {
        std::fprintf(stderr, "qxpack: --date takes six digits, yymmdd\n");
        return 2;
      }
      options.buildDate = *v;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "qxpack: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    } else {
      positional.push_back(a);
    }
  }
  // Exactly one project folder is required.
  if (positional.size() != 1) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  options.projectFolder = fs::u8path(positional[0]);
  if (options.output.empty()) {
    fs::path name = fs::absolute(options.projectFolder).lexically_normal();
    // A trailing separator leaves an empty file name, so the parent is used: "proj/" gives
    // "proj-setup.exe" in the current folder.
    if (name.filename().empty()) name = name.parent_path();
    options.output = name.filename().string() + "-setup.exe";
  }
  if (options.engine.empty()) options.engine = findBeside("setup.exe");
  // The default uninstaller is looked for beside the engine, even when --engine was given.
  if (options.uninstaller.empty()) options.uninstaller = options.engine.parent_path() / "Uninstall.exe";

  const qx::pack::BuildResult result = qx::pack::buildPackage(options);
  if (!result.ok) {
    for (const auto& d : result.errors) std::fprintf(stderr, "error: %s\n", qx::pack::formatDiagnostic(d).c_str());
    std::fprintf(stderr, "qxpack: no package written\n");
    // Exit code 1 marks a failed build, while 2 marks a command-line error.
    return 1;
  }
  if (!quiet) {
    const auto& s = result.summary;
    // The summary goes to stdout unless --quiet was given.
    std::printf("%s: %llu bytes\n", options.output.string().c_str(), static_cast<unsigned long long>(s.packageSize));
    std::printf("  engine         %10llu bytes\n", static_cast<unsigned long long>(s.engineSize));
    std::printf("  data archive   %10llu bytes  (%zu [Files] entries, %llu bytes unpacked)\n",
                static_cast<unsigned long long>(s.dataArchiveSize), s.fileEntries,
                static_cast<unsigned long long>(s.payloadBytes));
    std::printf("  setup archive  %10llu bytes:", static_cast<unsigned long long>(s.setupArchiveSize));
    for (const auto& n : s.setupArchiveNames) std::printf(" %s", qx::text::toUtf8(n).c_str());
    std::printf("\n");
  }
  return 0;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  // Windows arguments are converted to UTF-8, so run and fs::u8path treat non-ASCII paths alike on
  // both platforms.
  for (int i = 1; i < argc; ++i) args.push_back(qx::text::toUtf8(argv[i]));
  return run(args);
}
#else
// Here the arguments are passed on as the bytes the program received.
int main(int argc, char** argv) { return run(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
