#include "filter/recording/output_file.h"

#include "platform/file.h"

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

SaveResult writeWhole(CDicomDataSet& dataSet, const char* name) {
  if (dataSet.SaveDS(name, DCM_DS_DEFAULT | DCM_SAVE_GROUP_LENGTHS) == DCM_SUCCESS) return SaveResult::saved;
  platform::deleteFile(name);
  return SaveResult::writeFailed;
}

// Without the flush, a power cut just afterwards could leave the name on a file whose bytes never reached the disk.
SaveResult RenameOutputFile(const char* temporaryName, const char* outputFileName) {
  platform::flushFile(openForWriting(temporaryName).get());
  return platform::replaceFile(temporaryName, outputFileName) ? SaveResult::saved : SaveResult::notReplaced;
}

}  // namespace

SaveResult saveRecording(CDicomDataSet& dataSet, const char* outputFileName) {
  if (!holdsData(outputFileName)) return writeWhole(dataSet, outputFileName);

  const auto temporary = GenerateNewFile(outputFileName);
  if (!temporary) return SaveResult::noTemporaryName;
  if (const SaveResult result = writeWhole(dataSet, temporary->data()); result != SaveResult::saved) return result;
  // An application's data set may have been loaded from the output, and would hold it open.
  dataSet.DetachSource();
  return RenameOutputFile(temporary->data(), outputFileName);
}

bool canCreateOutput(const char* outputFileName) { return static_cast<bool>(openForWriting(outputFileName)); }

}  // namespace vexo
