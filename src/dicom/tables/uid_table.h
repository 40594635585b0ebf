// The table of well-known unique identifiers.
#pragma once

#include <cstdint>
#include <string_view>

#include "dicom/tables/table.h"

namespace vexo {

inline constexpr uint32_t DCM_UID_OTHER = 0;
inline constexpr uint32_t DCM_UID_NATIVE_SYNTAX = 1;
inline constexpr uint32_t DCM_UID_COMPRESSED_SYNTAX = 2;
inline constexpr uint32_t DCM_UID_CLASS = 3;
inline constexpr uint32_t DCM_UID_META_CLASS = 4;
inline constexpr uint32_t DCM_UID_INSTANCE = 5;
inline constexpr uint32_t DCM_UID_APPLICATION_CONTEXT = 6;

struct DicomUidEntry : DicomTreeNode<DicomUidEntry> {
  DicomText uid;
  DicomText name;
  uint32_t type = DCM_UID_OTHER;

  // A view of the entry's own text rather than a copy, so it must not outlive the entry.
  std::string_view key() const { return {uid}; }
};

class CDicomUidTable : public DicomTable<DicomUidEntry, std::string_view> {
 public:
  // Clears the table before filling it, so entries added with Insert are lost.
  void Load();
  DicomUidEntry* Insert(const char* uid, const char* name, uint32_t type);
  // A string_view must not be built from a null pointer, so null is answered before the lookup.
  DicomUidEntry* Find(const char* uid) const { return uid ? firstWith(uid) : nullptr; }
};

inline CDicomUidTable& dicomUidTable() { return loadedTable<CDicomUidTable>(); }

}  // namespace vexo
