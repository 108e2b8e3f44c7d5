// [INI] entries: keys written into INI files of the target system, the file's
// encoding and other content kept, and what is recorded for removal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/registry_scratch.h"
#include "engine/test_session.h"
#include "install/items.h"
#include "install/uninstall_data.h"
#include "platform/files.h"
#include "platform/syscalls.h"

namespace qx {
namespace {

// The language table holds only message 19. The tests expect its text with the file name in each
// log line, and in the box split into lines where <#> stands.
constexpr const wchar_t* kMessages = L"[Messages]\n19=Error editing INI file:<#>%s\n";

// Builds the bytes of a UTF-16 file: the byte-order mark first, then each wchar_t as two bytes,
// high byte first when bigEndian. For example, L"A" little-endian gives FF FE 41 00.
std::string utf16Bytes(std::wstring_view text, bool bigEndian) {
  std::string out(bigEndian ? "\xFE\xFF" : "\xFF\xFE");
  for (wchar_t c : text) {
    // Only the low 16 bits of each wchar_t are used, which is enough for the non-ASCII letters
    // these tests use (ü, ß, é).
    const char hi = static_cast<char>(static_cast<uint16_t>(c) >> 8), lo = static_cast<char>(c & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

// Every file lives in the session's own temporary folder, which is the
// install folder as well.
class IniEntries : public ::testing::Test {
 protected:
  // Every test relies on these settings. Recording is on, with fresh uninstall data. Silent mode
  // makes failures log rather than show a box. The messages are marked loaded so the error text
  // resolves. The install folder is the temp folder, so "<InstallDir>\\" at the start of an entry
  // lands there.
  IniEntries() {
    t->recordForUninstall = true;
    t->uninstall = std::make_shared<UninstallData>();
    t->silent = true;
    t->language.table = IniDocument::parse(kMessages);
    t->language.loaded = true;
    t->choices.installDir = t->setupTempFolder;
  }

  // Joins a name, which may include subfolders such as Config\\Deep\\app.ini, to the session's
  // temp folder.
  std::wstring path(std::wstring_view name) const { return t->setupTempFolder + L"\\" + std::wstring(name); }
  std::string bytes(std::wstring_view name) const {
    // An absent file reads as the text <missing>, so a comparison with the expected bytes fails
    // with a readable value instead of an empty optional.
    return platform::readFileBytes(path(name)).value_or("<missing>");
  }
  // Lists a section of the uninstall document as key=value strings in document order, e.g.
  // "0=C:\\payload.exe".
  std::vector<std::wstring> records(std::wstring_view section) const {
    std::vector<std::wstring> values;
    for (const IniEntry& e : t->uninstall->document().entries(section)) values.push_back(e.key + L"=" + e.value);
    return values;
  }
  // Applies one entry while a box answerer watches for up to 1000 ms and presses OK on any box.
  // Returns 1 if a box appeared and 0 if none did.
  size_t boxesAfter(std::wstring_view entry) {
    test::BoxAnswerer watchdog(IDOK, 1000);
    applyIniEntry(*t, entry);
    return watchdog.box().has_value() ? 1 : 0;
  }

  test::TestSession t;
};

using Records = std::vector<std::wstring>;

// The fields of an entry, one rule per case, each on a file of its own.
TEST_F(IniEntries, FieldRules) {
  // The content every case with fileThere starts from; key lookups in the entries use other letter
  // cases (opt, COLOR) on purpose.
  const std::string existing = "[Opt]\r\nColor=red\r\n";
  // An entry after its file field is: section, key, value, field 4 (replace an existing key),
  // field 5 (record for removal when YES), and field 6 (write only into a file that already
  // exists). Exactly seven fields in all are needed; the six- and eight-field cases change
  // nothing.
  const struct {
    const char* name;
    bool fileThere;
    std::wstring tail;  // the entry after the file field
    bool recordForUninstall;
    const char* expected;  // null: no file
    Records iniValues;
    Records files;
  } cases[] = {
      {"a new key in an existing file is recorded as a value", true, L"*?Opt*?Size*?12*?No*?Yes*?No", true,
       "[Opt]\r\nColor=red\r\nSize=12\r\n", {L"0=<file>*?Opt*?Size"}, {}},
      {"an existing key is left alone without field 4 and nothing is recorded", true,
       L"*?opt*?COLOR*?blue*?No*?Yes*?No", true, "[Opt]\r\nColor=red\r\n", {}, {}},
      {"field 4 replaces it in place", true, L"*?opt*?COLOR*?blue*?yes*?Yes*?No", true, "[Opt]\r\nColor=blue\r\n",
       {L"0=<file>*?opt*?COLOR"}, {}},
      {"field 5 not YES records nothing", true, L"*?Opt*?Size*?12*?No*?No*?No", true,
       "[Opt]\r\nColor=red\r\nSize=12\r\n", {}, {}},
      {"without the uninstaller nothing is recorded", true, L"*?Opt*?Size*?12*?No*?Yes*?No", false,
       "[Opt]\r\nColor=red\r\nSize=12\r\n", {}, {}},
      {"field 6 writes into an existing file", true, L"*?Opt*?Size*?12*?No*?Yes*?YES", true,
       "[Opt]\r\nColor=red\r\nSize=12\r\n", {L"0=<file>*?Opt*?Size"}, {}},
      {"field 6 creates no file", false, L"*?Opt*?Size*?12*?No*?Yes*?yes", true, nullptr, {}, {}},
      {"a missing file is created and recorded whole", false, L"*?Opt*?Size*?12*?No*?Yes*?No", true,
       "[Opt]\r\nSize=12\r\n", {}, {L"0=<file>"}},
      {"six fields do nothing", false, L"*?Opt*?Size*?12*?No*?Yes", true, nullptr, {}, {}},
      {"eight fields do nothing", true, L"*?Opt*?Size*?12*?No*?Yes*?No*?No", true, "[Opt]\r\nColor=red\r\n", {},
       {}},
  };
  // Each case gets its own file caseN.ini, so a file one case creates never becomes the existing
  // file of a later case.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh uninstall data per case keeps the records compared below to this case's entry alone.
    t->uninstall = std::make_shared<UninstallData>();
    t->recordForUninstall = c.recordForUninstall;
    const std::wstring name = L"case" + text::fromInt(n++) + L".ini";
    if (c.fileThere) t.file(name, existing);
    applyIniEntry(*t, L"<InstallDir>\\" + name + c.tail);
    if (c.expected) {
      EXPECT_EQ(bytes(name), c.expected);
    } else {
      EXPECT_FALSE(platform::pathExists(path(name)));
    }
    auto withFile = [&](Records r) {
      for (auto& v : r) v = text::replaceAll(v, L"<file>", path(name));
      return r;
    };
    EXPECT_EQ(records(L"INIValues"), withFile(c.iniValues));
    EXPECT_EQ(records(L"Files"), withFile(c.files));
    // A successful entry sets no error flag and writes nothing to the log, whatever the case
    // decided.
    EXPECT_FALSE(t->completedWithError);
    EXPECT_TRUE(t->log.lines().empty());
  }
}

// Placeholders are expanded in every field: the file name, section, key and value. AppName comes
// from the script and <InstallDir> from the choices.
TEST_F(IniEntries, FieldsAreExpanded) {
  t.setScript(L"[Setup]\nAppName=Viewer\n");
  applyIniEntry(*t, L"<InstallDir>\\<AppName>.ini*?<AppName>*?<AppName>Dir*?<InstallDir>*?No*?Yes*?No");
  EXPECT_EQ(bytes(L"Viewer.ini"), platform::toAnsi(L"[Viewer]\r\nViewerDir=" + t->setupTempFolder + L"\r\n"));
  // The file did not exist, so it is recorded whole under Files and no INIValues entry is made.
  EXPECT_EQ(records(L"Files"), (Records{L"0=" + path(L"Viewer.ini")}));
}

// A file in folders that are not there: the folders are made and recorded
// parents first, the file goes into Files under the run's numbering, and a
// second key for the now existing file is an INIValues entry.
TEST_F(IniEntries, NewFileInNewFolders) {
  // Records already present take number 0, so the entries below must continue the numbering at 1
  // rather than start over.
  recordUninstallItem(*t, L"Files", L"C:\\payload.exe");
  recordUninstallItem(*t, L"Folders", L"C:\\Earlier");
  applyIniEntry(*t, L"<InstallDir>\\Config\\Deep\\app.ini*?Main*?Name*?Caf\u00e9*?No*?Yes*?No");
  applyIniEntry(*t, L"<InstallDir>\\Config\\Deep\\app.ini*?Main*?Mode*?1*?No*?Yes*?No");
  const std::wstring file = path(L"Config\\Deep\\app.ini");
  // The two missing folders are recorded parents first: Config before Config\\Deep. Each one is
  // numbered after the earlier record.
  EXPECT_EQ(records(L"Folders"),
            (Records{L"0=C:\\Earlier", L"1=" + path(L"Config"), L"2=" + path(L"Config\\Deep")}));
  EXPECT_EQ(records(L"Files"), (Records{L"0=C:\\payload.exe", L"1=" + file}));
  // Only the second key is an INIValues record: the first entry created the file, which Files
  // already covers.
  EXPECT_EQ(records(L"INIValues"), (Records{L"0=" + file + L"*?Main*?Mode"}));
  // A new file is written in the ANSI code page.
  EXPECT_EQ(bytes(L"Config\\Deep\\app.ini"), platform::toAnsi(L"[Main]\r\nName=Caf\u00e9\r\nMode=1\r\n"));
  EXPECT_FALSE(t->completedWithError);
}

// The file keeps its encoding, its comments, blank lines, spacing and order.
TEST_F(IniEntries, ExistingFileKeepsEncodingAndContent) {
  // In the expected result, Name keeps its leading blanks and the blanks around "=" and only its
  // value changes. Added goes at the end of [Main], before the blank line. [New] is appended after
  // a blank line, and the comment stays untouched.
  const std::wstring before =
      L"; Einstellungen f\u00fcr Caf\u00e9\r\n[Main]\r\n  Name = Old\r\nLang=de\r\n\r\n[Other]\r\nx=1\r\n";
  const std::wstring after =
      L"; Einstellungen f\u00fcr Caf\u00e9\r\n[Main]\r\n  Name = Gr\u00fc\u00dfe\r\nLang=de\r\nAdded=\u00e9\r\n\r\n"
      L"[Other]\r\nx=1\r\n\r\n[New]\r\nk=v\r\n";
  // Each case writes the same text in one encoding, and expects the result back in that same
  // encoding.
  const struct {
    const char* name;
    std::string (*encode)(std::wstring_view);
  } cases[] = {
      {"UTF-8", [](std::wstring_view s) { return "\xEF\xBB\xBF" + text::toUtf8(s); }},
      {"UTF-16 LE", [](std::wstring_view s) { return utf16Bytes(s, false); }},
      {"UTF-16 BE", [](std::wstring_view s) { return utf16Bytes(s, true); }},
      {"ANSI", [](std::wstring_view s) { return platform::toAnsi(s); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    t->uninstall = std::make_shared<UninstallData>();
    // The file is rewritten for each case, so every encoding starts from the same content.
    t.file(L"enc.ini", c.encode(before));
    // The first entry replaces the key (field 4 Yes) matched without case (name and Name). The
    // second adds a key to MAIN, the same section in other letters. The third makes a new section.
    for (const wchar_t* tail : {L"*?Main*?name*?Gr\u00fc\u00dfe*?Yes*?Yes*?No", L"*?MAIN*?Added*?\u00e9*?No*?Yes*?No",
                                L"*?New*?k*?v*?No*?Yes*?No"})
      applyIniEntry(*t, L"<InstallDir>\\enc.ini" + std::wstring(tail));
    // The output must match byte for byte, including the byte-order mark where the input had one.
    EXPECT_EQ(bytes(L"enc.ini"), c.encode(after));
    const std::wstring file = path(L"enc.ini");
    // The file existed, so each of the three keys is an INIValues record, in order and with the
    // section and key spelled as in the entry.
    EXPECT_EQ(records(L"INIValues"),
              (Records{L"0=" + file + L"*?Main*?name", L"1=" + file + L"*?MAIN*?Added", L"2=" + file + L"*?New*?k"}));
    EXPECT_TRUE(records(L"Files").empty());
  }
  EXPECT_FALSE(t->completedWithError);
}

// Windows refuses to replace a hidden or system file with CREATE_ALWAYS unless
// the new file carries those attributes too; Wine does not, so the rule is
// played here.
HANDLE WINAPI createAsWindowsDoes(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                  DWORD disposition, DWORD flags, HANDLE templateFile) {
  // Fails only when all of these hold: CREATE_ALWAYS is asked, the file exists and is hidden or
  // system, and the flags lack one of those attributes the file has. For example, a HIDDEN|SYSTEM
  // file opened with FILE_ATTRIBUTE_NORMAL is refused with access denied.
  const DWORD existing = GetFileAttributesW(name);
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  if (disposition == CREATE_ALWAYS && existing != INVALID_FILE_ATTRIBUTES && (existing & kept) != 0 &&
      (flags & existing & kept) != (existing & kept)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // Every other call goes to the real CreateFileW unchanged.
  return ::CreateFileW(name, access, share, security, disposition, flags, templateFile);
}

// desktop.ini and its kind are hidden system files; they stay so.
TEST_F(IniEntries, HiddenSystemFileIsWrittenAndKeepsItsAttributes) {
  // The test passes only if the save gets through the check in createAsWindowsDoes and the file
  // still carries both attributes afterwards.
  t.file(L"desktop.ini", "[.ShellClassInfo]\r\n");
  const DWORD attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  ASSERT_TRUE(platform::setFileAttributes(path(L"desktop.ini"), attributes));
  // The override object is made before the table entry is replaced, the order every test here
  // keeps.
  platform::SystemCallsOverride restore;
  platform::sys().CreateFileW = &createAsWindowsDoes;
  applyIniEntry(*t, L"<InstallDir>\\desktop.ini*?.ShellClassInfo*?IconResource*?tool.exe,0*?Yes*?Yes*?No");
  EXPECT_EQ(bytes(L"desktop.ini"), "[.ShellClassInfo]\r\nIconResource=tool.exe,0\r\n");
  EXPECT_EQ(platform::fileAttributes(path(L"desktop.ini")).value_or(0) & attributes, attributes);
  EXPECT_FALSE(t->completedWithError);
}

// Fails every open, read or write, of a name ending in locked.ini in any letter case. That is why
// new-locked.ini and LOCKED.INI are refused as well.
HANDLE WINAPI refuseCreateFile(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                               DWORD disposition, DWORD flags, HANDLE templateFile) {
  if (text::endsWithNoCase(name, L"locked.ini")) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  return ::CreateFileW(name, access, share, security, disposition, flags, templateFile);
}

// Reading works, saving does not (a full disk, a file another program holds).
HANDLE WINAPI refuseWriting(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                            DWORD disposition, DWORD flags, HANDLE templateFile) {
  // Fails only opens that ask for GENERIC_WRITE on nosave.ini, so the file can still be read but
  // not saved.
  if ((access & GENERIC_WRITE) != 0 && text::endsWithNoCase(name, L"nosave.ini")) {
    SetLastError(ERROR_DISK_FULL);
    return INVALID_HANDLE_VALUE;
  }
  return ::CreateFileW(name, access, share, security, disposition, flags, templateFile);
}

// Every folder creation fails with access denied.
BOOL WINAPI refuseFolder(LPCWSTR, LPSECURITY_ATTRIBUTES) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

// Each way an entry fails: the log lines, the flag, the remembered file, no
// record, and the file as it was.
TEST_F(IniEntries, FailuresAreLoggedAndRemembered) {
  const struct {
    const char* name;
    std::wstring file;  // relative to the install folder
    const char* content;  // null: no file
    std::wstring tail;
    bool refuseFolders;
    bool refuseFile;
    bool refuseWrite;
    std::vector<std::wstring> log;
  } cases[] = {
      {"a folder cannot be created", L"Locked\\Sub\\x.ini", nullptr, L"*?S*?k*?v*?No*?Yes*?No", true, false, false,
       {L"Error creating directory: <dir>\\Locked", L"Error editing INI file: <file>"}},
      {"the file cannot be read", L"locked.ini", "[S]\r\n", L"*?S*?k*?v*?No*?Yes*?No", false, true, false,
       {L"Error editing INI file: <file>"}},
      {"the file cannot be created", L"new-locked.ini", nullptr, L"*?S*?k*?v*?No*?Yes*?No", false, true, false,
       {L"Error editing INI file: <file>"}},
      {"the file cannot be saved", L"nosave.ini", "[S]\r\n", L"*?S*?k*?v*?No*?Yes*?No", false, false, true,
       {L"Error editing INI file: <file>"}},
      {"a value that would break into further lines", L"multi.ini", "[S]\r\n", L"*?S*?k*?a<#>[Injected]*?No*?Yes*?No",
       false, false, false, {L"Error editing INI file: <file>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Log, flag, uninstall data and the remembered failed file are reset for each case. Without
    // forgetLastIniFile, a failure on a file the previous case already named could count as a
    // repeat.
    t->log = SetupLog();
    t->completedWithError = false;
    t->uninstall = std::make_shared<UninstallData>();
    forgetLastIniFile(*t);
    const std::wstring file = path(c.file);
    if (c.content) t.file(c.file, c.content);
    {
      platform::SystemCallsOverride restore;
      if (c.refuseFolders) platform::sys().CreateDirectoryW = &refuseFolder;
      // At most one of the two CreateFileW replacements is asked for in each case.
      if (c.refuseFile) platform::sys().CreateFileW = &refuseCreateFile;
      if (c.refuseWrite) platform::sys().CreateFileW = &refuseWriting;
      // Silent mode: the failure is logged but no box is shown.
      EXPECT_EQ(boxesAfter(L"<InstallDir>\\" + c.file + c.tail), 0u);  // silent: no box
    }
    std::vector<std::wstring> expected = c.log;
    // The folder case's first line names the first folder that could not be made, <dir>\\Locked,
    // before the usual INI line.
    for (auto& line : expected)
      line = text::replaceAll(text::replaceAll(line, L"<file>", file), L"<dir>", t->setupTempFolder);
    EXPECT_EQ(t->log.lines(), expected);
    EXPECT_TRUE(t->completedWithError);
    EXPECT_EQ(t->lastFailedIniFile, file);
    // A failed entry leaves no section at all in the uninstall document, not even folders.
    EXPECT_TRUE(t->uninstall->document().sections().empty());
    // A file that was there keeps its bytes, and one that was not stays absent.
    if (c.content) {
      EXPECT_EQ(bytes(c.file), c.content);
    } else {
      EXPECT_FALSE(platform::pathExists(file));
    }
  }
}

// One unwritable file gives one message, however many entries name it; a
// write to another file ends that, and the next phase starts afresh.
TEST_F(IniEntries, OneMessagePerUnwritableFile) {
  // Outside silent mode, so each new failure shows a box the watchdog counts.
  t->silent = false;
  platform::SystemCallsOverride restore;
  platform::sys().CreateFileW = &refuseCreateFile;
  const std::wstring locked = L"<InstallDir>\\locked.ini*?S*?k*?v*?No*?Yes*?No";
  const std::wstring lockedTwo = L"<INSTALLDIR>\\LOCKED.INI*?S*?other*?v*?No*?Yes*?No";
  const std::wstring fine = L"<InstallDir>\\fine.ini*?S*?k*?v*?No*?Yes*?No";
  EXPECT_EQ(boxesAfter(locked), 1u);
  // The entry names locked.ini in other letters and is treated as the same file, so no second box
  // appears.
  EXPECT_EQ(boxesAfter(lockedTwo), 0u);  // the same file, in other letters
  // A successful write to another file ends the remembered failure, so locked.ini brings a box
  // again.
  EXPECT_EQ(boxesAfter(fine), 0u);
  EXPECT_EQ(boxesAfter(locked), 1u);
  EXPECT_EQ(boxesAfter(lockedTwo), 0u);
  // Starting a new phase forgets the file, so the same name gives a box once more.
  forgetLastIniFile(*t);
  EXPECT_EQ(boxesAfter(lockedTwo), 1u);
  const std::wstring line = L"Error editing INI file: ";
  // Only failures that showed a box add a log line: three boxes, three lines. The third keeps the
  // letters LOCKED.INI as the entry wrote them.
  EXPECT_EQ(t->log.lines(), (std::vector<std::wstring>{line + path(L"locked.ini"), line + path(L"locked.ini"),
                                                       line + path(L"LOCKED.INI")}));
  // fine.ini is the only file written, recorded whole as a new file.
  EXPECT_EQ(records(L"Files"), (Records{L"0=" + path(L"fine.ini")}));
}

// Outside silent mode the box names the file, and the key on a line of its
// own when the file itself was the trouble.
TEST_F(IniEntries, ErrorBoxShowsFileAndKey) {
  // Both cases show a box: the first fails on the file itself, the second fails earlier because
  // the New folder cannot be made.
  t->silent = false;
  const struct {
    bool refuseFolders;
    std::wstring entry;
    std::wstring message;
  } cases[] = {
      {false, L"<InstallDir>\\locked.ini*?S*?Color*?v*?No*?Yes*?No",
       L"Error editing INI file:\r\n" + path(L"locked.ini") + L"\r\nColor"},
      {true, L"<InstallDir>\\New\\locked.ini*?S*?Color*?v*?No*?Yes*?No",
       L"Error editing INI file:\r\n" + path(L"New\\locked.ini")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    platform::SystemCallsOverride restore;
    platform::sys().CreateFileW = &refuseCreateFile;
    if (c.refuseFolders) platform::sys().CreateDirectoryW = &refuseFolder;
    // Presses OK on the box applyIniEntry shows, so the test thread is not held in the box's modal
    // loop.
    test::BoxAnswerer answerer(IDOK);
    applyIniEntry(*t, c.entry);
    const auto& box = answerer.box();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->caption, L"Setup");
    // The first message ends with the key Color on its own line; when the folder fails, only the
    // file is named.
    EXPECT_EQ(box->message, c.message);
    EXPECT_TRUE(box->hasControl(IDOK));
  }
}

}  // namespace
}  // namespace qx
