/*
 * Tests the file phase of the installer, copyAndOpenDataArchive followed by extractPayload,
 * against a package file built inside each test. The Payload fixture writes that package as an
 * engine image, a data archive and a trailer, sets a script of [Setup], [Files] and sometimes
 * [Others] or [Components] lines, and points the session at a scratch install folder. The tests
 * then check files, attributes, times, the uninstall record, progress, log lines and exit codes.
 * Failures are made by swapping CreateFileW or CreateDirectoryW in platform::sys(), and the UI
 * tests answer message boxes from a second thread. Tests that loop over cases reset *run_ and give
 * each case a fresh setup temp folder.
 */
#include "install/payload.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/exits.h"
#include "core/text.h"
#include "core/zip.h"
#include "engine/test_session.h"
#include "install/install_run.h"
#include "install/uninstall_data.h"
#include "platform/choice_box.h"
#include "platform/files.h"
#include "platform/syscalls.h"
#include "platform/version_info.h"
#include "platform/win.h"
#include "support/scratch.h"
#include "support/ui_driver.h"

namespace qx {
namespace {

// Converts to UTF-8 so wide paths and texts can go into gtest trace and failure messages.
std::string narrow(std::wstring_view s) { return text::toUtf8(s); }

// A folder of its own under the temporary folder, removed with everything in it.
class Scratch {
 public:
  // Tries names until createFolder succeeds. The process id keeps parallel test processes apart
  // and the shared counter keeps instances apart: tag "dir" in process 1234 first tries
  // <temp>\qxpaydir1234_0, then _1.
  explicit Scratch(std::wstring_view tag) {
    static std::atomic<int> counter{0};
    do {
      path_ = platform::tempFolder() + L"\\qxpay" + std::wstring(tag) + text::fromUInt(GetCurrentProcessId()) + L"_" +
              text::fromInt(counter++);
    } while (!platform::createFolder(path_));
  }
  // Removes the whole tree, so files a test leaves behind do not outlive it.
  ~Scratch() { test::removeTree(path_); }
  // Copying is deleted because two copies would both remove the same tree.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  // Joins a name under the folder with one backslash; the name may itself hold backslashes, as in
  // "Sub\\quiet.txt".
  std::wstring operator/(std::wstring_view name) const { return path_ + L"\\" + std::wstring(name); }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

// Content that does not repeat in short cycles, so deflate has work to do.
std::string bytesOf(size_t n, uint32_t seed) {
  std::string out(n, '\0');
  // The seed is scrambled by a multiply, and each step then shifts and xors x into its next value.
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Most bytes follow the cycle a, b, c from i % 3. When x is a multiple of 7 the byte is the
    // letter x % 26 instead, so x = 14 gives 'o'. The output is always lowercase letters.
    out[i] = static_cast<char>('a' + (x % 7 == 0 ? x % 26 : i % 3));
  }
  return out;
}

// One archive entry as the tests describe it. Tests pass level 0 for entries whose data must lie
// in the archive as it is, such as the one damageStoredEntry spoils.
struct PackagedFile {
  std::wstring name;  // entry name: "0", "1", ...
  std::string bytes;
  // DOS times hold only even seconds, so every time the tests store uses an even second.
  DosDateTime time = DosDateTime::fromCivil(2011, 3, 4, 5, 6, 8);
  uint32_t attributes = FILE_ATTRIBUTE_ARCHIVE;
  int level = 6;
};

// Returns the first header whose name field, nameAt bytes past the signature, begins with the
// name's UTF-8 bytes, or npos. The search resumes one byte past each hit, so signature bytes
// inside data with no matching name are passed over.
size_t findEntryHeader(const std::string& zip, const char* signature, size_t nameAt, std::wstring_view name) {
  const std::string n = narrow(name);
  for (size_t at = zip.find(signature); at != std::string::npos; at = zip.find(signature, at + 1))
    if (zip.compare(at + nameAt, n.size(), n) == 0) return at;
  return std::string::npos;
}

// A data archive as the builder writes one, with ways to spoil it.
std::string buildArchive(const std::vector<PackagedFile>& files) {
  // The archive is built in memory; addFile and finish are checked with EXPECT, so a failure is
  // reported without stopping the test.
  MemoryWriter out;
  ZipWriter zip(out);
  for (const PackagedFile& f : files) {
    MemoryReader content(f.bytes);
    ZipFileInfo info;
    info.name = f.name;
    info.modified = f.time;
    info.externalAttributes = f.attributes;
    info.level = f.level;
    EXPECT_EQ(zip.addFile(info, content), ZipError::None);
  }
  EXPECT_EQ(zip.finish(), ZipError::None);
  return out.bytes();
}

// The entry was made on a Unix host: its attribute bits mean nothing here.
void markUnixHost(std::string& zip, std::wstring_view name) {
  // 46 is the fixed size of a central directory header, and the file name starts there.
  const size_t at = findEntryHeader(zip, "PK\x01\x02", 46, name);
  ASSERT_NE(at, std::string::npos);
  // Byte 5 is the high byte of "version made by", which names the host system; 3 there means Unix.
  zip[at + 5] = 3;
}

// Flips one byte of a stored entry's data: its CRC-32 no longer matches.
void damageStoredEntry(std::string& zip, std::wstring_view name) {
  // 30 is the fixed size of a local file header, and the file name starts there.
  const size_t at = findEntryHeader(zip, "PK\x03\x04", 30, name);
  ASSERT_NE(at, std::string::npos);
  // The name and extra field lengths are little-endian 16-bit values at bytes 26 and 28, and the
  // entry's data begins right after both fields.
  const size_t nameLength = static_cast<unsigned char>(zip[at + 26]) | static_cast<unsigned char>(zip[at + 27]) << 8;
  const size_t extraLength = static_cast<unsigned char>(zip[at + 28]) | static_cast<unsigned char>(zip[at + 29]) << 8;
  // Xor with 0x55 always changes the byte, so the CRC-32 in the headers no longer fits the data.
  zip[at + 30 + nameLength + extraLength] ^= 0x55;
}

// Records what the installing page would show.
class RecordingView : public WizardView {
 public:
  // Every call is appended, so tests can check the whole order of labels and progress values.
  void setTaskText(const std::wstring& t) override { tasks.push_back(t); }
  void setFileText(const std::wstring& t) override { files.push_back(t); }
  void setProgress(int p) override { progress.push_back(p); }
  std::vector<std::wstring> tasks;
  std::vector<std::wstring> files;
  std::vector<int> progress;
};

// Gives the last write time as local text, or "none" when it cannot be read, so a failed lookup
// shows plainly in a comparison.
std::wstring lastWriteText(const std::wstring& path) {
  const auto t = platform::lastWriteLocalTime(path);
  if (!t) return L"none";
  wchar_t buf[40];
  swprintf(buf, 40, L"%04d-%02d-%02d %02d:%02d:%02d", t->year, t->month, t->day, t->hour, t->minute, t->second);
  return buf;
}

// A missing or unreadable file reads as "<missing>", which no packaged content equals.
std::string contentOf(const std::wstring& path) { return platform::readFileBytes(path).value_or("<missing>"); }

// Lists a section of the uninstall record as key=value texts in document order.
std::vector<std::wstring> sectionValues(const Session& s, std::wstring_view section) {
  std::vector<std::wstring> values;
  for (const IniEntry& e : s.uninstall->document().entries(section)) values.push_back(e.key + L"=" + e.value);
  return values;
}

// True only for a log line equal to the whole text, not for one that merely contains it.
bool logHas(const Session& s, std::wstring_view line) {
  for (const auto& l : s.log.lines())
    if (l == line) return true;
  return false;
}

// One file phase over a package made in the test: the package file is an
// engine image followed by the data archive and a trailer, the product goes
// to a scratch folder, the run records for removal.
class Payload : public ::testing::Test {
 protected:
  // Sets silent mode, a recording view, an empty uninstall record and the shared InstallRun. The
  // install folder is a fresh scratch folder, so no destination exists unless a test writes it.
  Payload() : install_(L"dir"), packageFolder_(L"pkg") {
    s_->view = &view_;
    s_->silent = true;
    s_->recordForUninstall = true;
    s_->uninstall = std::make_shared<UninstallData>();
    s_->installRun = run_;
    s_->choices.installDir = install_.path();
  }
  // Points the session back at its own noView, because members are destroyed after this body and
  // view_ goes before s_.
  ~Payload() override {
    s_->view = &s_->noView;
    run_->closeArchive();  // the setup temp folder goes next, with the copy in it
  }

