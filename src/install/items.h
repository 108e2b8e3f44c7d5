#pragma once
// The item handlers the installation run calls, one list entry at a time,
// with the raw entry text.
#include <string_view>

#include "app/session.h"

namespace qx {

// [Shortcuts]: a shell link.
void createShortcut(Session& s, std::wstring_view entry);
// [Registry]: a key or value. False when the user chose to stop after an error.
bool applyRegistryEntry(Session& s, std::wstring_view entry);
// [INI]: a value of an INI file; forgetLastIniFile starts the phase.
void applyIniEntry(Session& s, std::wstring_view entry);
void forgetLastIniFile(Session& s);
// [Extensions]: a file association.
void createFileAssociation(Session& s, std::wstring_view entry);
// [Environments]: an environment variable; the change is broadcast once after all.
void applyEnvironmentEntry(Session& s, std::wstring_view entry);
// [Others]: fonts, ActiveX libraries, .NET assemblies, type libraries, screen savers.
void applyInstallItem(Session& s, std::wstring_view entry);
// The product's entry in the system's list of installed programs.
void writeUninstallRegistration(Session& s);

}  // namespace qx
