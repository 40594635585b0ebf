#include "filter/recording/class_cleaning.h"

#include <algorithm>
#include <map>
#include <span>

#include "dicom/tables/iod_table.h"

namespace vexo {
namespace {

// A tag, and that of the sequence whose items hold it: 0 at the top level.
using Place = std::pair<uint32_t, uint32_t>;

// Whether each place is required. Modules overlap, and one row that requires an element is enough.
using Places = std::map<Place, bool>;

// An empty conditional element claims that its condition holds: an empty breed makes the patient an animal. Only two
// have conditions that a recording meets.
bool isRequired(const DicomIodItem& row) {
  return row.usage == DCM_TYPE_1 || row.usage == DCM_TYPE_2 ||
         (row.usage == DCM_TYPE_2C && (row.code == TAG_LATERALITY || row.code == TAG_PATIENT_ORIENTATION));
}

void collectRows(const DicomIodItem* parent, uint32_t sequence, Places& places) {
  const CDicomIodTable& table = dicomIodTable();
  for (const DicomIodItem* row = table.GetFirstChild(parent); row; row = table.GetNext(row, TRUE)) {
    const bool isElement = row->type == DCM_IOD_ELEMENT;
    if (isElement) places[{row->code, sequence}] |= isRequired(*row);
    collectRows(row, isElement ? row->code : sequence, places);
  }
}

bool IsEmptySequence(const DicomElement* element) {
  for (const DicomElement* child = element->firstChild; child; child = child->next) {
    if (!isEmptyElement(child)) return false;
  }
  return true;
}

bool IsEmptyModule(const DicomModuleList& module) {
  return std::ranges::all_of(std::span(module.elements, module.count), isEmptyElement);
}

void deleteEmptyOptional(CDicomDataSet& dataSet, DicomElement* first, uint32_t sequence, const Places& places) {
  for (DicomElement* next = first; next;) {
    DicomElement* element = std::exchange(next, next->next);
    const auto place = places.find({element->tag, sequence});
    const bool isOptional = element->isItem() || (place != places.end() && !place->second);
    if (isOptional && isEmptyElement(element)) {
      dataSet.DeleteElement(element);
    } else {
      deleteEmptyOptional(dataSet, element->firstChild, element->isItem() ? sequence : element->tag, places);
    }
  }
}

void DeleteEmptyElementsType3(uint32_t classCode, CDicomDataSet& dataSet) {
  Places places;
  collectRows(dicomIodTable().FindClass(classCode), 0, places);
  deleteEmptyOptional(dataSet, dataSet.GetFirstElement(nullptr, TRUE, TRUE), 0, places);
}

void DeleteEmptyModulesOptional(uint32_t classCode, CDicomDataSet& dataSet) {
  const CDicomIodTable& table = dicomIodTable();
  for (uint32_t index = 0; index < table.GetModuleCount(classCode); ++index) {
    const DicomIodItem* module = table.GetModuleByIndex(classCode, index);
    if (module->usage == DCM_USAGE_M) continue;
    const DicomModuleList* elements = dataSet.FindModule(module->code);
    if (elements && IsEmptyModule(*elements)) dataSet.DeleteModule(module->code);
  }
}

}  // namespace

bool isEmptyElement(const DicomElement* element) {
  return element->hasUndefinedLength() ? IsEmptySequence(element) : element->length == 0;
}

void CleanDataSet(uint32_t classCode, CDicomDataSet& dataSet) {
  if (!dicomIodTable().FindClass(classCode)) return;
  DeleteEmptyElementsType3(classCode, dataSet);
  DeleteEmptyModulesOptional(classCode, dataSet);
}

}  // namespace vexo
