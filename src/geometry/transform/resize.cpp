/*
 * Resizes bitmaps in place or into a bitmap that the caller provides. The calls check their
 * arguments and settle on a method, the pixels are resampled, and the region and overlays are then
 * scaled by the same change of size. In-place work goes through a new clone that replaces the
 * bitmap at the end, so the old size stays available for scaling the parts. Calls with a
 * destination leave alone any part that it shares with the source.
 */
#include "geometry/transform/resize.h"

#include "geometry/arithmetic.h"
#include "geometry/perspective.h"
#include "geometry/resize/methods.h"
#include "geometry/transform/draft.h"
#include "geometry/transform/follow.h"
#include "geometry/transform/perspective_change.h"
#include "kernel/bitmap/clone.h"
#include "kernel/descriptor/region.h"
#include "kernel/palette/palette.h"
#include "platform/guard.h"

namespace vexo {
namespace {

enum class Method { nearest, bilevel, average, cubic };

bool isFiltered(Method method) { return method == Method::average || method == Method::cubic; }

// Overlays are 1-bit pictures, which a filter could only dither.
uint32_t overlayFlags(Method method) { return method == Method::bilevel ? SIZE_BILEVEL : 0; }

// The bilevel flag wins if the picture has 1 bit per pixel, then averaging. The cubic method is
// taken only if a side grows: from 100 x 100, a target of 200 x 50 is cubic and one of 50 x 50 is
// averaged.
Method methodFor(uint32_t flags, const BitmapDesc& source, int32_t width, int32_t height) {
  if ((flags & SIZE_BILEVEL) && source.bitsPerPixel == 1) return Method::bilevel;
  if (flags & SIZE_AVERAGE) return Method::average;
  if (flags & SIZE_CUBIC) return width > source.width || height > source.height ? Method::cubic : Method::average;
  return Method::nearest;
}

// In place the bilevel method needs a gray palette. It then wins over averaging, but not over the cubic flag.
uint32_t inPlaceFlags(uint32_t flags, const BitmapDesc& bitmap) {
  const bool bilevel = (flags & SIZE_BILEVEL) && bitmap.bitsPerPixel == 1 && imgGetGrayKind(&bitmap) != GRAY_NONE;
  if (bilevel) flags &= ~SIZE_AVERAGE;
  // The bilevel flag has to go when the cubic one is set, since methodFor would let it win. On a
  // gray 1-bit bitmap, flags 0x3 become 0x1 and 0x5 become 0x4; without a gray palette 0x3 becomes
  // 0x2.
  return bilevel && !(flags & SIZE_CUBIC) ? flags : flags & ~SIZE_BILEVEL;
}

int32_t checkPair(const BitmapDesc* source, const BitmapDesc* target) {
  if (!isAllocated(source) || !isAllocated(target)) return ERR_NOT_ALLOCATED;
  if (checkDescriptor(source) != SUCCESS || checkDescriptor(target) != SUCCESS) return ERR_STRUCT_SIZE;
  const bool alike = source->bitsPerPixel == target->bitsPerPixel && source->colorOrder == target->colorOrder;
  return alike ? SUCCESS : ERR_INVALID_PARAMETER;
}

int32_t resamplePixels(const BitmapDesc& source, BitmapDesc& target, Method method) {
  return guarded([&] {
    if (method == Method::nearest) return resize::resampleNearest(source, target);
    if (method == Method::bilevel) return resize::resampleBilevel(source, target);
    return resize::resampleFiltered(source, target,
                                    method == Method::cubic ? resize::Filter::cubic : resize::Filter::average);
  });
}

// Brings the target's region and overlays from the size of `source` to its own. Those of `owner` are left alone.
int32_t bringPartsAlong(const BitmapDesc& source, const BitmapDesc& owner, BitmapDesc& target, Method method) {
  // Equal pointers mean a shared region, and scaling that would change the owner's as well. The
  // overlays are compared in the same way below.
  if (target.region != owner.region) {
    // Scaling starts from the size in the descriptor, but the target already has the new one. This
    // local descriptor joins the old size to the target's region.
    BitmapDesc atOldSize = source;
    atOldSize.region = target.region;
    if (const int32_t code = geoScaleRegionToSize(&atOldSize, target.width, target.height); code != SUCCESS) {
      return code;
    }
  }
  if (target.overlays == owner.overlays) return SUCCESS;
  return geoResizeOverlays(target.overlays, &source, &target, overlayFlags(method));
}

int32_t resample(const BitmapDesc* source, BitmapDesc* target, uint32_t structSize, Method method) {
  int32_t code = checkPair(source, target);
  if (code == SUCCESS && structSize != sizeof(BitmapDesc)) code = ERR_STRUCT_SIZE;
  if (code == SUCCESS) code = resamplePixels(*source, *target, method);
  // After the nearest and the bilevel method the region and overlays are left as they are.
  return code == SUCCESS && isFiltered(method) ? bringPartsAlong(*source, *source, *target, method) : code;
}

int32_t resizeInPlace(BitmapDesc& bitmap, int32_t width, int32_t height, Method method) {
  OwnedBitmap resized(CLONE_ALLOCATE);
  int32_t code = geoCloneBitmapDesc(resized.get(), &bitmap, sizeof(BitmapDesc), width, height, bitmap.bitsPerPixel,
                                    CLONE_ALLOCATE);
  // The pixels are resampled before anything that belongs to the bitmap is touched, so a failure
  // here only drops the clone.
  if (code == SUCCESS) code = resamplePixels(bitmap, *resized, method);
  if (code != SUCCESS) return code;
  // Both steps read the old size from `bitmap`, so the replacement must come after them.
  code = geometry::changeWithOverlays(
      bitmap,
      [&](OverlayBlock* overlays) { return geoResizeOverlays(overlays, &bitmap, resized.get(), overlayFlags(method)); },
      [&] { return geoScaleRegionToSize(&bitmap, width, height); });
  if (code == SUCCESS) resized.replace(bitmap);
  return code;
}

}  // namespace

int32_t WINAPI geoResizeBitmap(BitmapDesc* bitmap, int32_t width, int32_t height, uint32_t flags) {
  if (const int32_t code = checkAllocated(bitmap, ERR_INVALID_PARAMETER); code != SUCCESS) return code;
  if (width == bitmap->width && height == bitmap->height) return SUCCESS;
  // Changes width and height themselves, and must come before methodFor, which compares them with
  // the old size. From 100 x 50, a request for 200 x 0 becomes 200 x 100.
  if (!geoDeriveSize(&width, &height, bitmap->width, bitmap->height)) return ERR_INVALID_PARAMETER;
  return resizeInPlace(*bitmap, width, height, methodFor(inPlaceFlags(flags, *bitmap), *bitmap, width, height));
}

int32_t WINAPI geoResizeAverage(BitmapDesc* bitmap, int32_t width, int32_t height) {
  // Unlike geoResizeBitmap, this neither completes a side of 0 nor returns early when the size
  // stays the same.
  const int32_t code = checkAllocated(bitmap);
  return code == SUCCESS ? resizeInPlace(*bitmap, width, height, Method::average) : code;
}

int32_t WINAPI geoResizeCubic(BitmapDesc* bitmap, int32_t width, int32_t height) {
  const int32_t code = checkAllocated(bitmap, ERR_INVALID_PARAMETER);
  // The method is fixed, so shrinking does not switch to averaging here as it does with
  // SIZE_CUBIC.
  return code == SUCCESS ? resizeInPlace(*bitmap, width, height, Method::cubic) : code;
}

int32_t WINAPI geoResizeIntoBitmap(const BitmapDesc* source, BitmapDesc* destination, uint32_t flags) {
  if (!source || !destination) return ERR_INVALID_PARAMETER;
  if (checkDescriptor(source) != SUCCESS || checkDescriptor(destination) != SUCCESS) return ERR_STRUCT_SIZE;
  int32_t code = checkPair(source, destination);
  if (code != SUCCESS) return code;

  const BitmapDesc* oriented = source;
  OwnedBitmap turned;
  if (!differOnlyInRowOrder(source->viewPerspective, destination->viewPerspective)) {
    // The turned copy serves only as a source of pixels. Its parts are cleared in a local
    // descriptor, so that CLONE_ALL does not copy them and the caller's source stays untouched.
    BitmapDesc pixels = *source;
    pixels.region = nullptr;
    pixels.overlays = nullptr;
    code = geoChangePerspective(turned.get(), &pixels, sizeof(BitmapDesc), destination->viewPerspective, CLONE_ALL);
    if (code != SUCCESS) return code;
    oriented = turned.get();
  }
  // The size has to be that of the turned copy. A 300 x 200 source turned to 200 x 300 for a
  // target of 200 x 300 does not grow, though its height would seem to when compared with the
  // original.
  const Method method = methodFor(flags, *oriented, destination->width, destination->height);
  code = resamplePixels(*oriented, *destination, method);
  // The turned copy gives the old size in the destination's layout, while the original source
  // tells which parts are shared.
  return code == SUCCESS ? bringPartsAlong(*oriented, *source, *destination, method) : code;
}

int32_t WINAPI geoResampleBitmap(const BitmapDesc* source, BitmapDesc* destination, uint32_t flags) {
  if (!source || !destination) return ERR_NOT_ALLOCATED;
  // This call has no size argument, so the destination's own size field is put to the test that
  // the other two apply to theirs.
  return resample(source, destination, destination->size,
                  methodFor(flags, *source, destination->width, destination->height));
}

int32_t WINAPI geoResampleAverage(const BitmapDesc* source, BitmapDesc* destination, uint32_t structSize) {
  return resample(source, destination, structSize, Method::average);
}

int32_t WINAPI geoResampleCubic(const BitmapDesc* source, BitmapDesc* destination, uint32_t structSize) {
  return resample(source, destination, structSize, Method::cubic);
}

int32_t WINAPI geoScaleRegionToSize(BitmapDesc* bitmap, int32_t width, int32_t height) {
  const auto scaleToSize = regionHooks().scaleToSize;
  // An empty hook counts as success, so that resizing goes on with the region unscaled.
  return scaleToSize ? scaleToSize(bitmap, width, height) : SUCCESS;
}

}  // namespace vexo
