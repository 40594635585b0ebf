/*
 * Converts bitmaps to another number of bits per pixel, either to deep pixels in a chosen colour
 * order or to palette indices that are matched or dithered. The entry points for one bitmap and
 * for a list check their arguments, settle a DepthRequest and lead to changeDepth. There a
 * DepthChange describes a separate target, picks the conversion and passes the rows to a listener;
 * the result replaces or fills the destination only once all has succeeded. Items of a list can
 * share one palette and inverse table, lent through the user palette for the length of the call.
 */
#include "color/bitmaps/bit_depth.h"

#include <optional>
#include <utility>

#include "color/bitmaps/rebuild.h"
#include "color/bitmaps/sample_range.h"
#include "color/bitmaps/target_palette.h"
#include "color/palette/optimized_palette.h"
#include "kernel/bitmap/clone.h"
#include "kernel/bitmap/overlay_block.h"
#include "kernel/descriptor/region.h"

namespace vexo {
namespace {

using color::DepthRequest;
using color::RowListener;
using color::SourceView;
using color::TargetPalette;

// Gray wins over BGR when both are set. Wide RGB combines with neither, so DEPTH_WIDE_RGB with
// DEPTH_BGR gives no order and the caller reports an invalid parameter.
std::optional<uint32_t> orderOf(uint32_t flags) {
  switch (flags & (DEPTH_BGR | DEPTH_GRAY | DEPTH_WIDE_RGB)) {
    case 0: return PIXORDER_RGB;
    case DEPTH_BGR: return PIXORDER_BGR;
    case DEPTH_GRAY:
    case DEPTH_GRAY | DEPTH_BGR: return PIXORDER_GRAY;
    case DEPTH_WIDE_RGB: return PIXORDER_WIDE_RGB;
    default: return std::nullopt;
  }
}

// Builds the converted bitmap beside the source, which it leaves alone.
class DepthChange {
 public:
  // Without storesRows the target gets no pixel memory, and the converted rows go to the listener
  // alone.
  DepthChange(BitmapDesc& source, const DepthRequest& request, RowListener listener, bool storesRows)
      : source_(source), view_(source), request_(request), listener_(listener), storesRows_(storesRows) {}

  // The target must be described first, since the region, palette and colour fields are then set
  // on it. The region step is skipped when no hook is installed.
  int32_t run() {
    if (const int32_t code = color::describeLike(*target_, source_, request_.bits); code != SUCCESS) return code;
    if (const auto copyRegion = regionHooks().copyToBitmap) {
      if (const int32_t code = copyRegion(target_.get(), &source_, 0, 0); code != SUCCESS) return code;
    }
    return request_.wantsPalette() ? toPalette() : toDeepPixels();
  }

  OwnedBitmap& target() { return target_; }

 private:
  // The shared last step of the deep, matched and dithered paths. They set the target's order or
  // palette beforehand, so that allocation and conversion find it complete.
  int32_t convertRows(const color::RowWork& work) {
    if (storesRows_) {
      if (const int32_t code = color::allocateLike(*target_, source_); code != SUCCESS) return code;
    }
    imgCopyColorFields(target_.get(), &source_);
    return color::convertRows(view_, *target_, work, listener_);
  }

  int32_t toDeepPixels() {
    const std::optional<uint32_t> order = orderOf(request_.flags);
    if (!order) return ERR_INVALID_PARAMETER;
    RowConverter converter(view_.conversionTo({request_.bits, *order}));
    // Checked before the target is changed further or allocated, so an unsupported conversion
    // costs no pixel memory.
    if (converter.status() != SUCCESS) return converter.status();
    target_->colors = request_.colors;
    target_->colorOrder = *order;
    if (*order == PIXORDER_GRAY) clrResetBitRange(target_.get());
    return convertRows([&](uint8_t* row) { return converter.convert(row, source_.width); });
  }

  // The histogram is handed over as a callback, leaving choosePalette to decide whether the
  // request needs one. The local palette must outlive the row conversion, because the converters
  // and the ditherer are given pointers to its entries.
  int32_t toPalette() {
    const auto build = [&](RGBQUAD* colors, uint32_t* count, InverseColorTable** table, uint32_t* reduced) {
      return clrBuildHistogramPalette(&source_, colors, count, table, reduced, request_.flags & DEPTH_DOMINANT_COLORS);
    };
    TargetPalette palette;
    if (const int32_t code = color::choosePalette(request_, build, palette); code != SUCCESS) return code;
    if (!imgReplaceBitmapPalette(target_.get(), palette.entries.data(), palette.colors)) return ERR_NO_MEMORY;
    return palette.exact ? matchRows(palette) : ditherRows(palette);
  }

