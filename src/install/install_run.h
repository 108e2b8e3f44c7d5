#pragma once
// State of one installation run that its steps share: the data archive copy.
#include <optional>

#include "core/zip.h"
#include "platform/files.h"

namespace qx {

struct InstallRun {
  std::optional<platform::FileReader> dataFile;  // qxdatafile.zip
  std::optional<ZipReader> archive;

  void closeArchive() {
    archive.reset();
    dataFile.reset();
  }
};

}  // namespace qx
