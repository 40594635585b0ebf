// The region that a bitmap may carry, and the table of functions through which the kernel works on it.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// How a caller's coordinates relate to the bitmap's. The default is the identity for a top-left bitmap.
struct RegionTransform {
  int32_t viewPerspective = PERSP_TOP_LEFT;
  int32_t xNum = 1;
  int32_t xDen = 1;
  int32_t yNum = 1;
  int32_t yDen = 1;
  int32_t xOffset = 0;
  int32_t yOffset = 0;

  bool operator==(const RegionTransform&) const = default;
};

struct RegionRow {
  uint32_t count;   // of coordinates, two to a run
  uint32_t offset;  // in bytes, into the run data
};

// Sorted runs [start, end) of stored columns for each stored row of the bounds. The record and its two tables are
// global blocks.
struct BitmapRegion {
  HRGN hrgnCache;
  RegionTransform hrgnTransform;
  uint32_t hrgnPerspective;
  HBITMAP maskCache;
  RegionTransform maskTransform;
  uint32_t maskPerspective;
  RECT bounds;
  uint32_t rowTableSize;  // in bytes
  RegionRow* rowTable;
  uint32_t runDataSize;  // in bytes
  int32_t* runData;
};

// How a new region is combined with the one that a bitmap has.
enum RegionMode : uint32_t {
  RGNMODE_AND = 0,
  RGNMODE_SET = 1,
  RGNMODE_NEW_AND_NOT_OLD = 2,
  RGNMODE_OLD_AND_NOT_NEW = 3,
  RGNMODE_OR = 4,
  RGNMODE_XOR = 5,
  RGNMODE_NOT_NEW = 6,
};

// Users test a slot before they call it. Without one they skip the step, or take the whole bitmap as the region.
struct RegionHooks {
  int32_t(WINAPI* mirrorLeftRight)(BitmapDesc*);
  int32_t(WINAPI* copyToBitmap)(BitmapDesc* destination, const BitmapDesc* source, int32_t dx, int32_t dy);
  int32_t(WINAPI* setFromMask)(BitmapDesc*, const RegionTransform*, const BitmapDesc* mask, uint32_t mode);
  int32_t(WINAPI* getMaxRowRunSize)(const BitmapDesc*, uint32_t* size);
  int32_t(WINAPI* getRegionRowRuns)(const BitmapDesc*, int32_t row, int32_t* coordinates, uint32_t* count);
  int32_t(WINAPI* scaleToSize)(BitmapDesc*, int32_t width, int32_t height);
  int32_t(WINAPI* setRegion)(BitmapDesc*, const RegionTransform*, BitmapRegion* consumed, uint32_t mode);
  int32_t(WINAPI* getRegionBounds)(const BitmapDesc*, const RegionTransform*, RECT* out);
  int32_t(WINAPI* duplicate)(BitmapRegion** out, const BitmapRegion* source);
  int32_t(WINAPI* offset)(BitmapRegion*, int32_t dx, int32_t dy);
  int32_t(WINAPI* mirrorRecordTopBottom)(BitmapRegion*, int32_t height);
  int32_t(WINAPI* shear)(BitmapDesc*, int32_t angle);
  int32_t(WINAPI* rotate)(BitmapDesc*, int32_t sourceWidth, int32_t sourceHeight, int32_t angle);
  int32_t(WINAPI* getHrgn)(BitmapDesc*, const RegionTransform*, HRGN* out, uint32_t* mustDelete);
  int32_t(WINAPI* setFromColor)(BitmapDesc*, uint32_t color, uint32_t mode);
  int32_t(WINAPI* setFromRect)(BitmapDesc*, const RegionTransform*, const RECT*, uint32_t mode);
  BOOL(WINAPI* containsPoint)(const BitmapDesc*, int32_t row, int32_t column);
  int32_t(WINAPI* createMaskBitmap)(const BitmapDesc*, BitmapDesc* out, uint32_t structSize);
  int32_t(WINAPI* mirrorTopBottom)(BitmapDesc*);
  int32_t(WINAPI* copyHrgn)(BitmapDesc*, const RegionTransform*, HRGN* out);
};

static_assert(sizeof(RegionHooks) == 20 * sizeof(void*));

// The process has one table and no lock for it: replace it only while no other thread uses the toolkit.
const RegionHooks& regionHooks();
int32_t WINAPI imgGetRegionHooks(RegionHooks* out);
void WINAPI imgSetRegionHooks(const RegionHooks* hooks);

// Marks the table as installed, empty unless it was filled before. Tells whether it was marked already.
BOOL WINAPI imgResetRegionHooks();

// The transform may be null. With `clip` the bounds are cut to the bitmap.
int32_t WINAPI imgGetRegionBounds(const BitmapDesc* bitmap, const RegionTransform* transform, RECT* out, BOOL clip);

// The most coordinates that a row can have, and those of one row.
int32_t WINAPI imgGetMaxRowRunSize(const BitmapDesc* bitmap, uint32_t* size);
int32_t WINAPI imgGetRegionRowRuns(const BitmapDesc* bitmap, int32_t row, int32_t* coordinates, uint32_t* count);

int32_t WINAPI imgFreeBitmapRegion(BitmapRegion* region);

}  // namespace vexo
