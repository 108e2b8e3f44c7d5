#include "core/placeholders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace qx {
namespace {

// Values keyed by built-in number; a number without a value fails to compute.
class FakeSource : public PlaceholderSource {
 public:
  bool custom = false;
  std::vector<bool> ticks;
  std::wstring exitCode = L"-1";
  std::vector<std::wstring> vars;
  std::map<int, std::wstring> values;
  std::map<std::wstring, std::wstring> env;

  std::vector<int> computed;            // built-ins asked for, in order
  std::vector<std::wstring> envAsked;   // environment names asked for
  int consulted = 0;                    // any question at all

  bool customComponents() override {
    ++consulted;
    return custom;
  }
  int componentCount() override { return static_cast<int>(ticks.size()); }
  bool componentTicked(int n) override { return ticks.at(static_cast<size_t>(n - 1)); }
  std::wstring lastExitCode() override {
    ++consulted;
    return exitCode;
  }
  const std::vector<std::wstring>& variables() override {
    ++consulted;
    return vars;
  }
  std::optional<std::wstring> builtInValue(int number) override {
    ++consulted;
    computed.push_back(number);
    auto it = values.find(number);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  std::wstring environmentValue(std::wstring_view name) override {
    envAsked.emplace_back(name);
    auto it = env.find(std::wstring(name));
    return it == env.end() ? L"" : it->second;
  }
  std::wstring versionForm(std::wstring_view v) override { return L"ver(" + std::wstring(v) + L")"; }
};

FakeSource standardSource() {
  FakeSource f;
  f.values = {
      {builtin::kProgramFiles, L"C:\\Program Files"},
      {builtin::kTempDir, L"C:\\Temp\\"},
      {builtin::kInstallDir, L"C:\\Apps\\Demo"},
      {builtin::kAppName, L"Demo"},
      {builtin::kSetupExe, L"D:\\dl\\setup.exe"},
      {builtin::kWin, L"10"},
      {builtin::kWindows, L"Windows 10"},
      {builtin::kSystemDrive, L"C:\\"},
  };
  f.env = {{L"A", L"alpha"}, {L"B", L"beta"}};
  f.exitCode = L"3";
  return f;
}

struct Case {
  const wchar_t* text;
  const wchar_t* expected;
};

void expectAll(FakeSource& source, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    EXPECT_EQ(expandPlaceholders(source, c.text), c.expected);
  }
}

TEST(Placeholders, BuiltInsLineBreaksAndUnknownNames) {
  FakeSource f = standardSource();
  expectAll(f, {
      {L"", L""},
      {L"one<#>two", L"one\r\ntwo"},
      {L"<#><#>", L"\r\n\r\n"},
      {L"<InstallDir>\\bin", L"C:\\Apps\\Demo\\bin"},
      {L"<INSTALLDIR>|<installdir>|<iNsTaLlDiR>", L"C:\\Apps\\Demo|C:\\Apps\\Demo|C:\\Apps\\Demo"},
      {L"<AppName> on Windows <WIN>", L"Demo on Windows 10"},
      // <WIN> is not part of <WINDOWS>, nor <PROGRAMFILES> of <PROGRAMFILES64>.
      {L"<Windows>/<Win>", L"Windows 10/10"},
      {L"<NoSuchThing> <INSTALLDIR", L"<NoSuchThing> <INSTALLDIR"},
      // A value that fails to compute leaves its placeholder.
      {L"<ProgramFiles64>|<ProgramFiles>", L"<ProgramFiles64>|C:\\Program Files"},
      // One trailing backslash goes, whatever the value.
      {L"<TEMPDIR>x", L"C:\\Tempx"},
      {L"<SystemDrive>", L"C:"},
      {L"<ExitCode>,<exitcode>", L"3,3"},
  });
}

TEST(Placeholders, PlainTextAsksNothing) {
  FakeSource f = standardSource();
  f.custom = true;
  EXPECT_EQ(expandPlaceholders(f, L"just text, 100% plain>"), L"just text, 100% plain>");
  EXPECT_EQ(expandPlaceholders(f, L"a<#>b"), L"a\r\nb");
  EXPECT_EQ(f.consulted, 0);
}

TEST(Placeholders, OnlyBuiltInsInTheTextAreComputed) {
  FakeSource f = standardSource();
  EXPECT_EQ(expandPlaceholders(f, L"<WIN> <AppName> <nothing>"), L"10 Demo <nothing>");
  EXPECT_EQ(f.computed, (std::vector<int>{builtin::kAppName, builtin::kWin}));  // table order, each once
}

TEST(Placeholders, VariablesWinOverBuiltInsAndLaterOnesWin) {
  FakeSource f = standardSource();
  f.vars = {L"<V>?first", L"<v>?second", L"<InstallDir>?D:\\Mine", L"broken line", L"?no name",
            L"<W>?value with ? mark", L"<T>?<TempDir>\\sub"};
  expectAll(f, {
      {L"<V>", L"second"},
      {L"<INSTALLDIR>\\x", L"D:\\Mine\\x"},
      {L"<w>", L"value with ? mark"},
      // Built-ins are looked for after the variables, so a variable may hold one.
      {L"<T>", L"C:\\Temp\\sub"},
  });
  f.computed.clear();
  expandPlaceholders(f, L"<installdir>");
  EXPECT_TRUE(f.computed.empty());
}

TEST(Placeholders, BuiltInsAreChosenBeforeAnyIsInserted) {
  FakeSource f = standardSource();
  // <PROGRAMFILES> (1) comes before <TEMPDIR> (5) and <APPNAME> (28).
  f.values[builtin::kProgramFiles] = L"[<TempDir>]";
  f.values[builtin::kCommonFiles] = L"<AppName>";
  expectAll(f, {
      // Only brought in by a value: stays.
      {L"<ProgramFiles>", L"[<TempDir>]"},
      // Also in the text itself: every occurrence goes, the inserted one too.
      {L"<ProgramFiles> <TEMPDIR>", L"[C:\\Temp] C:\\Temp"},
      {L"<CommonFiles>", L"<AppName>"},
  });
  // A later built-in's value is never scanned for an earlier one.
  f.values[builtin::kTempDir] = L"<ProgramFiles>";
  EXPECT_EQ(expandPlaceholders(f, L"<TEMPDIR>"), L"<ProgramFiles>");
}

TEST(Placeholders, StepsRunInTheirOrder) {
  FakeSource f = standardSource();
  f.custom = true;
  f.ticks = {true};
  f.vars = {L"<#>?no", L"<ExitCode>?no", L"<F>?GETNAMEX[C:\\a\\b]", L"<C>?<COMPONENT1>", L"<E>?<%A%>"};
  f.values[builtin::kProgramFiles] = L"<%B%>";
  expectAll(f, {
      // Line breaks and the exit code are replaced before any variable is looked at.
      {L"<#>", L"\r\n"},
      {L"<ExitCode>", L"3"},
      // Forms and component flags come before variables: a variable's forms stay.
      {L"<F>", L"GETNAMEX[C:\\a\\b]"},
      {L"<C>", L"<COMPONENT1>"},
      // Environment references come last, so values may carry them.
      {L"<E>", L"alpha"},
      {L"<ProgramFiles>", L"beta"},
      // A component flag inside a form is already a flag when the form is read.
      {L"GETNAMEX[x\\<component1>]", L"1"},
  });
}

TEST(Placeholders, ComponentFlags) {
  FakeSource f = standardSource();
  f.custom = true;
  f.ticks = {true, false};
  expectAll(f, {
      {L"<COMPONENT1>", L"1"},
      {L"<component2>", L"0"},
      {L"<Component1>=<COMPONENT1>", L"1=1"},
      // Only the first token of a text is handled.
      {L"<COMPONENT2> <COMPONENT1>", L"0 <COMPONENT1>"},
      // Outside 1..count, or not a number: left alone (and the next token is not tried).
      {L"<COMPONENT0>", L"<COMPONENT0>"},
      {L"<COMPONENT3>", L"<COMPONENT3>"},
      {L"<COMPONENT-1>", L"<COMPONENT-1>"},
      {L"<COMPONENTS> <COMPONENT1>", L"<COMPONENTS> <COMPONENT1>"},
      {L"<COMPONENT1", L"<COMPONENT1"},
      {L"> <COMPONENT1", L"> <COMPONENT1"},
  });
  f.custom = false;
  expectAll(f, {{L"<COMPONENT1> <AppName>", L"<COMPONENT1> Demo"}});
}

TEST(Placeholders, PathAndVersionForms) {
  FakeSource f = standardSource();
  f.vars = {L"<P>?C:\\x\\y.txt"};
  expectAll(f, {
      {L"GETDIRX[<SetupExe>]", L"D:\\dl"},
      {L"GETNAMEX[<SetupExe>]", L"setup.exe"},
      {L"GETVERX[1.2]", L"ver(1.2)"},
      {L"GETVERX[<AppName>]", L"ver(Demo)"},
      {L"GETDIRX[C:\\setup.exe]", L"C:\\"},
      {L"GETDIRX[setup.exe]|GETNAMEX[setup.exe]", L"|setup.exe"},
      {L"GETDIRX[<P>]", L"C:\\x"},
      {L"\"GETDIRX[<SetupExe>]\\GETNAMEX[<SetupExe>]\"", L"\"D:\\dl\\setup.exe\""},
      // The opening is matched with case, the whole form then in any case.
      {L"getdirx[C:\\a\\b]", L"getdirx[C:\\a\\b]"},
      {L"GETDIRX[C:\\a\\b] getdirx[c:\\A\\b]", L"C:\\a C:\\a"},
      // Two different forms of one kind: only the first per call.
      {L"GETDIRX[C:\\a\\b] GETDIRX[C:\\c\\d]", L"C:\\a GETDIRX[C:\\c\\d]"},
      // The inner text ends at the first "]".
      {L"GETNAMEX[GETDIRX[C:\\a\\b\\c]]", L"b"},
      // Here GETDIRX reads "GETNAMEX[C:\a\b" and leaves "GETNAMEX[C:\a]" for the next form.
      {L"GETDIRX[GETNAMEX[C:\\a\\b]]", L"a"},
      {L"GETDIRX[no close", L"GETDIRX[no close"},
      {L"GETDIRX[]x", L"x"},
      {L"[<AppName>]", L"[Demo]"},
  });
}

TEST(Placeholders, EnvironmentReferences) {
  FakeSource f = standardSource();
  expectAll(f, {
      {L"<%A%>", L"alpha"},
      {L"<%A%>/<%a%>", L"alpha/alpha"},
      {L"<%A%> <%B%>", L"alpha <%B%>"},
      {L"<%UNSET%>!", L"!"},
      {L"<%A", L"<%A"},
      {L"%> <%A", L"%> <%A"},
      {L"<%>", L"<%>"},
  });
  f.envAsked.clear();
  expandPlaceholders(f, L"<%B%><%A%>");
  EXPECT_EQ(f.envAsked, std::vector<std::wstring>{L"B"});
}

TEST(Placeholders, AppVersionIsExpandedWithoutItself) {
  FakeSource f = standardSource();
  f.vars = {L"<V>?<AppVersion>"};
  struct VersionCase {
    const wchar_t* appVersion;
    const wchar_t* text;
    const wchar_t* expected;
  };
  const VersionCase cases[] = {
      {L"2.0 for <Win>", L"<AppVersion>", L"2.0 for 10"},
      {L"<Windows>\\", L"v<AppVersion>", L"vWindows 10"},
      {L"1.<AppVersion>", L"<APPVERSION>!", L"1.<AppVersion>!"},
      {L"1<V>", L"<AppVersion>", L"1<AppVersion>"},
      {L"GETDIRX[<AppVersion>]|<%A%>", L"<AppVersion>", L"|alpha"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.appVersion)));
    f.values[builtin::kAppVersion] = c.appVersion;
    EXPECT_EQ(expandPlaceholders(f, c.text), c.expected);
  }
  f.values[builtin::kAppVersion] = L"<AppName> <AppVersion>\\";
  EXPECT_EQ(builtInValue(f, builtin::kAppVersion), L"Demo <AppVersion>");
  // Other values are inserted as they are.
  f.values[builtin::kAppName] = L"<Win>\\";
  EXPECT_EQ(builtInValue(f, builtin::kAppName), L"<Win>");
  EXPECT_EQ(builtInValue(f, builtin::kTempDir), L"C:\\Temp");
  EXPECT_EQ(builtInValue(f, builtin::kCommonFiles), std::nullopt);
  EXPECT_EQ(builtInValue(f, 0), std::nullopt);
  EXPECT_EQ(builtInValue(f, 83), std::nullopt);
}

