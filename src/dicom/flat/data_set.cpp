/*
 * Creates a data set on the heap, with null as the guard's fallback, and deletes it again.
 */
#include "dicom/flat/data_set.h"

#include "platform/guard.h"

namespace vexo {

CDicomDataSet* WINAPI dcmCreateDataSet(const char* valueStoreDirectory) {
  return guarded<CDicomDataSet*>(nullptr, [&] { return new CDicomDataSet(valueStoreDirectory); });
}

void WINAPI dcmDestroyDataSet(CDicomDataSet* dataSet) { delete dataSet; }

}  // namespace vexo
