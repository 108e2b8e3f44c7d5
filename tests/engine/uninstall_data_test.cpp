// The uninstall data: numbering of a fresh installation and of an update, the
// duplicate check, the [General] values and the file format.
#include <gtest/gtest.h>

#include "core/encoding.h"
#include "engine/test_session.h"
#include "install/uninstall_data.h"
#include "platform/files.h"

namespace qx::test {
namespace {

// Without update mode, each section numbers its entries from 0 in the order they are recorded,
// independently of the other sections.
TEST(UninstallData, FreshInstallationNumbersInOrderOfCreation) {
  UninstallData d;
  d.record(L"Folders", L"C:\\App");
  d.record(L"Files", L"C:\\App\\a.txt");
  d.record(L"Files", L"C:\\App\\b.txt");
  d.record(L"RegistryValues", L"DHKEY_CURRENT_USER\\Software\\App*?Name");
  // The repeated path is stored again and becomes key 2 of Files.
  d.record(L"Files", L"C:\\App\\a.txt");  // no duplicate check outside update mode
  EXPECT_EQ(d.document().keys(L"Files"), (std::vector<std::wstring>{L"0", L"1", L"2"}));
  EXPECT_EQ(d.document().readString(L"Folders", L"0"), L"C:\\App");
  EXPECT_EQ(d.document().readString(L"RegistryValues", L"0"), L"DHKEY_CURRENT_USER\\Software\\App*?Name");
}

// In update mode, numbering continues after the last key of each installed section. Files ends at
// 41, so the new file gets 42. Folders ends at 0, so the new folder gets 1. The last Fonts key is
// "x", so the section's key count, 1, is used.
TEST(UninstallData, UpdateModeContinuesAfterTheLastKeyAndSkipsDuplicates) {
  IniDocument installed = IniDocument::parse(
      L"[Files]\n0=C:\\App\\a.txt\n41=C:\\App\\old.txt\n[Folders]\n0=C:\\App\n[Fonts]\nx=f.ttf\n");
  UninstallData d(installed, true);
  // This path differs from the installed entry 41 only in case, so it is skipped and new.txt is
  // the one stored at 42.
  d.record(L"Files", L"c:\\app\\OLD.TXT");  // the same file, other case: not added again
  d.record(L"Files", L"C:\\App\\new.txt");
  d.record(L"Folders", L"C:\\App\\Sub");
  d.record(L"Fonts", L"g.ttf");  // the last key is no number: the key count
  EXPECT_EQ(d.document().readString(L"Files", L"42"), L"C:\\App\\new.txt");
  EXPECT_FALSE(d.document().keyExists(L"Files", L"43"));
  EXPECT_EQ(d.document().readString(L"Folders", L"1"), L"C:\\App\\Sub");
  EXPECT_EQ(d.document().readString(L"Fonts", L"1"), L"g.ttf");

  // With these flags the same other-case path is no longer found as a duplicate and lands at 42.
  UninstallData caseSensitive(installed, true);
  caseSensitive.setDuplicateCheck({true, false, true});
  caseSensitive.record(L"Files", L"c:\\app\\OLD.TXT");
  EXPECT_EQ(caseSensitive.document().readString(L"Files", L"42"), L"c:\\app\\OLD.TXT");

  // With all flags false, even an exact copy of entry 41 is recorded again.
  UninstallData unchecked(installed, true);
  unchecked.setDuplicateCheck({false, false, false});
  unchecked.record(L"Files", L"C:\\App\\old.txt");
  EXPECT_EQ(unchecked.document().readString(L"Files", L"42"), L"C:\\App\\old.txt");
}

// The installed section holds 1000 entries, keys 0 to 999. Under the default check, C:\f5 is
// stored again at key 1000. With the second flag set, it is recognised as a duplicate and key 1000
// stays absent.
TEST(UninstallData, DuplicateCheckStopsAtOneThousandEntriesUnlessAsked) {
  std::wstring text = L"[Files]\n";
  for (int i = 0; i < 1000; ++i) text += std::to_wstring(i) + L"=C:\\f" + std::to_wstring(i) + L"\n";
  const IniDocument installed = IniDocument::parse(text);
  UninstallData limited(installed, true);
  limited.record(L"Files", L"C:\\f5");
  EXPECT_EQ(limited.document().readString(L"Files", L"1000"), L"C:\\f5");
  UninstallData unlimited(installed, true);
  unlimited.setDuplicateCheck({true, true, false});
  unlimited.record(L"Files", L"C:\\f5");
  EXPECT_FALSE(unlimited.document().keyExists(L"Files", L"1000"));
}

// The last extension is replaced by .ini, so only ".exe" goes from "remove.app.exe". A name
// without an extension gets .ini appended.
TEST(UninstallData, DataFileNameFollowsTheUninstaller) {
  EXPECT_EQ(uninstallDataFileName(L"Uninstall.exe"), L"Uninstall.ini");
  EXPECT_EQ(uninstallDataFileName(L"remove.app.exe"), L"remove.app.ini");
  EXPECT_EQ(uninstallDataFileName(L"remove"), L"remove.ini");
}

// prepareUninstallData builds the document from the script, the choices and the language. AppName
// must be the first key of [General]. CurrentUser and AllUsers follow allUsers=false, and the two
// setup parameters become flags. The saved file starts with the UTF-8 byte order mark and uses
// CRLF line ends.
TEST(UninstallData, RunStartWritesGeneralMessagesAndSavesWithAMark) {
  TestSession t(L"[Setup]\nAppName=Tool\nAppVersion=1.2\nGUID={X}\nUninstall=1\nUninstallCloseApp=1\n"
                L"UninstallCloseAppFile=tool.exe\nUninstallCloseAppText=The Tool\n"
                L"SetupParameters=-dontaskuninstall -nocmdifsilent\n[Shortcuts]\n0=<ProgramGroup>*?x\n");
  // The language file is written into the setup temp folder, under the name of the selected
  // language English.
  t.file(L"Englishqx.lng", "[Uninstall]\n0=Remove %s?\n1=Done.\n");
  t->language.names = {L"English"};
  t->language.selected = 0;
  t->language.table = IniDocument::parse(L"[Uninstall]\n0=Remove <AppName>?\n1=Done.\n");
  t->recordForUninstall = true;
  t->choices.installDir = L"C:\\Tool";
  t->choices.allUsers = false;
  t->programGroupPath = L"C:\\Menu\\Tool";
  prepareUninstallData(*t);
  const IniDocument& d = t->uninstall->document();
  EXPECT_EQ(d.keys(L"General").front(), L"AppName");
  EXPECT_EQ(d.readString(L"General", L"AppName"), L"Tool");
  EXPECT_EQ(d.readString(L"General", L"GUID"), L"{X}");
  EXPECT_EQ(d.readString(L"General", L"CurrentUser"), L"1");
  EXPECT_EQ(d.readString(L"General", L"AllUsers"), L"0");
  EXPECT_EQ(d.readString(L"General", L"ProgramGroupDir"), L"C:\\Menu\\Tool");
  EXPECT_EQ(d.readString(L"General", L"CloseApp"), L"tool.exe");
  EXPECT_EQ(d.readString(L"General", L"CloseAppName"), L"The Tool");
  EXPECT_EQ(d.readString(L"General", L"DontAskUninstall"), L"1");
  EXPECT_EQ(d.readString(L"General", L"NoCmdIfSilent"), L"1");
  EXPECT_FALSE(d.keyExists(L"General", L"DontAskOnReinstall"));
  EXPECT_EQ(d.readString(L"Messages", L"0"), L"Remove Tool?");
  // [Messages] holds 11 entries, although the language table given here has only two [Uninstall]
  // lines.
  EXPECT_EQ(d.keyCount(L"Messages"), 11u);
  EXPECT_FALSE(d.sectionExists(L"Updater"));

  const std::wstring path = t->setupTempFolder + L"\\saved.ini";
  ASSERT_TRUE(t->uninstall->save(path));
  const auto bytes = platform::readFileBytes(path);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(bytes->find("[General]\r\nAppName=Tool\r\n"), std::string::npos);
}

}  // namespace
}  // namespace qx::test
