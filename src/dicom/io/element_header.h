// The header in front of every element of a file, in each encoding.
#pragma once

#include <array>
#include <cstdint>

#include "dicom/base/codes.h"
#include "dicom/element/stream.h"
#include "dicom/tables/tags.h"

namespace vexo {

// What follows the preamble.
inline constexpr std::array<uint8_t, 4> kFileMagic = {'D', 'I', 'C', 'M'};

inline constexpr uint32_t kShortHeaderBytes = 8;
inline constexpr uint32_t kLongHeaderBytes = 12;

struct ElementHeader {
  uint32_t tag;
  uint16_t vr;
  uint32_t length;
};

struct Encoding {
  bool littleEndian;
  bool explicitVr;
  bool topLevel = true;  // where the meta group stands

  static constexpr Encoding ofFlags(uint32_t flags) {
    return {(flags & DCM_DS_LITTLE_ENDIAN) != 0, (flags & DCM_DS_EXPLICIT_VR) != 0};
  }

  // The meta group is encoded alike in all files. Within an item, an element of its group is one like any other.
  constexpr Encoding forTag(uint32_t tag) const {
    return topLevel && groupOf(tag) == DCM_META_GROUP ? Encoding{true, true} : *this;
  }

  constexpr Encoding withinItems() const { return {littleEndian, explicitVr, false}; }
};

uint32_t GetHeaderSize(const ElementHeader& header, Encoding encoding);

// Only the first GetHeaderSize bytes count.
std::array<uint8_t, kLongHeaderBytes> encodeHeader(const ElementHeader& header, Encoding encoding);

// DCM_END_OF_DATA at the end of the stream. Without explicit VR, the VR is VR_UNDETERMINED. A header whose group reads
// 0002 in little endian is read as the meta group is, in little endian and in explicit VR unless its VR letters name
// none: in a little endian data set always, as some writers put group 0002 in that form wherever it stands; in big
// endian, where the same bytes begin group 0200, only where `metaGroupOpen` says that the meta group may stand there.
uint16_t ReadElementHeader(DicomStream& stream, ElementHeader& header, Encoding encoding, bool metaGroupOpen);

// Whether the bytes of the header where a VR would stand name one, as a reader that takes it for one of the meta group
// asks (see ReadElementHeader).
bool passesForExplicitVr(const ElementHeader& header, Encoding encoding);

// The buffer is in the host's byte order.
BOOL ReadSwapped(DicomStream& stream, void* buffer, uint32_t length, uint16_t vr, BOOL littleEndian);

}  // namespace vexo
