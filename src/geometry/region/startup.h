// The toolkit's start-up, which hands the kernel the region functions.
#pragma once

#include "kernel/descriptor/region.h"

namespace vexo {

// The region functions as a table. Without GDI the two HRGN slots are empty.
RegionHooks standardRegionHooks();

// Gives the kernel that table, unless one is installed already.
void WINAPI imgInstallRegionHooks();

// Names the module that holds the toolkit and installs the hooks. False, and nothing done, for a null module.
BOOL WINAPI imgSetModuleHandle(HINSTANCE module);

}  // namespace vexo
