#pragma once
// State of one installation run that its steps share: the data archive copy
// and whether file-system redirection was switched off.
#include <optional>

#include "core/zip.h"
#include "platform/files.h"

namespace qx {

struct InstallRun {
  std::optional<platform::FileReader> dataFile;  // qxdatafile.zip
  std::optional<ZipReader> archive;
  void* redirection = nullptr;  // the value to restore, when redirection was switched off
  bool redirectionOff = false;

  void closeArchive() {
    archive.reset();
    dataFile.reset();
  }
};

}  // namespace qx
