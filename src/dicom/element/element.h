// A node of a data set's tree. Callers read its fields, and change it only through the data set.
#pragma once

#include <cstdint>

#include "dicom/base/allocator.h"
#include "dicom/base/tree.h"
#include "dicom/tables/tags.h"
#include "dicom/tables/vr.h"

namespace vexo {

class DicomStream;

inline constexpr uint32_t DCM_UNDEFINED_LENGTH = 0xFFFFFFFF;
inline constexpr uint32_t DCM_MAX_VALUE_LENGTH = 0xFFFFFFFE;
inline constexpr uint32_t DCM_NOT_COUNTED = 0xFFFFFFFF;

// A run of a value's bytes in a stream. Without a stream, `offset` itself holds up to eight bytes, lowest first.
struct ValueSegment {
  DicomStream* stream;
  uint64_t offset;
  uint32_t length;
};

// Where the bytes of a value are.
struct StoredValue {
  DicomArray<ValueSegment> segments;
  bool padded = false;   // the value's last byte is a pad byte, which no segment holds
  uint8_t swapUnit = 1;  // above 1 while the value is the one segment of a big-endian file
};

struct DicomElement : DicomTreeNode<DicomElement> {
  uint32_t tag = 0;
  uint16_t vr = VR_NONE;
  uint32_t length = 0;  // always undefined for a sequence and its items, whatever the file said
  uint32_t valueCount = DCM_NOT_COUNTED;
  DicomArray<uint8_t> valueCache;
  uint32_t directoryKey = 0;  // of an item: its own key; of a directory offset: the key of the item that it points to
  uint32_t childCount = 0;
  StoredValue value;

  bool isItem() const { return tag == TAG_ITEM; }
  bool hasUndefinedLength() const { return length == DCM_UNDEFINED_LENGTH; }
  bool hasValue() const { return length != 0 && !hasUndefinedLength(); }
  uint32_t unpaddedLength() const { return length - (value.padded ? 1 : 0); }
  // Of a defined length: what a file holds, where an odd length takes a pad byte.
  uint32_t paddedLength() const { return length + length % 2; }
};

// Whether `element` is `root` or lies below it. A null root is the whole data set.
inline bool isWithin(const DicomElement* element, const DicomElement* root) {
  while (element && element != root) element = element->parent;
  return element == root;
}

}  // namespace vexo
