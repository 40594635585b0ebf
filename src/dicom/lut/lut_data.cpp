/*
 * Moves LUT entries and their descriptors between 16-bit arrays in memory and the elements of a
 * data set. A writer calls insertLutItem for an empty item and then fillLutItem, which stores
 * data, descriptor and explanation and takes the item away again if a step fails. Whether a
 * descriptor's first mapped value is signed depends on the pixel representation, and when a VOI
 * LUT is read also on the rescale. That last case reads the modality LUT from within
 * ReadLutDescriptor.
 */
#include "dicom/lut/lut_data.h"

#include <algorithm>

namespace vexo {
namespace {

constexpr uint32_t kDataUnit = 16;
// The largest even number that a 16-bit length can hold, as DICOM values have even lengths. A
// table of 65536 single bytes is already beyond it.
constexpr uint32_t kLongestShortValue = 0xFFFE;

enum Representation : int32_t { kUnsigned, kSigned };

std::optional<Representation> representationAt(CDicomDataSet& dataSet, DicomElement* level) {
  // Starts as unsigned, which stands if the call stores no value. Anything but 0 or 1 is refused.
  int32_t value = kUnsigned;
  dataSet.GetAttributeValues(level, TAG_PIXEL_REPRESENTATION, &value, 0, 1, DCM_VALUE_LONG);
  if (value != kUnsigned && value != kSigned) return std::nullopt;
  return static_cast<Representation>(value);
}

// A VOI LUT maps what the modality transformation gives, which a rescale can make negative or keep from being so.
bool voiInputIsSigned(CDicomDataSet& dataSet, Representation representation) {
  // GetModalityLut reads its own descriptor as DCM_LUT_MODALITY, not as DCM_LUT_VOI, so this call
  // does not come back here.
  DicomModalityLut modality;
  if (dataSet.GetModalityLut(&modality, sizeof modality) != DCM_SUCCESS || !modality.hasRescale) {
    return representation == kSigned;
  }
  // The clamp keeps the shift below between 0 and 31.
  const int32_t bitsStored = std::clamp(DicomLevel(dataSet).integer(TAG_BITS_STORED).value_or(16), 1, 32);
  const double smallest = representation == kSigned ? -static_cast<double>(uint64_t{1} << (bitsStored - 1)) : 0;
  // Signed 12-bit pixels start at -2048: an intercept of 2048 with slope 1 lifts that to 0, so the
  // input is unsigned. Unsigned pixels with intercept -1024 reach -1024, so it is signed.
  return smallest * modality.slope + modality.intercept <= -1;
}

// The last item takes its sequence along, so no empty sequence remains.
void deleteLutItem(CDicomDataSet& dataSet, DicomElement* item) {
  dataSet.DeleteElement(item->parent->childCount == 1 ? item->parent : item);
}

}  // namespace

uint16_t readLutData(const DicomElement& data, uint32_t entries, uint32_t bits, std::span<uint16_t> out) {
  std::fill(out.begin(), out.end(), 0);
  if (!data.hasValue()) return DCM_READ_FAILED;
  // The length tells the two layouts apart. For 256 entries, 512 bytes hold 256 words, but 256
  // bytes hold only 128, so those must be single bytes.
  const bool packed = bits == 8 && data.length / sizeof(uint16_t) < entries;
  const uint32_t entryBytes = packed ? 1 : sizeof(uint16_t);
  const auto count = static_cast<uint32_t>(std::min<size_t>({out.size(), data.length / entryBytes, entries}));
  if (!ValueReader(data).read(out.data(), count * entryBytes)) return DCM_READ_FAILED;
  const auto* bytes = reinterpret_cast<const uint8_t*>(out.data());
  // Widens the bytes in place, from the end. Writing out[index] covers bytes 2 * index and 2 *
  // index + 1, which have been read by then; going forward, out[0] would overwrite byte 1 before
  // its turn.
  for (uint32_t index = count; packed && index-- > 0;) out[index] = bytes[index];
  return DCM_SUCCESS;
}

uint16_t writeLutData(const DicomLevel& level, uint32_t tag, uint32_t bits, std::span<const uint16_t> data) {
  DicomArray<uint8_t> lowBytes;
  std::span stored(reinterpret_cast<const uint8_t*>(data.data()), data.size_bytes());
  if (bits == 8) {
    if (!lowBytes.resize(data.size())) return DCM_WRITE_FAILED;
    std::transform(data.begin(), data.end(), lowBytes.begin(),
                   [](uint16_t word) { return static_cast<uint8_t>(word); });
    stored = lowBytes;
  }
  if (stored.size() > DCM_MAX_VALUE_LENGTH) return DCM_WRITE_FAILED;
  const auto length = static_cast<uint32_t>(stored.size());
  const uint16_t vr = length > kLongestShortValue ? VR_OW : VR_NONE;
  return level.setBytes(tag, stored.data(), length, vr) ? DCM_SUCCESS : DCM_WRITE_FAILED;
}

DicomElement* insertLutItem(CDicomDataSet& dataSet, uint32_t sequenceTag) {
  DicomElement* sequence = dataSet.FindOrInsertElement(nullptr, sequenceTag);
  if (!sequence) return nullptr;
  DicomElement* item = dataSet.InsertElement(sequence, TRUE, TAG_ITEM, VR_OB, TRUE, 0);
  // Only a sequence without items is removed, so items that were there before survive a failed
  // insertion.
  if (!item && !sequence->firstChild) dataSet.DeleteElement(sequence);
  return item;
}

uint16_t fillLutItem(CDicomDataSet& dataSet, DicomElement* item, const DicomLutDescriptor& descriptor,
                     std::string_view explanation, std::span<const uint16_t> data) {
  const DicomLevel level(dataSet, item);
  level.remove({TAG_LUT_DESCRIPTOR, TAG_LUT_EXPLANATION, TAG_LUT_DATA});
  uint16_t code = writeLutData(level, TAG_LUT_DATA, descriptor.bits, data);
  // The data must be written first: the descriptor is placed beside the item's first child, and a
  // new item has none until then.
  if (code == DCM_SUCCESS) code = dataSet.WriteLutDescriptor(item->firstChild, &descriptor, TAG_LUT_DESCRIPTOR);
  if (code == DCM_SUCCESS && !level.setTextIfAny(TAG_LUT_EXPLANATION, explanation)) code = DCM_WRITE_FAILED;
  // After a failure the item no longer exists, so the caller must not touch it again.
  if (code != DCM_SUCCESS) deleteLutItem(dataSet, item);
  return code;
}

uint16_t CDicomDataSet::ReadLutDescriptor(DicomElement* item, uint32_t tag, DicomLutDescriptor* out, uint32_t kind) {
  if (!out || !admits(item)) return DCM_BAD_PARAMETER;
  DicomElement* element = FindChildElement(item, tag);
  uint16_t values[3] = {};
  if (!element || GetAttributeValues(element, tag, values, 0, std::size(values), DCM_VALUE_WORD) < std::size(values)) {
    return DCM_EMPTY_ITEM;
  }
  const auto representation = representationAt(*this, element);
  if (!representation) return DCM_BAD_PIXEL_REPRESENTATION;
  if (kind > DCM_LUT_PALETTE) return DCM_BAD_PARAMETER;
  // The same 16 bits can mean two numbers: 0xFC00 is -1024 when signed and 64512 when not. An
  // entry count of 0 stands for 65536, which does not fit in 16 bits.
  const bool isSigned = kind == DCM_LUT_VOI ? voiInputIsSigned(*this, *representation) : representation == kSigned;
  *out = {kDataUnit, values[0] == 0 ? kMaxLutEntries : values[0],
          isSigned ? static_cast<int16_t>(values[1]) : values[1], values[2]};
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::WriteLutDescriptor(DicomElement* level, const DicomLutDescriptor* descriptor, uint32_t tag) {
  if (!descriptor || !admits(level) || descriptor->entries > kMaxLutEntries) return DCM_BAD_PARAMETER;
  const auto representation = representationAt(*this, level);
  if (!representation) return DCM_BAD_PIXEL_REPRESENTATION;
  const bool isSigned = representation == kSigned;
  const int32_t first = descriptor->firstMapped;
  // The value must survive the trip through 16 bits: -32768 to 32767 if signed, 0 to 65535 if not.
  // With unsigned pixels, -1024 would turn into 64512 and is refused.
  if (first != (isSigned ? int32_t{static_cast<int16_t>(first)} : static_cast<uint16_t>(first))) {
    return DCM_BAD_PARAMETER;
  }
  // The cast turns 65536 entries into 0, which ReadLutDescriptor turns back.
  const uint16_t values[] = {static_cast<uint16_t>(descriptor->entries), static_cast<uint16_t>(first),
                             static_cast<uint16_t>(descriptor->bits)};
  const bool written = DicomLevel::beside(*this, level).setBytes(tag, values, sizeof values, isSigned ? VR_SS : VR_US);
  return written ? DCM_SUCCESS : DCM_WRITE_FAILED;
}

}  // namespace vexo