TEST(Placeholders, SelfReferencesEndQuickly) {
  FakeSource f = standardSource();
  f.custom = true;
  f.ticks = {true};
  f.values[builtin::kAppVersion] = L"GETDIRX[<AppVersion>]GETNAMEX[<V>]GETVERX[<W>]<AppVersion>";
  f.vars = {L"<X>?x", L"<V>?GETDIRX[<V>]\\GETNAMEX[<W>]GETVERX[<V>]<AppVersion>",
            L"<W>?<V>GETDIRX[<W>]x\\<V><AppVersion>"};
  // Every variable doubles the text: without a limit, 2^30 copies.
  for (int i = 1; i <= 30; ++i)
    f.vars.push_back(L"<D" + std::to_wstring(i) + L">?<D" + std::to_wstring(i - 1) + L"><D" + std::to_wstring(i - 1) +
                     L">");
  const std::wstring texts[] = {
      L"GETDIRX[<V>]GETNAMEX[<W>]GETVERX[<AppVersion>]",
      L"<AppVersion><V><W>",
      std::wstring(20000, L'[') + L"GETDIRX[" + std::wstring(5000, L']'),
      [] {
        std::wstring t;
        for (int i = 0; i < 500; ++i) t += L"GETDIRX[GETNAMEX[GETVERX[<V>";
        return t + std::wstring(500, L']');
      }(),
      L"<D30>",
  };
  for (const auto& t : texts) {
    const std::wstring r = expandPlaceholders(f, t);
    EXPECT_LE(r.size(), std::max(t.size(), kMaxExpansionLength));
  }
}

