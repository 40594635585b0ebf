#include <algorithm>
#include <vector>

#include "geometry/transform/buffers.h"
#include "geometry/transform/reorder.h"
#include "kernel/base/progress.h"
#include "kernel/descriptor/region.h"
#include "kernel/pixels/rows.h"
#include "kernel/pixels/runs.h"

namespace vexo::geometry {
namespace {

class PlainRows {
 public:
  explicit PlainRows(BitmapDesc& bitmap)
      : bitmap_(bitmap), upper_(bitmap), lower_(bitmap), held_(bitmap.bytesPerLine) {}

  int32_t mirror(uint32_t row) {
    uint8_t* pixels = upper_.edit(row);
    if (!pixels) return upper_.error();
    geoMirrorRow(pixels, bitmap_.width, bitmap_.bitsPerPixel);
    return upper_.commit();
  }

  int32_t exchange(uint32_t row, uint32_t otherRow, bool mirrored) {
    uint8_t* one = upper_.edit(row);
    if (!one) return upper_.error();
    uint8_t* other = lower_.edit(otherRow);
    if (!other) return lower_.error();
    std::copy_n(one, held_.size(), held_.data());
    std::copy_n(other, held_.size(), one);
    std::ranges::copy(held_, other);
    if (mirrored) {
      for (uint8_t* pixels : {one, other}) geoMirrorRow(pixels, bitmap_.width, bitmap_.bitsPerPixel);
    }
    const int32_t code = upper_.commit();
    return code == SUCCESS ? lower_.commit() : code;
  }

 private:
  const BitmapDesc& bitmap_;
  RowWriter upper_;
  RowWriter lower_;
  std::vector<uint8_t> held_;
};

// Runs are never expanded, and they change rows without moving.
class RunRows {
 public:
  explicit RunRows(BitmapDesc& bitmap) : bitmap_(bitmap) {}

  int32_t mirror(uint32_t row) { return imgReverseCompressedRow(&bitmap_, row); }

  int32_t exchange(uint32_t row, uint32_t otherRow, bool mirrored) {
    swapStoredRuns(bitmap_, row, otherRow);
    if (!mirrored) return SUCCESS;
    const int32_t code = mirror(row);
    return code == SUCCESS ? mirror(otherRow) : code;
  }

 private:
  BitmapDesc& bitmap_;
};

template <class Rows>
int32_t reverseInPlace(BitmapDesc& bitmap, Reversal reversal, Percents percents) {
  Rows rows(bitmap);
  const uint32_t height = bitmap.height;
  if (reversal == Reversal::eachRow) {
    return Progress(height, percents.first, percents.last).run([&](uint32_t row) { return rows.mirror(row); });
  }
  const bool mirrored = reversal == Reversal::both;
  return Progress((mirrored ? height + 1 : height) / 2, percents.first, percents.last).run([&](uint32_t row) {
    const uint32_t opposite = height - 1 - row;
    return row == opposite ? rows.mirror(row) : rows.exchange(row, opposite, mirrored);
  });
}

int32_t copyReversed(const BitmapDesc& source, BitmapDesc& target, bool mirrorRows, Percents percents) {
  RowReader reader(source);
  RowWriter writer(target);
  return Progress(source.height, percents.first, percents.last).run([&](uint32_t row) {
    const uint8_t* pixels = reader.read(source.height - 1 - row);
    if (!pixels) return reader.error();
    uint8_t* copy = writer.start(row);
    std::copy_n(pixels, source.bytesPerLine, copy);
    if (mirrorRows) geoMirrorRow(copy, source.width, source.bitsPerPixel);
    return writer.commit();
  });
}

}  // namespace

int32_t reverseRegion(BitmapDesc& bitmap, Reversal reversal) {
  const RegionHooks& hooks = regionHooks();
  const int32_t code = reversal == Reversal::eachRow ? SUCCESS : callHook(hooks.mirrorTopBottom, &bitmap);
  return code != SUCCESS || reversal == Reversal::rowOrder ? code : callHook(hooks.mirrorLeftRight, &bitmap);
}

int32_t reverseIntoNewStorage(BitmapDesc& bitmap, bool mirrorRows, Percents percents) {
  OwnedBitmap result(CLONE_ALLOCATE);
  int32_t code = geoCloneBitmapDesc(result.get(), &bitmap, sizeof bitmap, bitmap.width, bitmap.height,
                                    bitmap.bitsPerPixel, CLONE_ALLOCATE);
  if (code == SUCCESS) code = copyReversed(bitmap, *result, mirrorRows, percents);
  if (code == SUCCESS) code = reverseRegion(*result, mirrorRows ? Reversal::both : Reversal::rowOrder);
  if (code == SUCCESS) result.replace(bitmap);
  return code;
}

int32_t reverseStored(BitmapDesc& bitmap, Reversal reversal, Percents percents) {
  // Only one band is held decompressed, so each exchange of two rows would recompress two bands.
  if ((bitmap.flags & BMF_SUPER_COMPRESSED) && reversal != Reversal::eachRow) {
    return reverseIntoNewStorage(bitmap, reversal == Reversal::both, percents);
  }
  const auto reverse = bitmap.flags & BMF_COMPRESSED ? reverseInPlace<RunRows> : reverseInPlace<PlainRows>;
  const int32_t code = reverse(bitmap, reversal, percents);
  return code == SUCCESS ? reverseRegion(bitmap, reversal) : code;
}

}  // namespace vexo::geometry
