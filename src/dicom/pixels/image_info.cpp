/*
 * Gathers what a data set says about the image in a Pixel Data element into one DicomImageInfo,
 * and finds where a given frame lies. GetImageInfo runs the steps in a fixed order, because later
 * ones use fields that earlier ones filled: the geometry gives the sample count and frame size,
 * the palette descriptors the number of entries, and both feed the choice of bitmap format. The
 * frame is located near the end, so a missing frame still leaves the description filled in.
 * Palette data is allocated on request, and the caller releases it with FreeImageInfo.
 */
#include "dicom/pixels/image_info.h"

#include <algorithm>

#include "dicom/dataset/data_set.h"
#include "dicom/io/frame_layout.h"
#include "dicom/io/frame_syntax.h"
#include "dicom/lut/lut_data.h"
#include "dicom/lut/segmented_lut.h"
#include "dicom/tables/transfer_syntax.h"
#include "kernel/descriptor/descriptor.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

// An index of 8 bits reaches this many colours. Images with larger palettes are given as 24-bit
// colour.
constexpr uint32_t kMaxIndexedEntries = 256;
// Segmented palettes are accepted when the descriptors of all three colours state this many bits.
constexpr uint32_t kSegmentedBits = 16;
constexpr uint32_t kPhotometricCharacters = 30;
constexpr double kMillimetresPerInch = 25.4;

// The tags of green and of blue follow those of red.
constexpr DicomPalette DicomImageInfo::*kPalettes[] = {&DicomImageInfo::red, &DicomImageInfo::green,
                                                       &DicomImageInfo::blue};
constexpr uint32_t kColours = std::size(kPalettes);

// The attributes that apply to one Pixel Data element.
struct Attributes {
  CDicomDataSet& dataSet;
  DicomElement* pixelData;

  // Reads the first value alone, and gives false when there is none.
  bool read(uint32_t tag, uint32_t& number) const {
    return dataSet.GetAttributeValues(pixelData, tag, &number, 0, 1, DCM_VALUE_LONG) > 0;
  }
};

// A colour without a descriptor is passed over, and loadPaletteData then skips it if its entry
// count is zero.
void readPaletteDescriptors(Attributes attributes, DicomImageInfo& info) {
  for (uint32_t colour = 0; colour < kColours; ++colour) {
    uint32_t values[3] = {};
    if (attributes.dataSet.GetAttributeValues(attributes.pixelData, TAG_RED_PALETTE_DESCRIPTOR + colour, values, 0,
                                              std::size(values), DCM_VALUE_LONG) == 0) {
      continue;
    }
    // The count is unsigned even in a descriptor whose VR is SS.
    const auto entries = static_cast<uint16_t>(values[0]);
    // A 16-bit count cannot state 65536 entries, so descriptors write that as 0. The data pointer
    // stays null until loadPaletteData allocates it.
    info.*kPalettes[colour] = {{entries == 0 ? kMaxLutEntries : entries, values[1], values[2]}, nullptr};
  }
  info.maxEntries = std::max({info.red.entries, info.green.entries, info.blue.entries});
  info.minFirst = std::min({info.red.first, info.green.first, info.blue.first});
}

// Tries the current tag and then the retired one. The result tells a limit of 0 from one that is
// absent.
bool readLimit(Attributes attributes, uint32_t tag, uint32_t retiredTag, bool isSigned, int32_t& limit) {
  uint32_t value = 0;
  const bool found = attributes.read(tag, value) || attributes.read(retiredTag, value);
  // A signed limit is extended from its low 16 bits, so 0xFFFF becomes -1, while an unsigned one
  // stays 65535.
  limit = isSigned ? static_cast<int16_t>(value) : static_cast<int32_t>(value);
  return found;
}

void readSampleFormat(Attributes attributes, DicomImageInfo& info) {
  attributes.read(TAG_BITS_STORED, info.bitsStored);
  attributes.read(TAG_HIGH_BIT, info.highBit);
  attributes.read(TAG_PIXEL_REPRESENTATION, info.pixelRepresentation);
  // Taken before the representation is reset for three samples below, so the limits are read with
  // the sign that the data set states.
  const bool isSigned = info.pixelRepresentation != 0;
  info.hasSmallest = readLimit(attributes, TAG_SMALLEST_IMAGE_PIXEL_VALUE, TAG_SMALLEST_VALID_PIXEL_VALUE, isSigned,
                               info.smallestValue);
  info.hasLargest =
      readLimit(attributes, TAG_LARGEST_IMAGE_PIXEL_VALUE, TAG_LARGEST_VALID_PIXEL_VALUE, isSigned, info.largestValue);
  if (info.samplesPerPixel > 1) attributes.read(TAG_PLANAR_CONFIGURATION, info.planarConfiguration);
  if (info.samplesPerPixel == 3) info.pixelRepresentation = 0;
}

