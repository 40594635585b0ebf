// Reduces a class's full set of attributes to those that a file must have.
#pragma once

#include <cstdint>

#include "dicom/dataset/data_set.h"

namespace vexo {

// Whether it has no value, or is a sequence with no value anywhere inside.
bool isEmptyElement(const DicomElement* element);

// Deletes the empty elements that are optional or conditional, empty items, and the modules that are not mandatory and
// hold nothing. An unknown class changes nothing.
void CleanDataSet(uint32_t classCode, CDicomDataSet& dataSet);

}  // namespace vexo
