/*
 * Moves 1-bit overlays into and out of a single bit of an image's samples. Places come in as the
 * image is shown and are mapped once to a stored rectangle; from there, overlay and image pixels
 * are paired by plain subtraction, which needs both to have the same perspective. Writing and
 * clearing share one loop that reads a row, edits it and puts back the runs inside the region,
 * while reading goes by the image's bounds instead. The slot-level entry takes the bit and the
 * origin from an overlay slot and ends in the same plane functions.
 */
#include "geometry/overlay/bit_planes.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "geometry/arithmetic.h"
#include "geometry/perspective.h"
#include "geometry/transform/perspective_change.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/bitmap/clone.h"
#include "kernel/descriptor/dimensions.h"
#include "kernel/descriptor/region.h"
#include "kernel/pixels/rows.h"
#include "platform/guard.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

bool hasPlanes(const BitmapDesc& image) {
  return image.bitsPerPixel == 8 || image.bitsPerPixel == 12 || image.bitsPerPixel == 16;
}

// The perspective is checked here because storedRect ignores the code of geoRectFromPerspective.
// In a 12-bit image, bit 11 is the last that passes.
int32_t checkPlane(const BitmapDesc* image, uint32_t bit) {
  if (const int32_t code = checkAllocated(image); code != SUCCESS) return code;
  if (!hasPlanes(*image)) return ERR_INVALID_BITS;
  if (bit >= static_cast<uint32_t>(image->bitsPerPixel)) return ERR_OVERLAY_BIT_POSITION;
  return isValidPerspective(image->viewPerspective) ? SUCCESS : ERR_INVALID_PARAMETER;
}

int32_t checkOverlay(const BitmapDesc* overlay) {
  if (const int32_t code = checkAllocated(overlay, ERR_NO_OVERLAY); code != SUCCESS) return code;
  return overlay->bitsPerPixel == 1 ? SUCCESS : ERR_INVALID_PARAMETER;
}

// Where a rectangle of the image as shown is stored. It is empty when that misses the image.
RECT storedRect(const BitmapDesc& image, RECT shown) {
  const RECT whole = shownBoundsOf(image);
  RECT visible{};
  // The intersection serves as a test alone, and the whole rectangle is mapped rather than its
  // visible part. An overlay at x = -3 on a top-left image keeps -3 as its left side, so image
  // column 0 finds overlay column 3.
  if (!imgIntersectRect(&visible, &shown, &whole)) return {};
  geoRectFromPerspective(&image, PERSP_TOP_LEFT, &shown);
  return shown;
}

RECT shownRect(const BitmapDesc& overlay, int32_t originX, int32_t originY) {
  return rectAt(originX, originY, shownWidth(overlay), shownHeight(overlay));
}

// The value must be 0 or 1, as a larger one would spill into the bits above. Sample 0x0F with bit
// 4 and value 1 becomes 0x1F.
void setBit(uint8_t* row, int32_t x, uint32_t bits, uint32_t bit, uint32_t value) {
  setSample(row, x, bits, (getSample(row, x, bits) & ~(1u << bit)) | value << bit);
}

// Calls `edit(pixels, row, area)` for each row of the area that the rectangle and the region's bounds have in common,
// and keeps what it changes inside the region.
template <class Edit>
int32_t editRows(BitmapDesc& image, const RECT& stored, Edit edit) {
  RECT area{};
  uint32_t count = 0;
  int32_t code = imgGetRegionBounds(&image, nullptr, &area, TRUE);
  if (code == SUCCESS) code = imgGetMaxRowRunSize(&image, &count);
  // Having nothing in common is a success that changes nothing, since the code is still SUCCESS
  // then.
  if (code != SUCCESS || !imgIntersectRect(&area, &area, &stored)) return code;

  const StorageLock lock(image);
  const uint32_t bytes = image.bytesPerLine;
  std::vector<uint8_t> pixels(bytes);
  std::vector<uint8_t> work(bytes);
  // Sized once for the row with the most runs, before count is reused for the single rows.
  std::vector<int32_t> runs(count);
  // The edit may change any sample of the row, because the runs decide what is put back. An error
  // ends the loop, but the rows stored before it stay changed.
  for (int32_t row = area.top; row < area.bottom && code == SUCCESS; ++row) {
    code = transferCode(imgGetBitmapRow(&image, pixels.data(), row, bytes), bytes);
    if (code == SUCCESS) code = edit(pixels.data(), row, area);
    if (code == SUCCESS) code = imgGetRegionRowRuns(&image, row, runs.data(), &count);
    if (code == SUCCESS) code = imgPutRowInRuns(&image, pixels.data(), row, 0, runs.data(), count, work.data());
  }
  return code;
}

