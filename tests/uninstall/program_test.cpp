// The real Uninstall.exe, run as the setup runs it, with a temporary folder
// of its own: a silent removal that leaves the machine as it was before the
// installation and removes the uninstaller itself, data files that list
// nothing, the rollback from the setup temp folder, the uninstall-time
// commands, and the folders it must never remove.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/text.h"
#include "platform/files.h"
#include "platform/removal.h"
#include "platform/shell_folders.h"
#include "support/ui_driver.h"
#include "uninstall/exit_codes.h"
#include "uninstall/protected_folders.h"
#include "uninstall/support.h"

namespace qx::uninstall {
namespace {

using test::DataFileWriter;

// Runs the built Uninstall.exe as a separate process against the real file system and registry,
// then checks what it left behind. Each test makes a Product, which copies the program into a
// scratch install folder and gives it a scratch temp folder. The test then writes a data file with
// DataFileWriter, runs or starts the program, and reads the exit code, files, registry values,
// environment values and log. Because the work can pass to a copy of the program, tests wait with
// copyFinished before checking, and madeACopy tells whether a copy was made. k32 and k64 pick the
// registry view for the test's own reads and writes.
constexpr REGSAM k32 = KEY_WOW64_32KEY;
constexpr REGSAM k64 = KEY_WOW64_64KEY;
constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// An install folder holding the real uninstaller, and a temporary folder for its runs.
class Product {
 public:
  // Each Product has its own copy of the uninstaller, so a run deletes that copy and the build
  // output stays.
  Product() {
    test::makeFolder(dir());
    test::makeFolder(temp());
    EXPECT_TRUE(CopyFileW((test::programFolder() + L"\\Uninstall.exe").c_str(), exe().c_str(), FALSE));
  }
  // Paths in the scratch root beside the install folder, for items such as menu folders that lie
  // outside it.
  std::wstring root(std::wstring_view rel) const { return scratch_ / rel; }
  std::wstring dir() const { return scratch_ / L"Product"; }
  std::wstring temp() const { return scratch_ / L"Temp"; }
  std::wstring exe() const { return dir() + L"\\Uninstall.exe"; }
  std::wstring dataFile() const { return dir() + L"\\Uninstall.ini"; }
  // The third argument makes temp() the program's temporary folder, where log() also looks for the
  // log.
  test::ProgramRun run(std::wstring_view args) const { return test::runProgram(exe(), args, temp()); }
  // Empty when no log was written to the temp folder.
  std::optional<std::string> log() const { return test::readFile(temp() + L"\\QXUNINSTALLLOG.TXT"); }
  // The temporary copy outlives the original by the time it needs to delete it.
  bool copyFinished() const {
    // Waits until no process named Uninstall.exe is left at all, whether it belongs to this test
    // or not.
    return test::waitUntil([] { return !test::processRunning(L"Uninstall.exe"); });
  }
  // A folder in temp() whose name begins with qxun is taken as the sign that a copy was made.
  bool madeACopy() const {
    for (const auto& item : platform::listFolder(temp()))
      if (item.isFolder() && text::startsWithNoCase(item.name, L"qxun")) return true;
    return false;
  }

