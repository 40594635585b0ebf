#include "dicom/flat/tables.h"

namespace vexo {

DicomIodItem* WINAPI dcmGetParentIodItem(const DicomIodItem* item) { return CDicomIodTable::GetParent(item); }

DicomIodItem* WINAPI dcmGetFirstChildIodItem(const DicomIodItem* item) { return CDicomIodTable::GetFirstChild(item); }

DicomIodItem* WINAPI dcmGetFirstIodItem(const DicomIodItem* item, BOOL levelOnly) {
  return dicomIodTable().GetFirst(item, levelOnly);
}

DicomIodItem* WINAPI dcmGetLastIodItem(const DicomIodItem* item, BOOL levelOnly) {
  return dicomIodTable().GetLast(item, levelOnly);
}

DicomIodItem* WINAPI dcmGetPrevIodItem(const DicomIodItem* item, BOOL levelOnly) {
  return CDicomIodTable::GetPrev(item, levelOnly);
}

DicomIodItem* WINAPI dcmGetNextIodItem(const DicomIodItem* item, BOOL levelOnly) {
  return CDicomIodTable::GetNext(item, levelOnly);
}

BOOL WINAPI dcmIsIodItem(const DicomIodItem* item) { return dicomIodTable().Contains(item); }

}  // namespace vexo
