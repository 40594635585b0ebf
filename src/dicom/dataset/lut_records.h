// The records of an image's modality transformation, palette, windows and VOI LUTs. Each begins with its own size.
#pragma once

#include <cstdint>

namespace vexo {

// A text of 65 characters at most, and its terminator.
inline constexpr uint32_t DCM_LUT_TEXT_BYTES = 66;

// What a descriptor belongs to, which decides the sign of its first mapped value
inline constexpr uint32_t DCM_LUT_MODALITY = 0;
inline constexpr uint32_t DCM_LUT_VOI = 1;
inline constexpr uint32_t DCM_LUT_PALETTE = 2;

inline constexpr uint32_t DCM_PALETTE_RED = 0;
inline constexpr uint32_t DCM_PALETTE_GREEN = 1;
inline constexpr uint32_t DCM_PALETTE_BLUE = 2;

struct DicomLutDescriptor {
  uint32_t dataUnit = 0;  // 16 when read: data pass as one word an entry, whatever the bits
  uint32_t entries = 0;
  int32_t firstMapped = 0;
  uint32_t bits = 0;
};

struct DicomModalityLut {
  uint32_t size = sizeof(DicomModalityLut);
  uint32_t hasLut = 0;
  DicomLutDescriptor descriptor;
  char explanation[DCM_LUT_TEXT_BYTES] = {};
  char lutType[DCM_LUT_TEXT_BYTES] = {};
  uint32_t hasRescale = 0;
  double intercept = 0;
  double slope = 1;
  char rescaleType[DCM_LUT_TEXT_BYTES] = {};
};

struct DicomPaletteLut {
  uint32_t size = sizeof(DicomPaletteLut);
  DicomLutDescriptor descriptors[3];  // by DCM_PALETTE_ colour
  char uid[DCM_LUT_TEXT_BYTES] = {};
  uint32_t segmented = 0;
};

struct DicomWindow {
  uint32_t size = sizeof(DicomWindow);
  double center = 0;
  double width = 0;
  char explanation[DCM_LUT_TEXT_BYTES] = {};
};

struct DicomVoiLut {
  uint32_t size = sizeof(DicomVoiLut);
  DicomLutDescriptor descriptor;
  char explanation[DCM_LUT_TEXT_BYTES] = {};
};

static_assert(sizeof(DicomModalityLut) == 248 && sizeof(DicomPaletteLut) == 124);
static_assert(sizeof(DicomWindow) == 96 && sizeof(DicomVoiLut) == 88);

}  // namespace vexo
