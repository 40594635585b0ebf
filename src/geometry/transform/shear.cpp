/*
 * Slants a picture by shifting each stored row within a wider bitmap and filling the rest with a
 * colour. If the slant runs along stored columns, the picture is turned a quarter, slanted by rows
 * and turned back. A copy of the region goes through matching steps, and shearStored swaps the new
 * bitmap in after both have succeeded. ShownSlant gives the shifts by lines as shown, and has to
 * agree with RowOffsets.
 */
#include "geometry/transform/shear.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "geometry/angles.h"
#include "geometry/transform/draft.h"
#include "geometry/transform/follow.h"
#include "geometry/transform/reorder.h"
#include "kernel/base/progress.h"
#include "kernel/descriptor/region.h"
#include "kernel/pixels/pixel.h"
#include "kernel/pixels/rows.h"
#include "kernel/pixels/runs.h"
#include "platform/guard.h"

namespace vexo {
namespace {

using geometry::callHook;
using geometry::Percents;
using geometry::shownTurn;

constexpr int64_t kMostRowBytes = 32768;
// Each of the two turns takes this share, so the slant between them runs from 20 to 80.
constexpr uint32_t kPercentOfTurn = 20;

// Stored columns are slanted as the rows of the bitmap turned clockwise, and a negative slant is the mirror image, as
// shown, of a positive one.
struct Shear {
  int32_t angle;
  bool turned;
  uint32_t fillColor;
};

// Where each row starts in the wider bitmap.
class RowOffsets {
 public:
  RowOffsets(const BitmapDesc& source, int32_t angle)
      : angle_(angle),
        height_(source.height),
        growth_(slantOver(source.height, angle)),
        fromLastRow_(!isMirrored(source.viewPerspective)) {
    if (angle >= 0) return;
    if (geometry::shownMirror(source) == geometry::Reversal::rowOrder) {
      fromLastRow_ = !fromLastRow_;
    } else {
      fromRight_ = true;
    }
  }

  int32_t operator[](uint32_t row) const {
    const int64_t offset = slantShift(fromLastRow_ ? height_ - 1 - row : row, angle_);
    // With a growth of 10, a shift of 3 from the right starts the row at 7.
    return static_cast<int32_t>(fromRight_ ? growth_ - offset : offset);
  }