int32_t readPlane(const BitmapDesc& image, uint32_t bit, BitmapDesc& overlay, const RECT& stored) {
  RECT area = storedBoundsOf(image);
  imgIntersectRect(&area, &area, &stored);
  RowReader reader(image);
  RowWriter writer(overlay);
  // Goes through the overlay's rows, not the common area, so that rows outside the image are
  // written as zeros too. With stored.top at -2, rows 0 and 1 stay blank and row 2 reads image row
  // 0.
  for (int32_t row = 0; row < overlay.height; ++row) {
    uint8_t* marks = writer.start(row);
    std::fill_n(marks, overlay.bytesPerLine, 0);
    if (row >= area.top - stored.top && row < area.bottom - stored.top) {
      const uint8_t* pixels = reader.read(stored.top + row);
      if (!pixels) return reader.error();
      for (int32_t x = area.left; x < area.right; ++x) {
        // The shift brings the plane's bit down to the lowest place, the one that a 1-bit sample
        // holds.
        setSample(marks, x - stored.left, 1, getSample(pixels, x, image.bitsPerPixel) >> bit);
      }
    }
    if (const int32_t code = writer.commit(); code != SUCCESS) return code;
  }
  return SUCCESS;
}

int32_t clearAround(BitmapDesc& image, uint32_t bit, const RECT& overlay) {
  const int32_t width = shownWidth(image);
  // Above, left, below and right of the overlay, as shown. The left and right strips still clear
  // their stored rows from end to end, the part under the overlay included, so this has to run
  // before the overlay is written.
  const RECT sides[] = {{0, 0, width, overlay.top},
                        {0, overlay.top, overlay.left, overlay.bottom},
                        {0, overlay.bottom, width, shownHeight(image)},
                        {overlay.right, overlay.top, width, overlay.bottom}};
  for (const RECT& side : sides) {
    const int32_t code = geoClearOverlayPlaneRows(&image, bit, side.left, side.top, side.right, side.bottom);
    if (code != SUCCESS) return code;
  }
  return SUCCESS;
}

int32_t writeSlot(BitmapDesc& image, const OverlaySlot& slot, bool clears) {
  // Checked before anything is cleared, so that a slot without pixels does not cost the image its
  // plane.
  int32_t code = checkOverlay(slot.bitmap);
  if (code == SUCCESS && clears) {
    code = clearAround(image, slot.bitPosition, shownRect(*slot.bitmap, slot.originX, slot.originY));
  }
  if (code != SUCCESS) return code;
  return geoWriteOverlayPlane(&image, slot.bitPosition, slot.bitmap, slot.originX, slot.originY);
}

int32_t readSlot(const BitmapDesc& image, OverlaySlot& slot) {
  // An origin left of or above the image is accepted, and the part outside it reads as 0.
  if (slot.originX >= shownWidth(image) || slot.originY >= shownHeight(image)) return ERR_INVALID_PARAMETER;
  int32_t width = shownWidth(*slot.bitmap);
  int32_t height = shownHeight(*slot.bitmap);
  // An image 100 wide and an origin of 30 leave 70. The 64-bit difference cannot overflow for a
  // far negative origin, and is then cut to the 32-bit range.
  if (width == 0) width = saturated(int64_t{shownWidth(image)} - slot.originX);
  if (height == 0) height = saturated(int64_t{shownHeight(image)} - slot.originY);
  // So far the sides are as shown, but a bitmap is created with its stored ones.
  if (isTransposed(image.viewPerspective)) std::swap(width, height);

  // The plane is read into a bitmap of its own, which takes the place of the slot's after
  // everything has succeeded. Until then the slot is unchanged.
  OwnedBitmap overlay;
  int32_t code = imgCreateBitmap(overlay.get(), sizeof(BitmapDesc), MEM_CONVENTIONAL, width, height, 1, PIXORDER_RGB,
                                 nullptr, image.viewPerspective, nullptr, 0);
  if (code == SUCCESS) code = geoReadOverlayPlane(&image, slot.bitPosition, overlay.get(), slot.originX, slot.originY);
  if (code != SUCCESS) return code;
  overlay.replace(*slot.bitmap);
  slot.flags &= ~OVL_REGION_READY;
  return SUCCESS;
}

}  // namespace

