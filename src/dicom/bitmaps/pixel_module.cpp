/*
 * Describes a bitmap as image pixel attributes, writes them beside the pixel data, and saves and
 * restores the ones that a recoding would change. BuildPixelModule fills the caller's record first
 * and then, if asked, writes from that record: geometry always, then either a palette for indexed
 * images or a value range and window for the others. The backup works from a frame description
 * instead: Save must succeed before Restore has anything to write, and restoreIfTrue describes the
 * present frames again to decide whether the old attributes still fit.
 */
#include "dicom/bitmaps/pixel_module.h"

#include <algorithm>
#include <array>

#include "dicom/dataset/level.h"
#include "dicom/lut/lut_data.h"
#include "dicom/lut/window_lut.h"
#include "dicom/pixels/image_info.h"
#include "kernel/descriptor/bit_range.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/palette.h"
#include "platform/text.h"

namespace vexo {
namespace {

// Both the descriptor written to the data set and the record given to the caller come from this
// one, so they agree.
constexpr DicomPaletteDescriptor kBitmapPalette{kMaxPaletteColors, 0, 16};

// By DCM_PALETTE_ colour.
constexpr BYTE RGBQUAD::*kChannels[] = {&RGBQUAD::rgbRed, &RGBQUAD::rgbGreen, &RGBQUAD::rgbBlue};

// From 9 to 16 bits, where samples take two bytes and the bits in use have to be looked up.
bool isDeep(const BitmapDesc& bitmap) { return bitmap.bitsPerPixel > 8 && bitmap.bitsPerPixel <= 16; }
// Needs bitmapBits and gray to be set already, so BuildPixelModule asks only after filling both.
bool isIndexed(const DicomImageInfo& info) { return info.bitmapBits == 8 && !info.gray; }

// Up to 16 bits a pixel is one sample; above that each byte is one, so 24 bits give 3 and 32 give
// 4. Fails only for deep bitmaps whose bits or value range cannot be worked out.
bool describeSamples(const BitmapDesc& bitmap, DicomImageInfo& info) {
  info.samplesPerPixel = bitmap.bitsPerPixel <= 16 ? 1 : bitmap.bitsPerPixel / 8;
  info.pixelRepresentation = bitmap.flags & BMF_SIGNED ? 1 : 0;
  info.planarConfiguration = bitmap.bitsPerPixel < 24 ? 1 : 0;
  info.bitsAllocated = info.bitsStored = 8;
  info.highBit = 7;
  info.largestValue = UINT8_MAX;
  if (!isDeep(bitmap)) return true;

  const auto bits = significantBits(bitmap, bitmap.bitsPerPixel);
  const auto range = storedValueRange(bitmap);
  if (!bits || !range) return false;
  info.bitsAllocated = 16;
  info.bitsStored = bits->count;
  // The samples may sit above bit 0: 12 bits at shift 0 give high bit 11, at shift 4 they give 15.
  info.highBit = bits->shift + bits->count - 1;
  info.smallestValue = bitmap.minValue;
  // A maximum of 0 counts as not set, and the largest value that the stored bits allow is used
  // instead.
  info.largestValue = bitmap.maxValue != 0 ? bitmap.maxValue : range->largest;
  return true;
}

// Stops at the first write that fails and leaves the earlier ones in place; taking them back is
// left to the caller.
bool writeGeometry(const DicomLevel& level, const DicomImageInfo& info) {
  const std::pair<uint32_t, uint32_t> words[] = {{TAG_SAMPLES_PER_PIXEL, info.samplesPerPixel},
                                                 {TAG_ROWS, info.rows},
                                                 {TAG_COLUMNS, info.columns},
                                                 {TAG_BITS_ALLOCATED, info.bitsAllocated},
                                                 {TAG_BITS_STORED, info.bitsStored},
                                                 {TAG_HIGH_BIT, info.highBit},
                                                 {TAG_PIXEL_REPRESENTATION, info.pixelRepresentation}};
  // Planar configuration has a meaning only for several samples per pixel, so one left by an
  // earlier colour image must go.
  if (info.samplesPerPixel != 3) level.remove(TAG_PLANAR_CONFIGURATION);
  return std::all_of(std::begin(words), std::end(words),
                     [&](const auto& word) { return level.setNumber(word.first, word.second); }) &&
         (info.samplesPerPixel != 3 || level.setNumber(TAG_PLANAR_CONFIGURATION, info.planarConfiguration)) &&
         level.setText(TAG_PHOTOMETRIC_INTERPRETATION, info.photometricText);
}

// Old palettes and rescaling would misrepresent the new samples, so they go first. The window then
// spans the whole range.
bool writeValueRange(const DicomLevel& level, const DicomImageInfo& info) {
  level.remove(kPaletteTags);
  level.remove({TAG_RESCALE_INTERCEPT, TAG_RESCALE_SLOPE});
  // The two pixel values can be signed or unsigned, so their VR has to follow the pixel
  // representation.
  const uint16_t vr = info.pixelRepresentation != 0 ? VR_SS : VR_US;
  // As doubles the halves survive: 0 to 255 gives centre 127.5 and width 255, and -1024 to 3071
  // gives 1023.5 and 4095.
  const double smallest = info.smallestValue, largest = info.largestValue;
  return level.setNumber(TAG_SMALLEST_IMAGE_PIXEL_VALUE, smallest, vr) &&
         level.setNumber(TAG_LARGEST_IMAGE_PIXEL_VALUE, largest, vr) &&
         level.setNumber(TAG_WINDOW_CENTER, (smallest + largest) / 2) &&
         level.setNumber(TAG_WINDOW_WIDTH, largest - smallest);
}

// Writes a descriptor and a table for each of the three colours. The tags of one kind follow each
// other in the order red, green, blue, so adding the colour gives the right one.
bool writePalette(const DicomLevel& level, const BitmapDesc& bitmap) {
  level.remove({TAG_SMALLEST_IMAGE_PIXEL_VALUE, TAG_LARGEST_IMAGE_PIXEL_VALUE, TAG_PALETTE_UID});
  // Starts zeroed, so entries that the bitmap's palette does not fill come out black.
  std::array<RGBQUAD, kMaxPaletteColors> colours{};
  imgGetBitmapColors(&bitmap, 0, kMaxPaletteColors, colours.data());
  const double descriptor[] = {kBitmapPalette.entries, kBitmapPalette.first, kBitmapPalette.bits};
  for (uint32_t colour = DCM_PALETTE_RED; colour <= DCM_PALETTE_BLUE; ++colour) {
    std::array<uint16_t, kMaxPaletteColors> data{};
    std::transform(colours.begin(), colours.end(), data.begin(),
                   [&](const RGBQUAD& entry) { return widenByte(entry.*kChannels[colour]); });
    // Segmented data left from an earlier palette would contradict the plain table written next.
    level.remove(TAG_SEGMENTED_RED_PALETTE_DATA + colour);
    if (!level.setNumbers(TAG_RED_PALETTE_DESCRIPTOR + colour, descriptor) ||
        writeLutData(level, TAG_RED_PALETTE_DATA + colour, kBitmapPalette.bits, data) != DCM_SUCCESS) {
      return false;
    }
  }
  return true;
}

// An indexed image is nothing without a palette, so it gets one even when the attributes are to be kept.
bool writeModule(const DicomLevel& level, const DicomImageInfo& info, const BitmapDesc& bitmap, bool keep) {
  if (!writeGeometry(level, info)) return false;
  if (!isIndexed(info)) return keep || writeValueRange(level, info);
  return (keep && level.integer(TAG_RED_PALETTE_DESCRIPTOR)) || writePalette(level, bitmap);
}

// Where the samples begin in their cell: high bit 11 with 12 bits stored gives 0, high bit 15
// gives 4.
uint32_t lowBitOf(const DicomFrameInfo& info) { return info.highBit + 1 - info.bitsStored; }

}  // namespace

// `out` is filled before anything is written, so it holds the description even when the result is
// DCM_WRITE_FAILED. Without `write` the data set is left alone.
uint16_t CDicomDataSet::BuildPixelModule(DicomElement* level, DicomImageInfo* out, const BitmapDesc* bitmap,
                                         uint32_t photometric, BOOL write, uint32_t flags) {
  // Rows and Columns are 16-bit attributes, which limits either side to 65535.
  if (!out || !admits(level) || checkDescriptor(bitmap) != SUCCESS || photometric >= std::size(DCM_PHOTOMETRIC_NAMES) ||
      std::max(bitmap->width, bitmap->height) > UINT16_MAX) {
    return DCM_BAD_PARAMETER;
  }
  DicomImageInfo& info = *out = {};
  if (!describeSamples(*bitmap, info)) return DCM_BAD_PARAMETER;
  info.photometric = photometric;
  copyText(info.photometricText, DCM_PHOTOMETRIC_NAMES[photometric]);
  info.rows = bitmap->height;
  info.columns = bitmap->width;
  info.xResolution = bitmap->xResolution;
  info.yResolution = bitmap->yResolution;
  info.bitmapBits = bitmap->bitsPerPixel;
  info.colourOrder = bitmap->colorOrder;
  info.reserved = 1;
  // The size is worked out from the record, so rows, columns and the sample layout have to be in
  // it by now.
  info.frameSize = static_cast<uint32_t>(nativeFrameSize(info));
  info.gray = photometric <= DCM_PHOTOMETRIC_MONOCHROME2 ||
              (photometric >= DCM_PHOTOMETRIC_YBR_FULL_422 && info.samplesPerPixel != 3);
  if (isIndexed(info)) {
    info.red = info.green = info.blue = {kBitmapPalette, nullptr};
    info.maxEntries = kBitmapPalette.entries;
    // Indices have no brightness range, so the 255 set by describeSamples is taken back.
    info.largestValue = 0;
  } else {
    info.hasSmallest = info.hasLargest = 1;
  }
  const bool keep = (flags & DCM_FRAME_KEEP_ATTRIBUTES) != 0;
  return !write || writeModule(DicomLevel::beside(*this, level), info, *bitmap, keep) ? DCM_SUCCESS : DCM_WRITE_FAILED;
}

// Clearing comes first, so a failed save never leaves an older description in force.
uint16_t CDicomPixelModuleBackup::Save(CDicomDataSet& dataSet) {
  Clear();
  const uint16_t code = dataSet.GetFrameInfo(dataSet.FindChildElement(nullptr, TAG_PIXEL_DATA), &info_, 0);
  valid_ = code == DCM_SUCCESS;
  return code;
}

uint16_t CDicomPixelModuleBackup::Restore(CDicomDataSet& dataSet) const {
  if (!valid_) return DCM_BAD_PARAMETER;
  // With no pixel data left there is nothing to describe, and that counts as success.
  if (!dataSet.FindFirstElement(nullptr, TAG_PIXEL_DATA, FALSE)) return DCM_SUCCESS;
  const DicomLevel top(dataSet);
  // An absent tag counts as done. The chain below ends at the first failed write, with earlier
  // ones kept.
  const auto restore = [&](uint32_t tag, uint32_t value) { return !top.find(tag) || top.setNumber(tag, value); };
  const bool restored = restore(TAG_SAMPLES_PER_PIXEL, info_.samplesPerPixel) &&
                        restore(TAG_BITS_ALLOCATED, info_.bitsAllocated) &&
                        restore(TAG_BITS_STORED, info_.bitsStored) && restore(TAG_HIGH_BIT, info_.highBit) &&
                        restore(TAG_PIXEL_REPRESENTATION, info_.pixelRepresentation) &&
                        restore(TAG_PLANAR_CONFIGURATION, info_.planarConfiguration) &&
                        (!top.find(TAG_PHOTOMETRIC_INTERPRETATION) ||
                         top.setTextIfAny(TAG_PHOTOMETRIC_INTERPRETATION, info_.photometricText));
  return restored ? DCM_SUCCESS : DCM_WRITE_FAILED;
}

// Colour samples fill their bytes once they have been through a bitmap, and their model may have changed.
uint16_t CDicomPixelModuleBackup::restoreIfTrue(CDicomDataSet& dataSet) const {
  CDicomPixelModuleBackup now;
  if (!valid_ || now.Save(dataSet) != DCM_SUCCESS) return DCM_SUCCESS;
  const DicomFrameInfo& present = now.info_;
  // Bits stored may differ, as long as the samples start at the same bit. Saved 12 bits with high
  // bit 11 match present 16 bits with high bit 15, since both start at bit 0; a saved high bit of
  // 15 starts at 4 and does not.
  const bool same = info_.samplesPerPixel == 1 && present.samplesPerPixel == 1 && info_.gray == present.gray &&
                    info_.bitsAllocated == present.bitsAllocated && lowBitOf(info_) == lowBitOf(present);
  return same ? Restore(dataSet) : DCM_SUCCESS;
}

}  // namespace vexo
