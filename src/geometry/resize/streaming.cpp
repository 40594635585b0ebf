/*
 * Resizes a bitmap one target row at a time. geoStartResize settles formats and filter and builds
 * a context; geoGetResizedRow then makes part of any target row, and geoStopResize frees the
 * context. Source bytes come from the row callback, SourceRows turns them into working rows, the
 * Resampler combines those, and deliver dithers or converts the result into the caller's buffer.
 * The source descriptor must outlive the context, which keeps a reference to it.
 */
#include "geometry/resize/streaming.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include "color/rows/source_view.h"
#include "geometry/arithmetic.h"
#include "geometry/resize/ditherer.h"
#include "geometry/resize/resampler.h"
#include "kernel/descriptor/dimensions.h"
#include "kernel/pixels/rows.h"
#include "platform/guard.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

using resize::Columns;
using resize::Filter;
using resize::Size;
using resize::WorkingFormat;

constexpr int32_t kGrayLevels = 0;  // the row converter's depth for bytes of gray without a palette

// How finished rows are written. `palette` is only a view of entries held elsewhere, and stays
// empty when no palette is used.
struct Output {
  int32_t bits;
  uint32_t order;
  std::span<const RGBQUAD> palette;
  uint32_t ditherMethod;
  bool dithered;
};

bool holdsGrayLevels(const BitmapDesc& bitmap) {
  if (bitmap.bitsPerPixel != 8) return false;
  if (!bitmap.palette) return bitmap.colorOrder == PIXORDER_GRAY;
  // Only a full table of rising grays makes each index equal to its gray level, so that the bytes
  // can be filtered without a lookup.
  return bitmap.colors == kMaxPaletteColors && imgGetGrayKind(&bitmap) == GRAY_RISING;
}

WorkingFormat workingFormatOf(const BitmapDesc& source) {
  if (isDeepGray(source) && !hasLut(source)) return {1, 2};
  if (source.bitsPerPixel >= 48) return {3, 2};
  // Any gray palette allows a single channel, even one that is not in rising order, since its
  // indices are looked up before filtering.
  const bool gray = holdsGrayLevels(source) || (isPaletted(source) && imgGetGrayKind(&source) != GRAY_NONE);
  return {gray ? 1 : 3, 1};
}

RowFormat rowFormatOf(WorkingFormat format) {
  if (format.channels > 1) return {format.bits(), PIXORDER_BGR};
  return {format.sampleBytes == 1 ? kGrayLevels : format.bits(), PIXORDER_GRAY};
}

Filter filterFor(uint32_t flags, const BitmapDesc& source, Size target) {
  const bool grows = target.width > source.width || target.height > source.height;
  // Cubic needs a side that grows; a resize that only shrinks or keeps its sides uses averaging.
  // If one side grows and the other shrinks, the cubic filter still averages along the shrinking
  // one.
  if ((flags & RESIZE_CUBIC) && grows) return Filter::cubic;
  return flags & (RESIZE_AVERAGE | RESIZE_CUBIC) ? Filter::average : Filter::nearest;
}

Output outputFor(const BitmapDesc& source, int32_t bits, const RGBQUAD* palette, uint32_t colors, uint32_t flags) {
  Output output{bits, flags & RESIZE_OUT_GRAY ? PIXORDER_GRAY : PIXORDER_RGB};
  // Comes after the gray flag and so wins over it, while 12 bits are gray whatever the flags say.
  if (flags & RESIZE_OUT_BGR) output.order = PIXORDER_BGR;
  if (bits == 12) output.order = PIXORDER_GRAY;
  output.ditherMethod = static_cast<uint8_t>(flags >> RESIZE_DITHER_SHIFT);
  if (bits > 8 || output.order == PIXORDER_GRAY) return output;

  const uint32_t room = 1u << bits;
  bool grayRamp = false;
  if (palette) {
    // A count of 0 means as many entries as the depth can index, and larger counts are cut to
    // that. At 4 bits both 0 and 20 give 16.
    output.palette = {palette, colors > 0 ? std::min(colors, room) : room};
    grayRamp = output.palette.size() == kMaxPaletteColors && imgClassifyGrayTable(palette, room) == GRAY_RISING;
  } else {
    // A source palette with more colors than the depth can index is not used, and the palette
    // stays empty.
    if (source.colors <= room) output.palette = paletteOf(source);
    grayRamp = bits == 8 && imgGetGrayKind(&source) == GRAY_RISING;
  }
  // With a full rising gray table the level is itself the index, so plain conversion is enough.
  // Other palettes go through the ditherer.
  output.dithered = !grayRamp;
  return output;
}

