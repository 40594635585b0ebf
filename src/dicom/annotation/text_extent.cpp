// The one step of a conversion that needs GDI.
#include <cstring>

#include "dicom/annotation/geometry.h"

namespace vexo {

std::optional<AnnotationPoint> measureOnScreen(const char* text) {
  HDC screen = GetDC(nullptr);
  if (!screen) return std::nullopt;
  SIZE extent{};
  const BOOL measured = GetTextExtentPoint32A(screen, text, static_cast<int>(std::strlen(text)), &extent);
  ReleaseDC(nullptr, screen);
  if (!measured) return std::nullopt;
  return AnnotationPoint{static_cast<double>(extent.cx), static_cast<double>(extent.cy)};
}

}  // namespace vexo
