// What portable code needs of GDI: the objects that its records hold, and the density of the screen.
#pragma once

#include "platform/windows_types.h"

namespace vexo::platform {

inline constexpr LONG kUsualPixelsPerMeter = 3780;

// Deletes a region, a bitmap or a palette. Null is ignored.
void deleteGdiObject(HANDLE object);

// Across and down. Where there is no screen to ask, that of 96 dots per inch.
POINT screenPixelsPerMeter();

}  // namespace vexo::platform
