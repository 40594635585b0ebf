// The palette colour lookup tables. The tags of green and of blue follow those of red.
#include <algorithm>

#include "dicom/lut/lut_data.h"
#include "dicom/lut/segmented_lut.h"
#include "platform/text.h"

namespace vexo {

// The size is checked before anything is written. The descriptors are read in the order red,
// green, blue, and the first that fails ends the call with its code, the record then being partly
// filled.
uint16_t CDicomDataSet::GetPaletteLut(DicomPaletteLut* lut, uint32_t size, uint32_t) {
  if (!lut) return DCM_NULL_POINTER;
  if (size != sizeof *lut) return DCM_BAD_STRUCT_SIZE;
  *lut = {};
  const DicomLevel top(*this);
  for (uint32_t colour = DCM_PALETTE_RED; colour <= DCM_PALETTE_BLUE; ++colour) {
    const uint32_t tag = TAG_RED_PALETTE_DESCRIPTOR + colour;
    if (const uint16_t code = ReadLutDescriptor(nullptr, tag, &lut->descriptors[colour], DCM_LUT_PALETTE)) return code;
    // One segmented element among the three colours sets the flag for the whole palette, and its
    // presence is enough, whatever it holds.
    if (top.find(TAG_SEGMENTED_RED_PALETTE_DATA + colour)) lut->segmented = 1;
  }
  // The UID is optional, so the result of reading it is not looked at.
  top.readText(TAG_PALETTE_UID, lut->uid);
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::GetPaletteLutData(uint16_t* out, uint32_t count, uint32_t colour, uint32_t) {
  if (!out || colour > DCM_PALETTE_BLUE) return DCM_BAD_PARAMETER;
  const DicomElement* segments = FindChildElement(nullptr, TAG_SEGMENTED_RED_PALETTE_DATA + colour);
  const DicomElement* plain = FindChildElement(nullptr, TAG_RED_PALETTE_DATA + colour);
  // Tested before the descriptors are read, so that a colour without data gets a code of its own.
  if (!segments && !plain) return DCM_NO_PALETTE_LUT_DATA;
  DicomPaletteLut lut;
  // This reads the descriptors of all three colours, so a bad one of another colour ends this call
  // too.
  if (const uint16_t code = GetPaletteLut(&lut, sizeof lut)) return code;
  const DicomLutDescriptor& descriptor = lut.descriptors[colour];
  if (count < descriptor.entries) return DCM_BAD_PARAMETER;
  // A data set made from its class has both elements, and one of them empty.
  if (plain && !(segments && segments->hasValue())) {
    return readLutData(*plain, descriptor.entries, descriptor.bits, {out, count});
  }
  // Segments that hold a value win over plain data. Empty segments with no plain element beside
  // them also come here, and expandSegmentedElement refuses them.
  if (descriptor.bits == 8) return DCM_UNSUPPORTED_TYPE;
  // The expansion sees just the entries that the descriptor states, so the whole buffer is cleared
  // first. With a count of 300 and 256 entries, the last 44 values are 0.
  std::fill_n(out, count, 0);
  return expandSegmentedElement(*segments, {out, descriptor.entries});
}

uint16_t CDicomDataSet::SetPaletteLut(const DicomPaletteLut* lut) {
  if (!lut) return DCM_NULL_POINTER;
  if (lut->size != sizeof *lut) return kWrongRecordSize;
  // The widths of all three colours are tested before the first write, so a bad one leaves the
  // data set as it was.
  if (!std::all_of(std::begin(lut->descriptors), std::end(lut->descriptors), hasValidBits)) return DCM_BAD_PARAMETER;
  for (uint32_t colour = DCM_PALETTE_RED; colour <= DCM_PALETTE_BLUE; ++colour) {
    const uint32_t tag = TAG_RED_PALETTE_DESCRIPTOR + colour;
    if (const uint16_t code = WriteLutDescriptor(nullptr, &lut->descriptors[colour], tag)) return code;
  }
  return DicomLevel(*this).setText(TAG_PALETTE_UID, textOf(lut->uid)) ? DCM_SUCCESS : DCM_WRITE_FAILED;
}

uint16_t CDicomDataSet::SetPaletteLutData(const uint16_t* data, uint32_t count, uint32_t colour, uint32_t) {
  if (!data || count == 0 || colour > DCM_PALETTE_BLUE) return DCM_BAD_PARAMETER;
  DicomPaletteLut lut;
  // The descriptors have to be in the data set before the data, since they give the number and
  // width of the entries.
  if (const uint16_t code = GetPaletteLut(&lut, sizeof lut)) return code;
  const DicomLutDescriptor& descriptor = lut.descriptors[colour];
  const DicomLevel top(*this);
  const uint32_t tag = TAG_RED_PALETTE_DATA + colour;
  // Values beyond the stated entries are dropped: 300 values for 256 entries store 256. If the
  // writing fails, the plain element is removed and the segments stay.
  const uint16_t code = writeLutData(top, tag, descriptor.bits, {data, std::min(count, descriptor.entries)});
  // Segments that stayed would be read in place of the new data.
  top.remove(code == DCM_SUCCESS ? TAG_SEGMENTED_RED_PALETTE_DATA + colour : tag);
  return code;
}

uint16_t CDicomDataSet::DeletePaletteLut() {
  DicomLevel(*this).remove(kPaletteTags);
  return DCM_SUCCESS;
}

}  // namespace vexo
