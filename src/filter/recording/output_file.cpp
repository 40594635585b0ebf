#include "filter/recording/output_file.h"

#include <string_view>

#include "platform/file.h"
#include "platform/text.h"

namespace vexo {
namespace {

using platform::Access;
using platform::Disposition;
using platform::File;
using platform::Sharing;

File openForWriting(const char* name) { return {name, {Access::write, Sharing::readWrite, Disposition::openAlways}}; }

// A file that cannot be opened, such as one that a viewer holds, counts as full.
bool holdsData(const char* name) {
  const File file = openForWriting(name);
  return !file || platform::fileSize(file.get()) != 0;
}

std::optional<Path> GenerateNewFile(const char* outputFileName) {
  const auto directory = platform::directoryOf(outputFileName);
  return directory ? platform::createUniqueFile(directory->data(), "") : std::nullopt;
}

// Without the flush, a power cut just afterwards could leave a name on a file whose bytes never reached the disk.
bool writeWhole(CDicomDataSet& dataSet, const char* name) {
  if (dataSet.SaveDS(name, DCM_DS_DEFAULT | DCM_SAVE_GROUP_LENGTHS) != DCM_SUCCESS) {
    platform::deleteFile(name);
    return false;
  }
  platform::flushFile(openForWriting(name).get());
  return true;
}

bool RenameOutputFile(const char* temporaryName, const char* outputFileName) {
  return platform::replaceFile(temporaryName, outputFileName);
}

SaveResult saveElsewhere(CDicomDataSet& dataSet, SaveProblem problem) {
  SaveResult result{problem};
  const auto temporary = temporaryRecordingName();
  if (!temporary) return result;
  if (writeWhole(dataSet, temporary->name.data())) {
    result.savedAs = temporary->name;
  } else {
    platform::deleteFile(temporary->firstForm.data());
  }
  return result;
}

}  // namespace

SaveResult saveRecording(CDicomDataSet& dataSet, const char* outputFileName) {
  SaveResult result;
  copyText(result.savedAs, outputFileName);
  if (!holdsData(outputFileName)) {
    return writeWhole(dataSet, outputFileName) ? result : saveElsewhere(dataSet, SaveProblem::writeFailed);
  }

  const auto temporary = GenerateNewFile(outputFileName);
  if (!temporary) return saveElsewhere(dataSet, SaveProblem::noTemporaryName);
  if (!writeWhole(dataSet, temporary->data())) return saveElsewhere(dataSet, SaveProblem::writeFailed);
  // An application's data set may have been loaded from the output, and would hold it open.
  dataSet.DetachSource();
  // The file beside the output is whole, and may be the only copy: it stays under its own name.
  if (!RenameOutputFile(temporary->data(), outputFileName)) return {SaveProblem::notReplaced, *temporary};
  return result;
}

std::optional<TemporaryName> temporaryRecordingName() {
  constexpr std::string_view kMark = "DIC";
  constexpr int kAttempts = 16;
  const Path directory = platform::systemTempDirectory();
  if (textOf(directory).empty()) return std::nullopt;
  // A name whose first form was deleted, by a clean-up of the directory, may come again: its recording stays.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const auto firstForm = platform::createUniqueFile(directory.data(), kMark.data());
    if (!firstForm || textOf(*firstForm).size() <= kMark.size()) return std::nullopt;
    TemporaryName temporary{*firstForm, *firstForm};
    kMark.copy(temporary.name.data() + textOf(temporary.name).size() - kMark.size(), kMark.size());
    if (!platform::fileIdentity(temporary.name.data())) return temporary;
  }
  return std::nullopt;
}

bool canCreateOutput(const char* outputFileName) { return static_cast<bool>(openForWriting(outputFileName)); }

}  // namespace vexo