// A missing attribute is no failure and keeps the default, while a name that is not in the table
// is one.
bool readPhotometric(Attributes attributes, DicomImageInfo& info) {
  if (attributes.dataSet.GetAttributeValues(attributes.pixelData, TAG_PHOTOMETRIC_INTERPRETATION, info.photometricText,
                                            0, kPhotometricCharacters + 1, DCM_VALUE_BYTE) == 0) {
    return true;
  }
  const auto* name = std::find(std::begin(DCM_PHOTOMETRIC_NAMES), std::end(DCM_PHOTOMETRIC_NAMES),
                               std::string_view(info.photometricText));
  if (name == std::end(DCM_PHOTOMETRIC_NAMES)) return false;
  // The position in the table is the code itself, so the order of the names has to match the
  // DCM_PHOTOMETRIC_ constants.
  info.photometric = static_cast<uint32_t>(name - DCM_PHOTOMETRIC_NAMES);
  return true;
}

// Compares codes by rank, so it depends on the monochrome ones coming first and the YBR ones last.
// It needs the sample count and the largest palette size to be set.
void chooseBitmapFormat(DicomImageInfo& info) {
  const bool isYbr = info.photometric >= DCM_PHOTOMETRIC_YBR_FULL_422;
  // A YBR image that does not have three samples has no full colour to convert, and is shown as
  // gray.
  info.gray = info.photometric <= DCM_PHOTOMETRIC_MONOCHROME2 || (isYbr && info.samplesPerPixel != 3);
  const bool indexed = info.photometric == DCM_PHOTOMETRIC_PALETTE_COLOR && info.maxEntries <= kMaxIndexedEntries;
  if (!info.gray && !indexed) {
    info.bitmapBits = 24;
    info.colourOrder = PIXORDER_BGR;
  } else if (info.bitsAllocated == 12 || info.bitsAllocated == 16 || info.bitsAllocated == 32) {
    // Applies to gray and to indexed images alike; 32-bit samples also end up in 16 bits.
    info.bitmapBits = 16;
    info.colourOrder = PIXORDER_GRAY;
  } else {
    info.bitmapBits = 8;
    info.colourOrder = PIXORDER_RGB;
  }
  info.reserved = 1;
}

void readResolution(Attributes attributes, DicomImageInfo& info) {
  double spacing[2] = {};
  // Both spacings are needed; with one alone the resolution is left as it was.
  if (attributes.dataSet.GetAttributeValues(attributes.pixelData, TAG_PIXEL_SPACING, spacing, 0, 2, DCM_VALUE_DOUBLE) <
      2) {
    return;
  }
  const auto perInch = [](double millimetres) {
    // Adding 0.5 rounds to the nearest whole number: 0.254 mm gives 100.5, which is cut to 100. A
    // spacing of zero or less gives 0 instead of a division by it.
    const double rounded = millimetres > 0 ? kMillimetresPerInch / millimetres + 0.5 : 0;
    // The limit keeps the conversion defined for tiny spacings, whose quotient would not fit the
    // integer.
    return static_cast<uint32_t>(std::min<double>(rounded, INT32_MAX));
  };
  // Pixel Spacing gives the distance between rows first, which is the vertical one.
  info.yResolution = perInch(spacing[0]);
  info.xResolution = perInch(spacing[1]);
}

uint16_t locateEncapsulated(DicomElement& pixelData, uint32_t frame, std::optional<uint32_t> stated,
                            DicomImageInfo& info) {
  DicomElement* found = nullptr;
  const uint32_t items = encapsulatedFrameCount(pixelData);
  const std::optional<uint32_t> count = encapsulatedFramesOf(items, stated, info.compression);
  // The child count exceeds the item count by one when there is an offset table. With 5 children
  // and 4 frames, frame 2 is therefore child 3. The largest value matches no child and stands for
  // a frame that is not there.
  const uint64_t wanted = count && frame < *count ? uint64_t{frame} + pixelData.childCount - items : UINT64_MAX;
  uint32_t index = 0;
  // Goes on after the frame is found, as one child that is no item, or has no defined length,
  // makes the whole element unusable.
  for (DicomElement* item = pixelData.firstChild; item; item = item->next) {
    if (!item->isItem() || item->hasUndefinedLength()) return DCM_NO_PIXEL_DATA;
    if (index++ == wanted) found = item;
  }
  // Set even when no frame was found, for GetFrameCount. An empty count is taken to come only with
  // a stated number, which is then reported.
  info.frameCount = count ? *count : *stated;
  info.frameElement = found;
  return found ? DCM_SUCCESS : DCM_NO_PIXEL_DATA;
}