 private:
  test::Scratch scratch_{L"u"};
};

std::string utf8(const std::wstring& s) { return text::toUtf8(s); }

TEST(UninstallProgram, SilentRemovalLeavesTheMachineAsBeforeTheInstallation) {
  Product p;
  test::RegistryScratch reg;
  const std::wstring id = reg.id();
  const std::wstring guid = L"{QX-" + id + L"}";
  const std::wstring P = p.dir();

  // What the installation made.
  test::writeFile(P + L"\\app.exe", "app");
  test::writeFile(P + L"\\readme.txt", "read me");
  // DeleteFileW refuses read-only files, so the install folder can only go if this attribute is
  // cleared first.
  SetFileAttributesW((P + L"\\readme.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  test::writeFile(P + L"\\sub\\data.bin", std::string("\0\1\2", 3));
  test::makeFolder(p.root(L"Menu"));  // there before
  test::writeFile(p.root(L"Menu\\Tool\\Tool.lnk"), "link");
  test::writeFile(p.root(L"Other\\ours.txt"), "ours");
  // Cache is listed but holds a file the data file does not name, so Cache and that file must
  // stay.
  test::writeFile(p.root(L"Other\\Cache\\user.txt"), "the user's own");
  // Only x in [Ours] is listed; the comment and [Keep] must survive, while [Ours] goes with its
  // last key.
  test::writeFile(p.root(L"Other\\settings.ini"), "; user comment\r\n[Keep]\r\na=1\r\n[Ours]\r\nx=1\r\n");
  // Before sits in reg's own key and is not listed, so the key and this value must stay.
  test::regSet(HKEY_CURRENT_USER, reg.key(), L"Before", L"1", k64);
  test::regSet(HKEY_CURRENT_USER, reg.key(L"Created"), L"V", L"1", k64);
  // Shared is listed as a key but also holds a foreign value, so only the listed Ours may go, and
  // the key stays.
  test::regSet(HKEY_CURRENT_USER, reg.key(L"Shared"), L"Ours", L"1", k64);
  test::regSet(HKEY_CURRENT_USER, reg.key(L"Shared"), L"Foreign", L"2", k64);
  // Both views of HKLM hold a key of this name; the 3 entry must touch only the 32-bit one,
  // leaving Other in the 64-bit view.
  test::regSet(HKEY_LOCAL_MACHINE, reg.key(L"Only32"), L"V32", L"1", k32);
  test::regSet(HKEY_LOCAL_MACHINE, reg.key(L"Only32"), L"Other", L"64-bit view", k64);
  // The reverse: with x64 set, D means the 64-bit view, so V goes and the 32-bit Other stays.
  test::regSet(HKEY_LOCAL_MACHINE, reg.key(L"Default64"), L"V", L"1", k64);
  test::regSet(HKEY_LOCAL_MACHINE, reg.key(L"Default64"), L"Other", L"32-bit view", k32);
  // The product's registration below Uninstall, in the 64-bit view of HKCU.
  const std::wstring regKey = std::wstring(kUninstallKey) + guid;
  test::regSet(HKEY_CURRENT_USER, regKey, L"DisplayName", L"QX Test Tool", k64);
  test::regSet(HKEY_CURRENT_USER, regKey, L"UninstallString", p.exe(), k64);
  // One value per action: envW for W, restored to its old text; envU for U, losing one element;
  // and envD for D, deleted.
  const std::wstring envW = L"QXUN_" + id + L"_W", envU = L"QXUN_" + id + L"_U", envD = L"QXUN_" + id + L"_D";
  test::regSet(HKEY_CURRENT_USER, L"Environment", envW, L"new", k64);
  test::regSet(HKEY_CURRENT_USER, L"Environment", envU, L"C:\\A;C:\\Tool" + id, k64);
  test::regSet(HKEY_CURRENT_USER, L"Environment", envD, L"created", k64);

  DataFileWriter data;
  // x64=1 decides what D means in the registry entries below, and the uninstaller and this data
  // file are listed among the Files like everything else.
  data.general(L"AppName", L"QX Test Tool")
      .general(L"AppVersion", L"1.0")
      .general(L"GUID", guid)
      .general(L"CurrentUser", L"1")
      .general(L"AllUsers", L"0")
      .general(L"Admin", L"1")
      .general(L"x64", L"1")
      .general(L"InstallDir", P)
      .general(L"SilentMode", L"0")
      .general(L"UninstallFull", L"0")
      .general(L"UninstallRestart", L"0")
      .general(L"UninstallSettingsCommand", L"")
      .general(L"UninstallURL", L"")
      .general(L"CloseMainExe", L"0")
      .englishMessages()
      .add(L"Folders", P)
      .add(L"Files", P + L"\\app.exe")
      .add(L"Files", P + L"\\readme.txt")
      .add(L"Folders", P + L"\\sub")
      .add(L"Files", P + L"\\sub\\data.bin")
      .add(L"Files", p.exe())
      .add(L"Folders", p.root(L"Menu\\Tool"))
      .add(L"Files", p.root(L"Menu\\Tool\\Tool.lnk"))
      .add(L"Files", p.root(L"Other\\ours.txt"))
      .add(L"Folders", p.root(L"Other\\Cache"))
      .add(L"INIValues", p.root(L"Other\\settings.ini") + L"*?Ours*?x")
      .add(L"RegistryKeys", L"DHKEY_CURRENT_USER\\" + reg.key(L"Created"))
      .add(L"RegistryValues", L"DHKEY_CURRENT_USER\\" + reg.key(L"Created") + L"*?V")
      .add(L"RegistryKeys", L"DHKEY_CURRENT_USER\\" + reg.key(L"Shared"))
      .add(L"RegistryValues", L"DHKEY_CURRENT_USER\\" + reg.key(L"Shared") + L"*?Ours")
      .add(L"RegistryKeys", L"3HKEY_LOCAL_MACHINE\\" + reg.key(L"Only32"))
      .add(L"RegistryValues", L"3HKEY_LOCAL_MACHINE\\" + reg.key(L"Only32") + L"*?V32")
      .add(L"RegistryKeys", L"DHKEY_LOCAL_MACHINE\\" + reg.key(L"Default64"))
      .add(L"RegistryValues", L"DHKEY_LOCAL_MACHINE\\" + reg.key(L"Default64") + L"*?V")
      .add(L"Environment", L"WU" + envW + L"*?old")
      .add(L"Environment", L"WU" + envW + L"*?between")  // an update changed it again
      .add(L"Environment", L"UU" + envU + L"*?C:\\Tool" + id)
      .add(L"Environment", L"DU" + envD)
      .add(L"RegistryKeys", L"DHKEY_CURRENT_USER\\" + regKey)
      .add(L"Files", p.dataFile())
      .save(p.dataFile());

  // With /S nothing waits for a click, so the run has to end within the time limit.
  const auto run = p.run(L"/S");
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitRemoved));
  // The original may end while its copy is still removing, so the checks below start only once no
  // Uninstall.exe runs.
  ASSERT_TRUE(p.copyFinished());

  // The uninstaller, its data file and the install folder went last.
  EXPECT_FALSE(test::folderExists(P)) << p.log().value_or("no log");
  // Menu was there before and is not listed, so only Menu\Tool goes.
  EXPECT_TRUE(test::folderExists(p.root(L"Menu")));
  EXPECT_FALSE(test::folderExists(p.root(L"Menu\\Tool")));
  EXPECT_FALSE(test::fileExists(p.root(L"Other\\ours.txt")));
  EXPECT_TRUE(test::fileExists(p.root(L"Other\\Cache\\user.txt")));
  // The user's comment and [Keep] remain byte for byte, and [Ours] is gone along with its header.
  EXPECT_EQ(test::readFile(p.root(L"Other\\settings.ini")).value_or(""), "; user comment\r\n[Keep]\r\na=1\r\n");

  EXPECT_EQ(test::regGet(HKEY_CURRENT_USER, reg.key(), L"Before", k64).value_or(L""), L"1");
  EXPECT_FALSE(test::regKeyExists(HKEY_CURRENT_USER, reg.key(L"Created"), k64));
  EXPECT_FALSE(test::regGet(HKEY_CURRENT_USER, reg.key(L"Shared"), L"Ours", k64));
  EXPECT_EQ(test::regGet(HKEY_CURRENT_USER, reg.key(L"Shared"), L"Foreign", k64).value_or(L""), L"2");
  EXPECT_FALSE(test::regGet(HKEY_LOCAL_MACHINE, reg.key(L"Only32"), L"V32", k32));
  EXPECT_EQ(test::regGet(HKEY_LOCAL_MACHINE, reg.key(L"Only32"), L"Other", k64).value_or(L""), L"64-bit view");
  EXPECT_FALSE(test::regGet(HKEY_LOCAL_MACHINE, reg.key(L"Default64"), L"V", k64));
  EXPECT_EQ(test::regGet(HKEY_LOCAL_MACHINE, reg.key(L"Default64"), L"Other", k32).value_or(L""), L"32-bit view");
  EXPECT_FALSE(test::regKeyExists(HKEY_CURRENT_USER, regKey, k64));

  // envW was listed twice with two old texts, and it came back as old, the first one.
  EXPECT_EQ(test::regGet(HKEY_CURRENT_USER, L"Environment", envW, k64).value_or(L"(none)"), L"old");
  // Removing the element C:\Tool<id> from C:\A;C:\Tool<id> must leave C:\A with no separator
  // behind.
  EXPECT_EQ(test::regGet(HKEY_CURRENT_USER, L"Environment", envU, k64).value_or(L"(none)"), L"C:\\A");
  EXPECT_FALSE(test::regGet(HKEY_CURRENT_USER, L"Environment", envD, k64));
  EXPECT_FALSE(p.log()) << "a log is written only after errors or with /L";

  // These values and the registration key lie outside reg's key, so the test removes them itself.
  for (const auto& name : {envW, envU, envD}) RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Environment", name.c_str());
  test::regDeleteTree(HKEY_CURRENT_USER, regKey, k64);
}

TEST(UninstallProgram, InteractiveRemovalAsksFirstAndReportsAtTheEnd) {
  // Once with No and once with Yes, each in a fresh Product.
  for (const bool agree : {false, true}) {
    SCOPED_TRACE(agree ? "Yes" : "No");
    Product p;
    test::writeFile(p.dir() + L"\\app.exe", "app");
    DataFileWriter data;
    data.general(L"AppName", L"QX Test Tool")
        .general(L"InstallDir", p.dir())
        .englishMessages()
        .add(L"Folders", p.dir())
        .add(L"Files", p.dir() + L"\\app.exe")
        .add(L"Files", p.exe())
        .add(L"Files", p.dataFile())
        .save(p.dataFile());
    // Started without waiting, so UiDriver can answer its message box.
    auto original = test::startProgram(p.exe(), L"", p.temp());
    ASSERT_TRUE(original.started());
    const auto question = test::UiDriver(original.id()).waitForMessageBox(20000);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->caption, L"QX Test Tool Uninstall");
    EXPECT_EQ(question->message, L"Are you sure you want to completely remove QX Test Tool and all of its components?");
    ASSERT_TRUE(test::UiDriver(original.id()).click(question->hwnd, agree ? IDYES : IDNO));
    if (!agree) {
      const auto run = original.wait(20000);
      EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitCancelled));
      EXPECT_TRUE(test::fileExists(p.dir() + L"\\app.exe"));
      EXPECT_FALSE(p.madeACopy());
      continue;
    }
    // The copy does the work and reports; the original has ended with its code by then.
    DWORD copy = 0;
    // The copy runs as a child process of the original, named Uninstall.exe; the report box
    // belongs to the copy, so the test needs its id.
    ASSERT_TRUE(test::waitUntil([&] { return (copy = test::childProcess(original.id(), L"Uninstall.exe")) != 0; }));
    const auto report = test::UiDriver(copy).waitForMessageBox(30000);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->message, L"QX Test Tool was successfully removed from your computer.");
    // The original's exit code already says removed while the copy's report still waits for OK,
    // and the install folder is gone by then.
    EXPECT_EQ(original.wait(20000).exitCode, static_cast<DWORD>(kExitRemoved));
    EXPECT_FALSE(test::folderExists(p.dir()));
    // OK lets the copy end, which copyFinished then confirms.
    test::UiDriver(copy).click(report->hwnd, IDOK);
    EXPECT_TRUE(p.copyFinished());
  }
}

