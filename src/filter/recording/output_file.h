// Writes a recording to its file without ever putting at risk what the file held before.
#pragma once

#include "dicom/dataset/data_set.h"

namespace vexo {

enum class SaveResult {
  saved,
  noTemporaryName,  // nothing was written
  writeFailed,      // nothing half-written is left
  notReplaced,      // the recording is whole, under a temporary name beside the output
};

// An output that holds data is replaced only by a file that is already whole.
SaveResult saveRecording(CDicomDataSet& dataSet, const char* outputFileName);

// Creates the file when it is missing, and leaves an existing one as it is.
bool canCreateOutput(const char* outputFileName);

}  // namespace vexo