  // Writes the package and sets the script: [Setup] lines, then [Files] lines.
  void package(const std::vector<PackagedFile>& files, std::wstring_view setup, std::wstring_view rest,
               const std::string* archive = nullptr) {
    // An archive passed in, possibly spoiled by the test, takes the place of one built from files.
    const std::string zip = archive ? *archive : buildArchive(files);
    // The engine image is 4096 bytes and starts with "MZ"; its size and the archive size are both
    // set in the session below.
    std::string image = "MZ" + std::string(4094, 'E');
    const std::string bytes = image + zip + "QXTRAILER0123";
    const std::wstring path = packageFolder_ / L"setup.exe";
    ASSERT_TRUE(platform::writeFileBytes(path, bytes));
    s_->programPath = path;
    s_->sizes.engineSize = static_cast<uint32_t>(image.size());
    s_->sizes.dataArchiveSize = static_cast<uint32_t>(zip.size());
    // The script is set last; tests may still change session fields between package() and
    // runPhase().
    s_.setScript(L"[Setup]\n" + std::wstring(setup) + L"\n" + std::wstring(rest));
  }

  // Copies and opens the archive, then extracts. The cancel test calls the two steps apart so it
  // can act in between.
  void runPhase() {
    copyAndOpenDataArchive(*s_, *run_);
    extractPayload(*s_, *run_);
  }

  // The exit code when the phase ended the process; nothing when it returned.
  std::optional<uint32_t> runToEnd() {
    // The phase ends the process by throwing SetupEnded with an exit code. Catching it lets a test
    // check both the code and the state left behind.
    try {
      runPhase();
    } catch (const SetupEnded& e) {
      return e.exitCode;
    }
    return std::nullopt;
  }

  // Path of a destination under the scratch install folder.
  std::wstring dest(std::wstring_view name) const { return install_ / name; }