TEST(UninstallProgram, ADataFileThatListsNothingRemovesNothingSilently) {
  struct Case {
    const char* name;
    const char* content;  // null: no data file
  };
  const Case cases[] = {{"missing", nullptr}, {"empty", ""}, {"only [General]", "[General]\r\nAppName=X\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Product p;
    test::writeFile(p.dir() + L"\\keep.txt", "keep");
    if (c.content) test::writeFile(p.dataFile(), c.content);
    const auto run = p.run(L"/S");
    ASSERT_FALSE(run.timedOut) << "a message box in silent mode";
    // A data file that lists nothing, or no data file at all, ends with kExitErrors even under /S.
    // No box appears, and nothing is removed, not even the uninstaller.
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitErrors));
    EXPECT_TRUE(test::fileExists(p.exe()));
    EXPECT_TRUE(test::fileExists(p.dir() + L"\\keep.txt"));
    EXPECT_EQ(test::fileExists(p.dataFile()), c.content != nullptr);
    EXPECT_FALSE(p.madeACopy());
    // A log is written in this case even without /L, with a line starting with Nothing removed=.
    EXPECT_NE(p.log().value_or("").find("Nothing removed="), std::string::npos);
  }
}

TEST(UninstallProgram, WithoutATemporaryFolderItWorksInPlaceAndLeavesItselfToTheRestart) {
  Product p;
  test::writeFile(p.dir() + L"\\app.exe", "app");
  DataFileWriter data;
  data.general(L"InstallDir", p.dir())
      .add(L"Folders", p.dir())
      .add(L"Files", p.dir() + L"\\app.exe")
      .add(L"Files", p.exe())
      .add(L"Files", p.dataFile())
      .save(p.dataFile());
  // NoSuchTemp does not exist, so the program has no temporary folder to copy itself into.
  const auto run = test::runProgram(p.exe(), L"/S", p.root(L"NoSuchTemp"));
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitRemoved));
  EXPECT_FALSE(test::fileExists(p.dir() + L"\\app.exe"));
  EXPECT_FALSE(test::fileExists(p.dataFile()));
  // Still running when it finished: Windows deletes it, and then its folder, at the next restart.
  EXPECT_TRUE(test::fileExists(p.exe()));
}