  // Deep gray goes by way of colours: converted directly, it would keep no more bits than an index has.
  int32_t matchRows(const TargetPalette& palette) {
    const RowFormat indices{request_.bits, PIXORDER_RGB, palette.entries.data()};
    const RowFormat colors{24, PIXORDER_BGR};
    std::optional<RowConverter> toColors;
    if (isDeepGray(source_)) toColors.emplace(view_.conversionTo(colors));
    // With deep gray the second converter starts from the 24-bit BGR that the first one leaves in
    // the row; otherwise a single converter goes straight from the source format to indices.
    RowConversion conversion = toColors ? RowConversion{colors, indices} : view_.conversionTo(indices);
    conversion.destinationColors = palette.colors;
    RowConverter toIndices(conversion);
    return convertRows([&](uint8_t* row) {
      // Both stages work in place on the same row buffer, and the second is skipped if the first
      // fails.
      const int32_t code = toColors ? toColors->convert(row, source_.width) : SUCCESS;
      return code == SUCCESS ? toIndices.convert(row, source_.width) : code;
    });
  }

  int32_t ditherRows(const TargetPalette& palette) {
    BitmapDesc* dithered = &view_.bitmap();
    // The shift binds tighter than the mask, so this takes the eight bits that start at
    // DEPTH_DITHER_SHIFT.
    dithered->ditherMethod = request_.flags >> DEPTH_DITHER_SHIFT & UINT8_MAX;
    // In a list conversion the user palette is the shared table that clrChangeListBitDepthRows has
    // installed; otherwise the table comes with the chosen palette.
    InverseColorTable* table = request_.flags & DEPTH_USER_TABLE ? imgGetUserPalette() : palette.table.get();
    const int32_t code = imgStartDithering(dithered, palette.entries.data(), palette.colors, request_.bits, table);
    if (code != SUCCESS) return code;
    // Registered after a successful start, so dithering is stopped on every way out from here,
    // including a failed row.
    const ScopeExit stop([&] { imgStopDithering(dithered); });
    return convertRows([&](uint8_t* row) { return imgDitherRow(dithered, row, row); });
  }

  BitmapDesc& source_;
  SourceView view_;
  DepthRequest request_;
  RowListener listener_;
  bool storesRows_;
  OwnedBitmap target_;
};

// A null destination means that the listener was the sole consumer and the target is dropped. If
// the destination is the source, the bitmap is replaced; otherwise it receives the new bitmap with
// copies of the overlays.
int32_t changeDepth(BitmapDesc& source, BitmapDesc* destination, const DepthRequest& request, RowListener listener) {
  DepthChange change(source, request, listener, destination != nullptr);
  if (const int32_t code = change.run(); code != SUCCESS || !destination) return code;
  OwnedBitmap& target = change.target();
  if (destination == &source) {
    // The overlays move rather than being copied. The source's pointer is cleared before the
    // replacement, so that two descriptors never hold the same overlays.
    target->overlays = std::exchange(source.overlays, nullptr);
    target.replace(source);
    return SUCCESS;
  }
  const int32_t code = geoCopyOverlays(&target->overlays, source.overlays);
  // Ownership passes on only after the overlays are copied; if that fails, the target stays with
  // the DepthChange and the destination keeps its fields.
  if (code == SUCCESS) *destination = target.release();
  return code;
}

// Tells a ListRowCallback where in the list each row belongs.
struct ItemRows {
  ListRowCallback callback;
  UserData userData;
  uint32_t item;
  // Starts at 0 for each item, because changeItem receives a fresh ItemRows.
  uint32_t nextRow = 0;