  test::TestSession s_;
  // Shared with the session through installRun; looping tests reset it with InstallRun{} so no
  // state from one case reaches the next.
  std::shared_ptr<InstallRun> run_ = std::make_shared<InstallRun>();
  RecordingView view_;
  // Both scratch folders, with whatever the test left in them, are removed when the fixture ends.
  Scratch install_;
  Scratch packageFolder_;
};

// ---------------------------------------------------------------------------
// Extraction.

TEST_F(Payload, ExtractsFilesAndFoldersAsStoredAndRecordsThem) {
  const std::string big = bytesOf(700 * 1024, 1);  // more than one buffer of the reader
  package({{L"0", big},
           {L"1", "read me", DosDateTime::fromCivil(2009, 12, 31, 23, 59, 58), FILE_ATTRIBUTE_READONLY | 0x20, 0},
           {L"3", "deep", DosDateTime::fromCivil(2020, 6, 7, 8, 9, 10), FILE_ATTRIBUTE_HIDDEN},
           {L"4", "not recorded"}},
          L"TotalFiles=5",
          L"[Files]\n"
          L"0=<InstallDir>\\big.bin?11\n"
          L"1=<InstallDir>\\readme.txt?11\n"
          L"2=<InstallDir>\\Data\\Empty\\?11\n"
          L"3=<InstallDir>\\Sub\\Deep\\c.bin?11\n"
          L"4=<InstallDir>\\Sub\\quiet.txt?10\n");
  // The entries cover a deflated file larger than the reader's buffer, a stored read-only file, a
  // folder entry ending in a backslash, a file under two new folders, and a file with record flag
  // 0.
  runPhase();

  EXPECT_EQ(contentOf(dest(L"big.bin")), big);
  EXPECT_EQ(contentOf(dest(L"readme.txt")), "read me");
  EXPECT_EQ(contentOf(dest(L"Sub\\Deep\\c.bin")), "deep");
  EXPECT_EQ(contentOf(dest(L"Sub\\quiet.txt")), "not recorded");
  EXPECT_TRUE(platform::folderExists(dest(L"Data\\Empty")));

  // Stored attributes and the stored time, read as local time.
  const DWORD readmeAttributes = platform::fileAttributes(dest(L"readme.txt")).value_or(0);
  EXPECT_TRUE(readmeAttributes & FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(readmeAttributes & FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_FALSE(platform::fileAttributes(dest(L"big.bin")).value_or(0) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(platform::fileAttributes(dest(L"Sub\\Deep\\c.bin")).value_or(0) &
                (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  // The stored civil times come back unchanged when read as local time, so they were applied as
  // local time, not UTC.
  EXPECT_EQ(lastWriteText(dest(L"readme.txt")), L"2009-12-31 23:59:58");
  EXPECT_EQ(lastWriteText(dest(L"Sub\\Deep\\c.bin")), L"2020-06-07 08:09:10");

  // Files in the order extracted; each folder the run created, parents first.
  const std::wstring d = install_.path();
  // c.bin is key 2 although its entry key is 3: the keys count recorded files only, and entry 4
  // (flags 10) is left out.
  EXPECT_EQ(sectionValues(*s_, L"Files"),
            (std::vector<std::wstring>{L"0=" + d + L"\\big.bin", L"1=" + d + L"\\readme.txt",
                                       L"2=" + d + L"\\Sub\\Deep\\c.bin"}));
  // Data and Data\\Empty come from the folder entry and Sub and Sub\\Deep from c.bin's path, each
  // parent listed before its child.
  EXPECT_EQ(sectionValues(*s_, L"Folders"),
            (std::vector<std::wstring>{L"0=" + d + L"\\Data", L"1=" + d + L"\\Data\\Empty", L"2=" + d + L"\\Sub",
                                       L"3=" + d + L"\\Sub\\Deep"}));
  EXPECT_FALSE(s_->completedWithError);

  // Labels and progress: 0..30 over the copy, 30..100 over the files, 99 at the end.
  // The copy (one block) ends at 30; files 0, 1, 3 and 4 of 5 (2 is a folder); then 99.
  EXPECT_EQ(view_.progress, (std::vector<int>{30, 30, 44, 72, 86, 99}));
  EXPECT_EQ(view_.tasks.front(), L"Copying files...");
  EXPECT_EQ(view_.tasks.back(), L"Finishing setup...");
  // The file label starts with the shortened path of the first file and is cleared at the end.
  EXPECT_EQ(view_.files.front(), shortDisplayPath(d + L"\\big.bin"));
  EXPECT_EQ(view_.files.back(), L"");
}

// Stored attributes and times apply unless the options turn them off. Attributes of an entry
// marked as made on Unix are not applied.
TEST_F(Payload, FileOptionsAndTheEntrysHostDecideAttributesAndTimes) {
  const struct {
    const wchar_t* parameters;
    bool unixHost;
    bool readOnly;
    bool storedTime;
  } cases[] = {
      {L"", false, true, true},
      {L"-nofileattrb", false, false, true},
      {L"-nomodifydate", false, true, false},
      {L"-nofileattrb -nomodifydate", false, false, false},
      {L"", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.parameters) + (c.unixHost ? " unix host" : ""));
    // 0x21 is read-only plus archive, so the read-only bit shows whether the stored attributes
    // were applied.
    std::string zip = buildArchive({{L"0", "x", DosDateTime::fromCivil(2001, 2, 3, 4, 5, 6), 0x21}});
    if (c.unixHost) markUnixHost(zip, L"0");
    package({}, L"TotalFiles=1\nSetupParameters=" + std::wstring(c.parameters), L"[Files]\n0=<InstallDir>\\f.txt?11\n",
            &zip);
    runPhase();
    const std::wstring f = dest(L"f.txt");
    EXPECT_EQ(contentOf(f), "x");
    EXPECT_EQ((platform::fileAttributes(f).value_or(0) & FILE_ATTRIBUTE_READONLY) != 0, c.readOnly);
    EXPECT_EQ(lastWriteText(f) == L"2001-02-03 04:05:06", c.storedTime);
    // The file is made writable and deleted, so the next case finds no existing destination.
    SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(f.c_str());
  }
}

// Entries with no path, with fewer than two flag characters or with an empty value are passed over
// without an error or an "Unable" log line. The same holds for key 4, which has neither a [Files]
// line nor an archive entry.
TEST_F(Payload, MalformedAndMissingEntriesAreSkippedQuietly) {
  package({{L"0", "a"}, {L"1", "b"}, {L"2", "c"}, {L"3", "d"}, {L"5", "f"}}, L"TotalFiles=6",
          L"[Files]\n"
          L"0=<InstallDir>\\noflags.txt\n"
          L"1=?11\n"
          L"2=<InstallDir>\\oneflag.txt?1\n"
          L"3=\n"
          L"5=<InstallDir>\\good.txt?11\n");
  runPhase();
  // Only good.txt exists: none of the other entries created anything.
  EXPECT_EQ(platform::listFolder(install_.path()).size(), 1u);
  EXPECT_EQ(contentOf(dest(L"good.txt")), "f");
  EXPECT_FALSE(s_->completedWithError);
  for (const auto& line : s_->log.lines()) EXPECT_EQ(line.find(L"Unable"), std::wstring::npos) << narrow(line);
}

// Five existing .dll files, one per mode. Each is also named in [Others], so the test can see
// which keep their registration entry.
TEST_F(Payload, OverwriteModesInSilentMode) {
  // Every destination exists before the run. The text after "?" gives the mode.
  const struct {
    const wchar_t* flags;
    bool replaced;
    bool backedUp;  // under -backupfiles
  } cases[] = {
      {L"01", true, true},    // ask: silent mode replaces
      {L"11", true, true},    // replace
      {L"31", false, false},  // keep
      {L"51", true, false},   // digits above 3 replace without the backup of mode 1
      {L"x1", true, true},    // not a digit: mode 1
  };
  std::wstring files = L"[Files]\n";
  std::wstring others = L"[Others]\n";
  std::vector<PackagedFile> packaged;
  // Case i gets file f<i>.dll, entry key i and an [Others] line naming the same file.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::wstring name = L"f" + text::fromUInt(i) + L".dll";
    files += text::fromUInt(i) + L"=<InstallDir>\\" + name + L"?" + cases[i].flags + L"\n";
    others += text::fromUInt(i) + L"=ActiveX*?<InstallDir>\\" + name + L"\n";
    packaged.push_back({text::fromUInt(i), "new"});
    ASSERT_TRUE(platform::writeFileBytes(dest(name), "old"));
  }
  package(packaged, L"TotalFiles=5\nSetupParameters=-backupfiles", files + others);
  runPhase();

  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(narrow(cases[i].flags));
    const std::wstring name = L"f" + text::fromUInt(i) + L".dll";
    EXPECT_EQ(contentOf(dest(name)), cases[i].replaced ? "new" : "old");
    // A backup goes to the setup temp folder as the file name plus "qxbackup", e.g.
    // f0.dllqxbackup.
    EXPECT_EQ(contentOf(s_->setupTempFolder + L"\\" + name + L"qxbackup"), cases[i].backedUp ? "old" : "<missing>");
    // A kept file is not registered later: its [Others] entry is emptied.
    EXPECT_EQ(s_->script.readString(L"Others", text::fromUInt(i)).empty(), !cases[i].replaced);
  }
  // Replaced files are recorded for removal; the kept one is not.
  EXPECT_EQ(s_->uninstall->document().keyCount(L"Files"), 4u);
}

// With -regskippedfiles, a file kept by mode 3 keeps its [Others] entry, so it is still
// registered.
TEST_F(Payload, KeptFileStaysRegisteredWithRegSkippedFiles) {
  ASSERT_TRUE(platform::writeFileBytes(dest(L"lib.ocx"), "old"));
  package({{L"0", "new"}}, L"TotalFiles=1\nSetupParameters=-regskippedfiles",
          L"[Files]\n0=<InstallDir>\\lib.ocx?31\n[Others]\n0=ActiveX*?<InstallDir>\\lib.ocx\n");
  runPhase();
  EXPECT_EQ(contentOf(dest(L"lib.ocx")), "old");
  EXPECT_EQ(s_->script.readString(L"Others", L"0"), L"ActiveX*?<InstallDir>\\lib.ocx");
}

// With -noremoveexistingfile, a file that existed before the run is replaced but not recorded, so
// removal leaves it. Only own.txt is recorded, as key 0.
TEST_F(Payload, FilesThatExistedAreNotRecordedWithNoRemoveExistingFile) {
  ASSERT_TRUE(platform::writeFileBytes(dest(L"shared.txt"), "old"));
  package({{L"0", "new shared"}, {L"1", "own"}}, L"TotalFiles=2\nSetupParameters=-noremoveexistingfile",
          L"[Files]\n0=<InstallDir>\\shared.txt?11\n1=<InstallDir>\\own.txt?11\n");
  runPhase();
  EXPECT_EQ(contentOf(dest(L"shared.txt")), "new shared");
  EXPECT_EQ(sectionValues(*s_, L"Files"), std::vector<std::wstring>{L"0=" + dest(L"own.txt")});
}

// A copy of a system library whose only resource is a version block with the
// given file version, so that a test chooses the versions compared.
std::string versionedFile(const std::wstring& path, uint16_t major, std::string_view tail) {
  wchar_t system[MAX_PATH];
  // n is the length of the system folder path the call wrote.
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  // kernel32.dll serves only as a valid image to carry the version resource.
  EXPECT_TRUE(platform::copyFile(std::wstring(system, n) + L"\\kernel32.dll", path));
  // The 92 bytes hold a 6-byte header, then the key with its terminator (32 bytes, offsets 6 to
  // 38), 2 bytes of padding to 40, then the 52-byte fixed info from 40 to 92.
  std::vector<unsigned char> block(92, 0);
  // The three header words are the total length, the length of the value, and type 0 for binary
  // data.
  const uint16_t header[3] = {static_cast<uint16_t>(block.size()), sizeof(VS_FIXEDFILEINFO), 0};
  std::memcpy(block.data(), header, sizeof header);
  const wchar_t key[] = L"VS_VERSION_INFO";
  std::memcpy(&block[6], key, sizeof key);
  VS_FIXEDFILEINFO info{};
  info.dwSignature = VS_FFI_SIGNATURE;
  info.dwStrucVersion = 0x00010000;
  // Only the major part of the file version is set, so major 3 gives version 3.0.0.0.
  info.dwFileVersionMS = static_cast<DWORD>(major) << 16;
  info.dwFileOS = VOS_NT_WINDOWS32;
  info.dwFileType = VFT_DLL;
  std::memcpy(&block[40], &info, sizeof info);
  // TRUE deletes every existing resource of the copy, so only the version block added below
  // remains.
  HANDLE update = BeginUpdateResourceW(path.c_str(), TRUE);
  EXPECT_NE(update, nullptr);
  EXPECT_TRUE(UpdateResourceW(update, RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO),
                              MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), block.data(),
                              static_cast<DWORD>(block.size())));
  EXPECT_TRUE(EndUpdateResourceW(update, FALSE));
  // Bytes after the image mark the copy without touching its resources.
  std::string bytes = platform::readFileBytes(path).value_or("");
  bytes += tail;
  EXPECT_TRUE(platform::writeFileBytes(path, bytes));
  return bytes;
}

// Sets the last write time to June 1, 12:00 local time of the given year, converted to UTC before
// it is stored.
void setLastWrite(const std::wstring& path, int year) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = 6;
  st.wDay = 1;
  st.wHour = 12;
  FILETIME local, utc;
  SystemTimeToFileTime(&st, &local);
  LocalFileTimeToFileTime(&local, &utc);
  // Write-attribute access is enough to set file times.
  platform::UniqueHandle h(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(h);
  ASSERT_TRUE(SetFileTime(h.get(), nullptr, nullptr, &utc));
}

// Mode 2 compares file versions when the files carry them and stored times when they do not. The
// kept file is the newer one, and an equal version is kept.
TEST_F(Payload, IfNewerModeComparesVersionsElseStoredTimes) {
  const struct {
    const char* what;
    uint16_t installedVersion;  // 0: no version resource
    uint16_t packagedVersion;
    int installedYear;
    int packagedYear;
    bool replaced;
  } cases[] = {
      {"plain, packaged later", 0, 0, 2000, 2010, true},
      {"plain, packaged earlier", 0, 0, 2010, 2000, false},
      {"equal versions keep, whatever the times", 3, 3, 2000, 2010, false},
      {"newer version replaces, whatever the times", 3, 4, 2010, 2000, true},
      {"older version keeps", 4, 3, 2000, 2010, false},
  };
  // Versioned packaged copies are built in this folder first, so their bytes, version block
  // included, can go into the archive.
  Scratch sources(L"src");
  std::vector<PackagedFile> packaged;
  std::wstring files = L"[Files]\n";
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::wstring name = L"tool" + text::fromUInt(i) + L".bin";
    const std::wstring installed = dest(name);
    if (c.installedVersion) {
      // The tail "installed" or "packaged" after the image shows afterwards which copy is in
      // place.
      versionedFile(installed, c.installedVersion, "installed");
    } else {
      ASSERT_TRUE(platform::writeFileBytes(installed, "installed"));
    }
    setLastWrite(installed, c.installedYear);
    std::string bytes = c.packagedVersion ? versionedFile(sources / name, c.packagedVersion, "packaged") : "packaged";
    packaged.push_back({text::fromUInt(i), bytes, DosDateTime::fromCivil(c.packagedYear, 6, 1, 12, 0, 0)});
    // Flags 21: mode 2, recorded.
    files += text::fromUInt(i) + L"=<InstallDir>\\" + name + L"?21\n";
  }
  package(packaged, L"TotalFiles=5", files);
  runPhase();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const std::string content = contentOf(dest(L"tool" + text::fromUInt(i) + L".bin"));
    EXPECT_TRUE(content.ends_with(cases[i].replaced ? "packaged" : "installed"));
  }
  // The packaged copies compared with were removed from the setup temp folder.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_FALSE(platform::pathExists(s_->setupTempFolder + L"\\" + text::fromUInt(i)));
}