TEST(Placeholders, FormatOneText) {
  struct FormatCase {
    const wchar_t* format;
    std::optional<std::wstring> expected;
  };
  const FormatCase cases[] = {
      {L"Copyright %s", L"Copyright X"},
      {L"no directive", L"no directive"},
      {L"%s%%", L"X%"},
      {L"[%5s]", L"[    X]"},
      {L"[%-3s]", L"[X  ]"},
      {L"[%.0s]", L"[]"},
      {L"%0:s%0:s", L"XX"},
      {L"%s and %s", std::nullopt},
      {L"%d", std::nullopt},
      {L"50% off", std::nullopt},
      {L"trailing %", std::nullopt},
      {L"%1:s", std::nullopt},
      {L"%S", L"X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.format)));
    EXPECT_EQ(formatOneText(c.format, L"X"), c.expected);
  }
}

TEST(Placeholders, FormatAndExpand) {
  FakeSource f = standardSource();
  EXPECT_EQ(formatAndExpand(f, L"%s cannot run on <AppName>", L"<Win>"), L"10 cannot run on Demo");
  // A format that fails is expanded without the argument.
  EXPECT_EQ(formatAndExpand(f, L"%s of <AppName>: 100%", L"x"), L"%s of Demo: 100%");
}

TEST(Placeholders, NamesTable) {
  std::set<std::wstring> seen;
  for (int n = 1; n <= builtin::kCount; ++n) {
    const std::wstring name(builtInName(n));
    SCOPED_TRACE(testing::PrintToString(name));
    EXPECT_TRUE(name.size() > 2 && name.front() == L'<' && name.back() == L'>');
    EXPECT_TRUE(seen.insert(name).second);
    EXPECT_EQ(builtInNumber(name), n);
  }
  EXPECT_EQ(builtInName(0), L"");
  EXPECT_EQ(builtInName(83), L"");
  const std::pair<int, const wchar_t*> spotChecks[] = {
      {builtin::kProgramFiles, L"<PROGRAMFILES>"}, {builtin::kSentTo, L"<SENTTO>"},
      {builtin::kProgramGroup, L"<PROGRAMGROUP>"}, {builtin::kAppVersion, L"<APPVERSION>"},
      {builtin::kSetupExe, L"<SETUPEXE>"},         {builtin::kUserProfileName, L"<USERPROFILENAME>"},
      {builtin::kFormatDate, L"<FORMATDATE>"},     {builtin::kNewGuid, L"<NEWGUID>"},
      {builtin::kCheckBox, L"<CHECKBOX>"},         {builtin::kWin, L"<WIN>"},
  };
  for (const auto& [n, name] : spotChecks) EXPECT_EQ(builtInName(n), name);
  EXPECT_EQ(builtInNumber(L"<InstallDir>"), builtin::kInstallDir);
  EXPECT_EQ(builtInNumber(L"InstallDir"), 0);
}

TEST(Placeholders, PathParts) {
  struct PathCase {
    const wchar_t* path;
    const wchar_t* folder;
    const wchar_t* name;
  };
  const PathCase cases[] = {
      {L"C:\\a\\b.exe", L"C:\\a", L"b.exe"},
      {L"C:\\b.exe", L"C:\\", L"b.exe"},
      {L"C:b.exe", L"C:", L"b.exe"},
      {L"C:\\", L"C:\\", L""},
      {L"b.exe", L"", L"b.exe"},
      {L"", L"", L""},
      {L"\\\\server\\share\\f", L"\\\\server\\share", L"f"},
      {L"C:\\a\\", L"C:\\a", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
    EXPECT_EQ(pathFolderPart(c.path), c.folder);
    EXPECT_EQ(pathNamePart(c.path), c.name);
  }
}

TEST(Placeholders, MapToStartingUser) {
  struct MapCase {
    const wchar_t* folder;
    const wchar_t* profile;
    const wchar_t* expected;
  };
  const MapCase cases[] = {
      {L"C:\\Users\\admin\\Documents", L"C:\\Users\\admin", L"C:\\Users\\alice\\Documents"},
      {L"C:\\Users\\ADMIN\\AppData\\Roaming", L"C:\\Users\\admin", L"C:\\Users\\alice\\AppData\\Roaming"},
      // Short or common names only change the profile's own component.
      {L"C:\\Users\\C\\Documents", L"C:\\Users\\C", L"C:\\Users\\alice\\Documents"},
      {L"C:\\Users\\s\\AppData", L"C:\\Users\\s", L"C:\\Users\\alice\\AppData"},
      {L"C:\\Users\\Users\\Documents", L"C:\\Users\\Users", L"C:\\Users\\alice\\Documents"},
      // Moved out of the profile: the first whole component with the name.
      {L"D:\\Data\\admin\\Docs", L"C:\\Users\\admin", L"D:\\Data\\alice\\Docs"},
      {L"D:\\Data\\administrator\\Docs", L"C:\\Users\\admin", L"D:\\Data\\administrator\\Docs"},
      {L"C:\\Users\\adminx\\Documents", L"C:\\Users\\admin", L"C:\\Users\\adminx\\Documents"},
      {L"C:\\Users\\admin\\Documents", L"", L"C:\\Users\\admin\\Documents"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.folder)));
    EXPECT_EQ(mapToStartingUser(c.folder, c.profile, L"alice"), c.expected);
  }
}

}  // namespace
}  // namespace qx