TEST(UninstallProgram, RollbackRemovesWhatIsListedAndLeavesTheSetupTempFolder) {
  Product p;  // its folder stands for the install folder of the failed installation
  test::RegistryScratch reg;
  // setupTemp stands for the setup's own temp folder, from which the rollback runs the uninstaller
  // and reads its data file.
  const std::wstring setupTemp = p.root(L"QXTMP1");
  test::makeFolder(setupTemp);
  ASSERT_TRUE(CopyFileW(p.exe().c_str(), (setupTemp + L"\\Uninstall.exe").c_str(), FALSE));
  ASSERT_TRUE(DeleteFileW(p.exe().c_str()));  // not extracted yet when the installation failed
  test::writeFile(p.dir() + L"\\app.exe", "app");
  test::writeFile(p.dir() + L"\\sub\\deeper\\part.dat", "part");
  // With x64=0, D means the 32-bit view, which is where this value is written.
  test::regSet(HKEY_LOCAL_MACHINE, reg.key(L"Tool"), L"Path", p.dir(), k32);
  DataFileWriter data;
  data.general(L"GUID", L"{QX-" + reg.id() + L"}")
      .general(L"x64", L"0")
      .general(L"InstallDir", p.dir())
      .add(L"Folders", p.dir())
      .add(L"Files", p.dir() + L"\\app.exe")
      .add(L"Folders", p.dir() + L"\\sub")
      .add(L"Folders", p.dir() + L"\\sub\\deeper")
      .add(L"Files", p.dir() + L"\\sub\\deeper\\part.dat")
      .add(L"RegistryKeys", L"DHKEY_LOCAL_MACHINE\\" + reg.key(L"Tool"))
      .add(L"RegistryValues", L"DHKEY_LOCAL_MACHINE\\" + reg.key(L"Tool") + L"*?Path")
      .save(setupTemp + L"\\Uninstall.ini");

  // /T /S /R as the rollback runs; the program removes the listed items in place and makes no
  // copy.
  const auto run = test::runProgram(setupTemp + L"\\Uninstall.exe", L"/T /S /R", p.temp());
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitRemoved));
  EXPECT_FALSE(test::folderExists(p.dir()));
  EXPECT_FALSE(test::regKeyExists(HKEY_LOCAL_MACHINE, reg.key(L"Tool"), k32));
  // The rollback's own uninstaller and data file stay in the setup temp folder.
  EXPECT_TRUE(test::fileExists(setupTemp + L"\\Uninstall.exe"));
  EXPECT_TRUE(test::fileExists(setupTemp + L"\\Uninstall.ini"));
  EXPECT_FALSE(p.madeACopy());
}

