#include "dicom/io/element_header.h"

#include "dicom/element/value_store.h"
#include "dicom/tables/vr_table.h"
#include "platform/bytes.h"

namespace vexo {
namespace {

constexpr size_t kElementAt = 2;
constexpr size_t kVrAt = 4;
constexpr size_t kImplicitLengthAt = 4;
constexpr size_t kShortLengthAt = 6;
constexpr size_t kLongLengthAt = 8;

template <class Number>
Number load(const uint8_t* at, Encoding encoding) {
  return encoding.littleEndian ? loadLittle<Number>(at) : loadBig<Number>(at);
}

template <class Number>
void store(uint8_t* at, Number value, Encoding encoding) {
  storeLittle<Number>(at, encoding.littleEndian ? value : byteSwapped(value));
}

bool namesVr(uint16_t letters) { return hasLongHeader(letters) || dicomVrTable().Find(letters); }

bool carriesVr(uint32_t tag, Encoding encoding) {
  return encoding.forTag(tag).explicitVr && tag != TAG_ITEM && !isDelimiter(tag);
}

}  // namespace

uint32_t GetHeaderSize(const ElementHeader& header, Encoding encoding) {
  return carriesVr(header.tag, encoding) && hasLongHeader(header.vr) ? kLongHeaderBytes : kShortHeaderBytes;
}

std::array<uint8_t, kLongHeaderBytes> encodeHeader(const ElementHeader& header, Encoding encoding) {
  encoding = encoding.forTag(header.tag);
  std::array<uint8_t, kLongHeaderBytes> bytes{};
  store(bytes.data(), groupOf(header.tag), encoding);
  store(&bytes[kElementAt], elementOf(header.tag), encoding);
  if (!carriesVr(header.tag, encoding)) {
    store(&bytes[kImplicitLengthAt], header.length, encoding);
    return bytes;
  }
  storeBig<uint16_t>(&bytes[kVrAt], header.vr);
  if (hasLongHeader(header.vr)) {
    store(&bytes[kLongLengthAt], header.length, encoding);
  } else {
    store(&bytes[kShortLengthAt], static_cast<uint16_t>(header.length), encoding);
  }
  return bytes;
}

uint16_t ReadElementHeader(DicomStream& stream, ElementHeader& header, Encoding encoding, bool metaGroupOpen) {
  if (stream.remaining() < sizeof(uint16_t)) return DCM_END_OF_DATA;
  std::array<uint8_t, kShortHeaderBytes> bytes{};
  if (!stream.Read(bytes.data(), kShortHeaderBytes)) return DCM_READ_FAILED;

  const bool isMeta = loadLittle<uint16_t>(bytes.data()) == DCM_META_GROUP && (encoding.littleEndian || metaGroupOpen);
  encoding.littleEndian = encoding.littleEndian || isMeta;
  header.tag = makeTag(load<uint16_t>(bytes.data(), encoding), load<uint16_t>(&bytes[kElementAt], encoding));
  header.vr = loadBig<uint16_t>(&bytes[kVrAt]);
  // Some writers give the meta group the implicit VR of the rest.
  if (isMeta) encoding.explicitVr = namesVr(header.vr);

  if (header.tag == TAG_ITEM || isDelimiter(header.tag)) {
    header.vr = VR_OB;
    header.length = header.tag == TAG_ITEM ? load<uint32_t>(&bytes[kImplicitLengthAt], encoding) : 0;
  } else if (!encoding.explicitVr) {
    header.vr = VR_UNDETERMINED;
    header.length = load<uint32_t>(&bytes[kImplicitLengthAt], encoding);
  } else if (!hasLongHeader(header.vr)) {
    header.length = load<uint16_t>(&bytes[kShortLengthAt], encoding);
  } else if (!ReadSwapped(stream, &header.length, sizeof header.length, VR_UL, encoding.littleEndian)) {
    return DCM_READ_FAILED;
  }
  return DCM_SUCCESS;
}

bool passesForExplicitVr(const ElementHeader& header, Encoding encoding) {
  return namesVr(loadBig<uint16_t>(&encodeHeader(header, encoding)[kVrAt]));
}

BOOL ReadSwapped(DicomStream& stream, void* buffer, uint32_t length, uint16_t vr, BOOL littleEndian) {
  if (!stream.Read(buffer, length)) return FALSE;
  SwapValueUnits(buffer, length, vr, littleEndian);
  return TRUE;
}

}  // namespace vexo
