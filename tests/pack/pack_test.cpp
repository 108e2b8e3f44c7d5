// The builder: a project folder in, a package out whose two archives, script
// and trailer are what the engine expects; a malformed project refused with
// the file, the line and the reason, and no package written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "core/byte_io.h"
#include "core/data_sens.h"
#include "core/encoding.h"
#include "core/ini.h"
#include "core/package_layout.h"
#include "core/text.h"
#include "core/trailer.h"
#include "core/zip.h"
#include "pack/builder.h"

namespace fs = std::filesystem;

namespace qx::pack {
namespace {

struct PackTest : ::testing::Test {
  void SetUp() override {
    // The name joins the process id and the running test's name, so concurrent runs and different
    // cases never share a folder; remove_all first clears whatever an earlier run left behind if
    // it died before TearDown.
    root = fs::temp_directory_path() / ("qxpack-test-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "project");
    // Exactly 1000 bytes of 'E': the first test expects the script's EngineSize to equal this
    // size, which is also where the data archive starts.
    write("engine.exe", std::string(1000, 'E'));
    write("Uninstall.exe", "MZ fake uninstaller");
  }
  void TearDown() override { fs::remove_all(root); }

  void write(const fs::path& rel, std::string_view bytes) {
    const fs::path p = root / rel;
    fs::create_directories(p.parent_path());
    // Binary mode keeps bytes such as "\r\n" and a UTF-8 BOM unchanged; the stream is a temporary,
    // so it is flushed and closed at the end of the statement.
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // Paths are relative to the project folder, e.g. "src/core.dll" lands in
  // root/project/src/core.dll, with its folders created first.
  void project(const fs::path& rel, std::string_view bytes) { write(fs::path("project") / rel, bytes); }

  BuildResult build() {
    BuildOptions o;
    o.projectFolder = root / "project";
    o.output = root / "out.exe";
    o.engine = root / "engine.exe";
    o.uninstaller = root / "Uninstall.exe";
    // A fixed build date lets the script's BDID be compared exactly; the first test expects
    // "261215".
    o.buildDate = "261215";
    return buildPackage(o);
  }

  // The package's parts, located the way the engine locates them.
  struct Parts {
    std::string bytes;
    Trailer trailer;
    IniDocument script;
    std::string dataArchive;
    std::string setupArchive;
  };
  // Walks the package as the engine does: the trailer at the end locates the setup archive, and
  // the qxsetup.ini inside it gives the data archive's offset (EngineSize) and length
  // (QXDataFileSize). A failed step records a test failure and returns the parts filled in so far.
  Parts open() {
    Parts p;
    EXPECT_TRUE(readWholeFile(root / "out.exe", p.bytes));
    MemoryReader reader(p.bytes);
    auto t = findTrailer(reader);
    EXPECT_TRUE(t.has_value());
    if (!t) return p;
    p.trailer = *t;
    // With trailer position T and setupArchiveSize S, the setup archive is the bytes [T - S, T),
    // directly before the trailer.
    p.setupArchive = p.bytes.substr(t->position - t->setupArchiveSize, t->setupArchiveSize);
    MemoryReader setup(p.setupArchive);
    auto zip = ZipReader::open(setup);
    EXPECT_TRUE(zip.has_value());
    if (!zip) return p;
    MemoryWriter ini;
    EXPECT_EQ(zip->extract(*zip->find(L"qxsetup.ini"), ini), ZipError::None);
    // The script is stored as UTF-8 and decoded to wide text before parsing.
    p.script = IniDocument::parse(encoding::decodeUtf8(ini.bytes()));
    // EngineSize is both the engine image's length and the offset of the data archive that follows
    // it, 1000 in these tests.
    const auto offset = static_cast<size_t>(p.script.readInteger(L"Setup", L"EngineSize", 0));
    const auto size = static_cast<size_t>(*text::parseInt64(p.script.readString(L"Setup", L"QXDataFileSize")));
    p.dataArchive = p.bytes.substr(offset, size);
    return p;
  }

  // Returns an entry's bytes, or "<missing>" when the archive does not open or lacks the name, and
  // "<damaged>" when extraction fails, so every outcome compares as one string.
  std::string entry(const std::string& archive, const std::wstring& name) {
    MemoryReader r(archive);
    auto zip = ZipReader::open(r);
    if (!zip || !zip->find(name)) return "<missing>";
    MemoryWriter w;
    if (zip->extract(*zip->find(name), w) != ZipError::None) return "<damaged>";
    return w.bytes();
  }

  // `unzip -t` of another tool accepts the archive.
  void expectUnzipAccepts(const std::string& archive, const char* what) {
    // The archive goes to root/<what>.zip; the path is single-quoted for the shell, and -qq with
    // the redirect silences output so only the exit status, 0 for an archive that tests sound, is
    // checked.
    const fs::path p = root / (std::string(what) + ".zip");
    ASSERT_TRUE(writeWholeFile(p, archive));
    const std::string cmd = "unzip -tqq '" + p.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << what << " fails unzip -t";
  }

  // One formatted diagnostic per line, so a failed assertion prints every error and a substring
  // search can match any of them.
  std::string errorsOf(const BuildResult& r) {
    std::string all;
    for (const auto& d : r.errors) all += formatDiagnostic(d) + "\n";
    return all;
  }

  fs::path root;
};

// Payload sizes used below: core.dll 10 bytes, app.exe 9, readme.txt 6, the fake uninstaller 19;
// the Data folder entry has none.
TEST_F(PackTest, BuildsAPackageTheEngineCanRead) {
  project("qxsetup.ini",
          "\xEF\xBB\xBF; a comment\r\n"
          "[Setup]\r\nAppName=Tool\r\nUninstall=1\r\n"
          "[SourceFiles]\r\n"
          "src\\core.dll = <InstallDir>\\core.dll?21\r\n"
          "[Files]\r\n"
          "payload\\ = <InstallDir>\\?11\r\n"
          "- = <InstallDir>\\Data\\?11\r\n"
          "[Registry]\r\n"
          "a=HKEY_CURRENT_USER\\Software\\Tool*?Name*?Tool*?0*?DEFAULT*?0*?0\r\n"
          "b=HKEY_CURRENT_USER\\Software\\Tool*?Other*?x*?0*?DEFAULT*?0*?0\r\n");
  project("src/core.dll", "core bytes");
  project("payload/app.exe", "app bytes");
  project("payload/sub/readme.txt", "readme");
  project("setup/LEnglish.rtf", "{\\rtf1 licence}");

  const BuildResult r = build();
  // On failure the message lists every diagnostic the builder reported.
  ASSERT_TRUE(r.ok) << errorsOf(r);
  Parts p = open();

  const IniDocument& s = p.script;
  EXPECT_EQ(s.readInteger(L"Setup", L"EngineSize", -1), 1000);
  // Five entries: three files, the "- = <InstallDir>\Data\" folder entry, and the uninstaller
  // added because Uninstall=1.
  EXPECT_EQ(s.readInteger(L"Setup", L"TotalFiles", -1), 5);
  EXPECT_EQ(s.readInteger(L"Setup", L"SourceFiles", -1), 1);
  EXPECT_EQ(s.readString(L"Setup", L"TotalSize"), L"44");  // 10 + 9 + 6 + 19
  EXPECT_EQ(s.readString(L"Setup", L"SourceSize"), L"10");
  // AddonSize is TotalSize minus SourceSize: 44 - 10 = 34.
  EXPECT_EQ(s.readString(L"Setup", L"AddonSize"), L"34");
  EXPECT_EQ(s.readString(L"Setup", L"BDID"), L"261215");
  // The uninstaller comes after the four entries from the script, so its index is 4 and its flags
  // read "10".
  EXPECT_EQ(s.readInteger(L"Setup", L"UninstallIndex", -1), 4);
  // [SourceFiles] entries are folded into [Files], numbered first (core.dll is 0), and the section
  // itself is dropped.
  EXPECT_FALSE(s.sectionExists(L"SourceFiles"));

  EXPECT_EQ(s.readString(L"Files", L"0"), L"<InstallDir>\\core.dll?21");
  // "payload\" is expanded into one entry per file found below it, each keeping its relative path
  // under the destination.
  EXPECT_EQ(s.readString(L"Files", L"1"), L"<InstallDir>\\app.exe?11");
  EXPECT_EQ(s.readString(L"Files", L"2"), L"<InstallDir>\\sub\\readme.txt?11");
  EXPECT_EQ(s.readString(L"Files", L"3"), L"<InstallDir>\\Data\\?11");
  EXPECT_EQ(s.readString(L"Files", L"4"), L"<InstallDir>\\Uninstall.exe?10");
  // The entries named a and b are renumbered 0 and 1 in their order.
  EXPECT_EQ(s.keys(L"Registry"), (std::vector<std::wstring>{L"0", L"1"}));

  EXPECT_EQ(entry(p.dataArchive, L"0"), "core bytes");
  EXPECT_EQ(entry(p.dataArchive, L"1"), "app bytes");
  EXPECT_EQ(entry(p.dataArchive, L"2"), "readme");
  EXPECT_EQ(entry(p.dataArchive, L"3"), "<missing>");  // a folder entry has no payload
  EXPECT_EQ(entry(p.dataArchive, L"4"), "MZ fake uninstaller");
  EXPECT_EQ(entry(p.setupArchive, L"LEnglish.rtf"), "{\\rtf1 licence}");
  // With no .lng file in the project's setup folder, a default English language file beginning
  // with a UTF-8 BOM is placed in the setup archive.
  EXPECT_EQ(entry(p.setupArchive, L"Englishqx.lng").substr(0, 3), "\xEF\xBB\xBF");

  // A small package is padded so that its trailer is where the search looks.
  EXPECT_GE(p.trailer.position, layout::kLowestTrailerPosition);
  // The trailer is the very last thing in the file: its position plus its fixed size equals the
  // file length.
  EXPECT_EQ(p.trailer.position + layout::kTrailerSize, p.bytes.size());
  expectUnzipAccepts(p.dataArchive, "data");
  expectUnzipAccepts(p.setupArchive, "setup");
}

// A language file in the project's setup folder takes the place of the default English one instead
// of being added beside it.
TEST_F(PackTest, ProjectLanguageFilesReplaceTheDefault) {
  project("qxsetup.ini", "[Setup]\nAppName=Tool\n");
  project("setup/Germanqx.lng", "[Info]\nid=1031\n");
  ASSERT_TRUE(build().ok);
  Parts p = open();
  EXPECT_EQ(entry(p.setupArchive, L"Englishqx.lng"), "<missing>");
  EXPECT_EQ(entry(p.setupArchive, L"Germanqx.lng"), "[Info]\nid=1031\n");
}

// With DataSens=1 chosen fields are stored transformed; applying toggleDataSens again gives the
// original text back, while fields such as "2" and "Name" stay plain.
TEST_F(PackTest, DataSensScramblesCommandAndPrerequisiteFields) {
  project("qxsetup.ini",
          "[Setup]\nDataSens=1\n"
          "[Commands]\nc=cmd.exe*?/c echo secret*?2*?x*?1*?y*?0\n"
          "[Prerequisites]\np=Name*?https://example.com/x*?a*?0*?1*?cond\n");
  ASSERT_TRUE(build().ok);
  const IniDocument& s = open().script;
  const auto cmd = text::split(s.readString(L"Commands", L"0"), L"*?");
  // Splitting on "*?" must still give seven fields, the count the entry was written with.
  ASSERT_EQ(cmd.size(), 7u);
  EXPECT_NE(cmd[0], L"cmd.exe");
  EXPECT_EQ(toggleDataSens(cmd[0]), L"cmd.exe");
  EXPECT_EQ(toggleDataSens(cmd[1]), L"/c echo secret");
  EXPECT_EQ(cmd[2], L"2");
  const auto pre = text::split(s.readString(L"Prerequisites", L"0"), L"*?");
  ASSERT_EQ(pre.size(), 6u);
  EXPECT_EQ(pre[0], L"Name");
  EXPECT_EQ(toggleDataSens(pre[1]), L"https://example.com/x");
  EXPECT_EQ(toggleDataSens(pre[5]), L"cond");
}

TEST_F(PackTest, MalformedProjectsAreRefusedWithFileLineAndReason) {
  struct Case {
    const char* script;
    const char* expected;  // part of the message, which ends in ":<line>: ..."
  };
  const Case cases[] = {
      {"[Setup]\n[Files]\nmissing.txt = <InstallDir>\\a.txt?11\n", "qxsetup.ini:3: the payload file missing.txt does not exist"},
      {"[Setup]\n[Files]\nfile.txt = <InstallDir>\\a.txt\n", "qxsetup.ini:3: the destination has no \"?\""},
      {"[Setup]\n[Files]\nfile.txt = <InstallDir>\\a.txt?1\n", "qxsetup.ini:3: the flags after \"?\" need two characters"},
      {"[Setup]\n[Files]\n- = <InstallDir>\\a.txt?11\n", "qxsetup.ini:3: an entry without a source"},
      {"[Setup]\n[Files]\ndir = <InstallDir>\\a.txt?11\n", "qxsetup.ini:3: the source dir is a folder"},
      {"[Setup]\nEngineSize=5\n", "qxsetup.ini:2: [Setup] EngineSize is computed by the builder"},
      {"[Setup]\n\n[Shortcuts]\n0=a*?b*?c\n", "qxsetup.ini:4: a [Shortcuts] entry needs exactly 10 fields"},
      {"[Setup]\n[Commands]\n0=a*?b*?c*?d*?e*?f*?\n", "qxsetup.ini:3: a [Commands] entry needs at least 7 fields"},
      {"[Setup]\nUninstall=1\nUninstallFile=Remove.exe\n", "needs an uninstaller"},
  };
  // file.txt and dir exist so that each case fails only on the rule it tests; dir serves the
  // folder-as-source case.
  project("file.txt", "x");
  project("dir/inside.txt", "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    project("qxsetup.ini", c.script);
    // Only the UninstallFile case removes the fixture's uninstaller; it is the last case, so no
    // other case runs without it.
    if (std::string(c.script).find("UninstallFile") != std::string::npos) fs::remove(root / "Uninstall.exe");
    // A previous out.exe is put in place before every build so the test can tell whether a failed
    // build touched it.
    write("out.exe", "previous package");
    const BuildResult r = build();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(errorsOf(r).find(c.expected), std::string::npos) << errorsOf(r);
    // Nothing half-written: the previous file stays as it was, no partial file remains.
    std::string previous;
    EXPECT_TRUE(readWholeFile(root / "out.exe", previous));
    EXPECT_EQ(previous, "previous package");
    // No out.exe.part file may be left behind after a failed build.
    EXPECT_FALSE(fs::exists(root / "out.exe.part"));
  }
}

// Without the engine image the build fails with a message naming it, and out.exe, never created in
// this test, must not appear.
TEST_F(PackTest, MissingEngineImageLeavesNoPackage) {
  project("qxsetup.ini", "[Setup]\n");
  fs::remove(root / "engine.exe");
  const BuildResult r = build();
  EXPECT_FALSE(r.ok);
  EXPECT_NE(errorsOf(r).find("engine image"), std::string::npos);
  EXPECT_FALSE(fs::exists(root / "out.exe"));
}

}  // namespace
}  // namespace qx::pack