int32_t WINAPI geoClearOverlayPlaneRows(BitmapDesc* image, uint32_t bit, int32_t left, int32_t top, int32_t right,
                                        int32_t bottom) {
  if (const int32_t code = checkPlane(image, bit); code != SUCCESS) return code;
  return guarded([&] {
    return editRows(*image, storedRect(*image, {left, top, right, bottom}), [&](uint8_t* pixels, int32_t, const RECT&) {
      // Runs over the full width and ignores the area's left and right, which clearAround has to
      // allow for.
      for (int32_t x = 0; x < image->width; ++x) setBit(pixels, x, image->bitsPerPixel, bit, 0);
      return SUCCESS;
    });
  });
}

int32_t WINAPI geoWriteOverlayPlane(BitmapDesc* image, uint32_t bit, BitmapDesc* overlay, int32_t originX,
                                    int32_t originY) {
  int32_t code = checkPlane(image, bit);
  if (code == SUCCESS) code = checkOverlay(overlay);
  // Converts the caller's own bitmap in place, and it stays converted even if a later step fails.
  // Without this, the rows and columns below would not match those of the image.
  if (code == SUCCESS) code = geoConvertPerspective(nullptr, overlay, sizeof(BitmapDesc), image->viewPerspective);
  if (code != SUCCESS) return code;
  const RECT stored = storedRect(*image, shownRect(*overlay, originX, originY));
  return guarded([&] {
    RowReader reader(*overlay);
    return editRows(*image, stored, [&](uint8_t* pixels, int32_t row, const RECT& area) {
      const uint8_t* marks = reader.read(row - stored.top);
      if (!marks) return reader.error();
      for (int32_t x = area.left; x < area.right; ++x) {
        setBit(pixels, x, image->bitsPerPixel, bit, getSample(marks, x - stored.left, 1));
      }
      return SUCCESS;
    });
  });
}

int32_t WINAPI geoReadOverlayPlane(const BitmapDesc* image, uint32_t bit, BitmapDesc* overlay, int32_t originX,
                                   int32_t originY) {
  int32_t code = checkPlane(image, bit);
  if (code == SUCCESS) code = checkOverlay(overlay);
  if (code != SUCCESS) return code;
  // Nothing is converted here, as the overlay is about to be overwritten; readSlot creates its
  // bitmap with the image's perspective to meet this.
  if (overlay->viewPerspective != image->viewPerspective) return ERR_INVALID_PARAMETER;
  const RECT stored = storedRect(*image, shownRect(*overlay, originX, originY));
  return guarded([&] { return readPlane(*image, bit, *overlay, stored); });
}

int32_t WINAPI geoUpdateOverlayBits(BitmapDesc* bitmap, int32_t index, uint32_t flags) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NULL_BITMAP); code != SUCCESS) return code;
  if (!hasPlanes(*bitmap)) return ERR_INVALID_BITS;
  OverlaySlot* slot = nullptr;
  if (const int32_t code = geoGetOverlaySlot(bitmap, index, &slot, FALSE); code != SUCCESS) return code;
  // geoSetOverlayAttributes sets this flag along with a bit position. Replacing the slot's flags
  // without it makes the slot unusable here until a position is set again.
  if (!(slot->flags & OVL_BIT_POSITION)) return ERR_OVERLAY_BIT_POSITION;
  if (const int32_t code = checkPlane(bitmap, slot->bitPosition); code != SUCCESS) return code;
  // OVERLAY_CLEAR_PLANE has no effect when reading.
  return flags & OVERLAY_WRITE_PLANE ? writeSlot(*bitmap, *slot, flags & OVERLAY_CLEAR_PLANE)
                                     : readSlot(*bitmap, *slot);
}

}  // namespace vexo
