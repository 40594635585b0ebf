// The data dictionary: the name, VR and multiplicity of every standard element.
#pragma once

#include <cstdint>
#include <utility>

#include "dicom/tables/table.h"

namespace vexo {

inline constexpr uint32_t DCM_VM_UNBOUNDED = 0xFFFFFFFF;

// It stands for every tag that equals `code` under `mask`.
struct DicomDictEntry : DicomTreeNode<DicomDictEntry> {
  uint32_t code = 0;
  uint32_t mask = 0;
  DicomText name;
  uint16_t vr = 0;
  uint32_t vmMin = 0;
  uint32_t vmMax = 0;
  uint32_t vmDivider = 0;  // the number of values is a multiple of it
  uint32_t rank = 0;       // grows with the position in the table

  std::pair<uint32_t, uint32_t> key() const { return {mask, code}; }
};

class CDicomDictionary : public DicomTable<DicomDictEntry, std::pair<uint32_t, uint32_t>> {
 public:
  void Load();
  DicomDictEntry* Insert(uint32_t code, uint32_t mask, const char* name, uint16_t vr, uint32_t vmMin, uint32_t vmMax,
                         uint32_t vmDivider);
  BOOL SetName(DicomDictEntry* entry, const char* name);

  // The earliest entry that matches.
  DicomDictEntry* Find(uint32_t tag) const;

 private:
  DicomDictEntry* add(DicomDictEntry fields);

  DicomArray<uint32_t> masks_;  // each one that is in use, once
};

inline CDicomDictionary& dicomDictionary() { return loadedTable<CDicomDictionary>(); }

DicomDictEntry* WINAPI dcmFindDictionaryEntry(uint32_t tag);

}  // namespace vexo