TEST(UninstallProgram, CommandsRunInOrderAroundTheRemovalWithTheLastExitCode) {
  // NoCmdIfSilent=1 must stop every command under /S, so no log file appears at all.
  for (const bool noCmdIfSilent : {false, true}) {
    SCOPED_TRACE(noCmdIfSilent ? "NoCmdIfSilent" : "commands run");
    Product p;
    const std::wstring cmd = platform::systemFolder() + L"\\cmd.exe";
    const std::wstring log = p.root(L"commands.log");
    const std::wstring app = p.dir() + L"\\app.exe";
    test::writeFile(app, "app");
    // Each command runs cmd.exe hidden, is waited for and is not elevated, as set by its last
    // three fields.
    const auto entry = [&](std::wstring_view params) {
      return cmd + L"*?" + std::wstring(params) + L"*?HIDE*?YES*?NO";
    };
    DataFileWriter data;
    data.general(L"InstallDir", p.dir())
        .general(L"NoCmdIfSilent", noCmdIfSilent ? L"1" : L"0")
        .add(L"ExecAtUninstallStart", entry(L"/c echo start>>\"" + log + L"\""))
        .add(L"ExecBeforeUninstall", entry(L"/c if exist \"" + app + L"\" (echo before:present>>\"" + log + L"\")"))
        .add(L"ExecBeforeUninstall", entry(L"/c exit 7"))
        .add(L"ExecAfterUninstall", entry(L"/c echo code=[<exitcode>]>>\"" + log + L"\""))
        .add(L"ExecAfterUninstall", entry(L"/c if exist \"" + app + L"\" (echo after:present>>\"" + log +
                                          L"\") else (echo after:gone>>\"" + log + L"\")"))
        .add(L"Files", app)
        .add(L"Files", p.exe())
        .add(L"Folders", p.dir())
        .save(p.dataFile());
    const auto run = p.run(L"/S");
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitRemoved));
    ASSERT_TRUE(p.copyFinished());
    EXPECT_FALSE(test::folderExists(p.dir()));
    if (noCmdIfSilent) {
      EXPECT_FALSE(test::fileExists(log));
      continue;
    }
    // Blanks are removed first, so only the words and their order are compared.
    std::string lines = test::readFile(log).value_or("");
    lines.erase(std::remove(lines.begin(), lines.end(), ' '), lines.end());
    // The expected order: the start command; the first Before command while app.exe still exists;
    // <exitcode> (written here in lower case) filled with 7 from exit 7, the command run just
    // before it; and the last After command once app.exe is gone.
    EXPECT_EQ(lines, "start\r\nbefore:present\r\ncode=[7]\r\nafter:gone\r\n");
  }
}

