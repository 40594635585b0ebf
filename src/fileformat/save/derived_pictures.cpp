/*
 * Derives two kinds of picture from a bitmap: a 1-bit page of fixed width for fax, and a small
 * stamp for a file format that carries one. Both work on a copy with a suitable perspective, scale
 * it and let mount centre it on a larger sheet. The fax page is reduced in depth before mounting,
 * the stamp after it.
 */
#include "fileformat/save/derived_pictures.h"

#include <algorithm>
#include <utility>

#include "color/bitmaps/bit_depth.h"
#include "color/bitmaps/gray.h"
#include "fileformat/detection/file_info.h"
#include "fileformat/format_table.h"
#include "geometry/region/fill.h"
#include "geometry/transform/perspective_change.h"
#include "geometry/transform/resize.h"
#include "kernel/base/progress.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/palette/palette.h"
#include "kernel/pixels/rows.h"
#include "platform/guard.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

using namespace fileformat;

constexpr uint32_t kSize = sizeof(BitmapDesc);
constexpr uint32_t kDithered = DITHER_FLOYD_STEINBERG << DEPTH_DITHER_SHIFT;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;

int32_t changeDepth(BitmapDesc& bitmap, int32_t bits, uint32_t flags) {
  return clrChangeBitDepth(&bitmap, &bitmap, kSize, bits, flags, nullptr, nullptr, 0, nullptr, 0);
}

// Replaces the picture by a larger one of the background colour that holds it at a stored position.
int32_t mount(OwnedBitmap& picture, int32_t width, int32_t height, POINT at, COLORREF background) {
  // The sheet takes the picture's depth, colour order, palette and perspective, so that copyPixels
  // can move pixels and palette indices as they are.
  OwnedBitmap sheet;
  int32_t code = imgCreateBitmap(sheet.get(), kSize, MEM_CONVENTIONAL, width, height, picture->bitsPerPixel,
                                 picture->colorOrder, nullptr, picture->viewPerspective, nullptr, 0);
  if (code == SUCCESS && picture->palette && !imgCopyBitmapPalette(sheet.get(), picture.get())) code = ERR_NO_MEMORY;
  if (code == SUCCESS) code = geoFillBitmap(sheet.get(), background);
  if (code != SUCCESS) return code;
  code = guarded([&] {
    RowReader reader(*picture);
    RowWriter writer(*sheet);
    return Progress(picture->height).run([&](uint32_t y) {
      const uint8_t* from = reader.read(y);
      // Only the picture's own columns are overwritten; the rest of the row must keep the
      // background from the fill.
      uint8_t* to = writer.edit(at.y + y);
      if (!from || !to) return from ? writer.error() : reader.error();
      copyPixels(to, at.x, from, 0, picture->width, picture->bitsPerPixel);
      return writer.commit();
    });
  });
  if (code == SUCCESS) picture = std::move(sheet);
  return code;
}

// ---- Fax pages

constexpr int32_t kFaxWidth = 1728;
constexpr int32_t kFaxXResolution = 204;
constexpr int32_t kFaxYResolution = 196;
constexpr int32_t kFaxRowMultiple = 128;

int32_t resizeForFax(BitmapDesc& picture) {
  // A picture of 2550 x 3300 at 300 dpi becomes 1734 x 2156. That is wider than 1728, so the
  // height shrinks in proportion to 2148 and the width is clamped to 1728. A narrower picture is
  // not enlarged to fill the page.
  const int64_t width = int64_t{picture.width} * kFaxXResolution / resolutionOrDefault(picture.xResolution);
  int64_t height = int64_t{picture.height} * kFaxYResolution / resolutionOrDefault(picture.yResolution);
  if (width > kFaxWidth) height = height * kFaxWidth / width;
  // Leaves room for fmtMakeFaxPage to round the height up to a multiple of 128 without overflow.
  if (height > INT32_MAX - kFaxRowMultiple) return ERR_NO_MEMORY;
  return geoResizeBitmap(&picture, static_cast<int32_t>(std::clamp<int64_t>(width, 1, kFaxWidth)),
                         static_cast<int32_t>(std::max<int64_t>(height, 1)), 0);
}

// ---- Stamps

struct StampBox {
  int32_t width;
  int32_t height;
  int32_t bits;
};

constexpr StampBox kFixedBox{160, 120, 24};

bool fitsInMarker(StampBox box) {
  constexpr int32_t kLongestSide = 255;
  constexpr int32_t kHeadBytes = 10;
  constexpr int32_t kPaletteBytes = 768;
  // The limit on the sides comes first and keeps the product below small. At 8 bits, 255 x 253
  // needs 65293 bytes and fits, while 255 x 254 needs 65548 and does not.
  if (box.width > kLongestSide || box.height > kLongestSide || (box.bits != 8 && box.bits != 24)) return false;
  return kHeadBytes + (box.bits == 8 ? kPaletteBytes : 0) + box.width * box.height * box.bits / 8 <= UINT16_MAX;
}

