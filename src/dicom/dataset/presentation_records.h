// The records of a presentation state: its identification, its layers, and the objects of its annotations.
//
// Each begins with its own size. A null pointer is a value that is not given. The pointers that a getter fills lead
// into the caches of the elements, and are valid until those are changed or deleted.
#pragma once

#include <cstdint>

#include "dicom/dataset/value_types.h"
#include "platform/windows_types.h"

namespace vexo {

inline constexpr uint32_t DCM_GRAPHIC_POINT = 1;
inline constexpr uint32_t DCM_GRAPHIC_POLYLINE = 2;
inline constexpr uint32_t DCM_GRAPHIC_INTERPOLATED = 3;
inline constexpr uint32_t DCM_GRAPHIC_CIRCLE = 4;   // the centre, and a point on the circle
inline constexpr uint32_t DCM_GRAPHIC_ELLIPSE = 5;  // the ends of the major axis, then those of the minor

inline constexpr uint32_t DCM_UNITS_PIXEL = 1;
inline constexpr uint32_t DCM_UNITS_DISPLAY = 2;

inline constexpr uint32_t DCM_JUSTIFY_LEFT = 0;
inline constexpr uint32_t DCM_JUSTIFY_RIGHT = 1;
inline constexpr uint32_t DCM_JUSTIFY_CENTER = 2;

// The index that FindGraphicLayer gives for a name that no layer has.
inline constexpr uint32_t DCM_NO_LAYER = 0xFFFFFFFF;

struct DicomPresentationInfo {
  uint32_t size = sizeof(DicomPresentationInfo);
  int32_t instanceNumber = 0;
  const char* label = nullptr;
  const char* description = nullptr;
  const DicomDateValue* creationDate = nullptr;
  const DicomTimeValue* creationTime = nullptr;
  const char* creatorsName = nullptr;
};

struct DicomGraphicLayer {
  uint32_t size = sizeof(DicomGraphicLayer);
  const char* name = nullptr;
  int32_t order = 0;
  const uint16_t* grayscale = nullptr;
  const uint16_t* rgb = nullptr;  // three values
  const char* description = nullptr;
};

struct DicomGraphicObject {
  uint32_t size = sizeof(DicomGraphicObject);
  const char* layer = nullptr;  // that of the annotation; it is never written
  uint32_t graphicType = 0;
  uint32_t units = 0;
  uint32_t filled = FALSE;
  int16_t pointCount = 0;   // for the getter also the room in `points`
  float* points = nullptr;  // x and y of each, always in the caller's memory
};

// A corner or an anchor is an x and a y.
struct DicomTextObject {
  uint32_t size = sizeof(DicomTextObject);
  const char* layer = nullptr;  // that of the annotation; it is never written
  const char* text = nullptr;
  float* topLeft = nullptr;
  float* bottomRight = nullptr;
  uint32_t boxUnits = 0;
  uint32_t justification = DCM_JUSTIFY_LEFT;
  float* anchor = nullptr;
  uint32_t anchorUnits = 0;
  uint32_t anchorVisible = FALSE;
};

static_assert(!kIs32Bit || (sizeof(DicomPresentationInfo) == 28 && sizeof(DicomGraphicLayer) == 24));
static_assert(!kIs32Bit || (sizeof(DicomGraphicObject) == 28 && sizeof(DicomTextObject) == 40));

}  // namespace vexo