uint16_t locateFrame(DicomElement* pixelData, uint32_t frame, std::optional<uint32_t> stated, DicomImageInfo& info) {
  if (!pixelData || pixelData->tag != TAG_PIXEL_DATA) return DCM_NO_PIXEL_DATA;
  if (pixelData->hasUndefinedLength()) return locateEncapsulated(*pixelData, frame, stated, info);
  if (pixelData->length == 0) return DCM_NO_PIXEL_DATA;
  // A compressed value of defined length has no items to tell frames apart, so it counts as one
  // frame.
  if (info.compression != DCM_COMPRESSION_NONE) {
    info.frameCount = 1;
  } else if (info.frameSize > 0) {
    // Only whole frames count, but for a value shorter than one, which is that frame cut short.
    info.frameCount = std::max(pixelData->unpaddedLength() / info.frameSize, 1u);
  }
  // The stated number can lower the count but not raise it: of 4 frames present, 3 stated gives 3
  // and 10 stated gives 4.
  info.frameCount = std::min(info.frameCount, stated.value_or(info.frameCount));
  if (frame >= info.frameCount) return DCM_NO_PIXEL_DATA;
  info.frameElement = pixelData;
  // Cannot overflow, because a frame below the count starts within the value, whose length has 32
  // bits.
  info.frameOffset = frame * info.frameSize;
  return DCM_SUCCESS;
}

}  // namespace

// Rounds a sample up to whole bytes, so 512 by 512 pixels of 12 bits take 524288 bytes.
uint64_t nativeFrameSize(const DicomImageInfo& info) {
  constexpr uint64_t kTooLarge = UINT32_MAX;
  uint64_t size = ceilDivide(info.bitsAllocated, 8);
  for (const uint32_t factor : {info.rows, info.columns, info.samplesPerPixel}) {
    // Capping after each factor keeps the next product within 64 bits. A result at the cap is too
    // large for readGeometry.
    size = std::min(size * factor, kTooLarge);
  }
  return size;
}

void FreeImageInfo(DicomImageInfo* info) {
  if (!info) return;
  // The pointers are cleared as they are freed, so that a second call does not free the same
  // memory again.
  for (const auto palette : kPalettes) dcmFree(std::exchange((info->*palette).data, nullptr));
}

// Enough for inserting native frames, as it needs neither pixels nor palettes. Rows and Columns
// are required, and the other attributes may be missing.
uint16_t CDicomDataSet::readGeometry(DicomElement* pixelData, DicomImageInfo& info) {
  const Attributes attributes{*this, pixelData};
  uint32_t rows = 0;
  if (!attributes.read(TAG_ROWS, rows) || !attributes.read(TAG_COLUMNS, info.columns)) return DCM_BAD_IMAGE_ATTRIBUTES;
  info.rows = rows;
  attributes.read(TAG_BITS_ALLOCATED, info.bitsAllocated);
  attributes.read(TAG_SAMPLES_PER_PIXEL, info.samplesPerPixel);
  // A sample count of zero would make the frame size zero too.
  info.samplesPerPixel = std::max(info.samplesPerPixel, 1u);
  const uint64_t size = nativeFrameSize(info);
  if (size > DCM_MAX_VALUE_LENGTH) return DCM_BAD_IMAGE_ATTRIBUTES;
  info.frameSize = static_cast<uint32_t>(size);
  return DCM_SUCCESS;
}

// Fills buffers that loadPaletteData has allocated, and skips colours that have no buffer or no
// segmented data.
uint16_t CDicomDataSet::ExpandSegmentedPalettes(DicomImageInfo* info) {
  if (!info) return DCM_BAD_PARAMETER;
  for (uint32_t colour = 0; colour < kColours; ++colour) {
    const DicomPalette& palette = info->*kPalettes[colour];
    const DicomElement* element = FindChildElement(nullptr, TAG_SEGMENTED_RED_PALETTE_DATA + colour);
    if (!palette.data || !element || !element->hasValue()) continue;
    if (const uint16_t code = expandSegmentedElement(*element, {palette.data, palette.entries})) return code;
  }
  return DCM_SUCCESS;
}

