/*
 * Deletes GDI objects and works out the screen's pixel density.
 */
#include "platform/gdi.h"

namespace vexo::platform {

void deleteGdiObject(HANDLE object) {
  if (object) DeleteObject(object);
}

POINT screenPixelsPerMeter() {
  constexpr int kMillimetersPerMeter = 1000;
  HDC screen = GetDC(nullptr);
  // A screen of 1920 pixels over 508 mm gives 1920 * 1000 / 508, rounded to 3780. For a width of 0
  // mm MulDiv returns -1, and the usual density is used instead.
  const auto density = [&](int pixels, int millimeters) -> LONG {
    const int perMeter =
        MulDiv(GetDeviceCaps(screen, pixels), kMillimetersPerMeter, GetDeviceCaps(screen, millimeters));
    return perMeter > 0 ? perMeter : kUsualPixelsPerMeter;
  };
  const POINT result{density(HORZRES, HORZSIZE), density(VERTRES, VERTSIZE)};
  ReleaseDC(nullptr, screen);
  return result;
}

}  // namespace vexo::platform
