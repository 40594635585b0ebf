/*
 * Fills a table with the region functions and hands it to the kernel, so that they can be reached
 * through pointers. Start-up comes in through the module handle: it is stored first, and then the
 * table is installed, unless one is already in place.
 */
#include "geometry/region/startup.h"

#include "geometry/region/bitmap_region.h"
#include "geometry/region/fill.h"
#include "geometry/region/gdi_output.h"
#include "geometry/region/mapping.h"
#include "geometry/region/motion.h"
#include "geometry/region/record.h"
#include "geometry/region/selection.h"
#include "kernel/base/thread_settings.h"

namespace vexo {

RegionHooks standardRegionHooks() {
  RegionHooks hooks{
      .mirrorLeftRight = rgnMirrorLeftRight,
      .copyToBitmap = rgnCopyToBitmap,
      .setFromMask = rgnSetFromMask,
      .getMaxRowRunSize = rgnGetMaxRowRunSize,
      .getRegionRowRuns = rgnGetRegionRowRuns,
      .scaleToSize = rgnScaleToSize,
      .setRegion = rgnSetRegion,
      .getRegionBounds = rgnGetRegionBounds,
      .duplicate = rgnDuplicate,
      .offset = rgnOffset,
      .mirrorRecordTopBottom = rgnMirrorRecordTopBottom,
      .shear = rgnShear,
      .rotate = rgnRotate,
      .setFromColor = rgnSetFromColor,
      .setFromRect = rgnSetFromRect,
      .containsPoint = rgnContainsPoint,
      .createMaskBitmap = rgnCreateMaskBitmap,
      .mirrorTopBottom = rgnMirrorTopBottom,
  };
  // Outside a template the discarded branch is still checked, so both functions must be declared
  // on every platform. They need a definition only on Windows, as nothing else here refers to
  // them.
  if constexpr (kIsWindows) {
    hooks.getHrgn = rgnGetHrgn;
    hooks.copyHrgn = rgnCopyHrgn;
  }
  return hooks;
}

void WINAPI imgInstallRegionHooks() {
  const bool wasInstalled = imgResetRegionHooks();
  if (wasInstalled) return;
  const RegionHooks hooks = standardRegionHooks();
  imgSetRegionHooks(&hooks);
}

BOOL WINAPI imgSetModuleHandle(HINSTANCE module) {
  if (!module) return FALSE;
  setToolkitModule(module);
  imgInstallRegionHooks();
  return TRUE;
}

}  // namespace vexo
