// The items of a sequence. A null sequence has no items, and a null item no elements.
#pragma once

#include <cstdint>

#include "dicom/dataset/data_set.h"

namespace vexo {

DicomElement* firstItem(const DicomElement* sequence);
DicomElement* nextItem(const DicomElement* item);
DicomElement* itemAt(const DicomElement* sequence, uint32_t index);
uint32_t countItems(const DicomElement* sequence);

DicomElement* elementIn(const CDicomDataSet& dataSet, const DicomElement* item, uint32_t tag);

// The first value, in the element's cache. Null when there is none.
const char* textIn(CDicomDataSet& dataSet, const DicomElement* item, uint32_t tag);
bool holdsText(CDicomDataSet& dataSet, const DicomElement* item, uint32_t tag, const char* text);
DicomElement* findItemWithText(CDicomDataSet& dataSet, const DicomElement* sequence, uint32_t tag, const char* text);

// A new item in the sequence of `parent`, or of the top level for null. The sequence is made when it is missing.
DicomElement* insertItem(CDicomDataSet& dataSet, DicomElement* parent, uint32_t sequenceTag,
                         uint32_t index = DCM_APPEND);

}  // namespace vexo
