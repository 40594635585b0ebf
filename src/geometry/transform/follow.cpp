/*
 * Moves and reshapes the overlays that follow an image when the image itself is changed. Except
 * for geoMoveOverlays, which only shifts origins, each entry point hands follow() two functions:
 * one works out an overlay's new place from its shown rectangle, the other applies the matching
 * whole-bitmap operation to its pixels. An error ends the walk with earlier slots already changed,
 * which is why changeWithOverlays passes in the block of an OverlayDraft.
 */
#include "geometry/transform/follow.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "geometry/angles.h"
#include "geometry/arithmetic.h"
#include "geometry/perspective.h"
#include "geometry/transform/draft.h"
#include "geometry/transform/mirror.h"
#include "geometry/transform/resize.h"
#include "geometry/transform/rotate.h"
#include "geometry/transform/shear.h"
#include "kernel/base/progress.h"
#include "kernel/descriptor/region.h"
#include "kernel/palette/color_value.h"

namespace vexo {
namespace {

constexpr uint32_t kClear = COLOR_INDEX;  // index 0, whatever its colour
constexpr float kFarthestMove = 1 << 30;

// An overlay's rectangle in the image as shown.
struct Place {
  int64_t x, y, width, height;
};

// `move(place, bitmap)` gives an overlay its new place, and `change(slot, newPlace)` makes its pixels fit that. An
// overlay that is still in its bit plane has only a place to move, and one without a size reaches to the edges wherever
// they are.
template <class Move, class Change>
int32_t follow(OverlayBlock* block, Move move, Change change) {
  if (!block) return SUCCESS;
  if (block->structSize != sizeof(OverlayBlock)) return ERR_STRUCT_SIZE;
  const StatusPause pause;
  for (OverlaySlot& slot : block->slots) {
    if (!geometry::followsImage(slot) || slot.bitmap->width == 0 || slot.bitmap->height == 0) continue;
    BitmapDesc& bitmap = *slot.bitmap;
    const Place place = move(Place{slot.originX, slot.originY, shownWidth(bitmap), shownHeight(bitmap)}, bitmap);
    const int32_t code = isAllocated(&bitmap)
                             ? change(slot, place)
                             : describeOverlay(bitmap, saturated(place.width), saturated(place.height));
    if (code != SUCCESS) return code;
    // The origin is stored last, because the rotation's `change` still measures the centre from
    // the old one.
    slot.originX = saturated(place.x);
    slot.originY = saturated(place.y);
  }
  return SUCCESS;
}

// The rounding cuts toward zero, so the bounds are brought next to it first: an overlay may hang over the edge.
Place placeWithin(const FloatBounds& bounds) {
  // With a left bound of -3.5, x is -4 and the remainder 0.5 is cut to 0, so the place starts at
  // -4. Cut directly, -3.5 would give -3 and lose a column.
  const float x = std::floor(bounds.left);
  const float y = std::floor(bounds.top);
  const FloatBounds nearZero{bounds.left - x, bounds.top - y, bounds.right - x, bounds.bottom - y};
  RECT pixels{};
  geoRoundBoundsOut(&nearZero, &pixels);
  return {std::llround(x) + pixels.left, std::llround(y) + pixels.top, pixels.right - pixels.left,
          pixels.bottom - pixels.top};
}

}  // namespace

int32_t WINAPI geoMirrorOverlays(OverlayBlock* block, int32_t imageWidth) {
  return follow(
      block,
      [&](Place old, const BitmapDesc&) {
        // In an image 100 wide, an overlay 30 wide at -5 goes to 75: it hung 5 pixels over the
        // left edge and now hangs 5 over the right.
        return Place{imageWidth - old.width - old.x, old.y, old.width, old.height};
      },
      [](OverlaySlot& slot, Place) { return geoMirrorBitmap(slot.bitmap); });
}

int32_t WINAPI geoFlipOverlays(OverlayBlock* block, int32_t imageHeight) {
  return follow(
      block,
      [&](Place old, const BitmapDesc&) {
        return Place{old.x, imageHeight - old.height - old.y, old.width, old.height};
      },
      [](OverlaySlot& slot, Place) { return geoFlipBitmap(slot.bitmap); });
}

// Needs neither sizes nor pixels, so overlays of zero width or height, which follow() skips, are
// moved too.
int32_t WINAPI geoMoveOverlays(OverlayBlock* block, int32_t dx, int32_t dy) {
  if (!block) return SUCCESS;
  if (block->structSize != sizeof(OverlayBlock)) return ERR_STRUCT_SIZE;
  for (OverlaySlot& slot : block->slots) {
    if (!geometry::followsImage(slot)) continue;
    slot.originX = saturated(int64_t{slot.originX} + dx);
    slot.originY = saturated(int64_t{slot.originY} + dy);
  }
  return SUCCESS;
}

int32_t WINAPI geoResizeOverlays(OverlayBlock* block, const BitmapDesc* source, const BitmapDesc* target,
                                 uint32_t sizeFlags) {
  if (!block) return SUCCESS;
  if (!source || !target || source->width <= 0 || source->height <= 0) return ERR_INVALID_PARAMETER;
  // Multiplies before dividing, to lose no more than the last fraction. From 100 to 50 pixels, a
  // length of 7 gives 350 / 100 = 3, and one of 1 gives 0, which is raised to 1 for sizes but not
  // for origins.
  const auto across = [&](int64_t length) { return length * shownWidth(*target) / shownWidth(*source); };
  const auto down = [&](int64_t length) { return length * shownHeight(*target) / shownHeight(*source); };
  return follow(
      block,
      [&](Place old, const BitmapDesc&) {
        return Place{across(old.x), down(old.y), std::max<int64_t>(across(old.width), 1),
                     std::max<int64_t>(down(old.height), 1)};
      },
      [&](OverlaySlot& slot, Place place) {
        // The place is measured as shown, while geoResizeBitmap takes the stored width and height.
        // `place` is a copy, so follow() does not see the swap.
        if (isTransposed(slot.bitmap->viewPerspective)) std::swap(place.width, place.height);
        return geoResizeBitmap(slot.bitmap, saturated(place.width), saturated(place.height), sizeFlags);
      });
}

int32_t WINAPI geoShearOverlays(int32_t imageWidth, int32_t imageHeight, uint32_t imagePerspective, OverlayBlock* block,
                                BOOL horizontal, int32_t angle) {
  if (block && !isSlant(angle)) return ERR_INVALID_PARAMETER;
  const geometry::ShownSlant image(imagePerspective, horizontal, angle, horizontal ? imageHeight : imageWidth);
  return follow(
      block,
      [&](Place place, const BitmapDesc& overlay) {
        // These names are references into `place`, despite the const, so the additions below
        // change what is returned.
        const auto [along, across, length, lines] = horizontal ? std::tie(place.x, place.y, place.width, place.height)
                                                               : std::tie(place.y, place.x, place.height, place.width);
        const geometry::ShownSlant own(overlay.viewPerspective, horizontal, angle, lines);
        // One line of the overlay serves as reference: it must end up shifted as far as the
        // image's line beneath it. The overlay's own shear supplies part of that shift and the
        // origin the rest; if the image's line moves by 12 and the overlay's by 2, the origin
        // moves by 10.
        along += image[across + own.first()] - own[own.first()];
        length += slantOver(lines, angle);
        return place;
      },
      [&](OverlaySlot& slot, Place) { return geoShearBitmap(slot.bitmap, angle, horizontal, kClear); });
}

int32_t WINAPI geoRotateOverlays(OverlayBlock* block, int32_t angle, float centreX, float centreY, float newCentreX,
                                 float newCentreY) {
  const float dx = newCentreX - centreX;
  const float dy = newCentreY - centreY;
  // Written as a negated test so that NaN, which fails every comparison, is refused as well as a
  // move that is too far.
  if (block && !(std::abs(dx) < kFarthestMove && std::abs(dy) < kFarthestMove)) return ERR_INVALID_PARAMETER;
  return follow(
      block,
      [&](Place old, const BitmapDesc&) {
        FloatBounds bounds{};
        // The bounds get the rest of the full turn, the reverse of the angle that
        // geoRotateBitmapEx gets below.
        geoGetRotatedRectBounds(saturated(old.x), saturated(old.y), saturated(old.width), saturated(old.height),
                                centreX, centreY, kFullTurn - reducedAngle(angle), &bounds);
        return placeWithin({bounds.left + dx, bounds.top + dy, bounds.right + dx, bounds.bottom + dy});
      },
      [&](OverlaySlot& slot, Place) {
        // The region belongs to the unturned pixels. The pointer and the ready flag are cleared
        // along with it, so that neither outlives it.
        imgFreeBitmapRegion(std::exchange(slot.bitmap->region, nullptr));
        slot.flags &= ~OVL_REGION_READY;
        // The centre is given from the overlay's own corner: with the centre at 100 and the origin
        // at 80, it is 20.
        return geoRotateBitmapEx(slot.bitmap, angle, ROTATE_FIT_IMAGE | ROTATE_GIVEN_CENTRE, kClear, 0, 0,
                                 centreX - static_cast<float>(slot.originX),
                                 centreY - static_cast<float>(slot.originY));
      });
}

}  // namespace vexo
