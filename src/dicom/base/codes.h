// The DICOM library's result codes and the flags of a data set. Their values are part of the interface.
#pragma once

#include <cstdint>

#include "platform/result.h"

namespace vexo {

inline constexpr uint16_t DCM_SUCCESS = 0;
inline constexpr uint16_t DCM_NO_MEMORY = 2;
inline constexpr uint16_t DCM_OPEN_FAILED = 3;
inline constexpr uint16_t DCM_READ_FAILED = 4;
inline constexpr uint16_t DCM_WRITE_FAILED = 5;  // also a value that cannot be stored
inline constexpr uint16_t DCM_SEEK_FAILED = 6;
inline constexpr uint16_t DCM_END_OF_DATA = 7;
inline constexpr uint16_t DCM_NOT_DICOM = 8;
inline constexpr uint16_t DCM_BAD_PARAMETER = 9;
inline constexpr uint16_t DCM_NO_PIXEL_DATA = 10;  // not Pixel Data, malformed items, or no such frame
inline constexpr uint16_t DCM_UNSUPPORTED_COMPRESSION = 11;
inline constexpr uint16_t DCM_BAD_PHOTOMETRIC = 12;
inline constexpr uint16_t DCM_IMAGE_CONVERSION_FAILED = 13;
inline constexpr uint16_t DCM_BAD_IMAGE_ATTRIBUTES = 14;
inline constexpr uint16_t DCM_OPERATION_FAILED = 70;
inline constexpr uint16_t DCM_ANNOTATION_SUPPORT_MISSING = 72;
inline constexpr uint16_t DCM_ANNOTATION_BLOCK_MISMATCH = 73;
inline constexpr uint16_t DCM_ANNOTATION_NOT_FOUND = 74;
inline constexpr uint16_t DCM_BAD_LUT = 201;
inline constexpr uint16_t DCM_EMPTY_ITEM = 204;
inline constexpr uint16_t DCM_NO_MODALITY_LUT = 205;
inline constexpr uint16_t DCM_BAD_PIXEL_REPRESENTATION = 206;
inline constexpr uint16_t DCM_NO_PALETTE_LUT_DATA = 207;
inline constexpr uint16_t DCM_UNSUPPORTED_TYPE = 208;
inline constexpr uint16_t DCM_NO_VOI_LUT = 209;
inline constexpr uint16_t DCM_OVERLAY_NOT_FOUND = 210;
inline constexpr uint16_t DCM_NO_OVERLAY_ATTRIBUTE = 211;
inline constexpr uint16_t DCM_NO_OVERLAY_DATA = 212;
inline constexpr uint16_t DCM_BAD_STRUCT_SIZE = 213;
inline constexpr uint16_t DCM_NULL_POINTER = 214;
inline constexpr uint16_t DCM_DECODER_MISSING = 215;

// The answer of a setter to a record of the wrong size.
inline constexpr auto kWrongRecordSize = static_cast<uint16_t>(ERR_STRUCT_SIZE);

// Not a result: the event that the bad-element callback gets.
inline constexpr uint32_t DCM_FOREIGN_ELEMENT = 256;

// How a data set is encoded, in three pairs of alternatives
inline constexpr uint16_t DCM_DS_META_HEADER = 0x0001;
inline constexpr uint16_t DCM_DS_NO_META_HEADER = 0x0002;
inline constexpr uint16_t DCM_DS_LITTLE_ENDIAN = 0x0004;
inline constexpr uint16_t DCM_DS_BIG_ENDIAN = 0x0008;
inline constexpr uint16_t DCM_DS_IMPLICIT_VR = 0x0010;
inline constexpr uint16_t DCM_DS_EXPLICIT_VR = 0x0020;

inline constexpr uint16_t DCM_DS_META_BITS = DCM_DS_META_HEADER | DCM_DS_NO_META_HEADER;
inline constexpr uint16_t DCM_DS_ORDER_BITS = DCM_DS_LITTLE_ENDIAN | DCM_DS_BIG_ENDIAN;
inline constexpr uint16_t DCM_DS_VR_BITS = DCM_DS_IMPLICIT_VR | DCM_DS_EXPLICIT_VR;

inline constexpr uint16_t DCM_DS_IMPLICIT_LITTLE = DCM_DS_IMPLICIT_VR | DCM_DS_LITTLE_ENDIAN;
inline constexpr uint16_t DCM_DS_EXPLICIT_LITTLE = DCM_DS_EXPLICIT_VR | DCM_DS_LITTLE_ENDIAN;
inline constexpr uint16_t DCM_DS_EXPLICIT_BIG = DCM_DS_EXPLICIT_VR | DCM_DS_BIG_ENDIAN;
inline constexpr uint16_t DCM_DS_DEFAULT = DCM_DS_META_HEADER | DCM_DS_EXPLICIT_LITTLE;

// Options
inline constexpr uint16_t DCM_SAVE_GROUP_LENGTHS = 0x0040;
inline constexpr uint16_t DCM_SAVE_DEFINED_LENGTHS = 0x0080;  // for sequences and items, in place of delimiters
inline constexpr uint16_t DCM_SAVE_OMIT_GROUP_2 = 0x0100;
inline constexpr uint16_t DCM_LOAD_INTO_MEMORY = 0x0200;      // copies the values to the store and closes the file
inline constexpr uint16_t DCM_DS_KEEP_PIXEL_MODULE = 0x0400;  // frame operations leave the image attributes alone
// Set by a load that took an image whose file ended, or could not be parsed, before its last element: the data set
// holds the elements that came before, and the frames that are whole.
inline constexpr uint16_t DCM_DS_READ_IN_PART = 0x0800;

// `flags`, with each pair that it says nothing about taken from `fallback`.
constexpr uint32_t completedEncoding(uint32_t flags, uint32_t fallback) {
  const auto missing = [&](uint32_t pair) { return flags & pair ? 0 : fallback & pair; };
  return flags | missing(DCM_DS_META_BITS) | missing(DCM_DS_ORDER_BITS) | missing(DCM_DS_VR_BITS);
}

// The problems that ValidateDS reports
inline constexpr uint32_t DCM_CHECK_UNKNOWN_CLASS = 1;
inline constexpr uint32_t DCM_CHECK_NOT_IN_DICTIONARY = 2;
inline constexpr uint32_t DCM_CHECK_UNKNOWN_VR = 4;
inline constexpr uint32_t DCM_CHECK_VR_MISMATCH = 8;
inline constexpr uint32_t DCM_CHECK_TOO_FEW_VALUES = 16;
inline constexpr uint32_t DCM_CHECK_TOO_MANY_VALUES = 32;
inline constexpr uint32_t DCM_CHECK_VALUE_MULTIPLE = 64;
inline constexpr uint32_t DCM_CHECK_BAD_FRAME = 128;

// As an item index, a frame index or an offset: after the last one.
inline constexpr uint32_t DCM_APPEND = 0xFFFFFFFF;
// As a count or a length: all that remain.
inline constexpr uint32_t DCM_ALL = 0xFFFFFFFF;

}  // namespace vexo
