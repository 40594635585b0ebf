/*
 * Makes one bitmap descriptor out of another and copies pixels between bitmaps. geoCloneBitmapDesc
 * sets up geometry, inherited flags and optional storage, then copies or shares the palette,
 * region and overlays as the CLONE_ flags say. The duplicates add a pixel copy to that. Work in
 * progress sits in an OwnedBitmap, so that an early return frees what the clone owns, and the
 * caller's descriptor is written only once everything has succeeded. What that descriptor held
 * before is overwritten, not freed.
 */
#include "kernel/bitmap/clone.h"

#include <algorithm>

#include "kernel/base/progress.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/bitmap/overlay_block.h"
#include "kernel/descriptor/bit_range.h"
#include "kernel/descriptor/region.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/palette.h"
#include "kernel/pixels/rows.h"
#include "kernel/pixels/runs.h"
#include "platform/guard.h"

namespace vexo {
namespace {

constexpr uint32_t kInheritedFlags = BMF_REGION_NOCLIP | BMF_COMPRESSED | BMF_SUPER_COMPRESSED | BMF_DISK | BMF_SIGNED;

// The compression flags are tested before BMF_DISK, so a source with both BMF_COMPRESSED and
// BMF_DISK gives run-length storage in memory. A tiled source has no case of its own: it asks for
// disk or conventional memory, and imgAllocateBitmap may choose tiles again.
uint32_t kindLike(const BitmapDesc& source) {
  if (source.flags & BMF_COMPRESSED) return MEM_COMPRESSED | MEM_CONVENTIONAL;
  if (source.flags & BMF_SUPER_COMPRESSED) return MEM_SUPER_COMPRESSED;
  return source.flags & BMF_DISK ? MEM_DISK : MEM_CONVENTIONAL;
}

// The copy is clipped to the source's rectangle, whatever size the clone has.
int32_t copyRegion(BitmapDesc& clone, const BitmapDesc& source) {
  const auto copyToBitmap = regionHooks().copyToBitmap;
  // Without a hook the clone simply gets no region, which counts as success.
  if (!copyToBitmap || !source.region) return SUCCESS;
  BitmapDesc sameSize = source;
  // The hook must not find the source's own region in the descriptor that it fills.
  sameSize.region = nullptr;
  const int32_t code = copyToBitmap(&sameSize, &source, 0, 0);
  // Only the new region is taken over. The rest of sameSize still points at the source's data and
  // must not be freed.
  if (code == SUCCESS) clone.region = sameSize.region;
  return code;
}

// Pointers for parts outside the flags are shared, and the clone's OwnedBitmap was given the same
// flags, so it will not free them. Overlays are copied last and only if the region went well;
// geoCopyOverlays nulls its output before it can fail, so no shared pointer is left to be freed by
// mistake.
int32_t takeParts(BitmapDesc& clone, const BitmapDesc& source, uint32_t flags) {
  if (!(flags & CLONE_PALETTE)) clone.palette = source.palette;
  if (!(flags & CLONE_REGION)) clone.region = source.region;
  if (!(flags & CLONE_OVERLAYS)) clone.overlays = source.overlays;

  if ((flags & CLONE_PALETTE) && imgCopyBitmapPalette(&clone, &source) != SUCCESS) return ERR_NO_MEMORY;
  clone.colors = source.colors;
  imgCopyColorFields(&clone, &source);
  const int32_t code = flags & CLONE_REGION ? copyRegion(clone, source) : SUCCESS;
  return code == SUCCESS && (flags & CLONE_OVERLAYS) ? geoCopyOverlays(&clone.overlays, source.overlays) : code;
}

// The bit range is carried over only between gray bitmaps of equal depth. A 16-bit gray source
// cloned to 8 bits keeps the range that the clone already has.
int32_t takeGrayRange(BitmapDesc& clone, const BitmapDesc& source) {
  const bool sameGray = source.colorOrder == PIXORDER_GRAY && clone.bitsPerPixel == source.bitsPerPixel;
  return sameGray ? clrCopyBitRange(&clone, &source) : SUCCESS;
}

// One record, made for the source's width, serves each row in turn, so the rows pass from bitmap
// to bitmap as runs.
int32_t copyAsRuns(BitmapDesc& destination, const BitmapDesc& source, Progress& progress) {
  RunBuffer record(source.width);
  return progress.run([&](uint32_t row) {
    const int32_t code = imgGetRowsAsRuns(&source, nullptr, record.get(), row, 1);
    return code == SUCCESS ? imgPutRowsFromRuns(&destination, nullptr, record.get(), row, 1) : code;
  });
}

int32_t copyAsRows(BitmapDesc& destination, const BitmapDesc& source, Progress& progress) {
  RowReader reader(source);
  RowWriter writer(destination);
  return progress.run([&](uint32_t row) {
    const uint8_t* pixels = reader.read(row);
    // A null row means that reading failed; the reader holds the reason.
    return pixels ? writer.write(row, pixels) : reader.error();
  });
}

// `allocate` completes a clone that was made with the flags.
template <class Allocate>
int32_t duplicate(BitmapDesc* destination, const BitmapDesc* source, uint32_t structSize, uint32_t flags,
                  Allocate allocate) {
  if (!destination || !isAllocated(source)) return ERR_INVALID_PARAMETER;
  if (destination == source) return SUCCESS;
  // Both callers ask for copies of all three parts, so this may own everything: nothing in it is
  // shared with the source.
  OwnedBitmap copy;
  int32_t code =
      geoCloneBitmapDesc(copy.get(), source, structSize, source->width, source->height, source->bitsPerPixel, flags);
  if (code == SUCCESS) code = allocate(*copy);
  if (code == SUCCESS) code = geoCopyBitmapPixels(copy.get(), source);
  if (code == SUCCESS) *destination = copy.release();
  return code;
}

}  // namespace

// After release() this runs on an empty descriptor, so handing the bitmap on and then leaving the
// scope is the normal way out.
OwnedBitmap::~OwnedBitmap() {
  geoReleaseBitmapParts(&bitmap_, owned_);
  clrFreeLut(&bitmap_);  // which a descriptor may have before it has pixels
}

void OwnedBitmap::replace(BitmapDesc& source) {
  // A part that this one has exchanged for another meanwhile is left to the source to free.
  uint32_t sourceOwns = CLONE_ALLOCATE;
  // An equal pointer means that the part is shared and lives on in this bitmap. If the operation
  // gave this one a new palette, the pointers differ and the source's old palette is freed.
  if (source.palette != bitmap_.palette) sourceOwns |= CLONE_PALETTE;
  if (source.region != bitmap_.region) sourceOwns |= CLONE_REGION;
  if (source.overlays != bitmap_.overlays) sourceOwns |= CLONE_OVERLAYS;
  geoReleaseBitmapParts(&source, sourceOwns);
  // release() empties this object, so its destructor cannot free what `source` has just received.
  source = release();
}

int32_t WINAPI geoCloneBitmapDesc(BitmapDesc* destination, const BitmapDesc* source, uint32_t structSize, int32_t width,
                                  int32_t height, int32_t bitsPerPixel, uint32_t flags) {
  if (!destination) return ERR_NOT_ALLOCATED;
  if (const int32_t code = checkAllocated(source); code != SUCCESS) return code;
  if (structSize != sizeof(BitmapDesc)) return ERR_STRUCT_SIZE;
  if (width <= 0 || height <= 0 || destination == source) return ERR_INVALID_PARAMETER;

  // Given the flags so that a failure below frees the copied parts but leaves the shared ones to
  // the source.
  OwnedBitmap clone(flags);
  int32_t code = imgInitBitmapDesc(clone.get(), structSize, width, height, bitsPerPixel);
  if (code != SUCCESS) return code;
  clone->flags = source->flags & kInheritedFlags;
  clone->viewPerspective = source->viewPerspective;
  clone->xResolution = source->xResolution;
  clone->yResolution = source->yResolution;
  clone->colorOrder = source->colorOrder;

  // The new storage has the clone's geometry, which may differ from the source's, so no pixels are
  // copied here.
  if (flags & CLONE_ALLOCATE) code = imgAllocateBitmap(clone.get(), kindLike(*source));
  if (code == SUCCESS) code = takeParts(*clone, *source, flags);
  if (code == SUCCESS && (flags & CLONE_ALLOCATE)) code = takeGrayRange(*clone, *source);
  if (code != SUCCESS) return code;
  // A clone without storage may have no LUT yet, so both sides are checked.
  if (source->paintLut && clone->paintLut) std::copy_n(source->paintLut, kPaintLutSize, clone->paintLut);
  *destination = clone.release();
  return SUCCESS;
}

// The three pointers move to a temporary descriptor, which leaves the bitmap without them whether
// they were owned or shared. Those that the flags name are freed through the temporary; the others
// are just dropped, since the source still uses them.
int32_t WINAPI geoReleaseBitmapParts(BitmapDesc* bitmap, uint32_t flags) {
  if (!bitmap) return ERR_INVALID_PARAMETER;
  BitmapDesc parts;
  std::swap(parts.palette, bitmap->palette);
  std::swap(parts.region, bitmap->region);
  std::swap(parts.overlays, bitmap->overlays);
  if (!(flags & CLONE_PALETTE)) parts.palette = nullptr;
  if (!(flags & CLONE_REGION)) parts.region = nullptr;
  if (!(flags & CLONE_OVERLAYS)) parts.overlays = nullptr;
  imgFreeBitmap(&parts);
  // The parts are gone from the bitmap by now, so this cannot reach a shared one. Without the flag
  // its pixels stay.
  if (flags & CLONE_ALLOCATE) imgFreeBitmap(bitmap);
  return SUCCESS;
}

// A null destination turns the call into a check of the source and the size. After a copy only one
// of the two descriptors may be freed.
int32_t WINAPI geoCopyBitmapDesc(BitmapDesc* destination, const BitmapDesc* source, uint32_t structSize) {
  if (checkDescriptor(source) != SUCCESS || structSize != sizeof(BitmapDesc)) return ERR_STRUCT_SIZE;
  if (destination) *destination = *source;
  return SUCCESS;
}

int32_t WINAPI geoCopyBitmapPixels(BitmapDesc* destination, const BitmapDesc* source) {
  if (!isAllocated(destination) || !isAllocated(source)) return ERR_NOT_ALLOCATED;
  if (destination == source) return SUCCESS;
  if (checkDescriptor(source) != SUCCESS || checkDescriptor(destination) != SUCCESS) return ERR_STRUCT_SIZE;
  if (destination->width != source->width || destination->height != source->height ||
      destination->bitsPerPixel != source->bitsPerPixel) {
    return ERR_INVALID_PARAMETER;
  }
  Progress progress = Progress::ofCopy(source->height);
  // Runs are passed on only if both sides store them. If just one side does, the copy goes through
  // plain rows.
  const auto copy = destination->flags & source->flags & BMF_COMPRESSED ? copyAsRuns : copyAsRows;
  return guarded([&] { return copy(*destination, *source, progress); });
}

int32_t WINAPI geoDuplicateBitmap(BitmapDesc* destination, const BitmapDesc* source, uint32_t structSize) {
  // CLONE_ALL already includes the storage, so nothing remains to be allocated.
  return duplicate(destination, source, structSize, CLONE_ALL, [](BitmapDesc&) { return SUCCESS; });
}

int32_t WINAPI geoDuplicateBitmapToKind(BitmapDesc* destination, const BitmapDesc* source, uint32_t memoryKind,
                                        uint32_t structSize) {
  return duplicate(destination, source, structSize, CLONE_PARTS, [&](BitmapDesc& copy) {
    // geoCloneBitmapDesc takes the gray range only together with CLONE_ALLOCATE, which CLONE_PARTS
    // lacks, so it is done here.
    const int32_t code = takeGrayRange(copy, *source);
    return code == SUCCESS ? imgAllocateBitmap(&copy, memoryKind) : code;
  });
}

}  // namespace vexo
