#include "dicom/tables/iod_table.h"

#include <span>
#include <string_view>

#include "dicom/tables/dictionary.h"

namespace vexo {
namespace {

// Rows with the same children share one run of kRows.
struct ClassRow {
  uint32_t code;
  uint16_t firstChild, childCount;
  const char* modality;
  const char* uid;
  const char* name;
};

struct IodRow {
  uint32_t code;
  uint16_t usage;
  uint16_t firstChild = 0, childCount = 0;
  const char* moduleName = nullptr;  // null for an element
};

constexpr ClassRow kClasses[] = {
#include "dicom/tables/generated/iod_classes.inc"
};
static_assert(std::size(kClasses) == DCM_CLASS_COUNT);

constexpr IodRow kRows[] = {
#include "dicom/tables/generated/iod_rows.inc"
};

DicomText nameOf(const IodRow& row) {
  if (row.moduleName) return DicomText::constant(row.moduleName);
  const DicomDictEntry* entry = dicomDictionary().Find(row.code);
  return entry ? entry->name.clone() : DicomText::constant("");
}

bool listHolds(std::string_view list, std::string_view wanted) {
  while (!list.empty()) {
    const std::string_view piece = list.substr(0, list.find('\\'));
    if (piece == wanted) return true;
    list.remove_prefix(std::min(piece.size() + 1, list.size()));
  }
  return false;
}

}  // namespace

DicomIodItem* CDicomIodTable::add(DicomIodItem* reference, TreePosition position, DicomIodItem fields) {
  DicomIodItem* item = fields.name && fields.description ? InsertHeap(reference, position) : nullptr;
  if (item) item->takeFields(std::move(fields));
  return item;
}

// Most runs of rows occur many times, so each row's name is looked up once and then taken from its first item.
void CDicomIodTable::addRows(DicomIodItem* parent, uint16_t firstRow, uint16_t rowCount,
                             std::span<const DicomIodItem*> firstItems) {
  for (size_t index = firstRow; index < size_t{firstRow} + rowCount; ++index) {
    const IodRow& row = kRows[index];
    const uint8_t type = row.moduleName ? DCM_IOD_MODULE : DCM_IOD_ELEMENT;
    DicomText name = firstItems[index] ? firstItems[index]->name.clone() : nameOf(row);
    DicomIodItem* item =
        add(parent, TreePosition::lastChild, {{}, row.code, type, row.usage, std::move(name), DicomText::constant("")});
    if (!item) continue;
    firstItems[index] = item;
    addRows(item, row.firstChild, row.childCount, firstItems);
  }
}

void CDicomIodTable::Load() {
  Clear();
  DicomArray<const DicomIodItem*> firstItems;
  if (!firstItems.resize(std::size(kRows))) return;
  for (const ClassRow& row : kClasses) {
    DicomIodItem* item =
        add(nullptr, TreePosition::lastChild,
            {{}, row.code, DCM_IOD_CLASS, DCM_USAGE_U, DicomText::constant(row.name), DicomText::constant(row.uid)});
    if (item) addRows(item, row.firstChild, row.childCount, firstItems);
  }
}

void CDicomIodTable::Clear() {
  while (DicomIodItem* item = lastUnder(nullptr)) RemoveHeap(item);
}

DicomIodItem* CDicomIodTable::AddItem(DicomIodItem* parent, BOOL append, uint32_t code, const char* name, uint8_t type,
                                      uint16_t usage, const char* description) {
  DicomIodItem fields{{}, code, type, usage, DicomText::copyOf(name), DicomText::copyOf(description)};
  if (type == DCM_IOD_CLASS) return add(nullptr, TreePosition::lastChild, std::move(fields));
  if (!parent) return nullptr;
  const bool asChild = append || (type == DCM_IOD_MODULE && parent->type == DCM_IOD_CLASS);
  return add(parent, asChild ? TreePosition::lastChild : TreePosition::lastSibling, std::move(fields));
}

DicomIodItem* CDicomIodTable::DeleteItem(DicomIodItem* item) {
  if (!item) return nullptr;
  DicomIodItem* neighbour = GetNeighbour(item);
  RemoveHeap(item);
  return neighbour;
}

BOOL CDicomIodTable::SetItemName(DicomIodItem* item, const char* name) { return item && item->name.assign(name); }

BOOL CDicomIodTable::SetItemDescription(DicomIodItem* item, const char* description) {
  return item && item->description.assign(description);
}

DicomIodItem* CDicomIodTable::FindItem(const DicomIodItem* atLevel, uint32_t code, uint8_t type, BOOL levelOnly) const {
  DicomIodItem* item = GetFirst(atLevel, levelOnly);
  while (item && (item->type != type || item->code != code)) item = GetNext(item, levelOnly);
  return item;
}

DicomIodItem* CDicomIodTable::FindBelow(const DicomIodItem* root, uint32_t code, uint8_t type) const {
  for (DicomIodItem* item = GetFirstChild(root); item; item = item->next) {
    if (item->type == type && item->code == code) return item;
    if (DicomIodItem* found = FindBelow(item, code, type)) return found;
  }
  return nullptr;
}

DicomIodItem* CDicomIodTable::FindClass(uint32_t classCode) const {
  return FindItem(nullptr, classCode, DCM_IOD_CLASS, TRUE);
}

DicomIodItem* CDicomIodTable::FindClassByUid(const char* sopClassUid) const {
  DicomIodItem* item = sopClassUid ? firstUnder(nullptr) : nullptr;
  while (item && (item->type != DCM_IOD_CLASS || !listHolds({item->description}, sopClassUid))) item = item->next;
  return item;
}

DicomIodItem* CDicomIodTable::FindModuleInClass(uint32_t classCode, uint32_t moduleCode) const {
  return FindBelow(FindClass(classCode), moduleCode, DCM_IOD_MODULE);
}

DicomIodItem* CDicomIodTable::GetModuleByIndex(uint32_t classCode, uint32_t index) const {
  DicomIodItem* item = GetFirstChild(FindClass(classCode));
  for (; item && index > 0; item = item->next) {
    if (item->type == DCM_IOD_MODULE) --index;
  }
  return item;
}

uint32_t CDicomIodTable::GetModuleCount(uint32_t classCode) const {
  uint32_t count = 0;
  for (const DicomIodItem* item = GetFirstChild(FindClass(classCode)); item; item = item->next) {
    if (item->type == DCM_IOD_MODULE) ++count;
  }
  return count;
}

const char* modalityOfClass(uint32_t classCode) {
  for (const ClassRow& row : kClasses) {
    if (row.code == classCode) return row.modality;
  }
  return "";
}

}  // namespace vexo
