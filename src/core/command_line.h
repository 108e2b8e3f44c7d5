#pragma once
// Command-line switches, setup parameters and the path forms they govern.
// Pure text operations: the Windows side only supplies the arguments.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ini.h"

namespace qx {

// Arguments as the platform split them; argument 0 is the program's path.
class CommandLine {
 public:
  CommandLine() = default;
  CommandLine(std::vector<std::wstring> args, std::wstring raw) : args_(std::move(args)), raw_(std::move(raw)) {}

  const std::vector<std::wstring>& args() const { return args_; }
  const std::wstring& raw() const { return raw_; }

  // 1-based position of the first argument equal to the switch (no case), 0 when absent.
  uint16_t switchIndex(std::wstring_view name) const;
  bool has(std::wstring_view name) const { return switchIndex(name) != 0; }
  // The argument after the switch; empty when the switch or its value is absent.
  std::wstring switchValue(std::wstring_view name) const;
  // The command line without the program's path, for relaunching with the same arguments.
  std::wstring tail() const;

 private:
  std::vector<std::wstring> args_;
  std::wstring raw_;
};

// Splits a command line into arguments: blanks separate, double quotes group
// blanks and are removed.
std::vector<std::wstring> splitCommandLine(std::wstring_view line);

// True when [Setup] SetupParameters exists and contains the name, without regard to case.
bool setupParameterPresent(const IniDocument& script, std::wstring_view name);

// "\\?\" in front of paths of 260 characters or more ("\\?\UNC" for network
// paths), unless -noprefix is among the setup parameters.
std::wstring longPathForm(std::wstring_view path, bool noPrefix);

// The extra value carried in the program's file name: the part after the first
// "_" (or, without one, the first "-"), before ".exe" and before " (".
std::wstring extraValueFromFileName(std::wstring_view fileName);

}  // namespace qx
