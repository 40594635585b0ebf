/*
 * Turns a bitmap's region into an HRGN or a monochrome mask in the caller's coordinates, and keeps
 * both in the BitmapRegion for later requests. For an HRGN, bands of equal rows become rectangles
 * that are mapped, sorted and handed to GDI in lists short enough for it. rgnGetHrgn serves the
 * cached handle, and rgnCopyHrgn and rgnGetRegionData build on it. A cached object is stored with
 * the transform and perspective it was made for, and fits a later request that differs from them
 * in the offsets alone.
 */
#include "geometry/region/gdi_output.h"

#include <cstring>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "geometry/arithmetic.h"
#include "geometry/region/bitmap_region.h"
#include "geometry/region/mapping.h"
#include "geometry/region/record.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

using Rects = std::span<const RECT>;

constexpr size_t kMostRectsAtOnce = 4000;  // that GDI is sure to take
// The header is 32 bytes and a RECT 16, so the header fills exactly two elements at the front of a
// vector of RECTs.
constexpr size_t kHeaderRects = sizeof(RGNDATAHEADER) / sizeof(RECT);

// ExtCreateRegion wants the header and the rectangles in one block, which the vector of RECTs
// provides with the right alignment.
OwnedHrgn rgnCreateChunkRegion(Rects rects) {
  RGNDATAHEADER header{sizeof header, RDH_RECTANGLES, static_cast<DWORD>(rects.size()),
                       static_cast<DWORD>(rects.size_bytes())};
  std::vector<RECT> data(kHeaderRects);
  data.insert(data.end(), rects.begin(), rects.end());
  for (const RECT& rect : rects) header.rcBound = enclosingRect(header.rcBound, rect);
  // Copied in last, when `rcBound` has grown to cover the whole list.
  std::memcpy(data.data(), &header, sizeof header);
  return OwnedHrgn(ExtCreateRegion(nullptr, data.size() * sizeof(RECT), reinterpret_cast<const RGNDATA*>(data.data())));
}

// A list that is too long is made in halves. `limit` comes down whenever GDI refuses one.
OwnedHrgn rgnRectsToHrgn(Rects rects, size_t& limit) {
  if (rects.size() <= limit) {
    if (OwnedHrgn whole = rgnCreateChunkRegion(rects)) return whole;
    // A single rectangle cannot be halved, so its refusal ends the recursion.
    if (rects.size() < 2) return nullptr;
    // `limit` is shared by the whole recursion, so the other half does not repeat sizes that
    // failed. A refused list of 4000 lowers it to 2000, and both halves are tried whole. A refused
    // list of 10 lowers it to 10 at most, and its halves of 5 are tried.
    limit = std::min(limit / 2, rects.size());
  }
  OwnedHrgn first = rgnRectsToHrgn(rects.first(rects.size() / 2), limit);
  // When the first half fails the second is not tried and stays null, so the next test covers
  // both.
  const OwnedHrgn second = first ? rgnRectsToHrgn(rects.subspan(rects.size() / 2), limit) : nullptr;
  if (!second || CombineRgn(first.get(), first.get(), second.get(), RGN_OR) == ERROR) return nullptr;
  return first;
}

// The result is at least 1, so the caller's loop always moves on. Rows 10 to 14 with the same runs
// give 5, and each run then becomes one rectangle five rows high.
int32_t rgnCountEqualRows(const BitmapRegion& region, int32_t first) {
  int32_t end = first + 1;
  while (end < region.bounds.bottom && std::ranges::equal(runsOf(region, first), runsOf(region, end))) ++end;
  return end - first;
}

void rgnAddRowRects(std::vector<RECT>& rects, const BitmapDesc& bitmap, const RegionTransform* transform, int32_t row,
                    int32_t height) {
  for (const RegionRun run : runsOf(*bitmap.region, row)) {
    RECT rect{run.start, row, run.end, row + height};
    // Scaling down can leave nothing of a rectangle: at a quarter, columns 1 to 2 round up to 1
    // and 1.
    if (rgnMapRectToTransform(&bitmap, transform, &rect) == SUCCESS && !isEmptyRect(rect)) rects.push_back(rect);
  }
}

