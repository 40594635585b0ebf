/*
 * Writes one colour, or zero bytes, over the pixels that a bitmap's region covers, and paints a
 * region as a 1-bit image. The public functions check their descriptors and then do the work
 * inside `guarded`. A fill prepares one row of the colour up front and puts that same row through
 * the region's runs, row after row. The mask painter writes whole rows instead, black first and
 * then white over the runs.
 */
#include "geometry/region/fill.h"

#include <optional>
#include <vector>

#include "geometry/region/record.h"
#include "kernel/base/progress.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/bitmap/clone.h"
#include "kernel/pixels/pixel.h"
#include "kernel/pixels/rows.h"

namespace vexo {
namespace {

// Without a colour the pixels become zero.
int32_t fillRegion(BitmapDesc& bitmap, std::optional<uint32_t> color) {
  RECT bounds{};
  uint32_t mostCoordinates = 0;
  int32_t code = imgGetRegionBounds(&bitmap, nullptr, &bounds, TRUE);
  if (code == SUCCESS) code = imgGetMaxRowRunSize(&bitmap, &mostCoordinates);
  if (code != SUCCESS || isEmptyRect(bounds)) return code;

  std::vector<int32_t> runs(mostCoordinates);
  std::vector<uint8_t> pixels(bitmap.bytesPerLine);
  std::vector<uint8_t> work(bitmap.bytesPerLine);
  // A new vector starts out zeroed, so without a colour `pixels` already holds the row that a
  // clear needs.
  if (color) code = imgFillColorRow(&bitmap, *color, pixels.data(), bitmap.width);
  if (code != SUCCESS) return code;

  const StorageLock lock(bitmap);
  const auto fillRow = [&](uint32_t index) {
    // Progress counts from 0, the region from its top: with a top of 5, index 0 is row 5.
    const auto row = static_cast<int32_t>(bounds.top + index);
    uint32_t count = 0;
    const int32_t found = imgGetRegionRowRuns(&bitmap, row, runs.data(), &count);
    return found == SUCCESS ? imgPutRowInRuns(&bitmap, pixels.data(), row, 0, runs.data(), count, work.data()) : found;
  };

  // Only a disk file is slow enough to report every row.
  const uint32_t rows = bounds.bottom - bounds.top;
  if (bitmap.flags & BMF_DISK) return Progress(rows).run(fillRow);
  return Progress(1).run([&](uint32_t) {
    // Progress sees a single step here, so the loop itself must stop at the first row that fails.
    for (uint32_t index = 0; index < rows && code == SUCCESS; ++index) code = fillRow(index);
    return code;
  });
}

int32_t paintMask(BitmapDesc& mask, const BitmapRegion* region) {
  const std::vector<uint8_t> white(mask.bytesPerLine, UINT8_MAX);
  // Stands in for a missing region, which makes the whole mask white.
  const RegionRun wholeRow{0, mask.width};
  RowWriter writer(mask);
  for (int32_t y = 0; y < mask.height; ++y) {
    uint8_t* row = writer.start(y);
    std::fill_n(row, mask.bytesPerLine, 0);
    for (const RegionRun run : region ? runsOf(*region, y) : std::span(&wholeRow, 1)) {
      // A run may reach past the bitmap: -3 to 5 in a mask 4 wide paints columns 0 to 4, and one
      // wholly outside paints nothing.
      const int32_t start = std::max(run.start, 0);
      const int32_t end = std::min(run.end, mask.width);
      if (start < end) copyPixels(row, start, white.data(), start, end - start, 1);
    }
    if (const int32_t code = writer.commit(); code != SUCCESS) return code;
  }
  return SUCCESS;
}

}  // namespace

int32_t WINAPI geoFillBitmap(BitmapDesc* bitmap, uint32_t color) {
  if (const int32_t code = checkAllocated(bitmap, ERR_INVALID_PARAMETER); code != SUCCESS) return code;
  if (bitmap->flags & BMF_SIGNED) return ERR_SIGNED_DATA;
  return guarded([&] { return fillRegion(*bitmap, color); });
}

int32_t WINAPI geoClearBitmap(BitmapDesc* bitmap) {
  if (const int32_t code = checkAllocated(bitmap, ERR_INVALID_PARAMETER); code != SUCCESS) return code;
  return guarded([&] { return fillRegion(*bitmap, std::nullopt); });
}

int32_t WINAPI rgnCreateMaskBitmap(const BitmapDesc* bitmap, BitmapDesc* out, uint32_t structSize) {
  // Writing the mask over its own source would lose the source's descriptor.
  if (!out || out == bitmap) return ERR_INVALID_PARAMETER;
  if (const int32_t code = checkDescriptor(bitmap); code != SUCCESS) return code;
  OwnedBitmap mask;
  int32_t code = imgCreateBitmap(mask.get(), structSize, MEM_CONVENTIONAL, bitmap->width, bitmap->height, 1,
                                 PIXORDER_RGB, nullptr, bitmap->viewPerspective, nullptr, 0);
  if (code == SUCCESS) code = guarded([&] { return paintMask(*mask, bitmap->region); });
  // `out` is assigned after the painting succeeded, so a failure leaves it as the caller had it.
  if (code == SUCCESS) *out = mask.release();
  return code;
}

}  // namespace vexo