// When memory runs out, the palettes are freed here. After any other failure they stay in info for
// the caller to free.
uint16_t CDicomDataSet::loadPaletteData(DicomImageInfo& info) {
  bool segmented = false;
  for (uint32_t colour = 0; colour < kColours; ++colour) {
    DicomPalette& palette = info.*kPalettes[colour];
    if (palette.entries == 0) continue;
    palette.data = static_cast<uint16_t*>(dcmAllocate(palette.entries, sizeof(uint16_t)));
    if (!palette.data) {
      FreeImageInfo(&info);
      return DCM_NO_MEMORY;
    }
    // A colour whose data is missing keeps these zeros.
    std::fill_n(palette.data, palette.entries, 0);
    const DicomElement* plain = FindChildElement(nullptr, TAG_RED_PALETTE_DATA + colour);
    const DicomElement* segments = FindChildElement(nullptr, TAG_SEGMENTED_RED_PALETTE_DATA + colour);
    if (!plain || !plain->hasValue()) {
      // Segments are just noted where plain data is missing, and expanded after the loop, when the
      // buffers of all colours exist.
      segmented = segmented || (segments && segments->hasValue());
    } else if (const uint16_t code =
                   readLutData(*plain, palette.entries, palette.bits, {palette.data, palette.entries})) {
      return code;
    }
  }
  if (!segmented) return DCM_SUCCESS;
  const bool allWords =
      info.red.bits == kSegmentedBits && info.green.bits == kSegmentedBits && info.blue.bits == kSegmentedBits;
  return allWords && ExpandSegmentedPalettes(&info) == DCM_SUCCESS ? DCM_SUCCESS : DCM_BAD_IMAGE_ATTRIBUTES;
}

// A data set that names no syntax has its encapsulated frames decoded by the one that a save names, and those that show
// none by none that the library can decode. Native ones, as of an icon, stay native.
uint32_t CDicomDataSet::compressionOfFrames() {
  // Looks at the data set's own Pixel Data, whichever element the caller asked about.
  const DicomElement* pixelData = FindChildElement(nullptr, TAG_PIXEL_DATA);
  if (!pixelData || !pixelData->hasUndefinedLength()) return DCM_COMPRESSION_NONE;
  const char* uid = syntaxOfFrames(*pixelData, syntaxShownAtLoad_);
  return uid ? transferSyntaxOf(uid).kind : DCM_COMPRESSION_OTHER;
}

// Starts by resetting info, so palettes from an earlier call have to be freed before the same one
// is passed again.
uint16_t CDicomDataSet::GetImageInfo(DicomElement* pixelData, DicomImageInfo* info, uint32_t frame, BOOL loadPalettes) {
  if (!info) return DCM_BAD_PARAMETER;
  *info = {};
  if (!admits(pixelData)) return DCM_BAD_PARAMETER;
  const bool namesSyntax = GetTransferSyntaxInfo(nullptr, &info->compression);
  // The frames are examined just for an encapsulated element in a data set that names no syntax.
  if (!namesSyntax && pixelData && pixelData->hasUndefinedLength()) info->compression = compressionOfFrames();
  if (const uint16_t code = readGeometry(pixelData, *info); code != DCM_SUCCESS) return code;

  const Attributes attributes{*this, pixelData};
  readPaletteDescriptors(attributes, *info);
  if (const uint16_t code = loadPalettes ? loadPaletteData(*info) : DCM_SUCCESS) return code;
  readSampleFormat(attributes, *info);
  if (!readPhotometric(attributes, *info)) return DCM_BAD_PHOTOMETRIC;
  chooseBitmapFormat(*info);
  readResolution(attributes, *info);
  // A null element is allowed up to here: its description is filled in, and locateFrame then
  // reports that there are no pixels.
  const std::optional<uint32_t> stated = pixelData ? statedFrameCount(*this, *pixelData) : std::nullopt;
  if (const uint16_t code = locateFrame(pixelData, frame, stated, *info); code != DCM_SUCCESS) return code;

  // The high bit counts from 0, so with 16 bits allocated 15 fits and 16 does not. If Bits
  // Allocated is zero, the check is waived.
  const bool bitsFit = info->highBit < info->bitsAllocated && info->bitsStored <= info->bitsAllocated;
  return bitsFit || info->bitsAllocated == 0 ? DCM_SUCCESS : DCM_BAD_IMAGE_ATTRIBUTES;
}

uint16_t CDicomDataSet::GetFrameInfo(DicomElement* pixelData, DicomFrameInfo* info, uint32_t frame) {
  if (!info) return DCM_BAD_PARAMETER;
  DicomImageInfo image;
  // Palettes are not loaded, so the copies below carry the descriptors with null data and nothing
  // has to be freed. The fields are copied even when the code is a failure, so a caller can still
  // use the description when a frame is missing.
  const uint16_t code = GetImageInfo(pixelData, &image, frame, FALSE);
  *info = {image.compression,
           {},
           image.photometric,
           image.samplesPerPixel,
           image.rows,
           image.columns,
           image.bitsAllocated,
           image.bitsStored,
           image.highBit,
           image.pixelRepresentation,
           image.planarConfiguration,
           image.xResolution,
           image.yResolution,
           image.smallestValue,
           image.hasSmallest,
           image.largestValue,
           image.hasLargest,
           image.red,
           image.green,
           image.blue,
           image.maxEntries,
           image.minFirst,
           image.bitmapBits,
           image.gray,
           image.frameCount};
  std::copy_n(image.photometricText, sizeof image.photometricText, info->photometricText);
  return code;
}

}  // namespace vexo
