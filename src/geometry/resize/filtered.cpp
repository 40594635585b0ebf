/*
 * Resizes a bitmap through a filter, which works on rows of 8-bit or 16-bit channels. Each target
 * row is requested from the resampler, which calls back for source rows; these are read and
 * converted to the working format on the way in, and the finished row is converted back before it
 * is written. Both conversions share one buffer, so a row converted in is good only until the next
 * conversion.
 */
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "color/rows/row_converter.h"
#include "geometry/resize/ditherer.h"
#include "geometry/resize/methods.h"
#include "geometry/resize/resampler.h"
#include "kernel/base/progress.h"
#include "kernel/descriptor/bit_range.h"
#include "kernel/pixels/rows.h"
#include "platform/row_layout.h"

namespace vexo::resize {
namespace {

// What is done to a stored row to make it a working row, and undone afterwards.
enum class Road {
  direct,    // the pixels are channels of 8 or 16 bits already, and their order does not matter
  widened,   // gray to 16 bits, and 5-5-5 to 24
  dithered,  // through the palette
};

bool isGray(const BitmapDesc& bitmap) {
  return isDeepGray(bitmap) || (isPaletted(bitmap) && bitmap.colorOrder == PIXORDER_GRAY);
}

Road roadOf(const BitmapDesc& bitmap) {
  if (isGray(bitmap) || bitmap.bitsPerPixel == 16) return Road::widened;
  if (!isPaletted(bitmap)) return Road::direct;
  // With 256 rising grays an index is itself a brightness, so indices can be averaged: 10 and 20
  // give 15. With another palette the average could name an unrelated colour.
  const bool levels = bitmap.colors == kMaxPaletteColors && imgGetGrayKind(&bitmap) == GRAY_RISING;
  return levels ? Road::direct : Road::dithered;
}

WorkingFormat formatOf(const BitmapDesc& bitmap, Road road) {
  if (isGray(bitmap)) return {1, 2};
  if (road != Road::direct) return {3, 1};
  const int32_t sampleBytes = bitmap.bitsPerPixel > 32 ? 2 : 1;
  // 48 bits make 3 channels of 2 bytes, 32 bits make 4 channels of 1 byte, and 8 bits a single
  // one.
  return {bitmap.bitsPerPixel / 8 / sampleBytes, sampleBytes};
}

// Narrowing leaves zeros above the significant bits, where a negative sample has ones.
void extendSigns(uint8_t* row, int32_t width, const BitmapDesc& like) {
  const int32_t bits = like.bitsPerPixel;
  if (like.highBit < 0 || like.highBit >= bits - 1) return;
  for (int32_t x = 0; x < width; ++x) {
    const uint32_t sample = getSample(row, x, bits);
    // With high bit 11 in 16 bits, 0x0800 has its sign bit set and becomes 0xF800, while 0x07FF
    // shifts to 0 and stays as it is.
    if (sample >> like.highBit) setSample(row, x, bits, sample | UINT32_MAX << like.highBit);
  }
}

// Both ways use the target's palette, and the source's significant bits.
class WorkingRows {
 public:
  WorkingRows(const BitmapDesc& source, const BitmapDesc& target)
      : source_(source),
        targetWidth_(target.width),
        road_(roadOf(source)),
        format_(formatOf(source, road_)),
        isSigned_((source.flags & BMF_SIGNED) && (road_ == Road::direct || isGray(source))),
        buffer_(paddedRowBytes(std::max(source.width, target.width), format_.bits())) {
    // On the direct road both converters and the ditherer stay empty, which is how the two
    // conversions below recognise it.
    if (road_ == Road::direct) return;
    imgGetBitmapColors(&target, 0, kMaxPaletteColors, palette_.data());
    const uint32_t order = isGray(source) ? PIXORDER_GRAY : PIXORDER_BGR;
    const RowFormat stored{source.bitsPerPixel, order,
                           isPaletted(source) && target.palette ? palette_.data() : nullptr};
    const RowFormat working{format_.bits(), order};
    const bool ranged = isDeepGray(source);
    in_.emplace(RowConversion{stored, working, ranged ? CVT_SRC_RANGE : 0, source.lowBit, source.highBit});
    if (road_ == Road::dithered) {
      ditherer_.emplace(format_, DITHER_FLOYD_STEINBERG, paletteOf(target), target.bitsPerPixel);
    } else {
      out_.emplace(
          RowConversion{working, stored, ranged ? CVT_DST_RANGE : 0, source.lowBit, source.highBit, target.colors});
    }
  }

