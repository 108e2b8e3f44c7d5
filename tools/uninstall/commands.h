#pragma once
// The uninstall-time commands the setup recorded (ExecAtUninstallStart,
// ExecBeforeUninstall, ExecAfterUninstall), and starting programs in general.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "uninstall/context.h"

namespace qx::uninstall {

struct LaunchResult {
  bool started = false;
  std::optional<uint32_t> exitCode;  // when waited for
};

// Starts a program (or hands a document or address to the shell) with its
// parameters; when `wait`, waits for it with the windows kept responsive.
LaunchResult launch(const RemovalContext& ctx, std::wstring_view file, std::wstring_view parameters, int showState,
                    bool wait, bool elevate);

// Every command of a section, in order. "<ExitCode>" (any case) in the file or
// the parameters becomes the exit code of the last command waited for ("-1"
// before any, or when that one could not be started).
void runCommandSection(const RemovalContext& ctx, RemovalState& state, std::wstring_view section);

// [General] UninstallSettingsCommand, a free-form command line, waited for.
void runSettingsCommand(const RemovalContext& ctx, RemovalState& state);

}  // namespace qx::uninstall
