// The modality transformation: Rescale Intercept and Slope, or a Modality LUT Sequence.
#include "dicom/lut/lut_data.h"
#include "platform/text.h"

namespace vexo {
namespace {

constexpr uint32_t kRescaleTags[] = {TAG_RESCALE_INTERCEPT, TAG_RESCALE_SLOPE, TAG_RESCALE_TYPE};

// An intercept means nothing without its slope.
bool readRescale(const DicomLevel& top, DicomModalityLut& lut) {
  const auto intercept = top.number(TAG_RESCALE_INTERCEPT);
  if (!intercept) return false;
  lut.hasRescale = 1;
  // Both numbers are taken or neither. Without a slope the record keeps the values it came with,
  // yet still reports a rescale.
  if (const auto slope = top.number(TAG_RESCALE_SLOPE)) {
    lut.intercept = *intercept;
    lut.slope = *slope;
  }
  top.readText(TAG_RESCALE_TYPE, lut.rescaleType);
  return true;
}

// The sequence is removed only after all three rescale attributes are written, so a failed write
// leaves the old LUT in place.
uint16_t writeRescale(const DicomLevel& top, const DicomModalityLut& lut) {
  if (!top.setNumber(TAG_RESCALE_INTERCEPT, lut.intercept) || !top.setNumber(TAG_RESCALE_SLOPE, lut.slope) ||
      !top.setText(TAG_RESCALE_TYPE, textOf(lut.rescaleType))) {
    return DCM_WRITE_FAILED;
  }
  top.remove(TAG_MODALITY_LUT_SEQUENCE);
  return DCM_SUCCESS;
}

// The old sequence goes first, so that the new item is the only one. The rescale attributes go
// last: readRescale takes precedence in GetModalityLut and would hide the new LUT, but a failure
// before that point keeps them.
uint16_t writeSequence(CDicomDataSet& dataSet, const DicomModalityLut& lut, std::span<const uint16_t> data) {
  const DicomLevel top(dataSet);
  top.remove(TAG_MODALITY_LUT_SEQUENCE);
  DicomElement* item = insertLutItem(dataSet, TAG_MODALITY_LUT_SEQUENCE);
  if (!item) return DCM_WRITE_FAILED;
  // A nonzero code is a failure, and fillLutItem has then already deleted the item and its emptied
  // sequence.
  if (const uint16_t code = fillLutItem(dataSet, item, lut.descriptor, textOf(lut.explanation), data)) return code;
  if (!DicomLevel(dataSet, item).setTextIfAny(TAG_MODALITY_LUT_TYPE, textOf(lut.lutType))) {
    top.remove(TAG_MODALITY_LUT_SEQUENCE);
    return DCM_WRITE_FAILED;
  }
  top.remove(kRescaleTags);
  return DCM_SUCCESS;
}

}  // namespace

// A rescale intercept wins over a sequence when both are present, so a successful call sets
// exactly one of hasRescale and hasLut. The record is cleared before anything is read.
uint16_t CDicomDataSet::GetModalityLut(DicomModalityLut* lut, uint32_t size, uint32_t) {
  if (!lut) return DCM_NULL_POINTER;
  if (size != sizeof *lut) return DCM_BAD_STRUCT_SIZE;
  *lut = {};
  if (readRescale(DicomLevel(*this), *lut)) return DCM_SUCCESS;

  const DicomElement* sequence = FindChildElement(nullptr, TAG_MODALITY_LUT_SEQUENCE);
  if (!sequence) return DCM_NO_MODALITY_LUT;
  DicomElement* item = sequence->firstChild;
  if (!item || !item->isItem()) return DCM_BAD_LUT;
  // Set before the descriptor is read, so hasLut can be 1 in a call that fails. Callers must go by
  // the returned code.
  lut->hasLut = 1;
  if (const uint16_t code = ReadLutDescriptor(item, TAG_LUT_DESCRIPTOR, &lut->descriptor, DCM_LUT_MODALITY)) {
    return code;
  }
  const DicomLevel level(*this, item);
  level.readText(TAG_LUT_EXPLANATION, lut->explanation);
  level.readText(TAG_MODALITY_LUT_TYPE, lut->lutType);
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::GetModalityLutData(uint16_t* out, uint32_t count, uint32_t) {
  DicomModalityLut lut;
  if (const uint16_t code = GetModalityLut(&lut, sizeof lut)) return code;
  // A rescale has no table, so asking for its data is a bad parameter. The buffer may be larger
  // than the table; readLutData fills the rest with zeros.
  if (!out || !lut.hasLut || count < lut.descriptor.entries) return DCM_BAD_PARAMETER;
  // Needs no null checks, because hasLut is set only after GetModalityLut has found the sequence
  // and its first item.
  const DicomElement* item = FindChildElement(nullptr, TAG_MODALITY_LUT_SEQUENCE)->firstChild;
  const DicomElement* data = FindChildElement(item, TAG_LUT_DATA);
  return data ? readLutData(*data, lut.descriptor.entries, lut.descriptor.bits, {out, count}) : DCM_BAD_LUT;
}

uint16_t CDicomDataSet::SetModalityLut(const DicomModalityLut* lut, const uint16_t* data, uint32_t count, uint32_t) {
  if (!lut) return DCM_NULL_POINTER;
  if (lut->size != sizeof *lut) return kWrongRecordSize;
  // Exactly one of the two must be set. The negations compare truth values, so 1 and 2 count as
  // both set and are refused.
  if (!lut->hasLut == !lut->hasRescale) return DCM_BAD_PARAMETER;
  if (lut->hasRescale) return writeRescale(DicomLevel(*this), *lut);
  // The count must be the real number of entries, so a full table is passed as 65536, not as the 0
  // that is stored for it.
  if (!hasValidBits(lut->descriptor) || !data || count == 0 || count != lut->descriptor.entries) {
    return DCM_BAD_PARAMETER;
  }
  return writeSequence(*this, *lut, {data, count});
}

// Clears the rescale, modality LUT and window attributes at the top level, then the palette, whose
// deletion alone decides the returned code.
uint16_t CDicomDataSet::DeletePresentationAttributes() {
  const DicomLevel top(*this);
  top.remove(kRescaleTags);
  top.remove({TAG_MODALITY_LUT_SEQUENCE, TAG_WINDOW_CENTER, TAG_WINDOW_WIDTH});
  return DeletePaletteLut();
}

}  // namespace vexo
