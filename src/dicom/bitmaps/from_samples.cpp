/*
 * Builds a top-left bitmap from the samples that a frame reader has delivered. makeFrameBitmap
 * picks one of three paths: colour samples become 24-bit blue, green, red pixels; gray samples are
 * copied as stored; palette indices are either copied or looked up into 24-bit colour. Each path
 * creates the bitmap first and then fills it row by row through fillRows. Copied samples keep
 * their values, and a palette or value table gives them their colours. A failure can come after
 * the bitmap was created, and nothing here frees it.
 */
#include "dicom/bitmaps/from_samples.h"

#include <algorithm>

#include "color/rows/direct_paths.h"
#include "dicom/base/codes.h"
#include "dicom/bitmaps/ybr.h"
#include "dicom/lut/to_bitmap.h"
#include "dicom/lut/window_lut.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/descriptor/bit_range.h"
#include "kernel/palette/color_value.h"
#include "kernel/pixels/rows.h"
#include "platform/bytes.h"

namespace vexo {
namespace {

constexpr int32_t kWhite = UINT8_MAX;

// Where the significant bits lie in a sample that has been read. Scaled 32-bit samples use the whole word.
BitRange storedBits(const DicomImageInfo& info, const DicomFrameSamples& samples) {
  const uint32_t width = 8 * samples.sampleBytes;
  // The attributes count only if they fit the sample as read; otherwise all its bits are used.
  // With 12 bits stored in a 16-bit word, high bit 11 gives shift 0 and high bit 15 gives shift 4.
  // Requiring bitsStored <= highBit + 1 keeps the shift from going below zero.
  const bool stated =
      info.bitsAllocated <= width && info.bitsStored > 0 && info.bitsStored <= info.highBit + 1 && info.highBit < width;
  const uint32_t count = stated ? info.bitsStored : width;
  return {count, (1u << count) - 1, stated ? info.highBit + 1 - count : 0};
}

uint32_t channelsOf(uint32_t photometric) {
  return photometric == DCM_PHOTOMETRIC_ARGB || photometric == DCM_PHOTOMETRIC_CMYK ? 4 : 3;
}

uint16_t create(BitmapDesc& bitmap, const DicomImageInfo& info, int32_t bits) {
  const auto width = static_cast<int32_t>(info.columns), height = static_cast<int32_t>(info.rows);
  if (imgCreateBitmap(&bitmap, sizeof bitmap, MEM_CONVENTIONAL, width, height, bits,
                      bits == 16 ? PIXORDER_GRAY : PIXORDER_BGR, nullptr, PERSP_TOP_LEFT, nullptr, 0) != SUCCESS) {
    return DCM_NO_MEMORY;
  }
  // A resolution of zero or less leaves what imgCreateBitmap set.
  if (info.xResolution > 0) bitmap.xResolution = static_cast<int32_t>(info.xResolution);
  if (info.yResolution > 0) bitmap.yResolution = static_cast<int32_t>(info.yResolution);
  return DCM_SUCCESS;
}

template <class MakeRow>
uint16_t fillRows(BitmapDesc& bitmap, const DicomFrameSamples& samples, MakeRow makeRow) {
  RowWriter rows(bitmap);
  for (int32_t y = 0; y < bitmap.height; ++y) {
    uint8_t* row = rows.start(y);
    // Clears the padding too: 5 pixels at 24 bits fill 15 bytes of a 16-byte row, and makeRow
    // writes only the pixels.
    std::fill_n(row, bitmap.bytesPerLine, 0);
    makeRow(samples.bytes.data() + y * samples.rowStep, row);
    if (rows.commit() != SUCCESS) return DCM_NO_MEMORY;
  }
  return DCM_SUCCESS;
}

uint32_t sampleAt(const uint8_t* at, uint32_t bytes) { return bytes == 1 ? *at : loadLittle<uint16_t>(at); }

// `colourOf` gets the address of a pixel's first sample, and gives red, green and blue.
template <class ColourOf>
uint16_t makeBgr(const DicomImageInfo& info, const DicomFrameSamples& samples, BitmapDesc& bitmap, ColourOf colourOf) {
  if (const uint16_t code = create(bitmap, info, 24)) return code;
  return fillRows(bitmap, samples, [&](const uint8_t* pixel, uint8_t* out) {
    for (uint32_t x = 0; x < info.columns; ++x, pixel += samples.pixelStep) {
      const SampleTriple rgb = colourOf(pixel);
      // Runs from the last channel back, which stores red, green, blue as blue, green, red.
      for (size_t channel = rgb.size(); channel-- > 0;) *out++ = static_cast<uint8_t>(rgb[channel]);
    }
  });
}

// Interleaved bytes of red, green and blue, or blue first, are all the rows of recordings hold.
bool holdsPlainBytes(const DicomFrameSamples& samples, const BitRange& bits) {
  // The mask and shift matter as much as the layout: samples with only 6 stored bits must be
  // scaled up to 255, so they cannot be copied as they are.
  return samples.photometric == DCM_PHOTOMETRIC_RGB && samples.channels == 3 && samples.sampleBytes == 1 &&
         samples.pixelStep == 3 && samples.channelStep == 1 && bits.mask == kWhite && bits.shift == 0;
}

uint16_t copyBgr(const DicomImageInfo& info, const DicomFrameSamples& samples, BitmapDesc& bitmap) {
  if (const uint16_t code = create(bitmap, info, 24)) return code;
  const size_t rowBytes = size_t{3} * info.columns;
  const platform::SimdLevel simd = platform::bestSimdLevel();
  return fillRows(bitmap, samples, [&](const uint8_t* pixel, uint8_t* out) {
    std::copy_n(pixel, rowBytes, out);
    if (!samples.blueFirst) color::reorderBytes({out, info.columns, simd}, 24, 24, /*swapRedAndBlue=*/true);
  });
}

uint16_t makeColour(const DicomImageInfo& info, const DicomFrameSamples& samples, BitmapDesc& bitmap) {
  // Guards the reads below, which fetch up to the fourth sample of a pixel without checking.
  if (samples.channels < channelsOf(samples.photometric)) return DCM_BAD_IMAGE_ATTRIBUTES;
  if (samples.photometric == DCM_PHOTOMETRIC_YBR_FULL_422) return DCM_BAD_PHOTOMETRIC;
  const BitRange bits = storedBits(info, samples);
  if (holdsPlainBytes(samples, bits)) return copyBgr(info, samples, bitmap);
  // Scales to 0..255 with rounding. For 12 stored bits, 2048 gives (2048 * 255 + 2047) / 4095 =
  // 128.
  const auto level = [&](const uint8_t* pixel, size_t channel) {
    const uint32_t value = bits.valueOf(sampleAt(pixel + channel * samples.channelStep, samples.sampleBytes));
    return static_cast<int32_t>(bits.mask == kWhite ? value : (value * kWhite + bits.mask / 2) / bits.mask);
  };
  // The first ARGB sample is alpha, which is skipped and not kept in the bitmap.
  const size_t first = samples.photometric == DCM_PHOTOMETRIC_ARGB ? 1 : 0;
  return makeBgr(info, samples, bitmap, [&](const uint8_t* pixel) {
    SampleTriple triple{level(pixel, first), level(pixel, first + 1), level(pixel, first + 2)};
    // Has to come before the YBR conversion, which needs the luminance in the first place.
    if (samples.blueFirst) std::swap(triple[0], triple[2]);
    if (samples.photometric == DCM_PHOTOMETRIC_CMYK) {
      // Each ink darkens what black leaves: ink 100 with black 51 gives 155 * 204 / 255 = 124, and
      // black 255 gives 0 whatever the ink.
      for (int32_t& ink : triple) ink = (kWhite - ink) * (kWhite - level(pixel, 3)) / kWhite;
    }
    return samples.photometric == DCM_PHOTOMETRIC_YBR_FULL ? ybrToRgb(triple) : triple;
  });
}

uint16_t copyStoredSamples(const DicomImageInfo& info, const DicomFrameSamples& samples, BitmapDesc& bitmap) {
  if (const uint16_t code = create(bitmap, info, static_cast<int32_t>(8 * samples.sampleBytes))) return code;
  const BitRange bits = storedBits(info, samples);
  // Samples of 32 bits were already scaled to unsigned words by the reader, so their sign and
  // their stated smallest and largest values no longer apply.
  const bool scaled = info.bitsAllocated > 16;
  bitmap.displayLowBit = bitmap.lowBit = static_cast<int32_t>(bits.shift);
  bitmap.displayHighBit = bitmap.highBit = static_cast<int32_t>(bits.shift + bits.count - 1);
  if (info.pixelRepresentation != 0 && !scaled) bitmap.flags |= BMF_SIGNED;
  // The range is worked out from the descriptor alone, so the bit positions and the sign flag are
  // set before this. Stated values take precedence over it.
  const ValueRange range = storedValueRange(bitmap).value_or(ValueRange{});
  bitmap.minValue = info.hasSmallest && !scaled ? info.smallestValue : range.smallest;
  bitmap.maxValue = info.hasLargest && !scaled ? info.largestValue : range.largest;
  return fillRows(bitmap, samples,
                  [&](const uint8_t* row, uint8_t* out) { std::copy_n(row, info.columns * samples.sampleBytes, out); });
}

uint16_t makeGray(const DicomImageInfo& info, const DicomFrameSamples& samples, BitmapDesc& bitmap) {
  if (const uint16_t code = copyStoredSamples(info, samples, bitmap)) return code;
  // MONOCHROME1 shows its lowest value as white. Only the colours are reversed, never the samples:
  // palette entry 10 becomes gray 245.
  const bool inverted = info.photometric == DCM_PHOTOMETRIC_MONOCHROME1;
  for (uint32_t index = 0; index < bitmap.colors; ++index) {
    bitmap.palette[index] = grayQuad(inverted ? kWhite - index : index);
  }
  if (isPaletted(bitmap) || !inverted) return DCM_SUCCESS;
  const ValueRange range = storedValueRange(bitmap).value_or(ValueRange{});
  // For a range of 0 to 4095, value 0 gives 255, 1024 gives 191 and 4095 gives 0.
  const auto falling = [range](int32_t value) {
    return grayQuad((range.largest - value) * kWhite / (range.largest - range.smallest));
  };
  return attachValueLut(bitmap, falling) == SUCCESS ? DCM_SUCCESS : DCM_NO_MEMORY;
}

uint16_t makeIndexed(const DicomImageInfo& info, const DicomFrameSamples& samples, BitmapDesc& bitmap) {
  const PaletteColours colours(info);
  if (!colours.complete()) return DCM_BAD_IMAGE_ATTRIBUTES;
  // Here the indices are replaced by their colours; below they stay in the bitmap, and the palette
  // or value table holds the colours.
  if (info.bitmapBits == 24) {
    const BitRange bits = storedBits(info, samples);
    return makeBgr(info, samples, bitmap, [&](const uint8_t* pixel) {
      const RGBQUAD colour = colours(static_cast<int32_t>(bits.valueOf(sampleAt(pixel, samples.sampleBytes))));
      return SampleTriple{colour.rgbRed, colour.rgbGreen, colour.rgbBlue};
    });
  }
  if (const uint16_t code = copyStoredSamples(info, samples, bitmap)) return code;
  for (uint32_t index = 0; index < bitmap.colors; ++index) bitmap.palette[index] = colours(static_cast<int32_t>(index));
  return isPaletted(bitmap) || attachValueLut(bitmap, colours) == SUCCESS ? DCM_SUCCESS : DCM_NO_MEMORY;
}

}  // namespace

uint16_t makeFrameBitmap(const DicomImageInfo& info, const DicomFrameSamples& samples, BitmapDesc& bitmap) {
  // The samples' photometric is tested, not the image's, since the two can differ: an 8-bit gray
  // image whose JPEG stream decodes only as colour arrives as RGB with three channels and goes to
  // makeColour.
  const bool hasOneChannel =
      samples.photometric <= DCM_PHOTOMETRIC_PALETTE_COLOR || (info.gray && samples.channels == 1);
  if (!hasOneChannel) return makeColour(info, samples, bitmap);
  // The gray and indexed paths take one sample a pixel, so a row with more would be misread.
  if (samples.channels != 1) return DCM_BAD_IMAGE_ATTRIBUTES;
  return info.gray ? makeGray(info, samples, bitmap) : makeIndexed(info, samples, bitmap);
}

}  // namespace vexo
