// The toolkit's start-up, which hands the kernel the region functions.
#pragma once

#include "platform/windows_types.h"

namespace vexo {

// Fills the kernel's RegionHooks, unless a table is installed already. Without GDI the two HRGN slots stay empty.
void WINAPI imgInstallRegionHooks();

// Names the module that holds the toolkit and installs the hooks. False, and nothing done, for a null module.
BOOL WINAPI imgSetModuleHandle(HINSTANCE module);

}  // namespace vexo
