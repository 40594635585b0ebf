/*
 * Turns stored pixel values into display colours, either through an image's three palettes or
 * through a grayscale pipeline. For gray images, the pipeline first collects the modality step,
 * then the window or VOI LUT, and each step that applies resets the values that count as black and
 * white. The brightness is then worked out once for each value the bitmap can store, and the
 * results are attached as its LUT. The bitmap is not touched until both steps have been read.
 */
#include "dicom/lut/to_bitmap.h"

#include <algorithm>
#include <cmath>

#include "dicom/dataset/data_set.h"
#include "dicom/lut/window_lut.h"
#include "kernel/descriptor/bit_range.h"
#include "kernel/palette/color_value.h"

namespace vexo {
namespace {

// Values beyond either end of a table take the entry at that end.
uint16_t lookUp(std::span<const uint16_t> table, double firstMapped, double value) {
  const double index = std::min(value - firstMapped, static_cast<double>(table.size() - 1));
  // The lower end is handled here and the upper end above. With a first mapped value of 10 and 256
  // entries, 5 takes entry 0 and 300 takes entry 255. Fractions are cut off.
  return table[index > 0 ? static_cast<size_t>(index) : 0];
}

// A table without data stands for a step that does not apply, which brightness() tests.
struct Table {
  DicomLutDescriptor descriptor;
  DicomArray<uint16_t> data;

  double operator()(double value) const { return lookUp(data, descriptor.firstMapped, value); }
  // The scale comes from the stated width, not from the entries: 12 bits give 4095. The clamp
  // keeps the shift within range for any width.
  double largestOutput() const { return (1 << std::clamp(descriptor.bits, 1u, 16u)) - 1; }
};

// The grayscale pipeline of DICOM Part 3, C.11, from a stored value to a brightness between 0 and 1.
class GrayPipeline {
 public:
  // Until a step says otherwise, the whole stored range runs from black to white.
  explicit GrayPipeline(ValueRange stored) : black_(stored.smallest), white_(stored.largest) {}

  bool changesAnything() const { return changesAnything_; }

  uint16_t addModality(CDicomDataSet& dataSet) {
    DicomModalityLut lut;
    const uint16_t code = dataSet.GetModalityLut(&lut, sizeof lut);
    // Just one code counts as an error here. With any other, the step is skipped and the image is
    // shown without it.
    if (code != DCM_SUCCESS) return isAbsence(code) ? DCM_SUCCESS : code;
    changesAnything_ = true;
    if (lut.hasRescale) {
      slope_ = lut.slope;
      intercept_ = lut.intercept;
      // A negative slope swaps the ends, so they are sorted again: 0 to 4095 with slope -1 and
      // intercept 0 becomes -4095 to 0.
      std::tie(black_, white_) = std::pair<double, double>(std::minmax({rescaled(black_), rescaled(white_)}));
      return DCM_SUCCESS;
    }
    modality_.descriptor = lut.descriptor;
    black_ = 0;
    // The descriptor must be set by now, as the white level is derived from its width.
    white_ = modality_.largestOutput();
    if (!modality_.data.resize(lut.descriptor.entries)) return DCM_NO_MEMORY;
    return dataSet.GetModalityLutData(modality_.data.data(), lut.descriptor.entries);
  }

  uint16_t addVoi(CDicomDataSet& dataSet) {
    // The first window is preferred to the first VOI LUT. A window narrower than 1 is passed over,
    // as its white would lie below its black.
    if (DicomWindow window; dataSet.GetWindow(0, &window, sizeof window) == DCM_SUCCESS && window.width >= 1) {
      changesAnything_ = true;
      // Center 40 and width 400 give black at -160 and white at 239, both in the units that the
      // modality step puts out.
      black_ = window.center - window.width / 2;
      white_ = black_ + window.width - 1;
      return DCM_SUCCESS;
    }
    DicomVoiLut lut;
    const uint16_t code = dataSet.GetVoiLut(0, &lut, sizeof lut);
    if (code != DCM_SUCCESS) return isAbsence(code) ? DCM_SUCCESS : code;
    changesAnything_ = true;
    voi_.descriptor = lut.descriptor;
    black_ = 0;
    white_ = voi_.largestOutput();
    if (!voi_.data.resize(lut.descriptor.entries)) return DCM_NO_MEMORY;
    return dataSet.GetVoiLutData(0, voi_.data.data(), lut.descriptor.entries);
  }

