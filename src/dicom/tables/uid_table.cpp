/*
 * Fills the UID table, either with the built-in rows, whose texts are taken as constants, or with
 * one entry of copied texts, which is refused with null if either copy fails.
 */
#include "dicom/tables/uid_table.h"

namespace vexo {
namespace {

struct UidRow {
  const char* uid;
  uint32_t type;
  const char* name;
};

constexpr UidRow kRows[] = {
#include "dicom/tables/generated/uids.inc"
};

}  // namespace

void CDicomUidTable::Load() {
  Clear();
  for (const UidRow& row : kRows) append({{}, DicomText::constant(row.uid), DicomText::constant(row.name), row.type});
}

DicomUidEntry* CDicomUidTable::Insert(const char* uid, const char* name, uint32_t type) {
  DicomUidEntry fields{{}, DicomText::copyOf(uid), DicomText::copyOf(name), type};
  return fields.uid && fields.name ? append(std::move(fields)) : nullptr;
}

}  // namespace vexo
