// The classes that a recording's data set can start from.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "vxdicwrt.h"

namespace vexo {

struct DicomClassChoice {
  DICOMCLASS code;
  const char* name;
};

// The size is written out, so it must change with the list: a missing entry would be zeroed and
// have a null name.
inline constexpr std::array<DicomClassChoice, 7> kDicomClasses{{
    {NM_IMAGE_STORAGE, "Nuclear Medicine Image Storage"},
    {US_MULTI_FRAME_IMAGE_STORAGE, "Ultrasound Multi-frame Image Storage"},
    {SC_IMAGE_STORAGE, "Secondary Capture Image Storage"},
    {XA_IMAGE_STORAGE, "X-Ray Angiographic Image Storage"},
    {VL_ENDOSCOPIC_IMAGE_STORAGE, "Visible Light Endoscopic Image Storage"},
    {VL_PHOTOGRAPHIC_IMAGE_STORAGE, "Visible Light Photographic Image Storage"},
    {UNKNOWN, "Unknown Class"},
}};

// Takes 64 bits so that a larger number matches nothing, instead of being cut down to a listed
// code. UNKNOWN is a valid choice.
inline bool isDicomClassChoice(int64_t code) {
  return std::ranges::any_of(kDicomClasses, [&](const DicomClassChoice& choice) { return choice.code == code; });
}

}  // namespace vexo
