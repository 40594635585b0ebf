// The table of value representations.
#pragma once

#include <cstdint>

#include "dicom/tables/table.h"
#include "dicom/tables/vr.h"

namespace vexo {

// How the values of a VR are counted
inline constexpr uint16_t DCM_VR_BINARY = 0x100;       // the length over the unit size
inline constexpr uint16_t DCM_VR_MULTI_TEXT = 0x200;   // backslashes separate them
inline constexpr uint16_t DCM_VR_SINGLE_TEXT = 0x400;  // always one

// The low byte of the flags says what the maximum length means.
inline constexpr uint16_t DCM_VR_LENGTH_FIXED = 0;
inline constexpr uint16_t DCM_VR_LENGTH_MAXIMUM = 1;
inline constexpr uint16_t DCM_VR_LENGTH_PER_GROUP = 2;
inline constexpr uint16_t DCM_VR_LENGTH_ANY = 3;
inline constexpr uint16_t DCM_VR_LENGTH_NONE = 4;

struct DicomVrEntry : DicomTreeNode<DicomVrEntry> {
  uint16_t vr = 0;
  DicomText name;
  uint32_t maxLength = 0;  // 0 for no limit
  uint16_t flags = 0;
  uint16_t unitSize = 0;

  uint16_t key() const { return vr; }
};

class CDicomVrTable : public DicomTable<DicomVrEntry, uint16_t> {
 public:
  void Load();
  DicomVrEntry* Insert(uint16_t vr, const char* name, uint32_t maxLength, uint16_t flags, uint16_t unitSize);
  DicomVrEntry* Find(uint16_t vr) const { return firstWith(vr); }
};

inline CDicomVrTable& dicomVrTable() { return loadedTable<CDicomVrTable>(); }

// A VR without a row is binary, with units of one byte.
uint16_t GetVrUnitSize(uint16_t vr);
uint16_t vrFlags(uint16_t vr);

// The byte that brings a value to an even length.
uint8_t vrPadByte(uint16_t vr);

}  // namespace vexo
