/*
 * Writes a package as the engine image, then a ZIP data archive holding one entry per [Files]
 * payload, then zero padding when needed, an in-memory ZIP setup archive with the rewritten script
 * and support files, and a trailer holding the setup archive's size. Everything goes to
 * "<output>.part", which is renamed into place only after a successful close; after the part file
 * exists, each failure goes through abandon, which closes and deletes it. The [Setup] sizes are
 * written into the script after the data archive is finished and before the setup archive is made,
 * because the script travels inside that archive.
 */
#include "pack/builder.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "core/byte_io.h"
#include "core/data_sens.h"
#include "core/encoding.h"
#include "core/list_entry.h"
#include "core/package_layout.h"
#include "core/text.h"
#include "core/trailer.h"
#include "core/zip.h"

namespace qx::pack {

namespace fs = std::filesystem;

namespace {

std::tm localTime(std::time_t t) {
  std::tm tm{};
#ifdef _WIN32
  // The Windows and POSIX thread-safe variants take their arguments in opposite order.
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  return tm;
}

// Build date and the time stamp of generated archive entries. SOURCE_DATE_EPOCH
// makes builds reproducible.
std::time_t buildTime() {
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    // A value that does not parse as an unsigned decimal falls back to the current time.
    if (auto v = text::parseDecimalU64(epoch)) return static_cast<std::time_t>(*v);
  }
  return std::time(nullptr);
}

DosDateTime dosTime(std::time_t t) {
  const std::tm tm = localTime(t);
  // struct tm counts years from 1900 and months from 0, hence both offsets.
  return DosDateTime::fromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

DosDateTime fileDosTime(const fs::path& p) {
  std::error_code ec;
  const auto ft = fs::last_write_time(p, ec);
  // A file whose time cannot be read is stamped with the build time instead.
  if (ec) return dosTime(buildTime());
  const auto sys = std::chrono::file_clock::to_sys(ft);
  return dosTime(std::chrono::system_clock::to_time_t(sys));
}

uint32_t fileAttributes(const fs::path& p) {
  std::error_code ec;
  // When the status cannot be read, ec is set and only the archive bit is given.
  const auto perms = fs::status(p, ec).permissions();
  uint32_t attrs = 0x20;  // archive
  if (!ec && (perms & fs::perms::owner_write) == fs::perms::none) attrs |= 0x01;  // read-only
  return attrs;
}

std::string yymmdd(std::time_t t) {
  const std::tm tm = localTime(t);
  char buf[16];
  // tm_year % 100 keeps two year digits and tm_mon + 1 turns the 0-based month into 1-12, giving
  // yymmdd.
  std::snprintf(buf, sizeof buf, "%02d%02d%02d", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

// Example: "<InstallDir>\Uninstall.exe?10" gives "<InstallDir>\Uninstall.exe"; without '?', find
// returns npos and the whole string is kept.
std::wstring destinationOf(const std::wstring& entry) { return entry.substr(0, entry.find(L'?')); }

}  // namespace

IniDocument makePackageScript(const Project& project) {
  // Works on a copy, so the project's own script is unchanged.
  IniDocument script = project.script;
  const bool dataSens = script.readBool(L"Setup", L"DataSens", false);
  for (const ListSection& list : kListSections) {
    if (!script.sectionExists(list.name)) continue;
    const std::vector<IniEntry> entries = script.entries(list.name);
    // The section is rebuilt with keys 0, 1, 2 and so on in the original order, whatever keys it
    // had before.
    script.eraseSection(list.name);
    for (size_t i = 0; i < entries.size(); ++i) {
      std::wstring value = entries[i].value;
      // Only the field indexes that scrambledFields lists are toggled; an index beyond an entry's
      // field count is skipped.
      if (dataSens && !scrambledFields(list.name).empty()) {
        auto fields = splitListEntry(value);
        for (size_t f : scrambledFields(list.name))
          if (f < fields.size()) fields[f] = toggleDataSens(fields[f]);
        value = joinListEntry(fields);
      }
      script.writeString(list.name, text::fromUInt(i), value);
    }
  }
  // [Files] is rewritten from project.files, so key i always names data archive entry "i".
  script.eraseSection(L"SourceFiles");
  script.eraseSection(L"Files");
  for (size_t i = 0; i < project.files.size(); ++i)
    script.writeString(L"Files", text::fromUInt(i), project.files[i].destination);
  return script;
}

std::string_view defaultLanguageFile();  // generated from lang/Englishqx.lng

BuildResult buildPackage(const BuildOptions& options) {
  BuildResult result;
  auto fail = [&](fs::path file, std::string message) {
    result.errors.push_back({std::move(file), 0, std::move(message)});
    return result;
  };

  ProjectResult loaded = loadProject(options.projectFolder);
  if (!loaded.project) {
    result.errors = std::move(loaded.errors);
    return result;
  }
  Project& project = *loaded.project;

  // The uninstaller travels as an ordinary [Files] entry: the project's own
  // when it has one for the uninstaller's file name, else the default one.
  std::optional<size_t> uninstallIndex;
  // Example: with no UninstallFile, wanted is "<InstallDir>\Uninstall.exe"; the first entry that
  // has a source and whose destination matches without regard to case becomes the uninstaller.
  if (project.script.readBool(L"Setup", L"Uninstall", false)) {
    const std::wstring uninstallFile = project.script.readString(L"Setup", L"UninstallFile", L"Uninstall.exe");
    const std::wstring wanted = L"<InstallDir>\\" + uninstallFile;
    for (size_t i = 0; i < project.files.size(); ++i) {
      if (project.files[i].source && text::equalsNoCase(destinationOf(project.files[i].destination), wanted)) {
        uninstallIndex = i;
        break;
      }
    }
    if (!uninstallIndex) {
      std::error_code ec;
      if (options.uninstaller.empty() || !fs::is_regular_file(options.uninstaller, ec))
        return fail(project.folder / "qxsetup.ini",
                    "[Setup] Uninstall=1 needs an uninstaller: the default one was not found (" +
                        options.uninstaller.string() + "); pass --uninstaller or add a [Files] entry for " +
                        text::toUtf8(wanted));
      // Replaced on reinstall, never listed for removal: the uninstaller removes
      // itself by its own means, after everything else.
      project.files.push_back({options.uninstaller, wanted + L"?10", fs::file_size(options.uninstaller, ec)});
      // Index of the default uninstaller just appended at the end.
      uninstallIndex = project.files.size() - 1;
    }
  }

  std::string engine;
  if (!readWholeFile(options.engine, engine))
    return fail(options.engine, "cannot read the engine image (setup.exe); pass --engine");

  IniDocument script = makePackageScript(project);
  const std::time_t now = buildTime();

  // Example: "pkg-setup.exe" is written as "pkg-setup.exe.part".
  const fs::path partial = fs::path(options.output).concat(".part");
  auto out = StdFileWriter::create(partial);
  if (!out) return fail(options.output, "cannot create the output file");
  // The file is closed before it is removed.
  auto abandon = [&](fs::path file, std::string message) {
    out->close();
    std::error_code ec;
    fs::remove(partial, ec);
    return fail(std::move(file), std::move(message));
  };

  if (!out->write(engine)) return abandon(options.output, "cannot write the output file");
  result.summary.engineSize = engine.size();
  // Frees the engine copy before the payloads are packed.
  engine.clear();
  engine.shrink_to_fit();

  // Data archive: entry "i" is the payload of [Files] entry i; folder entries have none.
  ZipWriter data(*out);
  uint64_t sourceBytes = 0;
  for (size_t i = 0; i < project.files.size(); ++i) {
    const PayloadEntry& entry = project.files[i];
    // Entries without a source have no archive entry, so the numbering skips their [Files]
    // indexes.
    if (!entry.source) continue;
    auto reader = StdFileReader::open(*entry.source);
    if (!reader) return abandon(*entry.source, "cannot read the payload file");
    ZipFileInfo info{text::fromUInt(i), fileDosTime(*entry.source), fileAttributes(*entry.source),
                     chooseDeflateLevel(*reader)};
    if (ZipError e = data.addFile(info, *reader); e != ZipError::None)
      return abandon(*entry.source, std::string("cannot pack the payload file: ") + zipErrorText(e));
    result.summary.payloadBytes += reader->size();
    // The first sourceFileCount entries count as source files; every later one, including an
    // appended default uninstaller, counts toward AddonSize.
    if (i < project.sourceFileCount) sourceBytes += reader->size();
  }
  if (ZipError e = data.finish(); e != ZipError::None)
    return abandon(options.output, std::string("cannot write the data archive: ") + zipErrorText(e));
  result.summary.dataArchiveSize = data.bytesWritten();
  result.summary.fileEntries = project.files.size();

  // These values are only known now that the data archive is finished.
  script.writeInteger(L"Setup", L"EngineSize", static_cast<int64_t>(result.summary.engineSize));
  script.writeInteger(L"Setup", L"QXDataFileSize", static_cast<int64_t>(result.summary.dataArchiveSize));
  script.writeInteger(L"Setup", L"TotalSize", static_cast<int64_t>(result.summary.payloadBytes));
  script.writeInteger(L"Setup", L"TotalFiles", static_cast<int64_t>(project.files.size()));
  script.writeInteger(L"Setup", L"SourceFiles", static_cast<int64_t>(project.sourceFileCount));
  script.writeInteger(L"Setup", L"SourceSize", static_cast<int64_t>(sourceBytes));
  script.writeInteger(L"Setup", L"AddonSize", static_cast<int64_t>(result.summary.payloadBytes - sourceBytes));
  // A --date value wins; otherwise the build time gives yymmdd.
  script.writeString(L"Setup", L"BDID", text::fromAscii(options.buildDate.empty() ? yymmdd(now) : options.buildDate));
  if (uninstallIndex) script.writeInteger(L"Setup", L"UninstallIndex", static_cast<int64_t>(*uninstallIndex));

  // Setup archive, built in memory (it holds the script and small support files).
  MemoryWriter setupBytes;
  ZipWriter setup(setupBytes);
  const DosDateTime stamp = dosTime(now);
  auto addMemory = [&](const std::wstring& name, const std::string& bytes) {
    MemoryReader reader(bytes);
    result.summary.setupArchiveNames.push_back(name);
    // Every generated entry shares the build stamp, the archive attribute and compression level 9.
    return setup.addFile({name, stamp, 0x20, 9}, reader);
  };
  if (addMemory(L"qxsetup.ini", encoding::encodeUtf8WithBom(script.serialize())) != ZipError::None)
    return abandon(options.output, "cannot write the setup archive");
  // The builder's English file is added only when the project brings no language file of its own.
  if (!project.hasLanguageFile &&
      addMemory(kDefaultLanguageName, std::string(defaultLanguageFile())) != ZipError::None)
    return abandon(options.output, "cannot write the setup archive");
  for (const SetupFile& f : project.setupFiles) {
    auto reader = StdFileReader::open(f.source);
    if (!reader) return abandon(f.source, "cannot read the setup file");
    result.summary.setupArchiveNames.push_back(f.archiveName);
    if (ZipError e = setup.addFile({f.archiveName, fileDosTime(f.source), fileAttributes(f.source), 9}, *reader);
        e != ZipError::None)
      return abandon(f.source, std::string("cannot pack the setup file: ") + zipErrorText(e));
  }
  if (setup.finish() != ZipError::None) return abandon(options.output, "cannot write the setup archive");
  result.summary.setupArchiveSize = setupBytes.bytes().size();

  // The trailer must lie at or above the lowest position the search looks at.
  const uint64_t before = out->position() + setupBytes.bytes().size();
  if (before < layout::kLowestTrailerPosition) {
    const std::string zeros(static_cast<size_t>(layout::kLowestTrailerPosition - before), '\0');
    if (!out->write(zeros)) return abandon(options.output, "cannot write the output file");
  }
  if (!out->write(setupBytes.bytes()) ||
      !out->write(formatTrailer(static_cast<uint32_t>(result.summary.setupArchiveSize))))
    return abandon(options.output, "cannot write the output file");
  result.summary.packageSize = out->position();
  // Checked after writing; abandon then deletes the part file.
  if (result.summary.packageSize > layout::kMaxPackageSize)
    return abandon(options.output, "the package would be 4 GiB or larger, which the format cannot address");
  if (!out->close()) return abandon(options.output, "cannot write the output file");

  std::error_code ec;
  // The old package is removed first so the rename can take its name; ec then holds only the
  // rename's outcome.
  fs::remove(options.output, ec);
  fs::rename(partial, options.output, ec);
  if (ec) {
    // When the rename fails, the part file is deleted too.
    fs::remove(partial, ec);
    return fail(options.output, "cannot move the finished package into place");
  }
  result.ok = true;
  return result;
}

}  // namespace qx::pack