// Equal rows make one band of rectangles.
OwnedHrgn rgnBuildHrgn(const BitmapDesc& bitmap, const RegionTransform* transform) {
  const BitmapRegion& region = *bitmap.region;
  std::vector<RECT> rects;
  for (int32_t row = region.bounds.top; row < region.bounds.bottom;) {
    const int32_t height = rgnCountEqualRows(region, row);
    rgnAddRowRects(rects, bitmap, transform, row, height);
    row += height;
  }
  // A change of perspective can flip or turn the bands, so their order in the region says nothing
  // about their order here. They are sorted by top, then left.
  std::ranges::sort(rects,
                    [](const RECT& a, const RECT& b) { return std::tie(a.top, a.left) < std::tie(b.top, b.left); });
  size_t limit = kMostRectsAtOnce;
  return rgnRectsToHrgn(rects, limit);
}

// `a` is taken by value, so levelling its offsets does not touch the caller's transform.
bool differsOnlyInOffsets(RegionTransform a, const RegionTransform& b) {
  a.xOffset = b.xOffset;
  a.yOffset = b.yOffset;
  return a == b;
}

// Moves the cached one to the key's offsets.
bool rgnIsHrgnCacheValid(BitmapRegion& region, const BitmapDesc& bitmap, const RegionTransform& key) {
  const RegionTransform& built = region.hrgnTransform;
  if (!region.hrgnCache || region.hrgnPerspective != bitmap.viewPerspective || !differsOnlyInOffsets(built, key)) {
    return false;
  }
  // `built` refers to the transform inside the region, so both shifts are taken before the key is
  // stored there. A handle made for offset 10 and wanted at 25 moves by 15.
  const int32_t dx = saturated(int64_t{key.xOffset} - built.xOffset);
  const int32_t dy = saturated(int64_t{key.yOffset} - built.yOffset);
  // A handle that GDI would not move counts as stale and is built anew.
  if (OffsetRgn(region.hrgnCache, dx, dy) == ERROR) return false;
  region.hrgnTransform = key;
  return true;
}

// The bitmap must have a region. The new handle is finished before the old one is deleted, so a
// failed build leaves the cache as it was.
int32_t refreshHrgnCache(const BitmapDesc& bitmap, const RegionTransform* transform) {
  BitmapRegion& region = *bitmap.region;
  // A null transform is stored as the identity, so that later requests can be compared with it.
  const RegionTransform key = rgnTransformOrIdentity(bitmap, transform);
  if (rgnIsHrgnCacheValid(region, bitmap, key)) return SUCCESS;
  OwnedHrgn built = rgnBuildHrgn(bitmap, transform);
  if (!built) return ERR_NO_MEMORY;
  rgnDeleteHrgnCache(&region);
  region.hrgnCache = built.release();
  region.hrgnTransform = key;
  region.hrgnPerspective = bitmap.viewPerspective;
  return SUCCESS;
}

// Bit 0 of the result is the left column of `box`, not column 0. An empty box still gives a bitmap
// of at least one pixel, with all bits clear, because the sizes are raised to 1.
HBITMAP drawMask(const BitmapRegion& region, const RECT& box) {
  const int64_t width = std::max<int64_t>(int64_t{box.right} - box.left, 1);
  const int64_t height = std::max<int64_t>(int64_t{box.bottom} - box.top, 1);
  if (!imageLayout(width, height, 1)) return nullptr;
  // CreateBitmap expects rows padded to whole words: 17 pixels take 3 bytes and get a stride of 4.
  const auto stride = static_cast<size_t>(roundUp(packedBytes(width, 1), sizeof(WORD)));
  std::vector<uint8_t> bits(stride * height);
  for (int32_t y = box.top; y < box.bottom; ++y) {
    for (const RegionRun run : runsOf(region, y)) {
      // Runs are cut to the box, since `bits` has room for nothing else.
      for (LONG x = std::max<LONG>(run.start, box.left); x < std::min<LONG>(run.end, box.right); ++x) {
        setSample(&bits[stride * (y - box.top)], x - box.left, 1, 1);
      }
    }
  }
  return CreateBitmap(saturated(width), saturated(height), 1, 1, bits.data());
}

}  // namespace

HRGN WINAPI rgnCopyGdiRegion(HRGN source) {
  // CombineRgn needs a destination that exists already, so an empty region is made for it to
  // overwrite.
  OwnedHrgn copy(source ? CreateRectRgn(0, 0, 0, 0) : nullptr);
  return copy && CombineRgn(copy.get(), source, nullptr, RGN_COPY) != ERROR ? copy.release() : nullptr;
}