  static int32_t WINAPI forward(BitmapDesc* bitmap, const uint8_t* row, uint32_t rowCount, UserData self) {
    auto& rows = *reinterpret_cast<ItemRows*>(self);
    // Yields the old count and advances it: calls with 4, 4 and 2 rows report first rows 0, 4 and
    // 8.
    const uint32_t first = std::exchange(rows.nextRow, rows.nextRow + rowCount);
    return rows.callback ? rows.callback(bitmap, row, rows.item, first, rowCount, rows.userData) : SUCCESS;
  }
};

// The item is converted in place and written back to the list only on success. `rows` is this
// call's own copy, so the pointer given to the listener stays valid throughout the conversion.
int32_t changeItem(BitmapList list, const DepthRequest& request, ItemRows rows) {
  BitmapDesc item;
  int32_t code = imgGetBitmapListItem(list, rows.item, &item, sizeof item);
  if (code == SUCCESS) code = checkAllocated(&item, ERR_INVALID_PARAMETER);
  if (code == SUCCESS) code = changeDepth(item, &item, request, {ItemRows::forward, reinterpret_cast<UserData>(&rows)});
  return code == SUCCESS ? imgSetBitmapListItem(list, rows.item, &item) : code;
}

// Where the items are to share a palette, turns the request into one for a given palette with the table in `shared`.
int32_t sharePalette(BitmapList list, DepthRequest& request, TargetPalette& shared) {
  const uint32_t choice = request.paletteFlags();
  // Also true when no palette flag is set, so a plain request gets one palette built from the
  // whole list.
  if ((choice & ~(DEPTH_OPTIMIZED_PALETTE | DEPTH_SYSTEM_COLORS)) == 0) {
    const auto build = [list](RGBQUAD* colors, uint32_t* count, InverseColorTable** table, uint32_t* reduced) {
      return clrBuildListHistogramPalette(list, colors, count, table, reduced);
    };
    if (const int32_t code = color::optimizePalette(request, build, shared); code != SUCCESS) return code;
    // The request now points into `shared`, which therefore has to outlive every use of the
    // request.
    request = {request.bits, request.flags & ~choice, shared.entries.data(), nullptr, shared.colors};
  } else if (choice != DEPTH_GIVEN_PALETTE) {
    // Any other choice of palette is left for each item to settle by itself, without a shared
    // table.
    return SUCCESS;
  }
  request.flags |= DEPTH_GIVEN_PALETTE | DEPTH_USER_TABLE;
  // A given palette arrives without a table, so an empty one is made for the items to share.
  if (!shared.table) shared.table = makeEmptyInverseTable();
  return shared.table ? SUCCESS : ERR_NO_MEMORY;
}

}  // namespace

// The descriptor is checked before anything else is read from it. The destination's size field is
// set before the later checks, so it changes even when one of those fails. Errors from settle
// become ERR_INVALID_PARAMETER here, whereas the list version returns them as they are.
int32_t WINAPI clrChangeBitDepth(BitmapDesc* source, BitmapDesc* destination, uint32_t structSize, int32_t bitsPerPixel,
                                 uint32_t flags, RGBQUAD* palette, HPALETTE paletteHandle, uint32_t colors,
                                 ConvertRowCallback callback, UserData userData) {
  if (const int32_t code = checkDescriptor(source); code != SUCCESS) return code;
  if (structSize != sizeof(BitmapDesc)) return ERR_STRUCT_SIZE;
  if (destination) destination->size = structSize;
  if (color::isSignedWithoutLut(*source)) return ERR_SIGNED_DATA;
  DepthRequest request{bitsPerPixel, flags, palette, paletteHandle, colors};
  if (!isAllocated(source) || request.settle() != SUCCESS) return ERR_INVALID_PARAMETER;
  return guarded([&] { return changeDepth(*source, destination, request, {callback, userData}); });
}

int32_t WINAPI clrChangeListBitDepthRows(BitmapList list, int32_t bitsPerPixel, uint32_t flags, RGBQUAD* palette,
                                         HPALETTE paletteHandle, uint32_t colors, ListRowCallback callback,
                                         UserData userData) {
  DepthRequest request{bitsPerPixel, flags, palette, paletteHandle, colors};
  if (const int32_t code = request.settle(); code != SUCCESS) return code;
  uint32_t count = 0;
  if (const int32_t code = imgGetBitmapListCount(list, &count); code != SUCCESS) return code;
  return guarded([&] {
    // Declared before `restore`, so it is destroyed after it: the previous user palette is back in
    // place before the shared table goes away.
    TargetPalette shared;
    int32_t code = request.wantsPalette() ? sharePalette(list, request, shared) : SUCCESS;
    const ScopeExit restore([previous = imgGetUserPalette()] { imgSetUserPalette(previous); });
    if (shared.table) imgSetUserPalette(shared.table.get());
    // The first failure ends the loop; items already converted stay converted in the list.
    for (uint32_t index = 0; index < count && code == SUCCESS; ++index) {
      code = changeItem(list, request, {callback, userData, index});
    }
    return code;
  });
}

// The null callback makes ItemRows::forward count the rows and report success.
int32_t WINAPI clrChangeListBitDepth(BitmapList list, int32_t bitsPerPixel, uint32_t flags, RGBQUAD* palette,
                                     HPALETTE paletteHandle, uint32_t colors) {
  return clrChangeListBitDepthRows(list, bitsPerPixel, flags, palette, paletteHandle, colors, nullptr, 0);
}

}  // namespace vexo
