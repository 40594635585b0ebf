/*
 * Cuts a rectangle out of a bitmap into new storage, which then either goes to the caller or
 * replaces the source. The entry points meet in copyRect: it clones the descriptor, shifts the
 * region and the overlays by the rectangle's corner, copies the pixels row by row, and hands the
 * clone over only when all of that has succeeded. Until then an OwnedBitmap holds the clone, so an
 * early return leaves source and destination as they were.
 */
#include "geometry/transform/crop.h"

#include <algorithm>
#include <optional>

#include "geometry/arithmetic.h"
#include "geometry/perspective.h"
#include "geometry/transform/follow.h"
#include "geometry/transform/reorder.h"
#include "kernel/base/progress.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/descriptor/bit_range.h"
#include "kernel/descriptor/dimensions.h"
#include "kernel/descriptor/region.h"
#include "kernel/pixels/rows.h"
#include "platform/guard.h"

namespace vexo {
namespace {

// Without a kind the storage is like the source's. The clone has no region yet.
int32_t cloneForRect(BitmapDesc& clone, const BitmapDesc& source, int32_t width, int32_t height,
                     std::optional<uint32_t> memoryKind) {
  const uint32_t flags = CLONE_PALETTE | CLONE_OVERLAYS | (memoryKind ? 0 : CLONE_ALLOCATE);
  int32_t code = geoCloneBitmapDesc(&clone, &source, sizeof source, width, height, source.bitsPerPixel, flags);
  clone.region = nullptr;
  // With a memory kind the clone was made without CLONE_ALLOCATE, so a gray bitmap's bit range is
  // carried over here and the storage allocated last.
  if (code != SUCCESS || !memoryKind) return code;
  if (source.colorOrder == PIXORDER_GRAY) code = clrCopyBitRange(&clone, &source);
  return code == SUCCESS ? imgAllocateBitmap(&clone, *memoryKind) : code;
}

// The region moves with the stored pixels, and the overlays with the picture as shown.
int32_t moveParts(BitmapDesc& copy, const BitmapDesc& source, const RECT& rect) {
  // Widened to 64 bits first, because the negative of -2147483648 does not fit in 32.
  const auto negated = [](int64_t value) { return saturated(-value); };
  // `rect` counts stored pixels but overlay origins count pixels as shown, so the corner is
  // converted for the overlays alone. If it is shown at (10, 20), an overlay at (15, 30) comes to
  // (5, 10).
  RECT shown = rect;
  geoRectToPerspective(&source, PERSP_TOP_LEFT, &shown);
  geoMoveOverlays(copy.overlays, negated(shown.left), negated(shown.top));
  return geometry::callHook(regionHooks().copyToBitmap, &copy, &source, negated(rect.left), negated(rect.top));
}

// `area` is the part of the rectangle that lies on the source. New storage is zero elsewhere.
int32_t copyArea(BitmapDesc& copy, const BitmapDesc& source, const RECT& rect, const RECT& area) {
  RowReader reader(source);
  RowWriter writer(copy);
  return Progress::ofCopy(area.bottom - area.top).run([&](uint32_t index) {
    const uint8_t* pixels = reader.read(area.top + index);
    if (!pixels) return reader.error();
    // Target rows count from the rectangle's top: with rect.top at -5 and area.top at 0, source
    // row 0 becomes row 5 of the copy.
    uint8_t* row = writer.start(area.top - rect.top + index);
    // Clears what copyPixels does not write: the strips beside the area and the row's padding.
    std::fill_n(row, copy.bytesPerLine, 0);
    copyPixels(row, area.left - rect.left, pixels, area.left, area.right - area.left, source.bitsPerPixel);
    return writer.commit();
  });
}

bool cutToBitmap(RECT& area, const RECT& rect, const BitmapDesc& bitmap) {
  const RECT whole = storedBoundsOf(bitmap);
  return imgIntersectRect(&area, &rect, &whole);
}

int32_t copyRect(BitmapDesc* destination, BitmapDesc* source, uint32_t structSize, POINT corner, int32_t width,
                 int32_t height, std::optional<uint32_t> memoryKind) {
  if (const int32_t code = checkAllocated(source, ERR_INVALID_PARAMETER); code != SUCCESS) return code;
  if (structSize != sizeof(BitmapDesc)) return ERR_STRUCT_SIZE;
  const bool inPlace = !destination || destination == source;
  const RECT rect = rectAt(corner.x, corner.y, width, height);
  RECT area{};
  const bool hits = cutToBitmap(area, rect, *source);
  if (inPlace && !hits) return ERR_INVALID_PARAMETER;

  OwnedBitmap copy;
  int32_t code = cloneForRect(*copy, *source, width, height, memoryKind);
  if (code == SUCCESS) code = moveParts(*copy, *source, rect);
  if (code == SUCCESS && hits) code = guarded([&] { return copyArea(*copy, *source, rect, area); });
  if (code != SUCCESS) return code;
  if (inPlace) {
    copy.replace(*source);
  } else {
    *destination = copy.release();
  }
  return SUCCESS;
}

}  // namespace

int32_t WINAPI geoCopyBitmapRect(BitmapDesc* destination, BitmapDesc* source, uint32_t structSize, int32_t left,
                                 int32_t top, int32_t width, int32_t height) {
  return copyRect(destination, source, structSize, {left, top}, width, height, std::nullopt);
}

int32_t WINAPI geoCopyBitmapRectToKind(BitmapDesc* destination, BitmapDesc* source, uint32_t structSize, int32_t left,
                                       int32_t top, int32_t width, int32_t height, uint32_t memoryKind) {
  return copyRect(destination, source, structSize, {left, top}, width, height, memoryKind);
}

int32_t WINAPI geoCropBitmap(BitmapDesc* bitmap, int32_t left, int32_t top, int32_t width, int32_t height) {
  if (const int32_t code = checkAllocated(bitmap, ERR_INVALID_PARAMETER); code != SUCCESS) return code;
  RECT area{};
  // Cutting first means that no zero border can arise, unlike in geoCopyBitmapRect. On a bitmap of
  // 100 by 80, a rectangle of 30 by 30 at (90, 70) becomes one of 10 by 10.
  if (!cutToBitmap(area, rectAt(left, top, width, height), *bitmap)) return ERR_INVALID_PARAMETER;
  return geoCopyBitmapRect(nullptr, bitmap, sizeof *bitmap, area.left, area.top, area.right - area.left,
                           area.bottom - area.top);
}

}  // namespace vexo
