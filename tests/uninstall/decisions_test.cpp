// The pure decisions of the uninstaller: its command line, what a run does
// for each switch and data file option, elevation, texts, the data file's
// reading, the protected-folder rule and how registrations are taken back.
#include <gtest/gtest.h>

#include "core/text.h"
#include "platform/files.h"
#include "platform/removal.h"
#include "platform/shell_folders.h"
#include "uninstall/data_file.h"
#include "uninstall/invocation.h"
#include "uninstall/protected_folders.h"
#include "uninstall/registrations_removal.h"
#include "uninstall/texts.h"

namespace qx::uninstall {
namespace {

// Checks the uninstaller's decision functions on fixed inputs, so no program runs and nothing is
// removed. Each test builds its inputs in place and compares what a function returns: a parsed
// command line, a Behaviour, a formatted text, a read data file, a registration choice or a
// protected-folder verdict. Most tests are tables of cases walked in a loop, with SCOPED_TRACE
// naming the row that fails. Only the last test reads the real machine's folders through the
// platform layer, so its candidates change from machine to machine while its expectation stays the
// same.
TEST(Invocation, SwitchesAndTheCopysArguments) {
  // Switches are accepted in lower or upper case and in any order. passedOnSwitches writes them
  // back in its own order, /S /R /T, in upper case, whatever order they came in.
  auto inv = parseInvocation({L"C:\\P\\Uninstall.exe", L"/t", L"/S", L"/r"});
  EXPECT_TRUE(inv.silent && inv.reinstall && inv.rollback);
  EXPECT_FALSE(inv.writeLog || inv.elevatedRelaunch || inv.isCopy());
  EXPECT_EQ(passedOnSwitches(inv), L"/S /R /T");

  // /QXCOPY takes the three arguments after it as original, resultPipe and parent, and /QXELEVATED
  // may follow them; with all three present, isCopy is true.
  inv = parseInvocation({L"x", L"/L", L"/QXCOPY", L"C:\\P\\Uninstall.exe", L"124", L"128", L"/QXELEVATED"});
  EXPECT_TRUE(inv.writeLog && inv.elevatedRelaunch && inv.isCopy());
  EXPECT_EQ(inv.original, L"C:\\P\\Uninstall.exe");
  EXPECT_EQ(inv.resultPipe, L"124");
  EXPECT_EQ(inv.parent, L"128");
  // Of all these switches only /L is passed on; the internal switches and the copy's arguments do
  // not appear.
  EXPECT_EQ(passedOnSwitches(inv), L"/L");

  // An incomplete internal switch is no copy.
  EXPECT_FALSE(parseInvocation({L"x", L"/QXCOPY", L"C:\\P\\Uninstall.exe"}).isCopy());
  // The trailing backslash is dropped before quoting, because on the Windows command line a
  // backslash right before the closing quote would escape that quote.
  EXPECT_EQ(quoteArgument(L"C:\\My Programs\\"), L"\"C:\\My Programs\"");
}

TEST(Behaviour, SwitchesAndOptions) {
  struct Case {
    const char* name;
    Invocation inv;
    GeneralOptions g;
    Behaviour expected;
  };
  // plain leaves every option at its default, and each other set switches on only the options its
  // rows are about.
  GeneralOptions plain;
  GeneralOptions extras;
  extras.settingsCommand = L"C:\\P\\reset.exe";
  extras.uninstallUrl = L"https://example.invalid/bye";
  extras.uninstallRestart = true;
  GeneralOptions quiet = extras;
  // quiet starts from extras, so its rows also show the three reinstall options outweighing a
  // settings command, an address and a restart.
  quiet.dontAskOnReinstall = quiet.dontInformOnReinstall = quiet.noCmdIfReinstall = true;
  GeneralOptions silentOpts = plain;
  silentOpts.silentMode = true;
  silentOpts.noCmdIfSilent = true;
  GeneralOptions noHide = plain;
  noHide.cmdNoHideIfSilent = true;
  GeneralOptions force = plain;
  force.forceCloseApp = true;
  force.dontAskUninstall = true;

  // tsr combines /T, /S and /R, the switches the rollback test in program_test runs with.
  Invocation none, s, r, sr, tsr;
  s.silent = true;
  r.reinstall = true;
  sr.silent = sr.reinstall = true;
  tsr.rollback = tsr.silent = tsr.reinstall = true;

  //  silent confirm inform runCmds hideCmds forceClose askSettings openUrl offerRestart removeSelf
  const Case cases[] = {
      {"interactive", none, extras, {false, true, true, true, false, false, true, true, true, true}},
      {"silent", s, extras, {true, false, false, true, true, true, false, false, false, true}},
      {"reinstall keeps settings, no browser, no restart", r, extras,
       {false, true, true, true, false, false, false, false, false, true}},
      {"reinstall with the quiet options", r, quiet, {false, false, false, false, false, false, false, false, false, true}},
      {"the quiet options without /R", none, quiet, {false, true, true, true, false, false, true, true, true, true}},
      {"SilentMode in the data file, no commands when silent", none, silentOpts,
       {true, false, false, false, true, true, false, false, false, true}},
      {"commands shown in silent mode", s, noHide, {true, false, false, true, false, true, false, false, false, true}},
      {"forced close, no question", none, force, {false, false, true, true, false, true, false, false, false, true}},
      {"rollback", tsr, extras, {true, false, false, true, true, true, false, false, false, false}},
      {"rollback with NoCmdIfReinstall", tsr, quiet, {true, false, false, false, true, true, false, false, false, false}},
  };
  // Read against each other, the rows show several rules. /S and SilentMode both turn off confirm,
  // inform, askSettings, openUrl and offerRestart, and turn on hideCommands and forceClose. /R
  // alone keeps confirm and inform but drops askSettings, openUrl and offerRestart. The quiet
  // options change nothing without /R. Adding /T to /S and /R changes only removeSelf.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // decideBehaviour takes the data file's options and the parsed command line and returns all
    // ten decisions at once.
    const Behaviour b = decideBehaviour(c.g, c.inv);
    EXPECT_EQ(b.silent, c.expected.silent);
    EXPECT_EQ(b.confirm, c.expected.confirm);
    EXPECT_EQ(b.inform, c.expected.inform);
    EXPECT_EQ(b.runCommands, c.expected.runCommands);
    EXPECT_EQ(b.hideCommands, c.expected.hideCommands);
    EXPECT_EQ(b.forceClose, c.expected.forceClose);
    EXPECT_EQ(b.askSettings, c.expected.askSettings);
    EXPECT_EQ(b.openUrl, c.expected.openUrl);
    EXPECT_EQ(b.offerRestart, c.expected.offerRestart);
    EXPECT_EQ(b.removeSelf, c.expected.removeSelf);
  }
}

TEST(Behaviour, ElevatedRelaunchOnlyForAnAdministratorsInstallationAndOnce) {
  Invocation plain, relaunched, rollback, copy;
  relaunched.elevatedRelaunch = true;
  rollback.rollback = true;
  copy.original = L"C:\\P\\Uninstall.exe";
  // Only the first flag set with the second flag clear asks for a relaunch; true with true, and
  // false with false, do not.
  EXPECT_TRUE(needsElevatedRelaunch(true, false, plain));
  EXPECT_FALSE(needsElevatedRelaunch(true, true, plain));
  EXPECT_FALSE(needsElevatedRelaunch(false, false, plain));
  // Still not elevated after the relaunch (say, a system without User Account Control): no loop.
  EXPECT_FALSE(needsElevatedRelaunch(true, false, relaunched));
  // A rollback, and an invocation with only original set, are not relaunched either, even under
  // the flags that relaunch a plain run.
  EXPECT_FALSE(needsElevatedRelaunch(true, false, rollback));
  EXPECT_FALSE(needsElevatedRelaunch(true, false, copy));
}

TEST(Texts, FormattingAndDefaults) {
  // %s takes the name, and both %n and <#> become a CRLF line break.
  EXPECT_EQ(formatText(L"%s was removed.%nDone<#>Bye", L"Tool"), L"Tool was removed.\r\nDone\r\nBye");
  EXPECT_EQ(formatText(L"No name here", L"Tool"), L"No name here");
  // More "%s" than the program fills in: shown as written, never read past its argument.
  EXPECT_EQ(formatText(L"%s and %s", L"Tool"), L"%s and %s");
  // The filled-in argument is not formatted again, so a %s or %n inside it stays as written.
  EXPECT_EQ(formatText(L"%s", L"50%s off%n"), L"50%s off%n");

  // Message 0 fills Text::Confirm; message 3 is present but empty.
  auto doc = IniDocument::parse(L"[Messages]\n0=Remove %s now?\n3=\n");
  const Texts texts(doc, L"Tool");
  EXPECT_EQ(texts.get(Text::Confirm), L"Remove Tool now?");
  // Empty and missing numbers fall back to the English defaults.
  EXPECT_EQ(texts.caption(), L"Tool Uninstall");
  // Here the second argument, the data file's path, appears in the message in place of the program
  // name.
  EXPECT_EQ(texts.get(Text::DataFileMissing, L"C:\\P\\Uninstall.ini"),
            L"The uninstall data file \"C:\\P\\Uninstall.ini\" is missing or cannot be read.\r\nNothing was removed.");
}

TEST(DataFile, NumberedSectionsInTheirNumbersOrder) {
  // After the UTF-8 byte order mark, keys 10, 2 and 0 come back in numeric order 0, 2, 10 rather
  // than text order. The empty 1= is left out, the second 2= loses to the first, and the named key
  // comes after all numbered ones. The section is then found as "files", without regard to case.
  const auto data = parseDataFile(L"x.ini",
                                  "\xEF\xBB\xBF[Files]\r\n10=C:\\ten\r\n2=C:\\two\r\n0=C:\\zero\r\n1=\r\n2=C:\\again\r\n"
                                  "extra=C:\\named\r\n");
  EXPECT_EQ(data.status, DataStatus::Ok);
  const std::vector<std::wstring> expected = {L"C:\\zero", L"C:\\two", L"C:\\ten", L"C:\\named"};
  EXPECT_EQ(sectionValues(data.doc, L"files"), expected);
  // countItems gives 4, the number of values returned above, so neither the empty entry nor the
  // repeated one is counted.
  EXPECT_EQ(countItems(data.doc), 4u);
}

TEST(DataFile, StatusOfFilesThatListNothing) {
  EXPECT_EQ(parseDataFile(L"x", "").status, DataStatus::NothingListed);
  // The settings in [General] and a command in [ExecAfterUninstall] are read, but on their own
  // they leave the status NothingListed.
  EXPECT_EQ(parseDataFile(L"x", "[General]\r\nAppName=Tool\r\n[ExecAfterUninstall]\r\n0=C:\\x.exe*?*?*?*?\r\n").status,
            DataStatus::NothingListed);
  // Emptied entries (withdrawn by the setup) name nothing.
  EXPECT_EQ(parseDataFile(L"x", "[RegistryKeys]\r\n0=\r\n1=\r\n").status, DataStatus::NothingListed);
  // UTF-16 with its mark is read too.
  const std::string utf16("\xFF\xFE[\0F\0o\0l\0d\0e\0r\0s\0]\0\n\0\x30\0=\0C\0:\0\\\0x\0", 34);
  // The 34 bytes are the two-byte mark followed by sixteen UTF-16 code units; the section is then
  // found under Folders just as in the UTF-8 file.
  const auto data = parseDataFile(L"x", utf16);
  EXPECT_EQ(data.status, DataStatus::Ok);
  EXPECT_EQ(sectionValues(data.doc, L"Folders"), std::vector<std::wstring>{L"C:\\x"});
  // Only the program's own extension is replaced by .ini, so the dot in the folder P.x stays, and
  // a name without an extension gets .ini added.
  EXPECT_EQ(dataFilePathFor(L"C:\\P.x\\Uninstall.exe"), L"C:\\P.x\\Uninstall.ini");
  EXPECT_EQ(dataFilePathFor(L"C:\\P.x\\unins"), L"C:\\P.x\\unins.ini");
}

TEST(Registrations, TypeLibrariesOfAUserWithoutRightsAreTheUsersOwn) {
  // As the setup writes [General]; the last rows are files of another writer.
  const std::pair<const char*, bool> cases[] = {
      {"CurrentUser=1\r\nAllUsers=0\r\nAdmin=0", true},
      {"CurrentUser=1\r\nAllUsers=0\r\nAdmin=1", false},
      {"CurrentUser=0\r\nAllUsers=1\r\nAdmin=1", false},
      {"CurrentUser=0\r\nAllUsers=1\r\nAdmin=0", false},
      {"CurrentUser=0\r\nAdmin=0", false},
      {"CurrentUser=1", true},
      {"", true},
  };
  for (const auto& [general, perUser] : cases) {
    SCOPED_TRACE(general);
    // Each [General] text is followed by a [TypeLibrary] entry, so readGeneral reads a data file
    // that lists something.
    const auto data = parseDataFile(L"x", std::string("[General]\r\n") + general + "\r\n[TypeLibrary]\r\n0=C:\\a.tlb\r\n");
    // All rows fit one rule: type libraries count as per-user unless CurrentUser is 0 or Admin is
    // 1. So an empty [General] gives per-user, and in these rows AllUsers makes no difference of
    // its own.
    EXPECT_EQ(typeLibrariesPerUser(readGeneral(data.doc)), perUser);
  }
}

TEST(Registrations, Regsvr32OfThePackagesBitness) {
  const std::wstring system = L"C:\\Windows\\system32";
  const std::optional<std::wstring> wow = L"C:\\Windows\\SysWOW64";
  // false asks for the 32-bit regsvr32, which is in the SysWOW64 folder; true keeps the one in the
  // system folder.
  EXPECT_EQ(regsvr32Path(false, system, wow), L"C:\\Windows\\SysWOW64\\regsvr32.exe");
  EXPECT_EQ(regsvr32Path(true, system, wow), L"C:\\Windows\\system32\\regsvr32.exe");
  // 32-bit Windows has no SysWOW64.
  EXPECT_EQ(regsvr32Path(false, system, std::nullopt), L"C:\\Windows\\system32\\regsvr32.exe");
}

TEST(ProtectedFolders, RootsListedFoldersAndWhatHoldsThem) {
  const std::vector<std::wstring> list = {L"C:\\Windows", L"C:\\Users\\bob", L"C:\\Program Files"};
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"C:\\", true},
      {L"D:", true},
      {L"\\\\server\\share", true},
      {L"\\\\server\\share\\", true},
      {L"c:\\windows", true},
      {L"C:\\Users", true},  // holds a protected folder
      {L"C:\\Users\\bob", true},
      {L"C:\\Program Files\\", true},
      {L"C:\\Program Files\\Maker", false},
      {L"C:\\Users\\bob\\Maker", false},
      {L"C:\\Users\\bobby", false},
      {L"C:\\Win", false},
      {L"\\\\server\\share\\Maker", false},
  };
  // A path counts as protected in three cases: it is a drive or share root, it matches a listed
  // folder without regard to case or a trailing backslash, or it holds a listed folder, as
  // C:\Users does. Folders below a listed one do not count, and neither do names that only begin
  // like one, such as C:\Win.
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(text::toUtf8(path));
    EXPECT_EQ(isProtectedFolder(path, list), expected);
  }
}

