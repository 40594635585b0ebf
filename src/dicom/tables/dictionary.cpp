#include "dicom/tables/dictionary.h"

#include <algorithm>

#include "dicom/tables/vr.h"

namespace vexo {
namespace {

struct DictionaryRow {
  uint32_t code;
  uint16_t vr;
  uint8_t vmMin, vmMax, vmDivider;  // a maximum of 0 is no limit
  const char* name;
  uint32_t mask = 0xFFFFFFFF;
};

constexpr DictionaryRow kRows[] = {
#include "dicom/tables/generated/dictionary.inc"
};

}  // namespace

DicomDictEntry* CDicomDictionary::add(DicomDictEntry fields) {
  if (!fields.name) return nullptr;
  if (std::find(masks_.begin(), masks_.end(), fields.mask) == masks_.end()) {
    if (!masks_.reserve(masks_.size() + 1)) return nullptr;
    masks_.insert(masks_.size(), fields.mask);
  }
  fields.rank = GetLast() ? GetLast()->rank + 1 : 0;
  return append(std::move(fields));
}

void CDicomDictionary::Load() {
  Clear();
  for (const DictionaryRow& row : kRows) {
    const uint32_t vmMax = row.vmMax == 0 ? DCM_VM_UNBOUNDED : row.vmMax;
    add({{}, row.code, row.mask, DicomText::constant(row.name), row.vr, row.vmMin, vmMax, row.vmDivider});
  }
}

DicomDictEntry* CDicomDictionary::Insert(uint32_t code, uint32_t mask, const char* name, uint16_t vr, uint32_t vmMin,
                                         uint32_t vmMax, uint32_t vmDivider) {
  return add({{}, code, mask, DicomText::copyOf(name), vr, vmMin, vmMax, vmDivider});
}

BOOL CDicomDictionary::SetName(DicomDictEntry* entry, const char* name) { return entry && entry->name.assign(name); }

DicomDictEntry* CDicomDictionary::Find(uint32_t tag) const {
  DicomDictEntry* earliest = nullptr;
  for (const uint32_t mask : masks_) {
    DicomDictEntry* entry = firstWith({mask, tag & mask});
    if (entry && (!earliest || entry->rank < earliest->rank)) earliest = entry;
  }
  return earliest;
}

DicomDictEntry* WINAPI dcmFindDictionaryEntry(uint32_t tag) { return dicomDictionary().Find(tag); }

}  // namespace vexo
