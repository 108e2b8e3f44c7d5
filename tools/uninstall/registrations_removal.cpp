/*
 * Takes back the registrations recorded in five data-file sections. eachEntry walks each section
 * from its last entry to its first, turns every entry into a full path, logs the ones that cannot
 * be, and advances the progress once per entry, including skipped ones. ActiveX files and .NET
 * assemblies are unregistered by running regsvr32 or the configured RegAsm hidden and waiting for
 * it. Type libraries go through the type library call in the scope the setup used. Fonts are
 * unloaded, and the screen saver setting is cleared only when it names the listed file.
 */
#include "uninstall/registrations_removal.h"

#include <functional>

#include "core/text.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/registry_delete.h"
#include "platform/removal.h"
#include "platform/shell_folders.h"
#include "platform/unregister.h"
#include "uninstall/commands.h"

#include <winerror.h>

namespace qx::uninstall {

namespace {

// Runs a registration tool hidden and waits; a non-zero exit code is a failure.
void runTool(const RemovalContext& ctx, RemovalState& state, const std::wstring& tool, const std::wstring& parameters,
             const std::wstring& item, std::wstring_view what) {
  // A run that started is logged as unregistered when its exit code is 0 or when it reports no
  // exit code.
  const auto r = launch(ctx, tool, parameters, 0, true, false);
  if (!r.started) {
    ctx.log.failure(L"Error starting " + platform::fileName(tool), item);
  } else if (r.exitCode && *r.exitCode != 0) {
    ctx.log.failure(L"Error unregistering " + std::wstring(what), item, L"exit code " + text::fromUInt(*r.exitCode));
  } else {
    ctx.log.add(L"Unregistered " + std::wstring(what), item);
  }
}

void eachEntry(const RemovalContext& ctx, std::wstring_view section,
               const std::function<void(const std::wstring& raw, const std::wstring& path)>& fn) {
  const auto values = sectionValues(ctx.doc, section);
  for (auto it = values.rbegin(); it != values.rend(); ++it, ctx.ui.step()) {
    // fn receives both the raw entry and its full path; entries with no full path never reach it.
    const std::wstring path = platform::fullPathName(*it);
    if (path.empty()) {
      ctx.log.failure(L"Not a full path", *it);
      continue;
    }
    fn(*it, path);
  }
}

void screenSaver(const RemovalContext& ctx, const std::wstring& path) {
  // The display settings name the chosen screen saver, possibly by its short name.
  constexpr wchar_t kDesktop[] = L"Control Panel\\Desktop";
  constexpr wchar_t kValue[] = L"SCRNSAVE.EXE";
  const auto current = platform::readRegString(HKEY_CURRENT_USER, kDesktop, kValue, platform::RegView::Default);
  // The stored value is trimmed and made a full path before a comparison without case; an empty,
  // missing or different value leaves the user's setting untouched.
  if (!current || text::trim(*current).empty() ||
      !text::equalsNoCase(platform::fullPathName(std::wstring(text::trim(*current))), path)) {
    ctx.log.add(L"Screen saver not in use", path);
    return;
  }
  const auto r = platform::deleteRegValue(HKEY_CURRENT_USER, kDesktop, kValue, platform::RegView::Default);
  // Only Failed counts as an error; any other outcome, including a value that is already gone, is
  // logged as removed.
  if (r.outcome == platform::RegDeleteOutcome::Failed)
    ctx.log.failure(L"Error removing screen saver", path, platform::systemErrorText(r.error));
  else
    ctx.log.add(L"Removed screen saver", path);
}

}  // namespace

// For example, allUsers false and admin false give true; either flag set gives false.
bool typeLibrariesPerUser(const GeneralOptions& general) { return !general.allUsers && !general.admin; }

std::wstring regsvr32Path(bool x64Package, const std::wstring& systemFolder,
                          const std::optional<std::wstring>& wow64Folder) {
  // A 64-bit package, or a system without a WOW64 folder, uses the system folder; a 32-bit package
  // with C:\Windows\SysWOW64 given gets C:\Windows\SysWOW64\regsvr32.exe.
  const std::wstring& folder = !x64Package && wow64Folder ? *wow64Folder : systemFolder;
  return folder + L"\\regsvr32.exe";
}

void unregisterItems(const RemovalContext& ctx, RemovalState& state) {
  const std::wstring regsvr32 =
      regsvr32Path(ctx.general.x64, platform::systemFolder(), platform::systemWow64Folder());
  eachEntry(ctx, section::kActiveX, [&](const std::wstring&, const std::wstring& path) {
    if (!platform::fileExists(path)) {
      ctx.log.failure(L"ActiveX file not found", path);
      return;
    }
    // /u unregisters and /s suppresses regsvr32's message boxes; the path is quoted because it may
    // contain spaces.
    runTool(ctx, state, regsvr32, L"/u /s \"" + path + L"\"", path, L"ActiveX");
  });

  eachEntry(ctx, section::kAssemblies, [&](const std::wstring&, const std::wstring& path) {
    const std::wstring& regAsm = ctx.general.regAsmExe;
    // A missing assembly and a missing RegAsm are logged separately, and the assembly is the
    // failed item in both cases.
    if (!platform::fileExists(path)) ctx.log.failure(L".NET Assembly file not found", path);
    else if (regAsm.empty() || !platform::fileExists(regAsm)) ctx.log.failure(L"RegAsm.exe file not found", path);
    else runTool(ctx, state, regAsm, L"\"" + path + L"\" /u /s", path, L".NET Assembly");
  });

  eachEntry(ctx, section::kTypeLibraries, [&](const std::wstring&, const std::wstring& path) {
    if (!platform::fileExists(path)) {
      ctx.log.failure(L"TypeLibrary file not found", path);
      return;
    }
    const HRESULT hr = platform::unregisterTypeLibrary(path, typeLibrariesPerUser(ctx.general));
    // A library that is not registered, or a registry access error, is logged as not registered
    // rather than as a failure.
    if (SUCCEEDED(hr)) ctx.log.add(L"Unregistered Type Library", path);
    else if (hr == TYPE_E_LIBNOTREGISTERED || hr == TYPE_E_REGISTRYACCESS) ctx.log.add(L"Type Library not registered", path);
    else ctx.log.failure(L"Error unregistering Type Library", path, platform::systemErrorText(static_cast<DWORD>(hr)));
  });

  // Fonts were added until the next restart only: after one, nothing is loaded.
  eachEntry(ctx, section::kFonts, [&](const std::wstring&, const std::wstring& path) {
    // A false result is logged as a font that was not loaded, never as a failure.
    ctx.log.add(platform::removeFontResource(path) ? L"Removed font" : L"Font not loaded", path);
  });

  eachEntry(ctx, section::kScreenSavers, [&](const std::wstring&, const std::wstring& path) { screenSaver(ctx, path); });
}

}  // namespace qx::uninstall
