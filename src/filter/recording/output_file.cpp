#include "filter/recording/output_file.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/guard.h"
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

std::optional<MadeFile> madeFile(const char* name) {
  const auto identity = platform::fileIdentity(name);
  if (!identity) return std::nullopt;
  MadeFile made{.identity = *identity};
  copyText(made.name, name);
  return made;
}

std::optional<Path> GenerateNewFile(const char* outputFileName) {
  const auto directory = platform::directoryOf(outputFileName);
  return directory ? platform::createUniqueFile(directory->data(), "") : std::nullopt;
}

enum class OnFailure { remove, empty };

// Without the flush, a power cut just afterwards could leave a name on a file whose bytes never reached the disk. A
// failure leaves nothing half-written: the file goes, or, when it was there before, is emptied as it was.
bool writeWhole(CDicomDataSet& dataSet, const char* name, OnFailure onFailure = OnFailure::remove) {
  if (dataSet.SaveDS(name, DCM_DS_DEFAULT | DCM_SAVE_GROUP_LENGTHS) != DCM_SUCCESS) {
    if (onFailure == OnFailure::remove) {
      platform::deleteFile(name);
    } else {
      File(name, {Access::write, Sharing::readWrite, Disposition::truncateExisting});
    }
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
  if (writeWhole(dataSet, temporary->name.data())) result.savedAs = temporary->name;
  removeIfUnfilled(temporary->firstForm);
  return result;
}

}  // namespace

SaveResult saveRecording(CDicomDataSet& dataSet, const char* outputFileName) {
  SaveResult result;
  copyText(result.savedAs, outputFileName);
  // An empty output is written over in place. When that fails, one that was there before stays, for whoever made it.
  const OnFailure onFailure = platform::fileIdentity(outputFileName) ? OnFailure::empty : OnFailure::remove;
  if (!holdsData(outputFileName)) {
    return writeWhole(dataSet, outputFileName, onFailure) ? result : saveElsewhere(dataSet, SaveProblem::writeFailed);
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
  // The first form of a recording's name is gone once the recording is written, and so the name may come again. The
  // first forms passed over are kept until the search ends, so that it is not given them again.
  std::vector<MadeFile> passedOver;
  const ScopeExit removePassedOver([&] { std::ranges::for_each(passedOver, removeIfUnfilled); });
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const auto firstForm = platform::createUniqueFile(directory.data(), kMark.data());
    if (!firstForm) return std::nullopt;
    const auto made = madeFile(firstForm->data());
    if (!made) {
      platform::deleteFile(firstForm->data());
      return std::nullopt;
    }
    if (textOf(*firstForm).size() <= kMark.size()) {
      passedOver.push_back(*made);
      return std::nullopt;
    }
    TemporaryName temporary{*firstForm, *made};
    kMark.copy(temporary.name.data() + textOf(temporary.name).size() - kMark.size(), kMark.size());
    if (!platform::fileIdentity(temporary.name.data())) return temporary;
    passedOver.push_back(*made);
  }
  return std::nullopt;
}

void removeIfUnfilled(const MadeFile& file) { platform::deleteIfEmpty(file.name.data(), file.identity); }

bool canCreateOutput(const char* outputFileName, std::optional<MadeFile>& made) {
  const bool existed = platform::fileIdentity(outputFileName).has_value();
  const File file = openForWriting(outputFileName);
  if (file && !existed) made = madeFile(outputFileName);
  return static_cast<bool>(file);
}

}  // namespace vexo