// A copy of ping runs under the destination name, and the phase must end it and then replace its
// file.
TEST_F(Payload, ARunningProgramIsEndedBeforeItsFileIsReplaced) {
  wchar_t system[MAX_PATH];
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  // The process id in the name keeps parallel test runs from sharing one program.
  const std::wstring name = L"QxPayTool" + text::fromUInt(GetCurrentProcessId()) + L".exe";
  ASSERT_TRUE(platform::copyFile(std::wstring(system, n) + L"\\ping.exe", dest(name)));
  // -n 60 keeps ping running well past the 5-second wait below, so only the phase can have ended
  // it in time.
  std::wstring commandLine = L"\"" + dest(name) + L"\" -n 60 127.0.0.1";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                             &si, &pi));
  // Only the process handle is kept, for waiting on it and ending it.
  CloseHandle(pi.hThread);
  platform::UniqueHandle process(pi.hProcess);
  // A read-only installed file is made writable first.
  SetFileAttributesW(dest(name).c_str(), FILE_ATTRIBUTE_READONLY);

  package({{L"0", "new program"}}, L"TotalFiles=1", L"[Files]\n0=<InstallDir>\\" + name + L"?11\n");
  runPhase();
  EXPECT_EQ(WaitForSingleObject(process.get(), 5000), WAIT_OBJECT_0);
  EXPECT_EQ(contentOf(dest(name)), "new program");
  EXPECT_FALSE(s_->completedWithError);
  // Ends the copy if it still runs, so no process outlives the test.
  if (WaitForSingleObject(process.get(), 0) != WAIT_OBJECT_0) TerminateProcess(process.get(), 1);
}

