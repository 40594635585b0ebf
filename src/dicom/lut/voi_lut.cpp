// The values of interest: windows, and the VOI LUT Sequence.
#include <array>

#include "dicom/lut/lut_data.h"
#include "platform/text.h"

namespace vexo {
namespace {

// An attribute that already has more values than this is refused by setWindowValue, whose array
// has one more place for a value to be appended.
constexpr uint32_t kMostWindows = 29;

// Changes one number of a multi-valued attribute by reading all of them and writing all of them
// back.
uint16_t setWindowValue(const DicomLevel& top, uint32_t tag, uint32_t index, double value) {
  std::array<double, kMostWindows + 1> values{};
  const uint32_t count = top.countNumbers(tag);
  if (count > kMostWindows) return DCM_BAD_LUT;
  if (count > 0 && !top.readNumbers(tag, std::span(values).first(count))) return DCM_READ_FAILED;
  // An index past the end appends without leaving a gap: with 2 values, index 7 stores the new one
  // third and writes 3. Index 1 would replace the second and write 2.
  values[std::min(index, count)] = value;
  return top.setNumbers(tag, std::span(values).first(index < count ? count : count + 1)) ? DCM_SUCCESS
                                                                                         : DCM_WRITE_FAILED;
}

// Gives null if there is no sequence or it has too few items. The walk ends at the first child
// that is not an item.
DicomElement* voiItem(const CDicomDataSet& dataSet, uint32_t index) {
  const DicomElement* sequence = dataSet.FindChildElement(nullptr, TAG_VOI_LUT_SEQUENCE);
  for (DicomElement* item = sequence ? sequence->firstChild : nullptr; item && item->isItem(); item = item->next) {
    // The index counts down to 0 as items pass, so it reaches 0 at the item asked for.
    if (index-- == 0) return item;
  }
  return nullptr;
}

}  // namespace

uint16_t CDicomDataSet::GetWindowCount(uint32_t* count) {
  if (!count) return DCM_BAD_PARAMETER;
  *count = DicomLevel(*this).countNumbers(TAG_WINDOW_CENTER);
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::GetWindow(uint32_t index, DicomWindow* window, uint32_t size, uint32_t) {
  if (!window) return DCM_BAD_PARAMETER;
  if (size != sizeof *window) return DCM_BAD_STRUCT_SIZE;
  *window = {};
  const DicomLevel top(*this);
  // The number of centers decides which windows exist. A center without a width at the same index
  // then gives DCM_READ_FAILED.
  if (index >= top.countNumbers(TAG_WINDOW_CENTER)) return DCM_BAD_PARAMETER;
  const auto center = top.number(TAG_WINDOW_CENTER, index);
  const auto width = top.number(TAG_WINDOW_WIDTH, index);
  if (!center || !width) return DCM_READ_FAILED;
  window->center = *center;
  window->width = *width;
  // The explanation is optional and is read without the index.
  top.readText(TAG_WINDOW_CENTER_WIDTH_EXPLANATION, window->explanation);
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::SetWindow(uint32_t index, const DicomWindow* window) {
  if (!window) return DCM_NULL_POINTER;
  if (window->size != sizeof *window) return kWrongRecordSize;
  const DicomLevel top(*this);
  // The first failure ends the call, and what was written before it stays.
  if (const uint16_t code = setWindowValue(top, TAG_WINDOW_CENTER, index, window->center)) return code;
  if (const uint16_t code = setWindowValue(top, TAG_WINDOW_WIDTH, index, window->width)) return code;
  return top.setText(TAG_WINDOW_CENTER_WIDTH_EXPLANATION, textOf(window->explanation)) ? DCM_SUCCESS : DCM_WRITE_FAILED;
}

uint16_t CDicomDataSet::DeleteWindow() {
  // All windows go at once, since their values share these attributes.
  DicomLevel(*this).remove({TAG_WINDOW_CENTER, TAG_WINDOW_WIDTH, TAG_WINDOW_CENTER_WIDTH_EXPLANATION});
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::GetVoiLutCount(uint32_t* count) {
  if (!count) return DCM_BAD_PARAMETER;
  *count = 0;
  // Ends at the first child that is not an item, just as voiItem does, so each index below this
  // count finds an item there.
  for (const DicomElement* item = voiItem(*this, 0); item && item->isItem(); item = item->next) ++*count;
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::GetVoiLut(uint32_t index, DicomVoiLut* lut, uint32_t size, uint32_t) {
  if (!lut) return DCM_BAD_PARAMETER;
  if (size != sizeof *lut) return DCM_BAD_STRUCT_SIZE;
  *lut = {};
  DicomElement* item = voiItem(*this, index);
  // Tells two cases apart: a sequence with too few items means a bad index, while no sequence at
  // all means that there is no VOI LUT.
  if (!item) return FindChildElement(nullptr, TAG_VOI_LUT_SEQUENCE) ? DCM_BAD_PARAMETER : DCM_NO_VOI_LUT;
  // The descriptor is looked up inside the item, as each item has its own.
  if (const uint16_t code = ReadLutDescriptor(item, TAG_LUT_DESCRIPTOR, &lut->descriptor, DCM_LUT_VOI)) return code;
  DicomLevel(*this, item).readText(TAG_LUT_EXPLANATION, lut->explanation);
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::GetVoiLutData(uint32_t index, uint16_t* out, uint32_t count, uint32_t) {
  if (!out) return DCM_BAD_PARAMETER;
  DicomVoiLut lut;
  if (const uint16_t code = GetVoiLut(index, &lut, sizeof lut)) return code;
  // GetVoiLut has succeeded, so the item exists. This matters because a null parent, as used
  // elsewhere here, makes the search start at the top level.
  const DicomElement* data = FindChildElement(voiItem(*this, index), TAG_LUT_DATA);
  return data ? readLutData(*data, lut.descriptor.entries, lut.descriptor.bits, {out, count}) : DCM_BAD_LUT;
}

uint16_t CDicomDataSet::SetVoiLut(uint32_t index, const DicomVoiLut* lut, const uint16_t* data, uint32_t count) {
  if (!lut) return DCM_NULL_POINTER;
  // The arguments are checked before an item is inserted, so a refused call adds nothing to the
  // data set.
  if (!data || count == 0) return DCM_BAD_PARAMETER;
  if (lut->size != sizeof *lut) return kWrongRecordSize;
  DicomElement* item = voiItem(*this, index);
  // An index without an item is no error: a new item is made for it, and with it the data set
  // gains a LUT.
  if (!item) item = insertLutItem(*this, TAG_VOI_LUT_SEQUENCE);
  return item ? fillLutItem(*this, item, lut->descriptor, textOf(lut->explanation), {data, count}) : DCM_WRITE_FAILED;
}

uint16_t CDicomDataSet::DeleteVoiLut() {
  DicomLevel(*this).remove(TAG_VOI_LUT_SEQUENCE);
  return DCM_SUCCESS;
}

}  // namespace vexo
