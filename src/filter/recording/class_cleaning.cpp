#include "filter/recording/class_cleaning.h"

#include <algorithm>
#include <map>
#include <span>

#include "dicom/tables/iod_table.h"

namespace vexo {
namespace {

// A tag, and that of the sequence whose items hold it: 0 at the top level.
using Place = std::pair<uint32_t, uint32_t>;

// The types that the class's rows give each place, one bit a type. Modules overlap, and each row counts.
using Places = std::map<Place, uint32_t>;

constexpr uint32_t bitOf(uint16_t type) { return 1u << type; }

// A recording's patient is a person. Present, even empty, these would say otherwise, and ask for more of the same.
constexpr uint32_t kNonHumanPatientTags[] = {
    0x00102201,  // Patient Species Description
    0x00102202,  // Patient Species Code Sequence
    0x00102203,  // Patient's Sex Neutered
    0x00102292,  // Patient Breed Description
    0x00102293,  // Patient Breed Code Sequence
    0x00102294,  // Breed Registration Sequence
    0x00102297,  // Responsible Person
    0x00102298,  // Responsible Person Role
    0x00102299,  // Responsible Organization
};

void collectRows(const DicomIodItem* parent, uint32_t sequence, Places& places) {
  const CDicomIodTable& table = dicomIodTable();
  for (const DicomIodItem* row = table.GetFirstChild(parent); row; row = table.GetNext(row, TRUE)) {
    const bool isElement = row->type == DCM_IOD_ELEMENT;
    if (isElement) places[{row->code, sequence}] |= bitOf(row->usage);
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

// An empty item says nothing, and its sequence may go without it. An element goes when every row of it is Type 3.
bool mayGoWhenEmpty(const DicomElement& element, uint32_t sequence, const Places& places) {
  const auto place = places.find({element.tag, sequence});
  return element.isItem() || (place != places.end() && place->second == bitOf(DCM_TYPE_3)) ||
         std::ranges::find(kNonHumanPatientTags, element.tag) != std::end(kNonHumanPatientTags);
}

void deleteEmptyType3(CDicomDataSet& dataSet, DicomElement* first, uint32_t sequence, const Places& places) {
  for (DicomElement* next = first; next;) {
    DicomElement* element = std::exchange(next, next->next);
    if (mayGoWhenEmpty(*element, sequence, places) && isEmptyElement(element)) {
      dataSet.DeleteElement(element);
    } else {
      deleteEmptyType3(dataSet, element->firstChild, element->isItem() ? sequence : element->tag, places);
    }
  }
}

void DeleteEmptyElementsType3(uint32_t classCode, CDicomDataSet& dataSet) {
  Places places;
  collectRows(dicomIodTable().FindClass(classCode), 0, places);
  deleteEmptyType3(dataSet, dataSet.GetFirstElement(nullptr, TRUE, TRUE), 0, places);
}

void DeleteEmptyModulesOptional(uint32_t classCode, CDicomDataSet& dataSet) {
  const CDicomIodTable& table = dicomIodTable();
  for (uint32_t index = 0; index < table.GetModuleCount(classCode); ++index) {
    const DicomIodItem* module = table.GetModuleByIndex(classCode, index);
    if (module->usage != DCM_USAGE_U) continue;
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