  double brightness(int32_t stored) const {
    // The modality step is either a table or a rescale. Without either, the slope of 1 and
    // intercept of 0 leave the value as it is.
    double value = modality_.data.empty() ? rescaled(stored) : modality_(stored);
    if (!voi_.data.empty()) value = voi_(value);
    if (value > white_) return 1;
    const double share = (value - black_) / (white_ - black_);
    // With a window of width 1, black equals white and the share can be 0 divided by 0. The
    // comparison is false for that result too, so it becomes 0.
    return share > 0 ? share : 0;
  }

 private:
  // A data set made from its class has the sequences, with no item or an empty one.
  static bool isAbsence(uint16_t code) { return code != DCM_BAD_PIXEL_REPRESENTATION; }

  double rescaled(double value) const { return value * slope_ + intercept_; }

  double slope_ = 1, intercept_ = 0;
  Table modality_, voi_;
  double black_, white_;
  bool changesAnything_ = false;
};

}  // namespace

// Descriptors often state the wrong width of an entry, so the entries themselves decide.
PaletteColours::PaletteColours(const DicomImageInfo& info) : info_(info) {
  if (!complete()) return;
  for (const DicomPalette* palette : {&info.red, &info.green, &info.blue}) {
    // One entry above 255 in any palette shifts all three, which keeps the colours on one scale:
    // 65280 becomes 255.
    if (*std::max_element(palette->data, palette->data + palette->entries) > UINT8_MAX) shift_ = 8;
  }
}

// Needs complete() to be true, since the tables are read without a further test.
RGBQUAD PaletteColours::operator()(int32_t value) const {
  const auto level = [&](const DicomPalette& palette) {
    return lookUp({palette.data, palette.entries}, static_cast<int32_t>(palette.first), value) >> shift_;
  };
  return rgbQuad(level(info_.red), level(info_.green), level(info_.blue));
}

uint16_t applyPresentationLuts(CDicomDataSet& dataSet, const DicomImageInfo& info, BitmapDesc& bitmap, uint32_t flags) {
  const auto stored = storedValueRange(bitmap);
  if (!info.gray || !stored || bitmap.bitsPerPixel > 16) return DCM_SUCCESS;
  GrayPipeline pipeline(*stored);
  // The modality step must come first, because the VOI step replaces its black and white.
  if (const uint16_t code = flags & DCM_FRAME_MODALITY_LUT ? pipeline.addModality(dataSet) : DCM_SUCCESS) return code;
  if (const uint16_t code = flags & DCM_FRAME_VOI_LUT ? pipeline.addVoi(dataSet) : DCM_SUCCESS) return code;
  if (!pipeline.changesAnything()) return DCM_SUCCESS;

  // MONOCHROME1 shows the smallest value as white, so the finished level is turned over: 0 becomes
  // 255.
  const bool inverted = info.photometric == DCM_PHOTOMETRIC_MONOCHROME1;
  const auto colourOf = [&pipeline, inverted](int32_t value) {
    const auto level = static_cast<uint32_t>(std::lround(pipeline.brightness(value) * UINT8_MAX));
    return grayQuad(inverted ? UINT8_MAX - level : level);
  };
  // The stored range was found above, so lack of memory is the failure left here.
  if (attachValueLut(bitmap, colourOf) != SUCCESS) return DCM_NO_MEMORY;
  // An 8-bit bitmap is shown through its palette.
  if (const auto bits = significantBits(bitmap, bitmap.bitsPerPixel); bits && isPaletted(bitmap)) {
    // A pixel of such a bitmap is an index into the palette, so each index gets the colour of the
    // value that its significant bits hold.
    for (uint32_t index = 0; index < bitmap.colors; ++index) bitmap.palette[index] = bitmap.lut[bits->valueOf(index)];
  }
  return DCM_SUCCESS;
}

}  // namespace vexo
