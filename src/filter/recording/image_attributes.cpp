/*
 * Makes a DICOM data set describe the frames of a recording, and readies the Pixel Data element
 * that takes them. The order of the steps matters: what described earlier pixels is removed first,
 * then the values that follow from the video format and the compression kind are written, and
 * palette and VGRY values come last because they fill tags that were cleared before. The writing
 * and the check of an already prepared data set share the same helpers for samples and bits, so
 * both judge a format alike.
 */
#include "filter/recording/image_attributes.h"

#include <algorithm>
#include <vector>

#include "dicom/io/meta_header.h"
#include "filter/recording/class_cleaning.h"
#include "filter/recording/default_attributes.h"

namespace vexo {
namespace {

// A value above 65,535 is held at 65,535. A plain cast would wrap, and turn 65,537 into a
// believable 1.
uint16_t word(uint32_t value) { return static_cast<uint16_t>(std::min<uint32_t>(value, UINT16_MAX)); }

uint32_t samplesPerPixelOf(const VideoFormat& format) { return format.isColour() ? 3 : 1; }

// A colour pixel's biBitCount covers its samples together, so a fixed 8 is given for each one. A
// gray or palette pixel is a single sample, as wide as biBitCount.
uint32_t sampleBitsOf(const VideoFormat& format) { return format.isColour() ? 8 : format.header.biBitCount; }

const char* photometricOf(const VideoFormat& format, uint32_t compressionKind) {
  // Without colour the compression has no say: the samples are palette indices or gray levels.
  if (!format.isColour()) return format.hasColourPalette() ? "PALETTE COLOR" : "MONOCHROME2";
  // JPEG 2000 has a reversible colour transform for lossless coding and an irreversible one for
  // lossy, and the name must match the one used. Any other kind, uncompressed included, is
  // labelled RGB.
  switch (compressionKind) {
    case DCM_COMPRESSION_JPEG: return "YBR_FULL_422";  // what readers expect at any sampling
    case DCM_COMPRESSION_J2K_LOSSLESS: return "YBR_RCT";
    case DCM_COMPRESSION_J2K: return "YBR_ICT";
    default: return "RGB";
  }
}

void dropStaleAttributes(AttributeWriter& attributes) {
  // This has to run before anything is written, because later steps set some of these tags again.
  // Without it, a gray recording could keep the palette of earlier pixels.
  attributes.remove({TAG_PLANAR_CONFIGURATION, TAG_SMALLEST_IMAGE_PIXEL_VALUE, TAG_LARGEST_IMAGE_PIXEL_VALUE,
                     TAG_RED_PALETTE_DESCRIPTOR, TAG_GREEN_PALETTE_DESCRIPTOR, TAG_BLUE_PALETTE_DESCRIPTOR,
                     TAG_PALETTE_UID, TAG_RED_PALETTE_DATA, TAG_GREEN_PALETTE_DATA, TAG_BLUE_PALETTE_DATA,
                     TAG_SEGMENTED_RED_PALETTE_DATA, TAG_SEGMENTED_GREEN_PALETTE_DATA, TAG_SEGMENTED_BLUE_PALETTE_DATA,
                     TAG_LOSSY_IMAGE_COMPRESSION_RATIO, TAG_LOSSY_IMAGE_COMPRESSION_METHOD, TAG_FRAME_TIME_VECTOR,
                     TAG_PIXEL_DATA_PROVIDER_URL, TAG_EXTENDED_OFFSET_TABLE, TAG_EXTENDED_OFFSET_TABLE_LENGTHS});
}

// 0 when the data set does not say.
uint16_t bitsStoredIn(const AttributeWriter& attributes) {
  uint16_t bits = 0;
  attributes.dataSet().GetAttributeValues(nullptr, TAG_BITS_STORED, &bits, 0, 1, DCM_VALUE_WORD);
  return bits;
}

// These say how gray values of one range are shown. A window made for twelve bits shows eight as a black picture.
void dropGrayTransforms(AttributeWriter& attributes) {
  attributes.remove({TAG_PIXEL_PADDING_VALUE, TAG_PIXEL_PADDING_RANGE_LIMIT, TAG_WINDOW_CENTER, TAG_WINDOW_WIDTH,
                     TAG_RESCALE_INTERCEPT, TAG_RESCALE_SLOPE, TAG_RESCALE_TYPE, TAG_WINDOW_CENTER_WIDTH_EXPLANATION,
                     TAG_VOI_LUT_FUNCTION, TAG_MODALITY_LUT_SEQUENCE, TAG_VOI_LUT_SEQUENCE});
}

// Expects the depth from before setBits, and the new one already in the data set. For gray frames,
// going from 12 bits to 8 drops the window and rescale values, while 12 to 12 keeps them. An
// earlier 0 keeps them too, as no change of range is known.
void fitGrayTransforms(AttributeWriter& attributes, const VideoFormat& format, uint16_t earlierBitsStored) {
  const bool isGray = !format.isColour() && !format.hasColourPalette();
  const bool isOtherRange = earlierBitsStored != 0 && earlierBitsStored != bitsStoredIn(attributes);
  if (!isGray || isOtherRange) dropGrayTransforms(attributes);
  // INVERSE belongs to MONOCHROME1, and would show the recording as a negative.
  if (!isGray) {
    attributes.remove({TAG_PRESENTATION_LUT_SHAPE});
  } else if (attributes.hasValue(TAG_PRESENTATION_LUT_SHAPE)) {
    // An existing shape is overwritten, but a missing one is not added.
    attributes.setText(TAG_PRESENTATION_LUT_SHAPE, "IDENTITY");
  }
}

// These are conditional, so readers take an empty one for a fault in the image.
void dropEmptyConditionalAttributes(AttributeWriter& attributes) {
  for (const uint32_t tag : {TAG_PIXEL_ASPECT_RATIO, TAG_PIXEL_PADDING_VALUE, TAG_PIXEL_PADDING_RANGE_LIMIT,
                             TAG_WINDOW_CENTER, TAG_WINDOW_WIDTH, TAG_RESCALE_INTERCEPT, TAG_RESCALE_SLOPE,
                             TAG_RESCALE_TYPE, TAG_MODALITY_LUT_SEQUENCE, TAG_VOI_LUT_SEQUENCE}) {
    // Each tag is looked up afresh, so no element pointer is held across a removal.
    if (const DicomElement* element = attributes.find(tag); element && isEmptyElement(element)) {
      attributes.remove({tag});
    }
  }
}

// With 12 sample bits and no range of its own, a frame gets 16 bits allocated, 12 stored and high
// bit 11.
void setBits(AttributeWriter& attributes, const VideoFormat& format, uint32_t compressionKind) {
  const uint32_t sampleBits = sampleBitsOf(format);
  // JPEG 2000 codes all sixteen bits, and a reader believes the codestream.
  const bool isJ2k = compressionKind == DCM_COMPRESSION_J2K || compressionKind == DCM_COMPRESSION_J2K_LOSSLESS;
  const bool hasRange = format.isVgry() && !isJ2k;
  const uint32_t highBit = hasRange ? format.vgry.highBit : sampleBits - 1;
  const uint32_t lowBit = hasRange ? format.vgry.lowBit : 0;
  attributes.setWords(TAG_BITS_ALLOCATED, {word(roundUp(sampleBits, 8))});
  // Both ends count, hence the 1: bits 2 to 11 make ten. The high bit must not be below the low
  // one, since the subtraction is unsigned.
  attributes.setWords(TAG_BITS_STORED, {word(highBit - lowBit + 1)});
  attributes.setWords(TAG_HIGH_BIT, {word(highBit)});
  // 0 declares the samples unsigned.
  attributes.setWords(TAG_PIXEL_REPRESENTATION, {0});
}

// A 16-bit entry holds its 8-bit level twice, which spans the full range.
void setPalette(AttributeWriter& attributes, std::span<const RGBQUAD> colours, uint16_t bitsPerEntry) {
  // Ties the two tags of a channel to the RGBQUAD member that feeds them, so that one loop serves
  // red, green and blue.
  struct Channel {
    uint32_t descriptorTag, dataTag;
    BYTE RGBQUAD::*level;
  };
  constexpr Channel kChannels[] = {{TAG_RED_PALETTE_DESCRIPTOR, TAG_RED_PALETTE_DATA, &RGBQUAD::rgbRed},
                                   {TAG_GREEN_PALETTE_DESCRIPTOR, TAG_GREEN_PALETTE_DATA, &RGBQUAD::rgbGreen},
                                   {TAG_BLUE_PALETTE_DESCRIPTOR, TAG_BLUE_PALETTE_DATA, &RGBQUAD::rgbBlue}};
  for (const Channel& channel : kChannels) {
    std::vector<uint8_t> data;
    data.reserve(colours.size() * bitsPerEntry / 8);
    // At 16 bits a level of 0x80 becomes the bytes 0x80 0x80, so byte order makes no difference.
    // At 8 bits it goes in once.
    for (const RGBQUAD& colour : colours) data.insert(data.end(), bitsPerEntry / 8, colour.*channel.level);
    const auto entries = static_cast<uint16_t>(colours.size());  // 65,536 is written as 0
    // The words are the number of entries, the first pixel value mapped and the bits per entry.
    // 256 colours at 16 bits give 256, 0, 16, and 512 bytes of data.
    attributes.setWords(channel.descriptorTag, {entries, 0, bitsPerEntry});
    attributes.setBytes(channel.dataTag, VR_OW, data);
  }
}

// Has to follow fitGrayTransforms, which could otherwise drop the window and rescale values
// written here.
void SetVGRYParams(AttributeWriter& attributes, const VgryParameters& vgry) {
  attributes.setWords(TAG_SMALLEST_IMAGE_PIXEL_VALUE, {word(vgry.smallestValue)});
  attributes.setWords(TAG_LARGEST_IMAGE_PIXEL_VALUE, {word(vgry.largestValue)});
  attributes.setWords(TAG_SMALLEST_PIXEL_VALUE_IN_SERIES, {word(vgry.smallestValue)});
  attributes.setWords(TAG_LARGEST_PIXEL_VALUE_IN_SERIES, {word(vgry.largestValue)});
  // Cleared before the optional writes below, so that a format without a window does not inherit
  // one from the data set.
  attributes.remove({TAG_WINDOW_CENTER, TAG_WINDOW_WIDTH, TAG_RESCALE_INTERCEPT, TAG_RESCALE_SLOPE});
  if (vgry.window) {
    attributes.setText(TAG_WINDOW_CENTER, std::to_string(vgry.window->center));
    attributes.setText(TAG_WINDOW_WIDTH, std::to_string(vgry.window->width));
  }
  if (vgry.rescale) {
    attributes.setDecimal(TAG_RESCALE_INTERCEPT, vgry.rescale->intercept);
    attributes.setDecimal(TAG_RESCALE_SLOPE, vgry.rescale->slope);
  }
  if (!vgry.lut.empty()) setPalette(attributes, vgry.lut, 8);
}

// Lossy coding writes 01. Otherwise a value already there becomes 00, since it spoke of the
// replaced pixels, and a missing one stays missing.
void setLossiness(AttributeWriter& attributes, uint32_t compressionKind) {
  const bool lossy = compressionKind == DCM_COMPRESSION_JPEG || compressionKind == DCM_COMPRESSION_J2K;
  if (lossy || attributes.find(TAG_LOSSY_IMAGE_COMPRESSION)) {
    attributes.setText(TAG_LOSSY_IMAGE_COMPRESSION, lossy ? "01" : "00");
  }
}

}  // namespace

void SetImageAttrib(AttributeWriter& attributes, const VideoFormat& format, uint32_t compressionKind) {
  dropStaleAttributes(attributes);
  dropEmptyConditionalAttributes(attributes);
  completeMetaHeader(attributes);
  // Comes after completeMetaHeader, so that the syntax for this compression has the last word.
  attributes.setText(TAG_TRANSFER_SYNTAX_UID, transferSyntaxUid(DCM_DS_EXPLICIT_LITTLE, compressionKind));
  setCaptureTime(attributes);

  // Read before setBits overwrites it. Afterwards fitGrayTransforms would compare the new depth
  // with itself, and keep a window made for another range.
  const uint16_t earlierBitsStored = bitsStoredIn(attributes);
  setBits(attributes, format, compressionKind);
  fitGrayTransforms(attributes, format, earlierBitsStored);
  attributes.setWords(TAG_ROWS, {word(format.frameHeight())});
  attributes.setWords(TAG_COLUMNS, {word(format.frameWidth())});
  attributes.setWords(TAG_SAMPLES_PER_PIXEL, {word(samplesPerPixelOf(format))});
  // The tag was removed at the start, so an image with one sample per pixel ends up without it. 0
  // means that the samples of a pixel lie together.
  if (format.isColour()) attributes.setWords(TAG_PLANAR_CONFIGURATION, {0});
  attributes.setText(TAG_PHOTOMETRIC_INTERPRETATION, photometricOf(format, compressionKind));
  // Points readers to the one frame time that holds for the whole recording. The vector of
  // separate times went with the stale attributes.
  attributes.setTag(TAG_FRAME_INCREMENT_POINTER, TAG_FRAME_TIME);
  attributes.setText(TAG_FRAME_TIME, std::to_string(format.frameTimeMs));
  setLossiness(attributes, compressionKind);

  if (format.hasColourPalette()) setPalette(attributes, format.header.palette, 16);
  if (format.isVgry()) SetVGRYParams(attributes, format.vgry);
}

DicomElement* resetPixelData(AttributeWriter& attributes, const VideoFormat& format, uint32_t compressionKind) {
  attributes.setText(TAG_NUMBER_OF_FRAMES, "0");
  if (compressionKind == DCM_COMPRESSION_NONE) {
    // The choice goes by bits per pixel, not per sample, so 24-bit colour is OW as well.
    return attributes.setEmpty(TAG_PIXEL_DATA, format.header.biBitCount > 8 ? VR_OW : VR_OB);
  }
  // Compressed frames are added later as items of varying size, so the length is left open.
  DicomElement* pixelData = attributes.setEmpty(TAG_PIXEL_DATA, VR_OB, /*undefinedLength=*/true);
  // The first item is the Basic Offset Table, which stays empty.
  if (pixelData) attributes.check(attributes.dataSet().InsertElement(pixelData, TRUE, TAG_ITEM, VR_OB, FALSE, 0));
  return pixelData;
}

bool takesFrames(CDicomDataSet& dataSet, DicomElement* pixelData, const VideoFormat& format, uint32_t compressionKind) {
  if (!pixelData) return false;
  DicomImageInfo info;
  dataSet.GetImageInfo(pixelData, &info, DCM_NO_FRAME, FALSE);
  // Allocated bits are compared in whole bytes, as setBits writes them: 12 sample bits match 16
  // allocated.
  return info.compression == compressionKind && info.rows == format.frameHeight() &&
         info.columns == format.frameWidth() && info.samplesPerPixel == samplesPerPixelOf(format) &&
         info.bitsAllocated == roundUp(sampleBitsOf(format), 8);
}

}  // namespace vexo