// Reads parts of source rows and makes working rows of them.
class SourceRows {
 public:
  // The members depend on their order: the conversion needs the view and the working format, and
  // the buffer needs the format. The buffer takes the deeper of the two depths because rows are
  // converted in place.
  SourceRows(const BitmapDesc& source, ResizeRowSource readRow, UserData readData, bool filtered)
      : source_(source),
        lock_(source),
        view_(source),
        readRow_(readRow),
        readData_(readData),
        format_(workingFormatOf(source)),
        converter_(conversion()),
        biased_(filtered && (source.flags & BMF_SIGNED) && holdsNumbers()),
        buffer_(paddedRowBytes(source.width, std::max(source.bitsPerPixel, format_.bits()))) {}

  WorkingFormat format() const { return format_; }
  int32_t status() const { return converter_.status(); }

  // Whether the working rows have their sign bits inverted.
  bool biased() const { return biased_; }

  int32_t fetch(int32_t row, Columns columns, const uint8_t*& pixels) {
    const int32_t bits = source_.bitsPerPixel;
    // Reading has to start on a byte. At 12 bits two pixels share three bytes, so a request from
    // column 5 reads from column 4 with a lead of 1; at 24 bits the lead is 0.
    const int32_t lead = columns.first % (8 / std::gcd(bits, 8));  // from the last pixel that starts a byte
    const int32_t count = lead + columns.count;
    const auto bytes = static_cast<uint32_t>(packedBytes(count, bits));
    int32_t code = readRow_(&source_, buffer_.data(), row, columns.first - lead, bytes, readData_);
    if (code == SUCCESS) code = converter_.convert(buffer_.data(), count);
    // Filters compare samples as unsigned, so signed ones are shifted into that order first;
    // deliver shifts them back.
    if (biased_) format_.flipSigns(buffer_.data(), count);
    // Steps over the lead pixels, which were converted along with the rest. The result lies in the
    // one shared buffer, so the next fetch overwrites it.
    pixels = buffer_.data() + format_.bytes(lead);
    return code;
  }

 private:
  // Indices into a palette or a LUT have no sign once they are looked up.
  bool holdsNumbers() const {
    return isDeepGray(source_) ? !hasLut(source_) : holdsGrayLevels(source_) || source_.bitsPerPixel >= 24;
  }

  RowConversion conversion() const {
    RowConversion conversion = view_.conversionTo(rowFormatOf(format_));
    // Indices that equal their gray levels are passed as levels, which spares the palette lookup.
    if (holdsGrayLevels(source_)) conversion.source = {kGrayLevels, PIXORDER_GRAY};
    if (isDeepGray(source_) && !hasLut(source_)) {
      conversion.lowBit = source_.displayLowBit;
      conversion.highBit = source_.displayHighBit;
    }
    return conversion;
  }

  const BitmapDesc& source_;
  StorageLock lock_;
  color::SourceView view_;
  ResizeRowSource readRow_;
  UserData readData_;
  WorkingFormat format_;
  RowConverter converter_;
  bool biased_;
  std::vector<uint8_t> buffer_;
};

}  // namespace

// The resampler holds a pointer to `sourceRows` in this same object, so a context must not be
// copied or moved once built. `sourceRows` is declared first because the resampler's format comes
// from it.
struct ResizeContext {
  ResizeContext(const BitmapDesc& source, Size targetSize, const Output& output, Filter filter, ResizeRowSource readRow,
                UserData readData)
      : target(targetSize),
        outputBits(output.bits),
        sourceRows(source, readRow, readData, filter != Filter::nearest),
        resampler({source.width, source.height}, target, sourceRows.format(), filter, resize::SharedRows::toTheLater,
                  std::bind_front(&SourceRows::fetch, &sourceRows)),
        outputRow(paddedRowBytes(target.width, std::max(outputBits, sourceRows.format().bits()))) {
    // Exactly one of `ditherer` and `converter` is set, and start and deliver rely on that.
    if (output.dithered) {
      ditherer.emplace(sourceRows.format(), output.ditherMethod, output.palette, outputBits);
    } else {
      const RowFormat format{outputBits == 8 ? kGrayLevels : outputBits, output.order};
      converter.emplace(RowConversion{rowFormatOf(sourceRows.format()), format});
    }
  }

  // Constructors cannot return a code, so problems with the conversions are reported here, before
  // the context is handed out.
  int32_t start() {
    if (sourceRows.status() != SUCCESS) return sourceRows.status();
    return ditherer ? ditherer->setWidth(target.width) : converter->status();
  }

