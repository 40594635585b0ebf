// The elements of one module of the data set's class, taken together.
#include "dicom/dataset/data_set.h"
#include "dicom/tables/iod_table.h"

namespace vexo {
namespace {

bool qualifies(const DicomIodItem& row, bool allUsages) {
  return allUsages || row.usage == DCM_USAGE_M || row.usage == DCM_TYPE_1 || row.usage == DCM_TYPE_2;
}

DicomIodItem* findModuleAnywhere(uint32_t moduleCode) {
  return dicomIodTable().FindItem(nullptr, moduleCode, DCM_IOD_MODULE, FALSE);
}

// The structure of a directory is changed only through its records.
bool belongsToDirectory(uint32_t moduleCode) {
  const DicomIodItem* iod = dicomIodTable().GetClassOf(findModuleAnywhere(moduleCode));
  return iod && iod->code == DCM_CLASS_BASIC_DIRECTORY;
}

const DicomIodItem* classWithModules(uint32_t classCode) {
  return classCode == DCM_CLASS_BASIC_DIRECTORY ? nullptr : dicomIodTable().FindClass(classCode);
}

}  // namespace

DicomModuleList* CDicomDataSet::listModule(const DicomIodItem* module) {
  if (!module || module->type != DCM_IOD_MODULE) return nullptr;
  moduleList_.module = module->code;
  moduleList_.count = 0;
  for (const DicomIodItem* row = module->firstChild; row; row = row->next) {
    DicomElement* element = row->type == DCM_IOD_ELEMENT ? FindChildElement(nullptr, row->code) : nullptr;
    if (element && !IsVolatileElement(element) && moduleList_.count < std::size(moduleList_.elements)) {
      moduleList_.elements[moduleList_.count++] = element;
    }
  }
  return moduleList_.count > 0 ? &moduleList_ : nullptr;
}

DicomModuleList* CDicomDataSet::FindModule(uint32_t moduleCode) {
  return listModule(dicomIodTable().FindBelow(classWithModules(ownClass()), moduleCode, DCM_IOD_MODULE));
}

// An edited table could name an element twice, so the list is made anew after each deletion.
void CDicomDataSet::DeleteModule(uint32_t moduleCode) {
  if (frozen_ || belongsToDirectory(moduleCode)) return;
  const DicomIodItem* module = dicomIodTable().FindBelow(classWithModules(ownClass()), moduleCode, DCM_IOD_MODULE);
  while (const DicomModuleList* list = listModule(module)) DeleteElement(list->elements[0]);
}

uint32_t CDicomDataSet::CountPresentModules() {
  uint32_t count = 0;
  for (const DicomIodItem* module = CDicomIodTable::GetFirstChild(classWithModules(ownClass())); module;
       module = module->next) {
    if (listModule(module)) ++count;
  }
  return count;
}

DicomModuleList* CDicomDataSet::GetPresentModuleByIndex(uint32_t index) {
  for (const DicomIodItem* module = CDicomIodTable::GetFirstChild(classWithModules(ownClass())); module;
       module = module->next) {
    DicomModuleList* list = listModule(module);
    if (list && index-- == 0) return list;
  }
  return nullptr;
}

DicomIodItem* CDicomDataSet::FindModuleItem(DicomElement* parent, uint32_t moduleCode) {
  if (!admits(parent)) return nullptr;
  DicomIodItem* module = dicomIodTable().FindModuleInClass(ownClass(), moduleCode);
  if (!module) module = findModuleAnywhere(moduleCode);
  const DicomIodItem* sequenceRow = module;
  while (sequenceRow && sequenceRow->type != DCM_IOD_ELEMENT) sequenceRow = sequenceRow->parent;
  const DicomElement* sequence = parent && parent->isItem() ? parent->parent : parent;
  const bool fits = sequence ? sequenceRow && sequenceRow->code == sequence->tag : !sequenceRow;
  return fits ? module : nullptr;
}

uint32_t CDicomDataSet::CountIodRows(const DicomIodItem* item, BOOL allUsages) {
  uint32_t count = 0;
  for (const DicomIodItem* row = CDicomIodTable::GetFirstChild(item); row; row = row->next) {
    if (qualifies(*row, allUsages)) count += row->type == DCM_IOD_ELEMENT ? 1 : CountIodRows(row, allUsages);
  }
  return count;
}

// A sequence that two modules share, or that is there already, keeps the items that it has.
BOOL CDicomDataSet::InsertIodRows(DicomElement* parent, const DicomIodItem* item, BOOL allUsages) {
  const auto insertRow = [&](const DicomIodItem* row) -> bool {
    if (row->type != DCM_IOD_ELEMENT) return InsertIodRows(parent, row, allUsages);
    DicomElement* element = FindOrInsertElement(parent, row->code);
    if (!element) return false;
    if (element->firstChild || CountIodRows(row, allUsages) == 0) return true;
    DicomElement* newItem = InsertElement(element, TRUE, TAG_ITEM, VR_OB, TRUE, DCM_APPEND);
    return newItem && InsertIodRows(newItem, row, allUsages);
  };
  bool whole = true;
  for (const DicomIodItem* row = CDicomIodTable::GetFirstChild(item); row; row = row->next) {
    if (qualifies(*row, allUsages)) whole = insertRow(row) && whole;
  }
  return whole;
}

BOOL CDicomDataSet::InsertRowsByUsage(DicomElement* parent, const DicomIodItem* item, BOOL allUsages) {
  return admits(parent) && InsertIodRows(parent, item, allUsages);
}

BOOL CDicomDataSet::InsertModule(DicomElement* parent, uint32_t moduleCode, uint32_t itemIndex, BOOL allUsages) {
  const DicomIodItem* module = FindModuleItem(parent, moduleCode);
  if (!module) return FALSE;
  if (CountIodRows(module, allUsages) == 0) return TRUE;
  if (parent && !parent->isItem()) {
    parent = InsertElement(parent, TRUE, TAG_ITEM, VR_OB, TRUE, itemIndex);
    if (!parent) return FALSE;
  }
  return InsertIodRows(parent, module, allUsages);
}

DicomModuleList* CDicomDataSet::InsertModuleByCode(uint32_t moduleCode, BOOL allUsages) {
  if (belongsToDirectory(moduleCode)) return nullptr;
  InsertModule(nullptr, moduleCode, DCM_APPEND, allUsages);
  return FindModule(moduleCode);
}

}  // namespace vexo
