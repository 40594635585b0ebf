// The GDI objects that portable records hold.
#pragma once

#include "platform/windows_types.h"

namespace vexo::platform {

// Deletes a region, a bitmap or a palette. Null is ignored.
void deleteGdiObject(HANDLE object);

}  // namespace vexo::platform
