#include "platform/gdi.h"

namespace vexo::platform {

// Nothing here can make one, so every such handle is null.
void deleteGdiObject(HANDLE) {}

POINT screenPixelsPerMeter() { return {kUsualPixelsPerMeter, kUsualPixelsPerMeter}; }

}  // namespace vexo::platform