int32_t WINAPI rgnGetHrgn(BitmapDesc* bitmap, const RegionTransform* transform, HRGN* out, uint32_t* mustDelete) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NOT_ALLOCATED); code != SUCCESS) return code;
  if (!out || !mustDelete) return ERR_INVALID_PARAMETER;
  *out = nullptr;
  *mustDelete = FALSE;
  RECT bounds{};
  if (const int32_t code = rgnGetRegionBounds(bitmap, transform, &bounds); code != SUCCESS) return code;
  // There is no record to cache in here, so the mapped bounds become a new handle that belongs to
  // the caller.
  if (!bitmap->region) {
    *out = CreateRectRgnIndirect(&bounds);
    *mustDelete = *out != nullptr;
    return *out ? SUCCESS : ERR_NO_MEMORY;
  }
  const int32_t code = guarded([&] { return refreshHrgnCache(*bitmap, transform); });
  if (code == SUCCESS) *out = bitmap->region->hrgnCache;
  return code;
}

int32_t WINAPI rgnCopyHrgn(BitmapDesc* bitmap, const RegionTransform* transform, HRGN* out) {
  if (!out) return ERR_INVALID_PARAMETER;
  if (!bitmap) return ERR_NULL_BITMAP;
  uint32_t isOwn = FALSE;
  if (const int32_t code = rgnGetHrgn(bitmap, transform, out, &isOwn); code != SUCCESS) return code;
  // The cached handle still belongs to the region, so a caller who is going to delete the result
  // gets a duplicate. A handle made just for this call is passed on as it is.
  if (!isOwn) *out = rgnCopyGdiRegion(*out);
  return *out ? SUCCESS : ERR_NO_MEMORY;
}

int32_t WINAPI rgnGetRegionData(const BitmapDesc* bitmap, const RegionTransform* transform, int32_t size,
                                RGNDATA* buffer) {
  if (size < 0) return ERR_INVALID_PARAMETER;
  if (const int32_t code = checkDescriptor(bitmap, ERR_NULL_BITMAP); code != SUCCESS) return code;
  if (!bitmap->region) return 0;
  // rgnGetHrgn wants a bitmap that is not const. The copied descriptor points to the same region,
  // so the cache it fills is the original's, and with a region present there is no handle to
  // delete here.
  BitmapDesc sharing = *bitmap;
  HRGN cached = nullptr;
  uint32_t mustDelete = FALSE;
  if (const int32_t code = rgnGetHrgn(&sharing, transform, &cached, &mustDelete); code != SUCCESS) return code;
  // Given a null buffer, GetRegionData returns the size that it needs.
  const auto bytes = static_cast<int32_t>(GetRegionData(cached, size, size > 0 ? buffer : nullptr));
  return bytes > 0 ? bytes : ERR_NO_MEMORY;
}

BOOL WINAPI rgnIsMaskCacheValid(BitmapRegion* region, const BitmapDesc* bitmap, const RegionTransform* transform) {
  if (!region || !bitmap || !region->maskCache || region->maskPerspective != bitmap->viewPerspective) return FALSE;
  const RegionTransform key = rgnTransformOrIdentity(*bitmap, transform);
  if (!differsOnlyInOffsets(region->maskTransform, key)) return FALSE;
  // The mask is drawn relative to the corner of its box, so new offsets leave its pixels right and
  // just the key is updated.
  region->maskTransform = key;
  return TRUE;
}

int32_t WINAPI rgnBuildMaskCache(BitmapDesc* bitmap, const RegionTransform* transform) {
  if (!bitmap) return ERR_NOT_ALLOCATED;
  if (!bitmap->region) return ERR_INVALID_PARAMETER;
  BitmapRegion& region = *bitmap->region;
  BitmapRegion* copy = nullptr;
  // Mapping works in place, so it is done on a duplicate and the bitmap's region keeps its stored
  // coordinates.
  int32_t code = rgnDuplicate(&copy, &region);
  const RegionPtr mapped(copy);
  RECT box{};
  if (code == SUCCESS) code = rgnMapToTransform(bitmap, transform, mapped.get());
  if (code == SUCCESS) code = rgnGetRegionBounds(bitmap, transform, &box);
  if (code != SUCCESS) return code;

  HBITMAP mask = guarded(HBITMAP{}, [&] { return drawMask(*mapped, box); });
  if (!mask) return ERR_NO_MEMORY;
  // The old mask is dropped once the new one exists. Until then a failure leaves the cache and its
  // key untouched.
  rgnDeleteMaskCache(&region);
  region.maskCache = mask;
  region.maskTransform = rgnTransformOrIdentity(*bitmap, transform);
  region.maskPerspective = bitmap->viewPerspective;
  return SUCCESS;
}

}  // namespace vexo
