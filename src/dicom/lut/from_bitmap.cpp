// A gray bitmap's LUT as presentation attributes.
#include "dicom/lut/lut_data.h"
#include "kernel/palette/palette.h"

namespace vexo {
namespace {

// Asks the codec's conversion for a window first and falls back on the bitmap's smallest and
// largest values when it declines. The slot is called without a check, so the caller must have
// made sure that it is set.
std::optional<DicomWindow> windowOf(const BitmapDesc& bitmap, const DicomCodecSlots& slots) {
  DicomWindow window;
  const RGBQUAD* lut = hasLut(bitmap) ? bitmap.lut : nullptr;
  if (slots.monochromeConversion(lut, lut ? bitmap.lutEntries : 0, &window.center, &window.width) == SUCCESS) {
    return window;
  }
  // A single gray value gives no width, and a largest value of 0 counts as no range, so neither
  // yields a window. Otherwise 100 to 300 gives center 200 and width 200.
  if (bitmap.maxValue == bitmap.minValue || bitmap.maxValue == 0) return std::nullopt;
  window.center = (static_cast<double>(bitmap.minValue) + bitmap.maxValue) / 2;
  window.width = static_cast<double>(bitmap.maxValue) - bitmap.minValue;
  return window;
}

}  // namespace

// Every check of arguments and codec slots comes before the first deletion, so a call refused by
// them leaves the data set as it was. A gray ramp becomes a photometric interpretation with a
// window, while an unordered LUT goes to ConvertLutToPalette.
uint16_t CDicomDataSet::ConvertGrayToPresentation(DicomElement* level, const BitmapDesc* bitmap) {
  if (!bitmap) return DCM_NULL_POINTER;
  const int32_t kind = imgGetGrayKind(bitmap);
  if (kind < 0 || !admits(level)) return DCM_BAD_PARAMETER;
  const bool isRamp = kind == GRAY_RISING || kind == GRAY_FALLING;
  if (isRamp && !codecSlots_.monochromeConversion) return DCM_DECODER_MISSING;
  if (kind == GRAY_UNORDERED && !codecSlots_.paletteConversion) return DCM_DECODER_MISSING;

  // Nothing from here on is rolled back: if a later step fails, the old attributes are already
  // gone.
  DeletePresentationAttributes();
  if (kind == GRAY_NONE) return DCM_SUCCESS;
  DeleteWindow();
  DeleteVoiLut();
  if (!isRamp) return ConvertLutToPalette(level, bitmap);

  // MONOCHROME2 shows the lowest value as black and MONOCHROME1 shows it as white, so a falling
  // ramp needs no inverted pixels.
  const uint32_t photometric = kind == GRAY_RISING ? DCM_PHOTOMETRIC_MONOCHROME2 : DCM_PHOTOMETRIC_MONOCHROME1;
  if (!DicomLevel::beside(*this, level).setText(TAG_PHOTOMETRIC_INTERPRETATION, DCM_PHOTOMETRIC_NAMES[photometric])) {
    return DCM_WRITE_FAILED;
  }
  const auto window = windowOf(*bitmap, codecSlots_);
  return window ? SetWindow(0, &*window) : DCM_SUCCESS;
}

uint16_t CDicomDataSet::ConvertLutToPalette(DicomElement* level, const BitmapDesc* bitmap) {
  if (!bitmap) return DCM_NULL_POINTER;
  if (!admits(level)) return DCM_BAD_PARAMETER;
  if (!codecSlots_.paletteConversion) return DCM_DECODER_MISSING;
  if (!hasLut(*bitmap) || bitmap->lutEntries == 0) return DCM_SUCCESS;

  DicomVoiLut lut{.descriptor = {.dataUnit = 16, .bits = 8}};
  DicomLutDescriptor& descriptor = lut.descriptor;
  const uint32_t signedness = bitmap->flags & BMF_SIGNED ? DCM_LUT_SIGNED : DCM_LUT_UNSIGNED;
  const int32_t result = codecSlots_.paletteConversion(bitmap->lut, bitmap->lutEntries, signedness,
                                                       &descriptor.firstMapped, &descriptor.entries);
  if (result != SUCCESS || descriptor.entries == 0 || descriptor.entries > kMaxLutEntries) return DCM_OPERATION_FAILED;

  DicomArray<uint16_t> table;
  if (!table.resize(descriptor.entries)) return DCM_NO_MEMORY;
  // Negative values have their entries in the upper half of a bitmap's LUT.
  for (uint32_t index = 0; index < descriptor.entries; ++index) {
    // The unsigned sum wraps, so negative values land in the upper half. With 256 entries and a
    // first value of -128, index 0 reads entry 128 and index 128 reads entry 0. One channel is
    // enough for gray.
    table[index] = bitmap->lut[(static_cast<uint32_t>(descriptor.firstMapped) + index) % bitmap->lutEntries].rgbRed;
  }
  // The old window and VOI LUT go only once the table is complete, so a failed conversion or
  // allocation keeps them.
  DeleteWindow();
  DeleteVoiLut();
  return SetVoiLut(0, &lut, table.data(), descriptor.entries);
}

}  // namespace vexo