 private:
  int32_t angle_;
  uint32_t height_;
  int64_t growth_;
  bool fromLastRow_;
  bool fromRight_ = false;
};

int32_t slantRows(const BitmapDesc& source, BitmapDesc& target, const Shear& shear, Percents percents) {
  std::vector<uint8_t> fill(target.bytesPerLine);
  if (const int32_t code = imgFillColorRow(&target, shear.fillColor, fill.data(), target.width); code != SUCCESS) {
    return code;
  }
  const RowOffsets offsets(source, shear.angle);
  Progress progress(source.height, percents.first, percents.last);
  if (target.flags & BMF_COMPRESSED) {
    // The compressed copy takes the fill as a yes or no, which the first byte of the filled row
    // tells.
    return progress.run(
        [&](uint32_t row) { return imgCopyCompressedRowShifted(&target, &source, row, offsets[row], fill[0] != 0); });
  }
  RowReader reader(source);
  RowWriter writer(target);
  return progress.run([&](uint32_t row) {
    const uint8_t* pixels = reader.read(row);
    if (!pixels) return reader.error();
    uint8_t* slanted = writer.start(row);
    // The whole row is filled before the pixels are laid over it, so the gaps on both sides get
    // the colour.
    std::ranges::copy(fill, slanted);
    copyPixels(slanted, offsets[row], pixels, 0, source.width, source.bitsPerPixel);
    return writer.commit();
  });
}

int32_t cloneSlanted(BitmapDesc& clone, const BitmapDesc& source, const Shear& shear, Percents percents) {
  // The cast relies on the limit in geoShearBitmap: even at one bit per pixel, 32768 bytes hold
  // little more than 262144 pixels.
  const auto width = static_cast<int32_t>(source.width + slantOver(source.height, shear.angle));
  const int32_t code =
      geoCloneBitmapDesc(&clone, &source, sizeof source, width, source.height, source.bitsPerPixel, CLONE_ALLOCATE);
  return code == SUCCESS ? slantRows(source, clone, shear, percents) : code;
}

int32_t cloneSheared(BitmapDesc& clone, const BitmapDesc& source, const Shear& shear) {
  if (!shear.turned) return cloneSlanted(clone, source, shear, {});
  constexpr Percents kRows{kPercentOfTurn, 100 - kPercentOfTurn};
  OwnedBitmap slanted(CLONE_ALLOCATE);
  {
    // The inner block frees the turned copy before the turn back makes the last bitmap.
    OwnedBitmap turned(CLONE_ALLOCATE);
    int32_t code = cloneTurned(*turned, source, shownTurn(source, true), {0, kRows.first});
    if (code == SUCCESS) code = cloneSlanted(*slanted, *turned, shear, kRows);
    if (code != SUCCESS) return code;
  }
  return cloneTurned(clone, *slanted, shownTurn(source, false), {kRows.last, 100});
}

// Takes the region through the steps that define the shear. The descriptor only carries it, and the size of the moment.
int32_t shearRegion(BitmapDesc frame, const Shear& shear) {
  const auto turn = [&](bool clockwise) {
    if (!shear.turned) return SUCCESS;
    const int32_t code = turnRegion(frame, shownTurn(frame, clockwise));
    // The next steps measure by the frame, so it takes on the size of the turned picture.
    std::swap(frame.width, frame.height);
    return code;
  };
  const auto mirror = [&] { return shear.angle < 0 ? reverseRegion(frame, geometry::shownMirror(frame)) : SUCCESS; };
  int32_t code = turn(true);
  if (code == SUCCESS) code = mirror();
  // Widened between the mirrorings, so that the second counts from the new right side. If they
  // reverse columns, with a width of 100, a growth of 10 and a shift of 3, an edge at 0 goes to
  // 100, 103 and then 7, just where RowOffsets starts the pixels.
  frame.width += static_cast<int32_t>(slantOver(frame.height, shear.angle));
  if (code == SUCCESS) code = callHook(regionHooks().shear, &frame, shear.angle);
  if (code == SUCCESS) code = mirror();
  return code == SUCCESS ? turn(false) : code;
}

int32_t shearStored(BitmapDesc& bitmap, const Shear& shear) {
  OwnedBitmap result(CLONE_ALLOCATE);
  int32_t code = cloneSheared(*result, bitmap, shear);
  if (code != SUCCESS) return code;

  BitmapDesc frame = bitmap;
  frame.region = nullptr;
  code = callHook(regionHooks().copyToBitmap, &frame, &bitmap, 0, 0);
  // Owned before the code is checked, so that a failure frees what was copied. shearRegion gets
  // the frame by value, so it has to change the region behind this same handle.
  Owned<BitmapRegion*, imgFreeBitmapRegion> region(frame.region);
  if (code == SUCCESS && region) code = shearRegion(frame, shear);
  if (code != SUCCESS) return code;
  result->region = region.release();
  result.replace(bitmap);
  return SUCCESS;
}

}  // namespace

namespace geometry {

// Worked out from the stored row that the shear starts from (RowOffsets), the quarter turn by which rows shown as
// columns are slanted, and the mirror image on which a negative slant is made, which for a turned picture is a flip of
// the picture as shown. A perspective outside the eight counts as top-left, as it does for the pixels.
ShownSlant::ShownSlant(uint32_t perspective, bool horizontal, int32_t angle, int64_t lines)
    : angle_(angle), lines_(lines) {
  const bool firstMovesMost = (angle > 0) == horizontal;  // the top row, or the left column
  const bool columnsRunLeft = perspective == PERSP_TOP_RIGHT || perspective == PERSP_BOTTOM_RIGHT;
  const bool columnsRunDown = perspective == PERSP_LEFT_TOP || perspective == PERSP_RIGHT_TOP;
  const bool columnsRunUp = perspective == PERSP_RIGHT_BOTTOM || perspective == PERSP_LEFT_BOTTOM;
  fromLast_ = !columnsRunLeft && !(firstMovesMost ? columnsRunUp : columnsRunDown);
  fromFarSide_ = firstMovesMost != fromLast_;
}

int64_t ShownSlant::operator[](int64_t line) const {
  const int64_t shift = slantShift(fromLast_ ? lines_ - 1 - line : line, angle_);
  return fromFarSide_ ? slantOver(lines_, angle_) - shift : shift;
}

}  // namespace geometry

int32_t WINAPI geoShearBitmap(BitmapDesc* bitmap, int32_t angle, BOOL horizontal, uint32_t fillColor) {
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  if (!isSlant(angle)) return ERR_INVALID_PARAMETER;
  const int32_t along = horizontal ? shownWidth(*bitmap) : shownHeight(*bitmap);
  const int32_t across = horizontal ? shownHeight(*bitmap) : shownWidth(*bitmap);
  // The limit is on the slanted line, even if it becomes a row only by the turn. At 24 bits, 10000
  // pixels growing by 900 make 32700 bytes and pass, but growing by 1000 they make 33000 and are
  // refused.
  if ((along + slantOver(across, angle)) * bitmap->bitsPerPixel / 8 > kMostRowBytes) return ERR_INVALID_PARAMETER;
  if (bitmap->flags & BMF_SIGNED) return ERR_SIGNED_DATA;

  // In a transposed picture it is the horizontal slant that needs the turn. The negation also
  // reduces a BOOL such as 2 to a plain truth value before the comparison.
  const Shear shear{angle, !horizontal != isTransposed(bitmap->viewPerspective), fillColor};
  return geometry::changeWithOverlays(
      *bitmap,
      [&](OverlayBlock* overlays) {
        return geoShearOverlays(shownWidth(*bitmap), shownHeight(*bitmap), bitmap->viewPerspective, overlays,
                                horizontal, angle);
      },
      [&] { return shearStored(*bitmap, shear); });
}

}  // namespace vexo
