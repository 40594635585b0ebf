// What the three kinds of LUT have in common: their data, and the checks of their records.
#pragma once

#include <cstdint>
#include <span>

#include "dicom/dataset/level.h"
#include "platform/result.h"

namespace vexo {

inline constexpr uint32_t kMaxLutEntries = 65536;

// The answer of a setter to a record of the wrong size.
inline constexpr auto kWrongRecordSize = static_cast<uint16_t>(ERR_STRUCT_SIZE);

inline constexpr uint32_t kPaletteTags[] = {TAG_RED_PALETTE_DESCRIPTOR,
                                            TAG_GREEN_PALETTE_DESCRIPTOR,
                                            TAG_BLUE_PALETTE_DESCRIPTOR,
                                            TAG_PALETTE_UID,
                                            TAG_RED_PALETTE_DATA,
                                            TAG_GREEN_PALETTE_DATA,
                                            TAG_BLUE_PALETTE_DATA,
                                            TAG_SEGMENTED_RED_PALETTE_DATA,
                                            TAG_SEGMENTED_GREEN_PALETTE_DATA,
                                            TAG_SEGMENTED_BLUE_PALETTE_DATA};

constexpr bool hasValidBits(const DicomLutDescriptor& descriptor) {
  return descriptor.bits == 8 || descriptor.bits == 16;
}

// Fills `out` as far as the data reach, and the rest with zeros. Entries of 8 bits may be stored as bytes or as words.
uint16_t readLutData(const DicomElement& data, uint32_t entries, uint32_t bits, std::span<uint16_t> out);

// Entries of 8 bits are stored as bytes. Data too long for a 16-bit length become OW.
uint16_t writeLutData(const DicomLevel& level, uint32_t tag, uint32_t bits, std::span<const uint16_t> data);

// Makes a top-level sequence when it is missing, and a new first item in it. Null on failure, with nothing left behind.
DicomElement* insertLutItem(CDicomDataSet& dataSet, uint32_t sequenceTag);

// Gives an item its descriptor, data and explanation. On failure it is deleted, and its sequence too if that is empty.
uint16_t fillLutItem(CDicomDataSet& dataSet, DicomElement* item, const DicomLutDescriptor& descriptor,
                     std::string_view explanation, std::span<const uint16_t> data);

}  // namespace vexo