TEST(ProtectedFolders, TheSystemsOwnFoldersInAnyWriting) {
  // systemProtectedFolders is built from the running system, and the candidates come from the same
  // platform calls, so the expectations hold on any machine layout.
  const auto list = systemProtectedFolders();
  const std::wstring windows = platform::windowsFolder();
  const std::wstring profile = platform::shellFolderPath(CSIDL_PROFILE);
  ASSERT_FALSE(windows.empty());
  ASSERT_FALSE(profile.empty());
  const std::wstring candidates[] = {
      windows,
      windows + L"\\",
      windows + L"\\System32\\..",
      windows + L"/system32",
      platform::systemFolder(),
      platform::shellFolderPath(CSIDL_PROGRAM_FILES),
      L"\\\\?\\" + platform::shellFolderPath(CSIDL_PROGRAM_FILES),
      profile,
      platform::parentPath(profile),
      platform::shellFolderPath(CSIDL_APPDATA),
      platform::shellFolderPath(CSIDL_COMMON_PROGRAMS),
      platform::shellFolderPath(CSIDL_DESKTOPDIRECTORY),
      platform::tempFolder(),
  };
  for (const auto& c : candidates) {
    SCOPED_TRACE(text::toUtf8(c));
    // Each candidate is checked in the full form that fullPathName gives, and that form must not
    // be empty.
    const std::wstring full = platform::fullPathName(c);
    ASSERT_FALSE(full.empty());
    EXPECT_TRUE(isProtectedFolder(full, list));
  }
  // A new folder below Program Files is not protected, just as subfolders of listed folders were
  // not in the table above.
  EXPECT_FALSE(isProtectedFolder(platform::fullPathName(platform::shellFolderPath(CSIDL_PROGRAM_FILES) + L"\\Maker"),
                                 list));
  // A path the system cannot make full is no folder to remove at all.
  EXPECT_EQ(platform::fullPathName(L"Maker\\Tool"), L"");
  EXPECT_EQ(platform::fullPathName(L""), L"");
}

}  // namespace
}  // namespace qx::uninstall