TEST(UninstallProgram, ProtectedFoldersAreNeverRemovedWhateverTheDataFileSays) {
  const std::wstring windows = platform::windowsFolder();
  const std::wstring profile = platform::shellFolderPath(CSIDL_PROFILE);
  // windows.substr(0, 3) is the drive root of the Windows folder, such as C:\.
  const std::wstring candidates[] = {
      windows,
      windows + L"\\system32\\..",
      platform::shellFolderPath(CSIDL_PROGRAM_FILES),
      profile,
      platform::parentPath(profile),
      windows.substr(0, 3),
  };
  // This test asks for these folders to be removed with all they hold: be sure first.
  const auto protectedList = systemProtectedFolders();
  for (const auto& c : candidates)
    ASSERT_TRUE(isProtectedFolder(platform::fullPathName(c), protectedList)) << utf8(c);

  Product p;
  DataFileWriter data;
  data.general(L"UninstallFull", L"1").general(L"InstallDir", p.dir());
  for (const auto& c : candidates) data.add(L"Folders", c);
  // Besides the candidates, only the uninstaller and its data file are listed.
  data.add(L"Files", p.exe()).add(L"Files", p.dataFile()).save(p.dataFile());
  const auto run = p.run(L"/S");
  ASSERT_FALSE(run.timedOut);
  // Keeping a protected folder counts as an error, so the exit code is kExitErrors even though the
  // run goes on.
  EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitErrors));
  ASSERT_TRUE(p.copyFinished());
  for (const auto& c : candidates) EXPECT_TRUE(test::folderExists(c)) << utf8(c);
  // A file inside the system folder must remain too, not only the folders themselves.
  EXPECT_TRUE(test::fileExists(platform::systemFolder() + L"\\kernel32.dll"));
  const std::string log = p.log().value_or("");
  // Each kept folder is logged after "Protected folder kept=" in its full form; the line for the
  // Windows folder is checked.
  EXPECT_NE(log.find("Protected folder kept=" + utf8(platform::fullPathName(windows))), std::string::npos) << log;
  // The product's own part still went.
  EXPECT_FALSE(test::folderExists(p.dir()));
}

}  // namespace
}  // namespace qx::uninstall
