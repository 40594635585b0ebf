/*
 * Replaces a bitmap with a gray copy of 8, 12 or 16 bits. The copy is described and allocated
 * first, then filled through color::convertRows. Deep gray sources are masked and shifted by their
 * bit range, while all others are weighed into gray and then resized. The source keeps its region
 * and overlays until the last row has succeeded; they then move to the copy, which takes the
 * source's place.
 */
#include "color/bitmaps/gray.h"

#include <utility>

#include "color/bitmaps/rebuild.h"
#include "color/bitmaps/sample_range.h"
#include "color/rows/gray_rows.h"
#include "kernel/bitmap/clone.h"
#include "kernel/descriptor/bit_range.h"
#include "kernel/palette/palette.h"
#include "platform/guard.h"

namespace vexo {
namespace {

using color::SourceView;

// A LUT or a range narrower than the depth still means work: 12-bit gray with a highBit of 9 is
// converted to 12 bits again. Negative limits count as unset.
bool isGrayAlready(const BitmapDesc& bitmap, int32_t bits) {
  return bitmap.colorOrder == PIXORDER_GRAY && bitmap.bitsPerPixel == bits && !hasLut(bitmap) && bitmap.lowBit <= 0 &&
         (bitmap.highBit < 0 || bitmap.highBit == bits - 1);
}

int32_t createGrayLike(BitmapDesc& target, const BitmapDesc& source, int32_t bits) {
  if (const int32_t code = color::describeLike(target, source, bits); code != SUCCESS) return code;
  if (bits > 8) {
    target.colorOrder = PIXORDER_GRAY;
    // Reads the depth that describeLike has set: 12 bits give a range of 0 to 11 and values of 0
    // to 4095.
    clrResetBitRange(&target);
  } else if (const int32_t code = imgSetGrayPalette(&target); code != SUCCESS) {
    return code;
  }
  imgCopyColorFields(&target, &source);
  return color::allocateLike(target, source);
}

int32_t stretchRows(const SourceView& source, BitmapDesc& target) {
  const BitmapDesc& bitmap = source.bitmap();
  const int32_t bits = target.bitsPerPixel;
  const auto range = colorBits(bitmap, bits);
  if (!range) return ERR_INVALID_PARAMETER;
  // The source depth picks the pair and the target depth the function in it: 12 bits to 16 takes
  // clrGray12To16Row. A deep gray source of another depth than 12 is read as 16.
  const auto from12 = bits == 8 ? clrGray12To8Row : bits == 12 ? clrGray12To12Row : clrGray12To16Row;
  const auto from16 = bits == 8 ? clrGray16To8Row : bits == 12 ? clrGray16To12Row : clrGray16To16Row;
  const auto stretch = bitmap.bitsPerPixel == 12 ? from12 : from16;
  return color::convertRows(source, target, [&](uint8_t* row) {
    stretch(bitmap.width, hasLut(bitmap) ? bitmap.lut : nullptr, row, row, range->mask, range->shift);
    return SUCCESS;
  });
}

// Colours are weighed at their channels' own size, and only then brought to the target's.
int32_t weighRows(const SourceView& source, BitmapDesc& target) {
  const RowFormat levels{source.bitmap().bitsPerPixel >= 48 ? 16 : 0, PIXORDER_GRAY};
  RowConverter weigh(source.conversionTo(levels));
  // `levels` is the output of the first step and the input of this one, so both must use the same
  // format.
  RowConverter resize({levels, {isPaletted(target) ? 0 : target.bitsPerPixel, PIXORDER_GRAY}});
  return color::convertRows(source, target, [&](uint8_t* row) {
    const int32_t code = weigh.convert(row, target.width);
    return code == SUCCESS ? resize.convert(row, target.width) : code;
  });
}

}  // namespace

int32_t WINAPI clrConvertToGray(BitmapDesc* bitmap, int32_t bits) {
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  if (color::isSignedWithoutLut(*bitmap)) return ERR_SIGNED_DATA;
  // The two refusals differ: 24 bits give ERR_INVALID_BITS, but 10 give ERR_INVALID_PARAMETER.
  if (bits > 16) return ERR_INVALID_BITS;
  if (bits != 8 && bits != 12 && bits != 16) return ERR_INVALID_PARAMETER;
  if (isGrayAlready(*bitmap, bits)) return color::reportNoWork();
  if (isPaletted(*bitmap) && paletteOf(*bitmap).size() < bitmap->colors) return ERR_NOT_ALLOCATED;

  return guarded([&] {
    const SourceView source(*bitmap);
    OwnedBitmap gray;
    int32_t code = createGrayLike(*gray, *bitmap, bits);
    if (code == SUCCESS) code = isDeepGray(*bitmap) ? stretchRows(source, *gray) : weighRows(source, *gray);
    if (code != SUCCESS) return code;
    // Nothing after this point returns an error. Exchanging leaves null behind, so that the region
    // and the overlays have one owner when the old bitmap is replaced.
    gray->region = std::exchange(bitmap->region, nullptr);
    gray->overlays = std::exchange(bitmap->overlays, nullptr);
    gray.replace(*bitmap);
    return SUCCESS;
  });
}

}  // namespace vexo
