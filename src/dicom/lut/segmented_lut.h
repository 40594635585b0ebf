// Segmented palette data (DICOM Part 3, C.7.9.2).
#pragma once

#include <cstdint>
#include <span>

namespace vexo {

struct DicomElement;

// Gives a DCM_ code. Entries that the segments do not reach are 0, and values beyond the table's end are dropped.
uint16_t ExpandSegmentedLut(std::span<const uint16_t> segments, std::span<uint16_t> table);

// The same for the segments that an element holds.
uint16_t expandSegmentedElement(const DicomElement& element, std::span<uint16_t> table);

}  // namespace vexo