bool suits(StampKind kind, StampBox box) {
  if (box.width < 1 || box.height < 1) return false;
  return kind == StampKind::inMarker ? fitsInMarker(box) : box.bits == (kind == StampKind::indexed ? 8 : 24);
}

int32_t fitInto(OwnedBitmap& stamp, StampBox box) {
  const int64_t width = stamp->width;
  const int64_t height = stamp->height;
  // Keeps the proportions: 1000 x 500 in a box of 160 x 120 gives 160 x 80, mounted 20 rows down.
  // Rounding up keeps a very thin picture at least one pixel wide or high.
  const auto fittedWidth = std::min<int64_t>(ceilDivide(width * box.height, height), box.width);
  const auto fittedHeight = std::min<int64_t>(ceilDivide(height * box.width, width), box.height);
  const int32_t code =
      geoResizeBitmap(stamp.get(), static_cast<int32_t>(fittedWidth), static_cast<int32_t>(fittedHeight), SIZE_AVERAGE);
  if (code != SUCCESS || (stamp->width == box.width && stamp->height == box.height)) return code;
  return mount(stamp, box.width, box.height, {(box.width - stamp->width) / 2, (box.height - stamp->height) / 2},
               kBlack);
}

}  // namespace

int32_t WINAPI fmtMakeFaxPage(BitmapDesc* source, BitmapDesc* destination) {
  if (const int32_t code = checkAllocated(source); code != SUCCESS) return code;
  if (!destination) return ERR_INVALID_PARAMETER;
  const StatusPause pause;
  OwnedBitmap page;
  const uint32_t perspective = isUpright(source->viewPerspective) ? source->viewPerspective : PERSP_TOP_LEFT;
  int32_t code = geoConvertPerspective(page.get(), source, kSize, perspective);
  if (code == SUCCESS) code = resizeForFax(*page);
  if (code == SUCCESS && page->bitsPerPixel != 1) code = changeDepth(*page, 1, kDithered | DEPTH_FIXED_PALETTE);
  if (code != SUCCESS) return code;

  const int32_t height = roundUp(page->height, kFaxRowMultiple);
  // Bottom-up rows are stored from the foot of the page, so the padding must come first to lie
  // below the picture. A height of 2148 is padded to 2176, which puts the picture at stored row
  // 28.
  const POINT at{(kFaxWidth - page->width) / 2, perspective == PERSP_BOTTOM_LEFT ? height - page->height : 0};
  if (code = mount(page, kFaxWidth, height, at, kWhite); code != SUCCESS) return code;
  // Set only now, because mount has replaced the page by a new bitmap.
  page->xResolution = kFaxXResolution;
  page->yResolution = kFaxYResolution;
  // The source is freed only once the page is complete, so a failure leaves it whole. Any other
  // destination is overwritten without being freed.
  if (destination == source) imgFreeBitmap(source);
  *destination = page.release();
  return SUCCESS;
}

int32_t fileformat::makeStamp(BitmapDesc& bitmap, int32_t format, int32_t saveBits, const SaveOptions& options,
                              OwnedBitmap& stamp) {
  const StampKind kind = findFormat(format) ? findFormat(format)->stamp : StampKind::none;
  // The stamp is left untouched here, so SUCCESS alone does not mean that there is one.
  if (kind == StampKind::none) return SUCCESS;
  const StampBox asked{options.stampWidth, options.stampHeight, options.stampBits};
  const StampBox box = kind == StampKind::fixedSize ? kFixedBox : asked;
  if (!suits(kind, box)) return ERR_INVALID_STAMP;
  const bool gray =
      kind == StampKind::inMarker && (saveBits == 8 || (saveBits == 0 && imgGetGrayKind(&bitmap) > GRAY_NONE));
  const uint32_t palette = options.flags & SAVEOPT_STAMP_FIXED_PALETTE ? DEPTH_FIXED_PALETTE : DEPTH_OPTIMIZED_PALETTE;

  const StatusPause pause;
  int32_t code = geoConvertPerspective(stamp.get(), &bitmap, kSize, PERSP_TOP_LEFT);
  // Scaling averages pixels, which needs gray levels or true colours and not palette indices, so
  // the asked depth is applied last.
  if (code == SUCCESS) code = gray ? clrConvertToGray(stamp.get(), 8) : changeDepth(*stamp, 24, 0);
  if (code == SUCCESS) code = fitInto(stamp, box);
  return code == SUCCESS ? changeDepth(*stamp, box.bits, box.bits == 8 ? kDithered | palette : 0) : code;
}

}  // namespace vexo