// ---------------------------------------------------------------------------
// Components.

TEST_F(Payload, UncheckedComponentsLeaveOutTheirFiles) {
  // Entries 0 and 1 are source files, the rest add-on files.
  const std::wstring files =
      L"[Files]\n"
      L"0=<InstallDir>\\src0.txt?11\n"
      L"1=<InstallDir>\\src1.txt?11\n"
      L"2=<InstallDir>\\add2.txt?11\n"
      L"3=<InstallDir>\\Uninstall.exe?11\n"
      L"4=<InstallDir>\\Docs\\manual.txt?11\n"
      L"5=<InstallDir>\\Help\\help.txt?11\n"
      L"6=<InstallDir>\\Updater.exe?11\n";
  // Each case unchecks Extra, whose content names the files it takes: a keyword, or path fragments
  // separated by semicolons and matched without regard to case.
  const struct {
    const char* what;
    const wchar_t* content;  // of the one unchecked component
    bool visible;
    const char* expected;  // entries extracted
  } cases[] = {
      {"source files", L"$SOURCEDIR", true, "23456"},
      {"add-on files keep the setup's own programs", L"$ADDONFILES", true, "0136"},
      {"all files", L"$ALLFILES", true, "36"},
      {"total files, any case", L"$totalfiles", true, "36"},
      {"fragments", L"<installdir>\\docs\\;HELP\\", true, "01236"},
      {"list not shown", L"$ALLFILES", false, "0123456"},
  };
  // Seven entries with distinct contents; names[i] below is entry i's path.
  std::vector<PackagedFile> packaged;
  for (int i = 0; i < 7; ++i) packaged.push_back({text::fromInt(i), "file " + std::to_string(i)});
  const wchar_t* names[] = {L"src0.txt",         L"src1.txt",       L"add2.txt",   L"Uninstall.exe",
                            L"Docs\\manual.txt", L"Help\\help.txt", L"Updater.exe"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    package(packaged, L"TotalFiles=7\nSourceFiles=2",
            files + L"[Components]\n0=Main*?*?<InstallDir>\\Main\\*?*?NO*?YES\n1=Extra*?Its files*?" + c.content +
                L"*?$SIZE*?YES*?NO\n");
    // When the list was not shown the unchecked state is not applied, so all seven files are
    // extracted.
    s_->choices.componentsVisible = c.visible;
    // Main is checked and Extra unchecked, so only Extra's content decides what is left out.
    s_->choices.components = {{L"Main", true, false}, {L"Extra", false, true}};
    runPhase();
    std::string extracted;
    for (int i = 0; i < 7; ++i) {
      // The digits of the entries whose files exist make up the result, e.g. "0136" when add-on
      // files 2, 4 and 5 are left out. Each file is deleted for the next case.
      if (platform::fileExists(dest(names[i]))) extracted += static_cast<char>('0' + i);
      platform::deleteFile(dest(names[i]));
    }
    EXPECT_EQ(extracted, c.expected);
    *run_ = InstallRun{};
  }
}

// ---------------------------------------------------------------------------
// Texts and the [Others] list.