  int32_t deliver(uint8_t* out, int32_t row, Columns window) {
    const uint8_t* pixels = nullptr;
    // The ditherer must know the window's width before it gets a row, and the window may differ
    // from call to call.
    int32_t code = ditherer ? ditherer->setWidth(window.count) : SUCCESS;
    if (code == SUCCESS) code = resampler.makeRow(row, window, pixels);
    if (code != SUCCESS) return code;
    const WorkingFormat format = sourceRows.format();
    uint8_t* work = outputRow.data();
    // Works on a copy because the resampler may hand out the same kept pixels again; changing
    // signs or dithering in place would spoil them.
    std::copy_n(pixels, format.bytes(window.count), work);
    if (sourceRows.biased()) format.flipSigns(work, window.count);
    code = ditherer ? ditherer->dither(work, work) : converter->convert(work, window.count);
    if (code == SUCCESS) copyPixels(out, 0, work, 0, window.count, outputBits);
    return code;
  }

  // Doubles as a mark that the exported functions compare before they use a context.
  uint32_t size = sizeof(ResizeContext);
  Size target;
  int32_t outputBits;
  SourceRows sourceRows;
  resize::Resampler resampler;
  std::vector<uint8_t> outputRow;
  std::optional<resize::Ditherer> ditherer;
  std::optional<RowConverter> converter;
};

int32_t WINAPI geoReadResizeSourceRow(const BitmapDesc* source, uint8_t* buffer, int32_t row, int32_t firstColumn,
                                      uint32_t bytes, UserData /*userData*/) {
  const int32_t read = imgGetBitmapRowPart(source, buffer, row, firstColumn, bytes);
  // Any incomplete transfer is reported as a read error.
  return transferCode(read, bytes) == SUCCESS ? SUCCESS : ERR_FILE_READ;
}

int32_t WINAPI geoStartResize(BitmapDesc* source, int32_t targetWidth, int32_t targetHeight, int32_t outputBits,
                              const RGBQUAD* palette, uint32_t colors, uint32_t flags, ResizeRowSource readRow,
                              UserData readData, ResizeContext** out) {
  // Comes first, since the lines below read the descriptor.
  if (const int32_t code = checkDescriptor(source, ERR_NOT_ALLOCATED); code != SUCCESS) return code;
  if (outputBits <= 0) outputBits = source->bitsPerPixel;
  const bool described = source->width > 0 && source->height > 0 && isValidDepth(source->bitsPerPixel);
  if (!out || !described || !isValidDepth(outputBits) ||
      !geoDeriveSize(&targetWidth, &targetHeight, source->width, source->height)) {
    return ERR_INVALID_PARAMETER;
  }
  // Refuses widths whose rows cannot be laid out before any buffer is sized from them.
  if (!resize::rowsFit(source->width, targetWidth)) return ERR_NO_MEMORY;
  // Building the context may throw std::bad_alloc. If that happens or start fails, the context is
  // freed and `*out` is left as it was.
  return guarded([&] {
    const Size target{targetWidth, targetHeight};
    auto context = std::make_unique<ResizeContext>(
        *source, target, outputFor(*source, outputBits, palette, colors, flags), filterFor(flags, *source, target),
        readRow ? readRow : geoReadResizeSourceRow, readData);
    const int32_t code = context->start();
    if (code == SUCCESS) *out = context.release();
    return code;
  });
}

int32_t WINAPI geoGetResizedRow(ResizeContext* context, uint8_t* out, int32_t targetRow, int32_t firstColumn,
                                uint32_t bytes) {
  if (!context || context->size != sizeof(ResizeContext) || !out) return ERR_INVALID_PARAMETER;
  const Size target = context->target;
  if (targetRow < 0 || targetRow >= target.height || firstColumn < 0) return ERR_INVALID_PARAMETER;
  const int64_t bits = context->outputBits;
  // Pixels that fit once the first column's bit offset within its byte is set aside: 2 bytes at 1
  // bit from column 3 give 16 - 3 = 13.
  const int64_t fitting = (int64_t{bytes} * 8 - firstColumn * bits % 8) / bits;
  const auto count = static_cast<int32_t>(std::min<int64_t>(fitting, target.width - firstColumn));
  // A first column past the row's end, or too few bytes for one pixel, leaves no pixels and is
  // refused.
  return count > 0 ? context->deliver(out, targetRow, {firstColumn, count}) : ERR_INVALID_PARAMETER;
}

int32_t WINAPI geoStopResize(ResizeContext* context) {
  if (!context || context->size != sizeof(ResizeContext)) return ERR_INVALID_PARAMETER;
  // Also ends the storage lock that SourceRows has held on the source since the start.
  delete context;
  return SUCCESS;
}

}  // namespace vexo