  WorkingFormat format() const { return format_; }

  // An unsigned direct row is passed on without a copy. Signs are flipped after the conversion
  // here and before it on the way out, so that both times it is the working samples that are
  // flipped.
  int32_t convertIn(const uint8_t* stored, const uint8_t*& working) {
    working = stored;
    if (!in_ && !isSigned_) return SUCCESS;
    working = buffer_.data();
    std::copy_n(stored, source_.bytesPerLine, buffer_.data());
    const int32_t code = in_ ? in_->convert(buffer_.data(), source_.width) : SUCCESS;
    if (isSigned_) format_.flipSigns(buffer_.data(), source_.width);
    return code;
  }

  int32_t convertOut(const uint8_t* working, uint8_t* stored) {
    if (ditherer_) {
      // The first row starts the dithering and later ones find the width unchanged, so one context
      // lasts for the whole bitmap. A failed start is returned as this row's code.
      const int32_t code = ditherer_->setWidth(targetWidth_);
      return code == SUCCESS ? ditherer_->dither(working, stored) : code;
    }
    // A working row can be longer than a stored one, such as 3 bytes a pixel against 2 for 5-5-5,
    // so it is narrowed in the buffer and only the pixels are copied out.
    uint8_t* row = out_ ? buffer_.data() : stored;
    std::copy_n(working, format_.bytes(targetWidth_), row);
    if (isSigned_) format_.flipSigns(row, targetWidth_);
    if (!out_) return SUCCESS;
    const int32_t code = out_->convert(row, targetWidth_);
    if (isSigned_ && isDeepGray(source_)) extendSigns(row, targetWidth_, source_);
    copyPixels(stored, 0, row, 0, targetWidth_, source_.bitsPerPixel);
    return code;
  }

 private:
  const BitmapDesc& source_;
  int32_t targetWidth_;
  Road road_;
  WorkingFormat format_;
  bool isSigned_;
  std::vector<uint8_t> buffer_;
  std::array<RGBQUAD, kMaxPaletteColors> palette_{};
  std::optional<RowConverter> in_;
  std::optional<RowConverter> out_;
  std::optional<Ditherer> ditherer_;
};

}  // namespace

int32_t resampleFiltered(const BitmapDesc& source, BitmapDesc& target, Filter filter) {
  if (!rowsFit(source.width, target.width)) return ERR_NO_MEMORY;
  RowReader reader(source);
  RowWriter writer(target);
  WorkingRows working(source, target);
  const auto fetch = [&](int32_t row, Columns, const uint8_t*& pixels) {
    const uint8_t* stored = reader.read(row);
    return stored ? working.convertIn(stored, pixels) : reader.error();
  };
  Resampler resampler({source.width, source.height}, {target.width, target.height}, working.format(), filter,
                      SharedRows::split, fetch);
  std::vector<uint8_t> stored(target.bytesPerLine);
  return Progress(target.height).run([&](uint32_t row) {
    const uint8_t* pixels = nullptr;
    int32_t code = resampler.makeRow(static_cast<int32_t>(row), {0, target.width}, pixels);
    if (code == SUCCESS) code = working.convertOut(pixels, stored.data());
    return code == SUCCESS ? writer.write(storedRow(source, target, row), stored.data()) : code;
  });
}

}  // namespace vexo::resize
