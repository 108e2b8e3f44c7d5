#include "package/setup_package.h"

#include "app/exits.h"
#include "core/archive_names.h"
#include "core/encoding.h"
#include "core/text.h"
#include "core/trailer.h"
#include "core/zip.h"
#include "platform/files.h"

namespace qx {

namespace {

constexpr int kMaxTempFolderNumber = 100;

// Unpacks every entry of the archive into the folder. An entry whose name
// would leave the folder fails the whole unpacking.
bool unpackAll(const std::wstring& zipPath, const std::wstring& folder) {
  auto file = platform::FileReader::open(zipPath);
  if (!file) return false;
  auto zip = ZipReader::open(*file);
  if (!zip) return false;
  for (const ZipEntry& entry : zip->entries()) {
    if (!isSafeArchiveName(entry.name)) return false;
    const std::wstring target = folder + L"\\" + archiveNameToRelativePath(entry.name);
    // Create the folders on the way (entries may name sub-folders).
    for (size_t sep = folder.size() + 1; (sep = target.find(L'\\', sep)) != std::wstring::npos; ++sep)
      platform::createFolder(target.substr(0, sep), true);
    if (entry.isDirectory()) {
      if (!platform::createFolder(target, true)) return false;
      continue;
    }
    auto out = platform::FileWriter::create(target);
    if (!out) return false;
    const ZipError e = zip->extract(entry, *out);
    const bool closed = out->close();
    if (e != ZipError::None || !closed) {
      platform::deleteFile(target);  // never leave a partial file looking complete
      return false;
    }
  }
  return true;
}

}  // namespace

std::wstring chooseSetupTempFolder(Session& s) {
  const std::wstring base = s.userTempFolder + L"\\QXTMP";
  std::wstring chosen = base + L"0";
  for (int i = 1; platform::pathExists(chosen) && i <= kMaxTempFolderNumber; ++i) chosen = base + std::to_wstring(i);
  s.log.add(L"SetupTempDir=" + chosen);
  return chosen;
}

void unpackSetupArchive(Session& s) {
  auto package = platform::FileReader::open(s.programPath);
  if (!package) {
    // The temp folder does not exist yet: nothing to clean, no log file.
    s.setupTempFolder.clear();
    fatalSetupError(s, exitcode::kAccessDenied);
  }
  const auto trailer = findTrailer(*package);
  if (!trailer || trailer->setupArchiveSize > trailer->position) {
    package.reset();
    fatalSetupError(s, 1);
  }

  // Another setup may have taken the chosen name since it was chosen: creating
  // the folder is the atomic test, and a taken name moves on to the next one.
  const std::wstring base = s.userTempFolder + L"\\QXTMP";
  std::wstring folder = s.setupTempFolder;
  int number = text::parseInt32(folder.substr(base.size())).value_or(0);
  bool created = false;
  while (!(created = platform::createFolder(folder)) && GetLastError() == ERROR_ALREADY_EXISTS &&
         number < kMaxTempFolderNumber) {
    folder = base + std::to_wstring(++number);
  }
  if (!created) {
    // No folder of ours exists: clean-up must not touch the one we failed to take.
    s.setupTempFolder.clear();
    package.reset();
    fatalSetupError(s, exitcode::kUnpackFailed);
  }
  if (folder != s.setupTempFolder) {
    s.setupTempFolder = folder;
    s.log.add(L"SetupTempDir=" + folder);
  }

  const std::wstring zipPath = s.setupTempFolder + L"\\qxsetup.zip";
  bool ok = false;
  {
    SliceReader archive(*package, trailer->position - trailer->setupArchiveSize, trailer->setupArchiveSize);
    auto out = platform::FileWriter::create(zipPath);
    if (out) {
      std::string buffer(64 * 1024, '\0');
      uint64_t copied = 0;
      ok = true;
      while (ok && copied < archive.size()) {
        const auto got = archive.readAt(copied, buffer.data(), buffer.size());
        ok = got && *got > 0 && out->write(buffer.data(), *got);
        if (ok) copied += *got;
      }
      ok = out->close() && ok;
    }
  }
  if (!ok || !unpackAll(zipPath, s.setupTempFolder)) {
    package.reset();
    fatalSetupError(s, exitcode::kUnpackFailed);
  }
}

void loadSetupScript(Session& s) {
  const auto bytes = platform::readFileBytes(s.setupTempFolder + L"\\qxsetup.ini");
  if (!bytes) fatalSetupError(s, exitcode::kUnpackFailed);
  s.script = IniDocument::parse(encoding::decodeUtf8(*bytes));
  s.scriptLoaded = true;
}

bool readPackageSizes(Session& s) {
  s.sizes.engineSize = static_cast<uint32_t>(s.script.readInteger(L"Setup", L"EngineSize", 0));
  auto number = [&](const wchar_t* key) { return text::parseInt64(s.script.readString(L"Setup", key, L"0")); };
  const auto data = number(L"QXDataFileSize");
  const auto total = number(L"TotalSize");
  const auto source = number(L"SourceSize");
  const auto addon = number(L"AddonSize");
  if (!data || !total || !source || !addon) return false;
  s.sizes.dataArchiveSize = static_cast<uint32_t>(*data);
  s.sizes.totalSize = s.sizes.requiredSpace = *total;
  s.sizes.sourceSize = *source;
  s.sizes.addonSize = *addon;
  return true;
}

}  // namespace qx
