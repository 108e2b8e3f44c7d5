/*
 * Fixed section names shared by the code that writes the uninstall data file and the code that
 * reads it, so both sides name each section with the same constant.
 */
#pragma once
// Section names of the uninstall data file, which the setup writes and the
// uninstaller reads.
#include <string_view>

namespace qx::uninstall_section {

// These texts are what the file holds, so changing one means files already written under the old
// text no longer match it.
inline constexpr std::wstring_view kGeneral = L"General";
inline constexpr std::wstring_view kMessages = L"Messages";
inline constexpr std::wstring_view kUpdater = L"Updater";
inline constexpr std::wstring_view kFiles = L"Files";
inline constexpr std::wstring_view kFolders = L"Folders";
inline constexpr std::wstring_view kRegistryKeys = L"RegistryKeys";
inline constexpr std::wstring_view kRegistryValues = L"RegistryValues";
inline constexpr std::wstring_view kIniValues = L"INIValues";
inline constexpr std::wstring_view kEnvironment = L"Environment";
inline constexpr std::wstring_view kFonts = L"Fonts";
inline constexpr std::wstring_view kActiveX = L"ActiveX";
// The stored text differs from the constant's name, so a search of the file must use this constant
// rather than a name spelled out by hand.
inline constexpr std::wstring_view kAssemblies = L".NET-Assembly";
inline constexpr std::wstring_view kTypeLibraries = L"TypeLibrary";
inline constexpr std::wstring_view kScreenSavers = L"ScreenSaver";
inline constexpr std::wstring_view kExecAtUninstallStart = L"ExecAtUninstallStart";
inline constexpr std::wstring_view kExecBeforeUninstall = L"ExecBeforeUninstall";
inline constexpr std::wstring_view kExecAfterUninstall = L"ExecAfterUninstall";

}  // namespace qx::uninstall_section
