// Reduces a class's full set of attributes to those that a file may carry.
#pragma once

#include <cstdint>

#include "dicom/dataset/data_set.h"

namespace vexo {

// Whether it has no value, or is a sequence with no value anywhere inside.
bool isEmptyElement(const DicomElement* element);

// Deletes the empty elements that the class lists as Type 3 alone, empty items, the empty attributes that only a
// non-human patient has, and the user-optional modules that hold nothing. Other empty conditional elements stay, for
// whoever fills them in. An unknown class changes nothing.
void CleanDataSet(uint32_t classCode, CDicomDataSet& dataSet);

}  // namespace vexo
