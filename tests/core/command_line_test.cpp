// Switches, the command-line tail, setup parameters, the long-path form and
// the extra value from the program's file name.
#include <gtest/gtest.h>

#include "core/command_line.h"

namespace qx {
namespace {

CommandLine line(std::wstring raw) { return CommandLine(splitCommandLine(raw), raw); }

TEST(CommandLine, SplitsOnBlanksWithQuotesGroupingAndRemoved) {
  struct Case {
    const wchar_t* raw;
    std::vector<std::wstring> args;
  };
  const Case cases[] = {
      {L"setup.exe", {L"setup.exe"}},
      {L"\"C:\\My Apps\\setup.exe\" /S", {L"C:\\My Apps\\setup.exe", L"/S"}},
      {L"setup.exe  /D \"C:\\Program Files\\App\\\" /S", {L"setup.exe", L"/D", L"C:\\Program Files\\App\\", L"/S"}},
      {L"setup.exe /X \"two words\"", {L"setup.exe", L"/X", L"two words"}},
      {L"setup.exe /X \"\"", {L"setup.exe", L"/X", L""}},
      {L"  setup.exe\t/L  ", {L"setup.exe", L"/L"}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitCommandLine(c.raw), c.args) << c.raw;
}

TEST(CommandLine, SwitchIndexIgnoresCaseAndMatchesWholeArguments) {
  const CommandLine cl = line(L"setup.exe /s /SUI /D C:\\x /X");
  EXPECT_EQ(cl.switchIndex(L"/S"), 1);
  EXPECT_EQ(cl.switchIndex(L"/sui"), 2);
  EXPECT_EQ(cl.switchIndex(L"/SU"), 0);  // an argument that only begins with the switch does not count
  EXPECT_EQ(cl.switchIndex(L"setup.exe"), 0);  // argument 0 is the program, never a switch
  EXPECT_EQ(cl.switchValue(L"/D"), L"C:\\x");
  EXPECT_EQ(cl.switchValue(L"/X"), L"");  // the last argument has no value
  EXPECT_EQ(cl.switchValue(L"/N"), L"");
}

TEST(CommandLine, TailDropsTheProgramPathAndItsQuotes) {
  EXPECT_EQ(line(L"\"C:\\A b\\setup.exe\" /S /D \"C:\\x y\"").tail(), L"/S /D \"C:\\x y\"");
  EXPECT_EQ(line(L"C:\\setup.exe /S").tail(), L" /S");  // no quotes: the rest as it is
  EXPECT_EQ(line(L"\"C:\\setup.exe\"").tail(), L"");
  EXPECT_EQ(CommandLine({}, L"").tail(), L"");
}

TEST(CommandLine, SetupParametersAreSubstringsOfTheScriptValue) {
  const IniDocument with = IniDocument::parse(L"[Setup]\nSetupParameters=-NoSaveLog-noprefix\n");
  EXPECT_TRUE(setupParameterPresent(with, L"-nosavelog"));
  EXPECT_TRUE(setupParameterPresent(with, L"-noprefix"));  // written without a separator
  EXPECT_FALSE(setupParameterPresent(with, L"-nosilent"));
  const IniDocument without = IniDocument::parse(L"[Setup]\nAppName=x\n");
  EXPECT_FALSE(setupParameterPresent(without, L"-nosavelog"));
}

TEST(CommandLine, LongPathFormPrefixesPathsFrom260Characters) {
  const std::wstring p259 = L"C:\\" + std::wstring(256, L'a');
  const std::wstring p260 = p259 + L"b";
  const std::wstring unc = L"\\\\server\\share\\" + std::wstring(250, L'u');
  EXPECT_EQ(longPathForm(p259, false), p259);
  EXPECT_EQ(longPathForm(p260, false), L"\\\\?\\" + p260);
  EXPECT_EQ(longPathForm(p260, true), p260);  // -noprefix
  EXPECT_EQ(longPathForm(L"\\\\?\\" + p260, false), L"\\\\?\\" + p260);
  // A network path keeps its second backslash after "\\?\UNC".
  EXPECT_EQ(longPathForm(unc, false), L"\\\\?\\UNC" + unc.substr(1));
}

TEST(CommandLine, ExtraValueFromTheProgramFileName) {
  struct Case {
    const wchar_t* name;
    const wchar_t* value;
  };
  const Case cases[] = {
      {L"setup_partner.exe", L"partner"},
      {L"setup_partner (1).exe", L"partner"},  // saved again by a browser
      {L"setup-partner.EXE", L"partner"},
      {L"setup_a-b.exe", L"a-b"},  // the first "_" counts; a later "-" stays
      {L"setup-a_b.exe", L"b"},    // "_" wins over an earlier "-"
      {L"setup.exe", L""},
      {L"setup_partner", L""},     // no ".exe": nothing before it
  };
  for (const Case& c : cases) EXPECT_EQ(extraValueFromFileName(c.name), c.value) << c.name;
}

}  // namespace
}  // namespace qx
