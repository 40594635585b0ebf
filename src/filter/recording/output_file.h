// Writes a recording to its file without ever putting at risk what the file held before, nor the recording itself.
#pragma once

#include <optional>

#include "dicom/dataset/data_set.h"
#include "platform/file.h"

namespace vexo {

// Why a recording is not under the output's name.
enum class SaveProblem {
  none,
  noTemporaryName,  // none could be made beside the output
  writeFailed,      // nothing half-written is left
  notReplaced,      // the output stays as it was
};

struct SaveResult {
  SaveProblem problem = SaveProblem::none;
  Path savedAs{};  // the file that holds the whole recording; empty when none does

  bool isSaved() const { return savedAs[0] != '\0'; }
};

// An output that holds data is replaced only by a file that is already whole. A recording that cannot have the
// output's name goes whole to a temporary name: beside the output when it was written there, else in the system's
// temporary directory, which also holds the data set's values and so had room for them. Only when that fails too is
// nothing saved, and the data set is then the only copy.
SaveResult saveRecording(CDicomDataSet& dataSet, const char* outputFileName);

// An empty file that the filter made to hold a name. It is the filter's to remove for as long as it stays empty.
struct MadeFile {
  Path name{};
  platform::FileIdentity identity{};
};

// Removes the file unless it holds anything, or another file has taken its name since.
void removeIfUnfilled(const MadeFile& file);

// A new name in the system's temporary directory, "DIC" before and "DIC" as its extension, for a recording with
// nowhere else to go. An empty file under its first form, with the system's extension, keeps it unique until a file of
// the name itself does; it is then removed.
struct TemporaryName {
  Path name;
  MadeFile firstForm;
};
std::optional<TemporaryName> temporaryRecordingName();

// Creates the file when it is missing, and leaves an existing one as it is. `made` is set when it was created here.
bool canCreateOutput(const char* outputFileName, std::optional<MadeFile>& made);

}  // namespace vexo