TEST(PayloadShortDisplayPath, Table) {
  const struct {
    const wchar_t* path;
    const wchar_t* shown;
  } cases[] = {
      {L"C:\\Program Files\\Example Tool\\Data\\Templates\\Letters\\readme.txt",
       L"C:\\Program Files\\Example Tool\\..\\readme.txt"},
      {L"C:\\Program Files\\Example Tool\\Data\\readme.txt", L"C:\\Program Files\\Example Tool\\Data\\readme.txt"},
      // Exactly 50 characters stay whole; 51 are shortened.
      {L"C:\\abcdefghij\\abcdefghij\\abcdefghij\\abcdefgh\\x.txt",
       L"C:\\abcdefghij\\abcdefghij\\abcdefghij\\abcdefgh\\x.txt"},
      {L"C:\\abcdefghij\\abcdefghij\\abcdefghij\\abcdefghi\\x.txt", L"C:\\abcdefghij\\abcdefghij\\..\\x.txt"},
      {L"\\\\server\\share\\folder\\sub\\deeper\\and deeper\\file name.txt", L"\\\\server\\..\\file name.txt"},
      // Long, with nothing between the third backslash and the name: shown as it is.
      {L"C:\\A folder with a long name\\A file with a very long name too.txt",
       L"C:\\A folder with a long name\\A file with a very long name too.txt"},
      {L"C:\\A folder with a long name\\Another folder\\A file with a long name.txt",
       L"C:\\A folder with a long name\\Another folder\\A file with a long name.txt"},
      {L"C:\\only-one-backslash-in-this-rather-long-file-name-of-sixty.txt",
       L"C:\\only-one-backslash-in-this-rather-long-file-name-of-sixty.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortDisplayPath(c.path), c.shown) << narrow(c.path);
}

// Entries are matched after <InstallDir> is replaced, without regard to case, and a trailing *?
// still matches. An empty path empties nothing.
TEST(PayloadDropOthers, EmptiesEveryEntryThatNamesTheFile) {
  test::TestSession s(
      L"[Setup]\n[Others]\n"
      L"0=ActiveX*?<InstallDir>\\Lib\\Tool.OCX*?\n"
      L"1=Font*?<InstallDir>\\tool.ttf\n"
      L"2=TypeLib*?C:\\PROD\\LIB\\TOOL.OCX\n"
      L"3=\n");
  s->choices.installDir = L"C:\\Prod";
  dropOthersEntriesForFile(*s, L"c:\\prod\\lib\\tool.ocx");
  EXPECT_EQ(s->script.readString(L"Others", L"0"), L"");
  EXPECT_EQ(s->script.readString(L"Others", L"1"), L"Font*?<InstallDir>\\tool.ttf");
  EXPECT_EQ(s->script.readString(L"Others", L"2"), L"");
  dropOthersEntriesForFile(*s, L"");
  EXPECT_EQ(s->script.readString(L"Others", L"1"), L"Font*?<InstallDir>\\tool.ttf");
}

// ---------------------------------------------------------------------------
// Failures in silent mode.

// CreateFileW refuses files whose path ends with this name, as when another
// program holds them open.
std::wstring g_lockedName;
int g_lockedFailures = 0;  // how many more times it refuses; negative: always

// Takes CreateFileW's place in platform::sys(). A matching path fails with a sharing violation and
// counts down, and any other path goes to the real call. The leading backslash in g_lockedName
// keeps names that only end in the same letters from matching.
HANDLE WINAPI lockedCreateFile(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                               DWORD flags, HANDLE templateFile) {
  if (g_lockedFailures != 0 && text::endsWithNoCase(name, g_lockedName)) {
    // A count of 1 refuses once and lets the retry through; -1 never reaches 0.
    if (g_lockedFailures > 0) --g_lockedFailures;
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  return ::CreateFileW(name, access, share, sa, disposition, flags, templateFile);
}

// Refuses every folder creation with access denied.
BOOL WINAPI deniedCreateDirectory(LPCWSTR, LPSECURITY_ATTRIBUTES) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

// Three causes of a failed file, each with and without -silentignoreerror. Without it the run
// rolls back with exit 9; with it the entry is skipped and the run goes on.
TEST_F(Payload, FileFailuresRollBackUnlessIgnoredInSilentMode) {
  enum class Failure { Crc, Locked, NoEntry };
  const struct {
    const char* what;
    Failure failure;
    bool ignore;
  } cases[] = {
      {"damaged entry", Failure::Crc, false},        {"damaged entry, ignored", Failure::Crc, true},
      {"file held open", Failure::Locked, false},    {"file held open, ignored", Failure::Locked, true},
      {"no archive entry", Failure::NoEntry, false}, {"no archive entry, ignored", Failure::NoEntry, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestSession session;  // a fresh setup temp folder: a rollback removes it
    // The fixture session takes the fresh folder. The swap after the case gives back the fixture's
    // own folder, which no rollback touched.
    s_.session.setupTempFolder.swap(session->setupTempFolder);
    // Entry 1 is stored at level 0 with 5000 bytes, so its data can be damaged in place.
    std::vector<PackagedFile> packaged = {{L"0", "first"}, {L"1", std::string(5000, 'b'), {}, 0x20, 0}, {L"2", "last"}};
    if (c.failure == Failure::NoEntry) packaged[1].name = L"01";  // not the decimal text of 1
    std::string zip = buildArchive(packaged);
    if (c.failure == Failure::Crc) damageStoredEntry(zip, L"1");
    platform::SystemCallsOverride restore;
    g_lockedName = L"\\bad.bin";
    // Only bad.bin is refused, and on every try.
    g_lockedFailures = c.failure == Failure::Locked ? -1 : 0;
    platform::sys().CreateFileW = &lockedCreateFile;
    package({}, std::wstring(L"TotalFiles=3\nSetupParameters=") + (c.ignore ? L"-silentignoreerror" : L""),
            L"[Files]\n0=<InstallDir>\\first.txt?11\n1=<InstallDir>\\bad.bin?11\n2=<InstallDir>\\last.txt?11\n"
            L"[Others]\n0=ActiveX*?<InstallDir>\\bad.bin\n",
            &zip);
    s_->updateMode = true;  // the rollback then starts no uninstaller
    s_->completedWithError = false;
    // Log, error flag and uninstall record are reset, so each case checks only its own run.
    s_->log = {};
    s_->uninstall = std::make_shared<UninstallData>();
    const std::optional<uint32_t> end = runToEnd();

    EXPECT_TRUE(logHas(*s_, L"Unable to create file: " + dest(L"bad.bin")));
    EXPECT_TRUE(s_->completedWithError);
    // Never a partly written file that looks like the entry.
    EXPECT_FALSE(platform::pathExists(dest(L"bad.bin")));
    EXPECT_EQ(contentOf(dest(L"first.txt")), "first");
    if (c.ignore) {
      EXPECT_FALSE(end.has_value());
      EXPECT_EQ(contentOf(dest(L"last.txt")), "last");
      // The skipped file's [Others] entry is emptied, so it is not registered.
      EXPECT_EQ(s_->script.readString(L"Others", L"0"), L"");
      EXPECT_EQ(sectionValues(*s_, L"Files"),
                (std::vector<std::wstring>{L"0=" + dest(L"first.txt"), L"1=" + dest(L"last.txt")}));
    } else {
      // Exit code 9 marks a rollback: the file after the failure is never written and the setup
      // temp folder is removed.
      EXPECT_EQ(end, std::optional<uint32_t>(9));
      EXPECT_TRUE(logHas(*s_, L"ExitCode=9"));
      EXPECT_FALSE(platform::pathExists(dest(L"last.txt")));
      EXPECT_FALSE(platform::pathExists(s_->setupTempFolder));
    }
    s_.session.setupTempFolder.swap(session->setupTempFolder);
    *run_ = InstallRun{};
    for (const wchar_t* f : {L"first.txt", L"last.txt"}) platform::deleteFile(dest(f));
  }
}

// A folder that cannot be created ends a silent run with exit 9, whether it lies under the install
// folder or elsewhere. The log names the file's parent folder.
TEST_F(Payload, AFolderThatCannotBeCreatedRollsBackInSilentMode) {
  // Inside or outside the install folder: silent mode has no one to ask.
  Scratch elsewhere(L"other");
  for (const std::wstring& target : {std::wstring(L"<InstallDir>\\Data\\f.txt"), elsewhere / L"Data\\f.txt"}) {
    SCOPED_TRACE(narrow(target));
    test::TestSession session;
    s_.session.setupTempFolder.swap(session->setupTempFolder);
    platform::SystemCallsOverride restore;
    platform::sys().CreateDirectoryW = &deniedCreateDirectory;
    package({{L"0", "x"}}, L"TotalFiles=1", L"[Files]\n0=" + target + L"?11\n");
    s_->updateMode = true;
    EXPECT_EQ(runToEnd(), std::optional<uint32_t>(9));
    // The logged folder is the target's parent with <InstallDir> replaced, e.g. <install
    // folder>\Data.
    const std::wstring folder = text::replaceAllNoCase(target, L"<InstallDir>", install_.path());
    EXPECT_TRUE(logHas(*s_, L"Error creating folder: " + platform::parentPath(folder)));
    s_.session.setupTempFolder.swap(session->setupTempFolder);
    *run_ = InstallRun{};
  }
}

// A cancel request made after the copy stops extraction before the first file, with exit 9.
TEST_F(Payload, CancellingRollsBackBeforeTheNextFile) {
  package({{L"0", "x"}}, L"TotalFiles=1", L"[Files]\n0=<InstallDir>\\f.txt?11\n");
  s_->updateMode = true;
  copyAndOpenDataArchive(*s_, *run_);
  s_->cancelRequested = true;
  try {
    extractPayload(*s_, *run_);
    ADD_FAILURE() << "the run went on";
  } catch (const SetupEnded& e) {
    EXPECT_EQ(e.exitCode, 9u);
  }
  EXPECT_FALSE(platform::pathExists(dest(L"f.txt")));
  EXPECT_TRUE(logHas(*s_, L"ExitCode=9"));
}

// Failing to get the data archive ends the run with exit code 1 after only the clean-up: no
// rollback line and no file written.
TEST_F(Payload, DataArchiveThatCannotBeHadEndsWithExitCodeOne) {
  const struct {
    const char* what;
    bool missingPackage;
    uint32_t size;  // of the archive region; 0 keeps the real one
  } cases[] = {
      {"package cannot be opened", true, 0},
      {"region is no archive", false, 100},
      {"no data archive at all", false, UINT32_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestSession session;
    s_.session.setupTempFolder.swap(session->setupTempFolder);
    package({{L"0", "x"}}, L"TotalFiles=1", L"[Files]\n0=<InstallDir>\\f.txt?11\n");
    if (c.missingPackage) s_->programPath = packageFolder_ / L"missing.exe";
    // UINT32_MAX maps to a data archive size of 0, as for a package with no archive.
    if (c.size) s_->sizes.dataArchiveSize = c.size == UINT32_MAX ? 0 : c.size;
    s_->log = {};
    EXPECT_EQ(runToEnd(), std::optional<uint32_t>(1));
    // No rollback, no exit line: only the clean-up ran.
    for (const auto& line : s_->log.lines()) EXPECT_FALSE(line.starts_with(L"ExitCode=")) << narrow(line);
    EXPECT_FALSE(platform::pathExists(s_->setupTempFolder));
    EXPECT_FALSE(platform::pathExists(dest(L"f.txt")));
    s_.session.setupTempFolder.swap(session->setupTempFolder);
    *run_ = InstallRun{};
  }
}

// With no files, progress goes from the copy's 30 straight to 99.
TEST_F(Payload, NoFilesGoesFromTheCopyStraightToTheEnd) {
  package({}, L"TotalFiles=0", L"[Files]\n");
  runPhase();
  EXPECT_EQ(view_.progress, (std::vector<int>{30, 99}));
}

// The test expects each file to take at least 100 ms below 50 files, so 5 files take at least 500
// ms. It expects 60 files to finish in under 3000 ms.
TEST_F(Payload, SmallPackagesArePacedLargeOnesAreNot) {
  for (int count : {5, 60}) {
    SCOPED_TRACE(count);
    std::vector<PackagedFile> packaged;
    std::wstring files = L"[Files]\n";
    for (int i = 0; i < count; ++i) {
      packaged.push_back({text::fromInt(i), "x"});
      files += text::fromInt(i) + L"=<InstallDir>\\n" + text::fromInt(i) + L".txt?11\n";
    }
    package(packaged, L"TotalFiles=" + text::fromInt(count), files);
    const auto start = std::chrono::steady_clock::now();
    runPhase();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (count < 50) {
      EXPECT_GE(ms, 100 * count);
    } else {
      EXPECT_LT(ms, 100 * count / 2);
    }
    EXPECT_EQ(platform::listFolder(install_.path()).size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) platform::deleteFile(dest(L"n" + text::fromInt(i) + L".txt"));
    *run_ = InstallRun{};
  }
}

// ---------------------------------------------------------------------------
// Questions answered by the user.

// Answers the boxes the test thread shows, one after another, from a second
// thread. An answer of 0 closes the box instead of pressing a button. A box
// beyond the answers is recorded and dismissed so that the test never hangs.
class BoxAnswers {
 public:
  // Before looking again the loop waits for the last answered box to close, so one box is never
  // recorded twice. It then polls for a new box in 200 ms steps until finish() sets stop_.
  explicit BoxAnswers(std::vector<int> answers)
      : thread_([this, answers = std::move(answers)] {
          const test::UiDriver driver(GetCurrentProcessId());
          HWND previous = nullptr;
          size_t next = 0;
          while (!stop_) {
            while (previous && IsWindow(previous) && !stop_) Sleep(20);
            const auto box = driver.waitForMessageBox(200);
            if (!box) continue;
            previous = box->hwnd;
            boxes_.push_back(*box);
            // -1 marks a box past the given answers. That box, and any box whose wanted button
            // cannot be clicked, gets abort, no and OK tried in turn and then a close.
            const int answer = next < answers.size() ? answers[next++] : -1;
            if (answer == 0) {
              PostMessageW(box->hwnd, WM_CLOSE, 0, 0);
            } else if (answer < 0 || !driver.click(box->hwnd, answer)) {
              for (int id : {IDABORT, IDNO, IDOK}) driver.click(box->hwnd, id);
              PostMessageW(box->hwnd, WM_CLOSE, 0, 0);
            }
          }
        }) {}
  ~BoxAnswers() { finish(); }
  // Joins the thread before returning boxes_, so the list is complete and no longer being written.
  // A second call returns the same list.
  const std::vector<test::WindowInfo>& finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return boxes_;
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<test::WindowInfo> boxes_;
  // Declared last, so stop_ and boxes_ already exist when the thread starts using them.
  std::thread thread_;
};

// The same fixture with a user interface: not silent, update mode, and a message table in which
// the tests expect each <#> to show as a line break.
class PayloadUi : public Payload {
 protected:
  PayloadUi() {
    s_->silent = false;
    s_->updateMode = true;
    s_->language.table = IniDocument::parse(
        L"[Messages]\n"
        L"12=The following file already exists:<#>%s<#><#>Do you want to replace it?\n"
        L"13=Error creating folder:<#>%s\n"
        L"14=Error creating file:<#>%s\n"
        L"28=Setup cannot continue.\n");
    s_->language.loaded = true;
  }
};

// Mode 0 asks about each existing file. Yes to all and no to all answer the rest with no further
// box, and a closed box keeps the file.
TEST_F(PayloadUi, OverwriteQuestionAnswers) {
  const struct {
    const char* what;
    std::vector<int> answers;
    const char* kept;  // of the four existing files, which stay ("k") or are replaced ("r")
    size_t boxes;
  } cases[] = {
      {"yes, no, closed, yes", {IDYES, IDNO, 0, IDYES}, "rkkr", 4},
      {"no, then yes to all", {IDNO, platform::kChoiceYesToAllId}, "krrr", 2},
      {"no to all holds for the rest", {IDYES, platform::kChoiceNoToAllId}, "rkkk", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<PackagedFile> packaged;
    std::wstring files = L"[Files]\n";
    for (int i = 0; i < 4; ++i) {
      const std::wstring name = L"e" + text::fromInt(i) + L".txt";
      ASSERT_TRUE(platform::writeFileBytes(dest(name), "old"));
      packaged.push_back({text::fromInt(i), "new"});
      files += text::fromInt(i) + L"=<InstallDir>\\" + name + L"?01\n";
    }
    package(packaged, L"TotalFiles=4", files);
    // The answering thread starts before the phase, because the boxes appear on this thread and
    // block it until they are answered.
    BoxAnswers answers(c.answers);
    runPhase();
    const auto& boxes = answers.finish();
    ASSERT_EQ(boxes.size(), c.boxes);
    // The first box names the first file, with <#> shown as CRLF.
    EXPECT_NE(boxes[0].message.find(L"The following file already exists:\r\n" + dest(L"e0.txt")), std::wstring::npos)
        << narrow(boxes[0].message);
    EXPECT_TRUE(boxes[0].hasControl(IDYES) && boxes[0].hasControl(IDNO) &&
                boxes[0].hasControl(platform::kChoiceNoToAllId) && boxes[0].hasControl(platform::kChoiceYesToAllId));
    std::string outcome;
    for (int i = 0; i < 4; ++i) outcome += contentOf(dest(L"e" + text::fromInt(i) + L".txt")) == "new" ? 'r' : 'k';
    EXPECT_EQ(outcome, c.kept);
    *run_ = InstallRun{};
  }
}

// held.txt is refused once. Retry then writes it, ignore skips it and empties its [Others] entry,
// and abort rolls back with exit 9.
TEST_F(PayloadUi, AbortRetryIgnoreAfterAFileFailure) {
  const struct {
    const char* what;
    int answer;
    std::optional<uint32_t> end;
    const char* content;
  } cases[] = {
      {"retry succeeds once the file is free", IDRETRY, std::nullopt, "payload"},
      {"ignore goes on without it", IDIGNORE, std::nullopt, "<missing>"},
      {"abort rolls back", IDABORT, 9u, "<missing>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestSession session;
    s_.session.setupTempFolder.swap(session->setupTempFolder);
    platform::SystemCallsOverride restore;
    g_lockedName = L"\\held.txt";
    // Refuses exactly once, so only a retry can write held.txt.
    g_lockedFailures = 1;
    platform::sys().CreateFileW = &lockedCreateFile;
    package({{L"0", "payload"}, {L"1", "after"}}, L"TotalFiles=2",
            L"[Files]\n0=<InstallDir>\\held.txt?11\n1=<InstallDir>\\after.txt?11\n"
            L"[Others]\n0=ActiveX*?<InstallDir>\\held.txt\n");
    s_->completedWithError = false;
    BoxAnswers answers({c.answer});
    EXPECT_EQ(runToEnd(), c.end);
    const auto& boxes = answers.finish();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"Error");
    EXPECT_NE(boxes[0].message.find(L"Error creating file:\r\n" + dest(L"held.txt")), std::wstring::npos)
        << narrow(boxes[0].message);
    EXPECT_EQ(contentOf(dest(L"held.txt")), c.content);
    EXPECT_EQ(contentOf(dest(L"after.txt")), c.end ? "<missing>" : "after");
    // Only a successful retry leaves the run without an error.
    EXPECT_EQ(s_->completedWithError, c.answer != IDRETRY);
    EXPECT_EQ(s_->script.readString(L"Others", L"0").empty(), c.answer == IDIGNORE);
    s_.session.setupTempFolder.swap(session->setupTempFolder);
    *run_ = InstallRun{};
    for (const wchar_t* f : {L"held.txt", L"after.txt"}) platform::deleteFile(dest(f));
  }
}

// A folder failing under the install folder offers only OK and rolls back. One elsewhere offers
// yes, which skips the entry, and no, which rolls back.
TEST_F(PayloadUi, FolderFailureOutsideTheInstallFolderMayBeSkipped) {
  Scratch elsewhere(L"other");
  const struct {
    const char* what;
    std::wstring target;
    int answer;
    std::optional<uint32_t> end;
  } cases[] = {
      {"install folder: always a rollback", L"<InstallDir>\\Data\\f.txt", IDOK, 9u},
      {"elsewhere, yes skips the entry", elsewhere / L"Data\\f.txt", IDYES, std::nullopt},
      {"elsewhere, no rolls back", elsewhere / L"Data\\f.txt", IDNO, 9u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestSession session;
    s_.session.setupTempFolder.swap(session->setupTempFolder);
    platform::SystemCallsOverride restore;
    platform::sys().CreateDirectoryW = &deniedCreateDirectory;
    package({{L"0", "x"}, {L"1", "y"}}, L"TotalFiles=2",
            L"[Files]\n0=" + c.target + L"?11\n1=<InstallDir>\\next.txt?11\n");
    s_->completedWithError = false;
    BoxAnswers answers({c.answer});
    EXPECT_EQ(runToEnd(), c.end);
    const auto& boxes = answers.finish();
    ASSERT_EQ(boxes.size(), 1u);
    const std::wstring folder =
        platform::parentPath(text::replaceAllNoCase(c.target, L"<InstallDir>", install_.path()));
    EXPECT_NE(boxes[0].message.find(L"Error creating folder:\r\n" + folder), std::wstring::npos)
        << narrow(boxes[0].message);
    // Yes is offered only for a folder outside the install folder.
    EXPECT_EQ(boxes[0].hasControl(IDYES), c.answer != IDOK);
    EXPECT_EQ(contentOf(dest(L"next.txt")), c.end ? "<missing>" : "y");
    EXPECT_TRUE(s_->completedWithError);
    s_.session.setupTempFolder.swap(session->setupTempFolder);
    *run_ = InstallRun{};
    platform::deleteFile(dest(L"next.txt"));
  }
}

}  // namespace
}  // namespace qx
