// Measuring annotation objects.
#pragma once

#include <algorithm>
#include <optional>
#include <span>

#include "dicom/dataset/annotation_slots.h"

namespace vexo {

// There must be a point.
inline AnnotationRect boundsOf(std::span<const AnnotationPoint> points) {
  AnnotationRect box{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const AnnotationPoint& point : points) {
    box = {std::min(box.left, point.x), std::min(box.top, point.y), std::max(box.right, point.x),
           std::max(box.bottom, point.y)};
  }
  return box;
}

// The width and the height of a text in the screen's font. Windows only.
std::optional<AnnotationPoint> measureOnScreen(const char* text);

}  // namespace vexo
