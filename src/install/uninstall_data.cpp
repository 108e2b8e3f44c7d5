/*
 * Keeps the uninstall record as an in-memory INI document and numbers each recorded item.
 * prepareUninstallData must run first: it creates the session's UninstallData, in update mode from
 * the installed data file copied into the setup temp folder, sets the duplicate check, clears old
 * uninstall-time commands and writes [General], [Messages] and [Updater]. Item handlers then go
 * through recordUninstallItem or recordUninstallCommand to record, which appends under the next
 * number, and save writes the document out as UTF-8 with a byte-order mark.
 */
#include "install/uninstall_data.h"

#include "core/encoding.h"
#include "core/placeholders.h"
#include "core/text.h"
#include "platform/files.h"
#include "script/language.h"
#include "script/placeholders_engine.h"

namespace qx {

namespace us = uninstall_section;

// The two bases are taken once, before this run records anything, so they mark where the installed
// file's entries end; outside update mode they stay 0 and numbering starts at key 0.
UninstallData::UninstallData(IniDocument doc, bool updateMode) : doc_(std::move(doc)), updateMode_(updateMode) {
  if (updateMode_) {
    filesBase_ = firstFreeNumber(doc_, us::kFiles);
    valuesBase_ = firstFreeNumber(doc_, us::kRegistryValues);
  }
}

int UninstallData::firstFreeNumber(const IniDocument& doc, std::wstring_view section) {
  const auto& entries = doc.entries(section);
  if (entries.empty()) return 0;
  if (auto last = text::parseInt32(entries.back().key)) return *last + 1;
  // Example: keys "0", "1", "x" give 3, because the last key is not a number and the count is used
  // instead.
  return static_cast<int>(entries.size());  // (count - 1) + 1
}

bool UninstallData::alreadyListed(std::wstring_view section, int firstFree, std::wstring_view value) const {
  // Only the installed file's entries are compared, never items recorded during this run, so a
  // value recorded twice in one run gets two keys.
  if (!updateMode_ || !check_.enabled) return false;
  // With 1000 or more old entries the check is skipped entirely unless -nochecklimit was given,
  // which bounds the linear scan.
  if (firstFree >= 1000 && !check_.noLimit) return false;
  for (int i = 0; i < firstFree; ++i) {
    const std::wstring* old = doc_.find(section, text::fromInt(i));
    // Gaps in the old numbering are passed over.
    if (!old) continue;
    if (check_.caseSensitive ? *old == value : text::equalsNoCase(*old, value)) return true;
  }
  return false;
}

void UninstallData::record(std::wstring_view section, std::wstring_view value) {
  const bool files = text::equalsNoCase(section, us::kFiles);
  const bool values = text::equalsNoCase(section, us::kRegistryValues);
  int key;
  if (files || values) {
    const int base = files ? filesBase_ : valuesBase_;
    if (alreadyListed(section, base, value)) return;
    int& counter = files ? filesCounter_ : valuesCounter_;
    // Example: the installed Files section ends at key 41, so the base is 42 and the third file
    // recorded now gets 44; a skipped duplicate does not advance the counter.
    key = base + counter++;
  } else if (updateMode_) {
    // Other sections are recounted on every call, so values appended earlier in this run move the
    // next number on.
    key = firstFreeNumber(doc_, section);
    if (alreadyListed(section, key, value)) return;
  } else {
    // The key count is the next number only while keys run 0 to n-1 without gaps, which a fresh
    // document built here keeps.
    key = static_cast<int>(doc_.keyCount(section));
  }
  doc_.writeString(section, text::fromInt(key), value);
}

bool UninstallData::save(const std::wstring& path) const {
  return platform::writeFileBytes(path, encoding::encodeUtf8WithBom(doc_.serialize()));
}

std::wstring uninstallDataFileName(std::wstring_view uninstallerFileName) {
  const size_t dot = uninstallerFileName.find_last_of(L'.');
  const size_t slash = uninstallerFileName.find_last_of(L"\\/");
  if (dot == std::wstring_view::npos || (slash != std::wstring_view::npos && dot < slash))
    return std::wstring(uninstallerFileName) + L".ini";
  return std::wstring(uninstallerFileName.substr(0, dot)) + L".ini";
}

namespace {

void writeGeneral(Session& s, IniDocument& d) {
  const IniDocument& script = s.script;
  auto setupBool = [&](const wchar_t* key) { return script.readBool(L"Setup", key, false); };
  auto expandKey = [&](const wchar_t* key) { return expandPlaceholders(s, script.readString(L"Setup", key)); };
  // An upgrade run with [Setup] CheckNoUpdate keeps the installed name and version; writeTexts and
  // the registration skip their texts under the same condition.
  const bool keepIdentity = setupBool(L"UpgradeMode") && setupBool(L"CheckNoUpdate");
  const std::wstring_view g = L"General";

  if (!keepIdentity) {
    d.writeString(g, L"AppName", builtInValue(s, builtin::kAppName).value_or(L""));
    d.writeString(g, L"AppVersion", builtInValue(s, builtin::kAppVersion).value_or(L""));
  }
  d.writeString(g, L"GUID", script.readString(L"Setup", L"GUID"));
  d.writeBool(g, L"CurrentUser", !s.choices.allUsers);
  d.writeBool(g, L"AllUsers", s.choices.allUsers);
  d.writeBool(g, L"Admin", s.windows.admin);
  d.writeBool(g, L"x64", s.package64);
  d.writeString(g, L"InstallDir", s.choices.installDir);
  // The old key name is removed so that only MainExe remains, and MainExe is written only when a
  // main executable is known.
  d.deleteKey(g, L"MainExecutable");
  if (!s.mainExecutable.empty()) d.writeString(g, L"MainExe", s.mainExecutable);
  const size_t shortcuts = script.keyCount(L"Shortcuts");
  for (size_t i = 0; i < shortcuts; ++i) {
    // The program group folder is stored only when some [Shortcuts] entry mentions PROGRAMGROUP>,
    // checked case-insensitively.
    if (text::toUpper(script.readString(L"Shortcuts", text::fromUInt(i))).find(L"PROGRAMGROUP>") != std::wstring::npos) {
      d.writeString(g, L"ProgramGroupDir", s.programGroupPath);
      break;
    }
  }

  if (s.recordForUninstall) {
    d.writeBool(g, L"SilentMode",
                (s.silent && s.parameter(L"-silentuninst")) || setupBool(L"SilentUninstall"));
    d.writeBool(g, L"UninstallFull", setupBool(L"UninstallFull"));
    d.writeBool(g, L"UninstallRestart", setupBool(L"UninstallRestart"));
    d.writeString(g, L"UninstallSettingsCommand",
                  setupBool(L"UninstallSettings") ? expandKey(L"UninstallSettingsCommand") : L"");
    d.writeString(g, L"UninstallURL",
                  setupBool(L"VisitUninstallPage")
                      ? expandPlaceholders(s, languageVariant(s, script.readString(L"Setup", L"UninstallURL")))
                      : L"");
    d.writeBool(g, L"CloseMainExe", setupBool(L"CloseMainExe"));
    if (setupBool(L"UninstallCloseApp")) {
      d.writeString(g, L"CloseApp", expandKey(L"UninstallCloseAppFile"));
      d.writeString(g, L"CloseAppName", expandKey(L"UninstallCloseAppText"));
      d.writeBool(g, L"ForceCloseApp", setupBool(L"UninstallForceCloseApp"));
    } else {
      // Deleting instead of leaving the key keeps a stale value from an installed file from
      // surviving an update.
      d.deleteKey(g, L"CloseApp");
    }
    d.writeBool(g, L"NoCmdIfSilent", s.parameter(L"-nocmdifsilent"));
    d.writeBool(g, L"NoCmdIfReinstall", s.parameter(L"-nocmdifreinstall"));
    d.writeBool(g, L"CmdNoHideIfSilent", s.parameter(L"-cmdnohideifsilent"));
    for (const auto& [key, parameter] : {std::pair{L"DontAskUninstall", L"-dontaskuninstall"},
                                         std::pair{L"DontAskOnReinstall", L"-dontaskonreinstall"},
                                         std::pair{L"DontInformOnReinstall", L"-dontinformonreinstall"}}) {
      // These flags are written as "1" or removed, never written as "0".
      if (s.parameter(parameter))
        d.writeString(g, key, L"1");
      else
        d.deleteKey(g, key);
    }
    // Written only when the parameter is given, so otherwise an installed file's value is kept.
    if (s.parameter(L"-nowaitforobject")) d.writeString(g, L"WaitForObject", L"0");
    if (s.parameter(L"-unaltmethod")) d.writeString(g, L"AltMethod", L"1");
  } else {
    // Without recording, close and prompt settings carried over from an installed file are
    // removed.
    for (const wchar_t* key : {L"CloseApp", L"DontAskUninstall", L"DontAskOnReinstall", L"DontInformOnReinstall"})
      d.deleteKey(g, key);
  }

  if (setupBool(L"Updater")) {
    d.writeString(g, L"UpdateURL", expandKey(L"UpdateURL"));
    if (setupBool(L"QuorixUpdater")) {
      const bool autoCheck = setupBool(L"AutoCheckUpdate");
      d.writeString(g, L"QuorixUpdater", L"1");
      d.writeBool(g, L"CheckUpdaterTitle", setupBool(L"CheckUpdaterTitle"));
      d.writeBool(g, L"CheckUseDownloader", setupBool(L"CheckUseDownloader"));
      d.writeBool(g, L"AllowChangeUpdate", setupBool(L"AllowChangeUpdate"));
      d.writeBool(g, L"AutoCheckUpdate", autoCheck);
      // Without automatic checks the frequency is stored as 0, whatever the script says.
      d.writeInteger(g, L"UpdateFrequency", autoCheck ? script.readInteger(L"Setup", L"UpdateFrequency", -1) : 0);
      if (autoCheck && setupBool(L"AutoSilentUpdate")) d.writeString(g, L"AutoSilentUpdate", L"1");
      if (setupBool(L"CheckUpdateOnLaunch")) d.writeString(g, L"CheckUpdateOnLaunch", L"1");
      const bool smart = setupBool(L"CheckSmartNotification");
      d.writeBool(g, L"CheckSmartNotification", smart);
      if (smart) d.writeInteger(g, L"UpdateSmartMethod", script.readInteger(L"Setup", L"UpdateSmartMethod", 0));
      d.writeString(g, L"CheckUpdaterParam", expandKey(L"CheckUpdaterParam"));
      if (!script.readString(L"Setup", L"UpdaterParameters").empty())
        d.writeString(g, L"UpdaterParameters", expandKey(L"UpdaterParameters"));
    }
  }
}

void writeTexts(Session& s, IniDocument& d) {
  const IniDocument& script = s.script;
  if (script.readBool(L"Setup", L"UpgradeMode", false) && script.readBool(L"Setup", L"CheckNoUpdate", false))
    return;
  // Message texts 0 to 10 of [Uninstall] and 0 to 29 of [Updater] are expanded now, so the
  // uninstaller gets finished text.
  for (int i = 0; i <= 10; ++i)
    d.writeString(L"Messages", text::fromInt(i), expandPlaceholders(s, languageText(s, L"Uninstall", i)));
  if (script.readBool(L"Setup", L"Updater", false)) {
    for (int i = 0; i <= 29; ++i)
      d.writeString(L"Updater", text::fromInt(i), expandPlaceholders(s, languageText(s, L"Updater", i)));
  }
}

}  // namespace

void prepareUninstallData(Session& s) {
  const std::wstring tempCopy = s.setupTempFolder + L"\\Uninstall.ini";
  IniDocument doc;
  bool continuing = false;
  if (s.updateMode) {
    const std::wstring installed = s.choices.installDir + L"\\" + uninstallDataFileName(s.uninstallFileName);
    // If the installed file is missing or cannot be copied or read, the document starts empty and
    // continuing stays false.
    if (platform::fileExists(installed) && platform::copyFile(installed, tempCopy)) {
      if (auto bytes = platform::readFileBytes(tempCopy)) {
        doc = IniDocument::parse(encoding::decodeUtf8(*bytes));
        continuing = true;
      }
    }
  }
  // continuing, not the session's update flag, switches on update-mode numbering, so a failed read
  // numbers from 0 with no duplicate check.
  s.uninstall = std::make_shared<UninstallData>(std::move(doc), continuing);
  s.uninstall->setDuplicateCheck({!s.parameter(L"-nocheckfileuninst"), s.parameter(L"-nochecklimit"),
                                  s.parameter(L"-nocasesenscheck")});
  IniDocument& d = s.uninstall->document();
  // Removing the sections before anything is recorded lets this run's commands replace the
  // installed ones instead of adding to them.
  if (s.updateMode && !s.parameter(L"-nodelcmdonupdate")) {
    d.eraseSection(us::kExecAtUninstallStart);
    d.eraseSection(us::kExecBeforeUninstall);
    d.eraseSection(us::kExecAfterUninstall);
  }
  writeGeneral(s, d);
  writeTexts(s, d);
}

void recordUninstallItem(Session& s, std::wstring_view section, std::wstring_view value) {
  // Does nothing when the run does not record for uninstall or prepareUninstallData has not yet
  // created the data.
  if (s.recordForUninstall && s.uninstall) s.uninstall->record(section, value);
}

void recordUninstallCommand(Session& s, std::wstring_view section, std::wstring_view value) {
  // Only a missing UninstallData stops this; the record flag is not consulted.
  if (s.uninstall) s.uninstall->record(section, value);
}

}  // namespace qx
