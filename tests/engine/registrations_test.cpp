/*
 * Tests how install items register fonts, ActiveX libraries, .NET assemblies, type libraries and
 * screen savers, and what they record for the uninstaller. Each item is one *?-separated entry of
 * a type word, a file path and a record flag. It is passed to applyInstallItem on a session set up
 * as a silent, 64-bit, all-users administrator install with a small language table. Outcomes are
 * read from the session log, its error flag, the task lines the view received and the sections of
 * the uninstall document. Where a test installs FakeShell, tool launches are recorded with a
 * chosen start result, and type library registration can be redirected through the overridable
 * system-call table.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "engine/registry_scratch.h"
#include "engine/fake_shell.h"
#include "engine/test_session.h"
#include "install/items.h"
#include "install/registrations.h"
#include "install/uninstall_data.h"
#include "platform/files.h"
#include "platform/shell_folders.h"
#include "platform/syscalls.h"

namespace qx {
namespace {

// Only the task lines and messages these tests check, parsed into the session's language table by
// the fixture.
constexpr const wchar_t* kLanguage =
    L"[Install]\n7=Registering Fonts...\n8=Registering ActiveX...\n9=Registering Type Library...\n"
    L"[Messages]\n22=Cannot register<#>%s\n23=Cannot register the library<#>%s\n";

// A TrueType font of two empty glyphs ("A" and the missing-glyph one) whose
// family is `family`: enough for the system to load it, small enough to write here.
std::string tinyTrueTypeFont(const std::wstring& family) {
  // A big-endian byte writer: u16(0x1234) appends 0x12 then 0x34, and u32 writes its high half
  // first.
  struct Table {
    std::string b;
    void u16(uint32_t v) {
      b += static_cast<char>((v >> 8) & 0xFF);
      b += static_cast<char>(v & 0xFF);
    }
    void u32(uint32_t v) {
      u16(v >> 16);
      u16(v & 0xFFFF);
    }
    void zeros(size_t n) { b.append(n, '\0'); }
  };
  constexpr uint32_t kGlyphs = 2;
  // A negative 16-bit value written as its two's complement: 0x10000 - 200 gives 0xFF38.
  constexpr uint32_t kMinus200 = 0x10000 - 200;
  Table head, hhea, maxp, os2, cmap, loca, hmtx, name, post;
  head.u32(0x00010000), head.u32(0x00010000), head.u32(0), head.u32(0x5F0F3CF5), head.u16(0x000B), head.u16(1000);
  head.zeros(16), head.u16(0), head.u16(0), head.u16(500), head.u16(800);  // dates, bounding box
  head.u16(0), head.u16(8), head.u16(2), head.u16(0), head.u16(0);        // style, ppem, hint, loca, glyf format
  hhea.u32(0x00010000), hhea.u16(800), hhea.u16(kMinus200), hhea.u16(0), hhea.u16(500), hhea.zeros(6);
  hhea.u16(1), hhea.u16(0), hhea.u16(0), hhea.zeros(8), hhea.u16(0), hhea.u16(kGlyphs);
  maxp.u32(0x00010000), maxp.u16(kGlyphs), maxp.zeros(8), maxp.u16(2), maxp.zeros(16);
  os2.u16(1), os2.u16(500), os2.u16(400), os2.u16(5), os2.u16(0), os2.zeros(20), os2.u16(50), os2.u16(250);
  os2.u16(0), os2.zeros(10), os2.zeros(16), os2.b += "QXTF", os2.u16(0x40), os2.u16(0x41), os2.u16(0x41);
  os2.u16(800), os2.u16(kMinus200), os2.u16(0), os2.u16(800), os2.u16(200), os2.u32(1), os2.u32(0);
  // One Windows Unicode subtable of format 4 mapping "A" to glyph 1.
  cmap.u16(0), cmap.u16(1), cmap.u16(3), cmap.u16(1), cmap.u32(12);
  cmap.u16(4), cmap.u16(32), cmap.u16(0), cmap.u16(4), cmap.u16(4), cmap.u16(1), cmap.u16(0);
  cmap.u16(0x41), cmap.u16(0xFFFF), cmap.u16(0), cmap.u16(0x41), cmap.u16(0xFFFF);
  cmap.u16((1 - 0x41) & 0xFFFF), cmap.u16(1), cmap.u16(0), cmap.u16(0);
  // kGlyphs + 1 = 3 offsets, all zero, which agrees with the empty glyf table below.
  for (uint32_t i = 0; i <= kGlyphs; ++i) loca.u16(0);
  for (uint32_t i = 0; i < kGlyphs; ++i) hmtx.u16(500), hmtx.u16(0);
  const std::wstring names[] = {family, L"Regular", family, family};
  const uint32_t ids[] = {1, 2, 4, 6};
  Table strings;
  // The storage offset 6 + 12 * 4 = 54 skips the 6-byte header and the four 12-byte records
  // written in the loop.
  name.u16(0), name.u16(4), name.u16(6 + 12 * 4);
  for (int i = 0; i < 4; ++i) {
    name.u16(3), name.u16(1), name.u16(0x409), name.u16(ids[i]);
    // Lengths are in bytes, two per UTF-16 unit. Each offset is the storage size so far, so the
    // strings sit back to back.
    name.u16(static_cast<uint32_t>(names[i].size() * 2)), name.u16(static_cast<uint32_t>(strings.b.size()));
    for (wchar_t c : names[i]) strings.u16(c);
  }
  name.b += strings.b;
  post.u32(0x00030000), post.u32(0), post.u16(0x10000 - 100), post.u16(50), post.zeros(20);
  const Table glyf;
  const std::pair<const char*, const Table*> tables[] = {{"OS/2", &os2}, {"cmap", &cmap}, {"glyf", &glyf},
                                                         {"head", &head}, {"hhea", &hhea}, {"hmtx", &hmtx},
                                                         {"loca", &loca}, {"maxp", &maxp}, {"name", &name},
                                                         {"post", &post}};
  Table font;
  // Ten tables. 128 is 16 times 8, the largest power of two not above 10; 3 is log2 of 8; and 160
  // - 128 is the rest of the 10 × 16 directory bytes.
  font.u32(0x00010000), font.u16(10), font.u16(128), font.u16(3), font.u16(160 - 128);
  // Table bodies start after the 12-byte header and ten 16-byte directory entries, at offset 172.
  uint32_t offset = 12 + 16 * 10;
  std::string body;
  for (const auto& [tag, table] : tables) {
    std::string padded = table->b;
    // Pads to a multiple of four: a 6-byte table gets 2 zero bytes and an 8-byte one none. The
    // directory still stores the unpadded length.
    padded.append((4 - padded.size() % 4) % 4, '\0');
    uint32_t sum = 0;
    // The checksum sums the padded table as big-endian 32-bit words, wrapping modulo 2^32 because
    // the sum is unsigned.
    for (size_t i = 0; i < padded.size(); i += 4)
      sum += (uint32_t(uint8_t(padded[i])) << 24) | (uint32_t(uint8_t(padded[i + 1])) << 16) |
             (uint32_t(uint8_t(padded[i + 2])) << 8) | uint8_t(padded[i + 3]);
    font.b += tag;
    font.u32(sum), font.u32(offset), font.u32(static_cast<uint32_t>(table->b.size()));
    body += padded;
    offset += static_cast<uint32_t>(padded.size());
  }
  return font.b + body;
}

// A type library file of its own identity; nothing when the system cannot make one.
std::optional<GUID> writeTypeLibrary(const std::wstring& path) {
  ICreateTypeLib2* creator = nullptr;
  // The optional result lets each caller assert on it, so a system that cannot create the library
  // stops the test there.
  if (FAILED(CreateTypeLib2(SYS_WIN64, path.c_str(), &creator))) return std::nullopt;
  GUID id{};
  // A fresh GUID on each call, so repeated runs never register the same library identity.
  CoCreateGuid(&id);
  creator->SetGuid(id);
  creator->SetName(const_cast<LPOLESTR>(L"QxTestLibrary"));
  creator->SetVersion(1, 0);
  creator->SetLcid(0);
  const HRESULT saved = creator->SaveAllChanges();
  // Released before the save result is checked, so a failed save still frees the creator.
  creator->Release();
  if (FAILED(saved)) return std::nullopt;
  return id;
}

std::wstring typeLibraryKey(const GUID& id) {
  wchar_t text[64] = {};
  StringFromGUID2(id, text, 64);
  // The braced GUID text under TypeLib, with 1.0 matching the version that SetVersion gave the
  // library.
  return std::wstring(L"TypeLib\\") + text + L"\\1.0";
}

// The task line as the installing page would show it.
class TaskView : public WizardView {
 public:
  // Keeps every task line in order instead of showing it, so tests can count repeats.
  void setTaskText(const std::wstring& text) override { tasks.push_back(text); }
  std::vector<std::wstring> tasks;
};

using test::FakeShell;
using test::ShellCall;

class Registrations : public ::testing::Test {
 protected:
  Registrations() {
    // A silent 64-bit all-users install by an administrator that records for uninstall; tests
    // change single fields from this baseline.
    t->recordForUninstall = true;
    t->uninstall = std::make_shared<UninstallData>();
    t->silent = true;
    t->package64 = true;
    t->windows.admin = true;
    t->choices.allUsers = true;
    t->language.table = IniDocument::parse(kLanguage);
    t->language.loaded = true;
    t->view = &view_;
  }
  // Points the session back at its own empty view, so nothing run during teardown reaches view_.
  ~Registrations() override { t->view = &t->noView; }

  // The session's setup temp folder, the same folder that entries name as <SetupTempDir>.
  std::wstring temp(const std::wstring& name) const { return t->setupTempFolder + L"\\" + name; }
  std::wstring writeFile(const std::wstring& name, std::string_view bytes) {
    t.file(name, bytes);
    return temp(name);
  }
  // The values of one uninstall section in order, so a duplicate registration shows up as a
  // repeat.
  std::vector<std::wstring> recorded(std::wstring_view section) const {
    std::vector<std::wstring> out;
    for (const IniEntry& e : t->uninstall->document().entries(section)) out.push_back(e.value);
    return out;
  }
  void startedWith(const std::wstring& line) {
    // Replaces the command line, which decides through /T whether the tools show their results.
    t->commandLine = CommandLine(splitCommandLine(line), line);
  }
  // Clears the log, the error flag and the task lines between rows; recorded uninstall sections
  // are left as they are.
  void resetOutcome() {
    t->log = {};
    t->completedWithError = false;
    view_.tasks.clear();
  }

  TaskView view_;
  test::TestSession t;
};

TEST_F(Registrations, EntriesOfAnotherShapeOrTypeDoNothing) {
  const std::wstring missing = temp(L"missing.ttf");
  // An empty entry, two or four fields, an unknown type word and a leading space all do nothing,
  // so the type word must match exactly apart from case.
  for (const std::wstring& e : {std::wstring(), L"FONT*?" + missing, L"FONT*?" + missing + L"*?YES*?x",
                                L"FONTS*?" + missing + L"*?YES", L"DLL*?" + missing + L"*?YES",
                                L" FONT*?" + missing + L"*?YES"}) {
    SCOPED_TRACE(e);
    applyInstallItem(*t, e);
  }
  EXPECT_TRUE(t->log.lines().empty());
  EXPECT_FALSE(t->completedWithError);
  EXPECT_TRUE(view_.tasks.empty());
}

// A missing file is reported with its own line per type, nothing is
// registered or recorded, and the run goes on.
TEST_F(Registrations, MissingFilesAreReportedPerType) {
  const std::wstring missing = temp(L"missing.bin");
  const struct {
    const wchar_t* type;
    const wchar_t* logged;
    const wchar_t* task;  // nullptr: the task line is left as it was
  } cases[] = {
      {L"DLL/ActiveX", L"ActiveX file not found: ", L"Registering ActiveX..."},
      {L".net assembly", L".NET Assembly file not found: ", L"Registering ActiveX..."},
      {L"Type Library", L"TypeLibrary file not found: ", L"Registering Type Library..."},
      {L"font", L"Font file not found: ", L"Registering Fonts..."},
      {L"ScreenSaver", L"ScreenSaver file not found: ", nullptr},
  };
  // The fake shell would report every launch as started, yet none is made because each file is
  // missing.
  FakeShell shell(TRUE);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    resetOutcome();
    // <SetupTempDir> is expanded, so the logged line carries the full temp path.
    applyInstallItem(*t, std::wstring(c.type) + L"*?<SetupTempDir>\\missing.bin*?yes");
    EXPECT_EQ(t->log.lines(), std::vector<std::wstring>{c.logged + missing});
    EXPECT_TRUE(t->completedWithError);
    EXPECT_EQ(view_.tasks, c.task ? std::vector<std::wstring>{c.task} : std::vector<std::wstring>{});
  }
  EXPECT_TRUE(FakeShell::calls().empty());
  for (const wchar_t* section : {L"ActiveX", L".NET-Assembly", L"TypeLibrary", L"Fonts", L"ScreenSaver"})
    EXPECT_TRUE(recorded(section).empty()) << section;
  // The assembly item leaves the tool it found for the uninstaller, even when none.
  EXPECT_EQ(t->uninstall->document().readString(L"General", L"RegAsmExe", L"<none>"), L"");
}

TEST_F(Registrations, MissingFileMessage) {
  t->silent = false;
  const std::wstring missing = temp(L"missing.ttf");
  // Clicks OK on the single box and keeps it for the checks that follow.
  test::BoxAnswerer answerer(IDOK);
  applyInstallItem(*t, L"FONT*?" + missing + L"*?YES");
  const auto& box = answerer.box();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->caption, L"Setup");
  EXPECT_EQ(box->message, L"File not found:\r\n" + missing);
}

TEST_F(Registrations, FontIsAddedForTheSessionAndRecorded) {
  // A unique family name keeps this run from meeting a font that an earlier run left loaded.
  const std::wstring family = L"QX Test Font " + test::uniqueTestName(L"");
  const std::wstring font = writeFile(L"qxtest.ttf", tinyTrueTypeFont(family));
  const std::wstring unrecorded = writeFile(L"qxtest2.ttf", tinyTrueTypeFont(family + L" 2"));
  const std::wstring noFont = writeFile(L"notafont.ttf", "plain text, no font tables");

  applyInstallItem(*t, L"FONT*?" + font + L"*?Yes");
  // No still loads the font, as the removal below shows, but leaves it out of the Fonts section.
  applyInstallItem(*t, L"FONT*?" + unrecorded + L"*?No");
  applyInstallItem(*t, L"FONT*?" + noFont + L"*?YES");

  // Removing succeeds only for a font resource that is loaded.
  EXPECT_TRUE(RemoveFontResourceW(font.c_str()));
  EXPECT_TRUE(RemoveFontResourceW(unrecorded.c_str()));
  // A file without fonts is recorded all the same, without an error.
  EXPECT_EQ(recorded(L"Fonts"), (std::vector<std::wstring>{font, noFont}));
  EXPECT_FALSE(t->completedWithError);
  EXPECT_TRUE(t->log.lines().empty());
  // Each of the three entries sets the task line, even the file that holds no font.
  EXPECT_EQ(view_.tasks, std::vector<std::wstring>(3, L"Registering Fonts..."));
}

// Real regsvr32 of the prefix: a library with DllRegisterServer is
// registered, one without it is a failed registration.
TEST_F(Registrations, ActiveXThroughRegsvr32) {
  const std::wstring withServer = platform::systemFolder() + L"\\itss.dll";
  const std::wstring without = platform::systemFolder() + L"\\version.dll";
  ASSERT_TRUE(platform::fileExists(withServer));

  applyInstallItem(*t, L"DLL/ACTIVEX*?" + withServer + L"*?YES");
  EXPECT_FALSE(t->completedWithError);
  EXPECT_EQ(recorded(L"ActiveX"), std::vector<std::wstring>{withServer});

  // NO registers the library again but records nothing, so the section still holds a single entry.
  applyInstallItem(*t, L"DLL/ACTIVEX*?" + withServer + L"*?NO");
  EXPECT_FALSE(t->completedWithError);
  EXPECT_EQ(recorded(L"ActiveX").size(), 1u);

  applyInstallItem(*t, L"DLL/ACTIVEX*?" + without + L"*?YES");
  EXPECT_TRUE(t->completedWithError);
  EXPECT_EQ(t->log.lines(), std::vector<std::wstring>{L"Error ActiveX: " + without});
  EXPECT_EQ(recorded(L"ActiveX").size(), 1u);
}

// How the tools are started: quoted path, silent unless /T, from the system
// folder of the package's bitness, shown, waited for.
TEST_F(Registrations, ToolCommandLines) {
  // Two bytes are enough because the fake shell never runs them; the space in the name is why the
  // expected parameters quote the path.
  const std::wstring library = writeFile(L"Viewer Control.dll", "MZ");
  const std::wstring regAsm = writeFile(L"RegAsm.exe", "MZ");
  // A second system folder exists only on some systems; the 32-bit regsvr32 row is added only when
  // it does.
  const auto wow64 = platform::systemWow64Folder();
  struct Case {
    const wchar_t* type;
    bool package64, showResults;
    std::wstring tool, parameters;
  };
  std::vector<Case> cases = {
      {L"DLL/ACTIVEX", true, false, platform::systemFolder() + L"\\regsvr32.exe", L"\"" + library + L"\" /s"},
      {L"DLL/ACTIVEX", true, true, platform::systemFolder() + L"\\regsvr32.exe", L"\"" + library + L"\""},
      {L".NET ASSEMBLY", true, false, regAsm, L"\"" + library + L"\" /codebase /s"},
      {L".NET ASSEMBLY", false, true, regAsm, L"\"" + library + L"\" /codebase"},
  };
  if (wow64) cases.push_back({L"DLL/ACTIVEX", false, false, *wow64 + L"\\regsvr32.exe", L"\"" + library + L"\" /s"});
  for (const auto& c : cases) {
    SCOPED_TRACE(std::wstring(c.type) + L" " + c.parameters);
    t->package64 = c.package64;
    // Set before every row as a tool already found, so no search runs and the assembly rows launch
    // it directly.
    t->regAsmExe = regAsm;  // found earlier in the run
    startedWith(c.showResults ? L"setup.exe /T" : L"setup.exe");
    // A fresh fake shell per row, so calls() is expected to hold just that row's launch.
    FakeShell shell(TRUE);
    applyInstallItem(*t, std::wstring(c.type) + L"*?" + library + L"*?YES");
    ASSERT_EQ(FakeShell::calls().size(), 1u);
    const ShellCall& call = FakeShell::calls()[0];
    EXPECT_EQ(call.file.value_or(L""), c.tool);
    EXPECT_EQ(call.parameters.value_or(L""), c.parameters);
    EXPECT_EQ(call.show, SW_SHOWNORMAL);
    EXPECT_TRUE(call.mask & SEE_MASK_NOCLOSEPROCESS);
    EXPECT_FALSE(call.verb.has_value());
  }
  EXPECT_FALSE(t->completedWithError);
  // Two ActiveX rows ran without the extra folder and three with it.
  EXPECT_EQ(recorded(L"ActiveX").size(), wow64 ? 3u : 2u);
  EXPECT_EQ(recorded(L".NET-Assembly"), (std::vector<std::wstring>{library, library}));
  EXPECT_EQ(t->uninstall->document().readString(L"General", L"RegAsmExe"), regAsm);
}

TEST_F(Registrations, ToolThatCannotStartIsAFailedRegistration) {
  const std::wstring library = writeFile(L"control.dll", "MZ");
  t->regAsmExe = writeFile(L"RegAsm.exe", "MZ");
  // FALSE makes every launch fail; both types then log their own Error line and record nothing.
  FakeShell shell(FALSE);
  applyInstallItem(*t, L"DLL/ACTIVEX*?" + library + L"*?YES");
  applyInstallItem(*t, L".NET Assembly*?" + library + L"*?YES");
  EXPECT_TRUE(t->completedWithError);
  EXPECT_EQ(t->log.lines(),
            (std::vector<std::wstring>{L"Error ActiveX: " + library, L"Error .NET Assembly: " + library}));
  EXPECT_TRUE(recorded(L"ActiveX").empty());
  EXPECT_TRUE(recorded(L".NET-Assembly").empty());
}

TEST_F(Registrations, AssemblyWithoutRegistrationTool) {
  // Runs only where findRegAsm finds nothing, since a present tool would be launched instead.
  if (!findRegAsm(*t).empty()) GTEST_SKIP() << "this prefix has a .NET Framework";
  const std::wstring assembly = writeFile(L"Viewer.Interop.dll", "MZ");
  t->silent = false;
  FakeShell shell(TRUE);
  test::BoxAnswerer answerer(IDOK);
  applyInstallItem(*t, L".NET ASSEMBLY*?" + assembly + L"*?YES");
  const auto& box = answerer.box();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->message, L"File RegAsm.exe not found.");
  EXPECT_EQ(t->log.lines(), std::vector<std::wstring>{L"RegAsm.exe file not found: " + assembly});
  EXPECT_TRUE(FakeShell::calls().empty());
  EXPECT_TRUE(recorded(L".NET-Assembly").empty());
  EXPECT_EQ(t->uninstall->document().readString(L"General", L"RegAsmExe", L"<none>"), L"");
}

TEST(RegistrationsRegAsm, ChoiceOfTheRegistrationTool) {
  const std::wstring win = L"C:\\Windows";
  const std::wstring fw = win + L"\\Microsoft.NET\\Framework\\";
  const std::wstring fw64 = win + L"\\Microsoft.NET\\Framework64\\";
  const std::wstring v2 = L"v2.0.50727\\RegAsm.exe", v4 = L"v4.0.30319\\RegAsm.exe";
  const struct {
    std::wstring registry;
    bool package64;
    std::set<std::wstring> files;
    std::wstring expected;
  } cases[] = {
      {fw + v4, false, {fw + v4, fw64 + v4}, fw + v4},
      // A 64-bit package takes the Framework64 twin of the registry's tool.
      {fw + v4, true, {fw + v4, fw64 + v4}, fw64 + v4},
      {L"C:\\WINDOWS\\microsoft.net\\FRAMEWORK\\" + v4, true, {fw64 + v4}, fw64 + v4},
      {fw + v4, true, {fw + v4}, fw + v4},
      // Without a usable registry path, the last known folder that has one wins.
      {L"", true, {fw + v2, fw + v4, fw64 + v2, fw64 + v4}, fw64 + v4},
      {fw + L"v9\\RegAsm.exe", true, {fw + v2, fw64 + v2}, fw64 + v2},
      {L"", false, {fw + v2, fw + v4, fw64 + v4}, fw + v4},
      {L"", false, {fw + v2}, fw + v2},
      {L"", true, {}, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.registry + (c.package64 ? L" 64" : L" 32"));
    // The lambda answers file existence from the row's set, so no disk is read. The registry path
    // is matched without regard to case, as the uppercase row shows. An unknown v9 path falls
    // back, giving Framework64 v2 for a 64-bit package.
    EXPECT_EQ(chooseRegAsm(c.registry, win, c.package64,
                           [&](const std::wstring& p) { return c.files.count(p) != 0; }),
              c.expected);
  }
}

TEST_F(Registrations, TypeLibraryIsRegisteredWithItsFolderForHelp) {
  const std::wstring library = temp(L"viewer.tlb");
  const auto id = writeTypeLibrary(library);
  ASSERT_TRUE(id.has_value());
  applyInstallItem(*t, L"TYPE LIBRARY*?" + library + L"*?YES");
  const std::wstring key = typeLibraryKey(*id);
  // HELPDIR is read before the library is unregistered, so the assertions that follow leave no
  // registration behind even when they fail.
  const auto help = test::readValue(HKEY_CLASSES_ROOT, key + L"\\HELPDIR", L"", test::kView64);
  UnRegisterTypeLib(*id, 1, 0, 0, SYS_WIN64);
  ASSERT_TRUE(help.has_value());
  // Compared without regard to case, since the stored folder may differ in letter case from
  // setupTempFolder.
  EXPECT_TRUE(text::equalsNoCase(help->text(), t->setupTempFolder)) << help->text();
  EXPECT_EQ(recorded(L"TypeLibrary"), std::vector<std::wstring>{library});
  EXPECT_FALSE(t->completedWithError);
  EXPECT_EQ(view_.tasks, std::vector<std::wstring>{L"Registering Type Library..."});
}

// A file that holds no type library is left alone without a word.
TEST_F(Registrations, FileWithoutTypeLibraryIsSkipped) {
  const std::wstring notALibrary = writeFile(L"readme.tlb", "no type library here");
  applyInstallItem(*t, L"TYPE LIBRARY*?" + notALibrary + L"*?YES");
  EXPECT_FALSE(t->completedWithError);
  EXPECT_TRUE(t->log.lines().empty());
  EXPECT_TRUE(recorded(L"TypeLibrary").empty());
}

// The counters and the result live in function statics because the plain function pointers stored
// in the system-call table carry no state.
struct RegisterCalls {
  static int& machine() {
    static int n = 0;
    return n;
  }
  static int& user() {
    static int n = 0;
    return n;
  }
  static HRESULT& result() {
    static HRESULT r = S_OK;
    return r;
  }
  static HRESULT WINAPI forMachine(ITypeLib*, OLECHAR*, OLECHAR*) {
    ++machine();
    return result();
  }
  static HRESULT WINAPI forUser(ITypeLib*, OLECHAR*, OLECHAR*) {
    ++user();
    return result();
  }
};

// A user without rights installing for himself registers for himself; a
// refused registration is reported and not recorded.
TEST_F(Registrations, TypeLibraryRegistrationByRightsAndItsFailure) {
  const std::wstring library = temp(L"viewer.tlb");
  ASSERT_TRUE(writeTypeLibrary(library).has_value());
  const struct {
    bool allUsers, admin;
    HRESULT result;
    bool forUser;
  } cases[] = {
      {true, true, S_OK, false},
      {false, true, S_OK, false},
      {false, false, S_OK, true},
      {true, true, TYPE_E_REGISTRYACCESS, false},
      {false, false, E_ACCESSDENIED, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.allUsers << c.admin << " " << c.result);
    resetOutcome();
    t->uninstall = std::make_shared<UninstallData>();
    t->choices.allUsers = c.allUsers;
    t->windows.admin = c.admin;
    // Scoped to one row, so the two replaced calls below last only for that row.
    platform::SystemCallsOverride restore;
    platform::sys().RegisterTypeLib = &RegisterCalls::forMachine;
    platform::sys().RegisterTypeLibForUser = &RegisterCalls::forUser;
    // Counts are reset each row. The rows show per-user registration only for a non-administrator
    // who did not choose all users.
    RegisterCalls::machine() = RegisterCalls::user() = 0;
    RegisterCalls::result() = c.result;
    applyInstallItem(*t, L"TYPE LIBRARY*?" + library + L"*?YES");
    EXPECT_EQ(RegisterCalls::user(), c.forUser ? 1 : 0);
    EXPECT_EQ(RegisterCalls::machine(), c.forUser ? 0 : 1);
    if (SUCCEEDED(c.result)) {
      EXPECT_FALSE(t->completedWithError);
      EXPECT_EQ(recorded(L"TypeLibrary"), std::vector<std::wstring>{library});
    } else {
      EXPECT_TRUE(t->completedWithError);
      EXPECT_EQ(t->log.lines(), std::vector<std::wstring>{L"Error registering Type Library: " + library});
      EXPECT_TRUE(recorded(L"TypeLibrary").empty());
    }
  }
}

// The display control panel is opened on the file without waiting, and the
// file is recorded whatever the entry's record field says.
TEST_F(Registrations, ScreenSaverThroughTheDisplayControlPanel) {
  const std::wstring saver = writeFile(L"Viewer Saver.scr", "MZ");
  FakeShell shell(TRUE);
  applyInstallItem(*t, L"SCREENSAVER*?" + saver + L"*?NO");
  ASSERT_EQ(FakeShell::calls().size(), 1u);
  const ShellCall& call = FakeShell::calls()[0];
  EXPECT_EQ(call.file.value_or(L""), platform::systemFolder() + L"\\rundll32.exe");
  EXPECT_EQ(call.parameters.value_or(L""), L"desk.cpl,InstallScreenSaver " + saver);
  EXPECT_EQ(call.show, SW_SHOWNORMAL);
  // Without SEE_MASK_NOCLOSEPROCESS no process handle is requested, so nothing is waited on.
  EXPECT_FALSE(call.mask & SEE_MASK_NOCLOSEPROCESS);
  EXPECT_EQ(recorded(L"ScreenSaver"), std::vector<std::wstring>{saver});
  // Screen savers set no task line at all.
  EXPECT_TRUE(view_.tasks.empty());

  // Without an uninstaller nothing is recorded at all.
  t->recordForUninstall = false;
  applyInstallItem(*t, L"SCREENSAVER*?" + saver + L"*?YES");
  // Still one: with recordForUninstall off, the second entry added nothing despite YES.
  EXPECT_EQ(recorded(L"ScreenSaver").size(), 1u);
  EXPECT_FALSE(t->completedWithError);
}

}  // namespace
}  // namespace qx
