// The file meta information of DICOM Part 10, for files that this implementation writes.
#pragma once

#include "dicom/dataset/attribute_writer.h"

namespace vexo {

inline constexpr char UID_SECONDARY_CAPTURE_IMAGE_STORAGE[] = "1.2.840.10008.5.1.4.1.1.7";

// Writes every required element but the transfer syntax, in agreement with the data set's SOP class and instance. A
// data set that names no class becomes a secondary capture, and one that names no instance gets a new UID.
void completeMetaHeader(AttributeWriter& attributes);

}  // namespace vexo
