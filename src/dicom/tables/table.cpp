#include "dicom/tables/table.h"

#include <cstring>

#include "dicom/tables/dictionary.h"
#include "dicom/tables/iod_table.h"
#include "dicom/tables/uid_table.h"
#include "dicom/tables/vr_table.h"

namespace vexo {

DicomText DicomText::copyOf(const char* text) {
  if (!text) return {};
  const size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(imgAllocMemory(size));
  if (copy) std::memcpy(copy, text, size);
  return {copy, copy};
}

bool DicomText::assign(const char* text) {
  DicomText copy = copyOf(text);
  if (!copy) return false;
  *this = std::move(copy);
  return true;
}

void dcmLoadTables() {
  dicomVrTable();
  dicomUidTable();
  dicomDictionary();
  dicomIodTable();
}

}  // namespace vexo
