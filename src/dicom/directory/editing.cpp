// Inserting and deleting the records of a directory, with the links that lead to them.
#include <algorithm>
#include <string_view>

#include "dicom/dataset/items.h"
#include "dicom/dataset/level.h"
#include "dicom/directory/hierarchy.h"
#include "dicom/tables/iod_table.h"

namespace vexo {
namespace {

using Walk = DirectoryHierarchy::Walk;

constexpr uint16_t kRecordInUse = 0xFFFF;

struct RecordType {
  std::string_view name;
  uint32_t keyModule;
};

constexpr RecordType kRecordTypes[] = {{"PATIENT", 150},
                                       {"STUDY", 151},
                                       {"SERIES", 152},
                                       {"IMAGE", 153},
                                       {"OVERLAY", 154},
                                       {"MODALITY LUT", 155},
                                       {"VOI LUT", 156},
                                       {"CURVE", 157},
                                       {"STORED PRINT", 158},
                                       {"RT DOSE", 159},
                                       {"RT STRUCTURE SET", 160},
                                       {"RT PLAN", 161},
                                       {"RT TREAT RECORD", 162},
                                       {"TOPIC", 163},
                                       {"VISIT", 164},
                                       {"RESULTS", 165},
                                       {"INTERPRETATION", 166},
                                       {"STUDY COMPONENT", 167},
                                       {"PRESENTATION", 217},
                                       {"WAVEFORM", 218},
                                       {"SR DOCUMENT", 199},
                                       {"KEY OBJECT DOC", 243},
                                       {"PRIVATE", 168}};

constexpr uint32_t kEmptyRecordTags[] = {TAG_PRIVATE_RECORD_UID, TAG_REFERENCED_FILE_ID,
                                         TAG_REFERENCED_SOP_CLASS_UID_IN_FILE, TAG_REFERENCED_SOP_INSTANCE_UID_IN_FILE,
                                         TAG_REFERENCED_TRANSFER_SYNTAX_UID_IN_FILE};

const DicomIodItem* keyModuleOf(std::string_view type) {
  for (const RecordType& row : kRecordTypes) {
    if (row.name == type) return dicomIodTable().FindModuleInClass(DCM_CLASS_BASIC_DIRECTORY, row.keyModule);
  }
  return nullptr;
}

uint32_t keyOf(const DirectoryNode* node) { return node ? node->key : 0; }

// A null holder is the top level.
bool setLink(CDicomDataSet& dataSet, DicomElement* holder, uint32_t tag, uint32_t key) {
  const DicomLevel level(dataSet, holder);
  if (!level.setBytes(tag, &key, sizeof key, VR_UL)) return false;
  level.find(tag)->directoryKey = key;
  return true;
}

// Sets the link that leads to the place after `previous`, or to the first place under `parent`.
bool linkPlace(CDicomDataSet& dataSet, const DirectoryNode* parent, const DirectoryNode* previous, uint32_t key) {
  if (previous) return setLink(dataSet, previous->record, TAG_NEXT_RECORD_OFFSET, key);
  return setLink(dataSet, recordOf(parent), parent ? TAG_LOWER_LEVEL_RECORD_OFFSET : TAG_FIRST_ROOT_RECORD_OFFSET, key);
}

// The same for the end of the root level, which has a link of its own. Both change, or neither.
bool linkRootEnd(CDicomDataSet& dataSet, const DirectoryNode* previous, uint32_t key, uint32_t lastKey) {
  const DicomElement* lastLink = dataSet.FindChildElement(nullptr, TAG_LAST_ROOT_RECORD_OFFSET);
  const uint32_t oldLastKey = lastLink ? lastLink->directoryKey : 0;
  if (!setLink(dataSet, nullptr, TAG_LAST_ROOT_RECORD_OFFSET, lastKey)) return false;
  if (linkPlace(dataSet, nullptr, previous, key)) return true;
  setLink(dataSet, nullptr, TAG_LAST_ROOT_RECORD_OFFSET, oldLastKey);
  return false;
}

bool fillRecord(CDicomDataSet& dataSet, DicomElement* record, std::string_view type, bool insertKeys) {
  const DicomLevel level(dataSet, record);
  const auto insertEmpty = [&](uint32_t tag) { return dataSet.FindOrInsertElement(record, tag) != nullptr; };
  return setLink(dataSet, record, TAG_NEXT_RECORD_OFFSET, 0) && level.setNumber(TAG_RECORD_IN_USE_FLAG, kRecordInUse) &&
         setLink(dataSet, record, TAG_LOWER_LEVEL_RECORD_OFFSET, 0) && level.setText(TAG_DIRECTORY_RECORD_TYPE, type) &&
         std::all_of(std::begin(kEmptyRecordTags), std::end(kEmptyRecordTags), insertEmpty) &&
         (!insertKeys || dataSet.InsertRowsByUsage(record, keyModuleOf(type), TRUE));
}

bool detach(CDicomDataSet& dataSet, const DirectoryHierarchy& hierarchy, const DirectoryNode& node) {
  if (&node == hierarchy.last(nullptr, true)) return linkRootEnd(dataSet, node.previous, 0, keyOf(node.previous));
  const bool isLinkedTo = node.previous || node.parent || &node == hierarchy.firstRoot();
  return !isLinkedTo || linkPlace(dataSet, node.parent, node.previous, keyOf(node.next));
}

// The nodes of the deleted records are left without one.
void deleteRecordsBelow(CDicomDataSet& dataSet, const DirectoryNode& top) {
  const DirectoryNode* end = top.next;
  for (const DirectoryNode* above = top.parent; above && !end; above = above->parent) end = above->next;
  for (DirectoryNode* node = Walk::GetNext(&top, false); node != end; node = Walk::GetNext(node, false)) {
    dataSet.DeleteElement(std::exchange(node->record, nullptr));
  }
}

// An inactive record may still point at one that is gone, and that would make every save fail.
void clearLinksToDeleted(CDicomDataSet& dataSet, const DirectoryHierarchy& hierarchy) {
  for (const DirectoryNode& node : hierarchy.nodes()) {
    if (!node.record) continue;
    for (const uint32_t tag : {TAG_NEXT_RECORD_OFFSET, TAG_LOWER_LEVEL_RECORD_OFFSET}) {
      const DicomElement* link = dataSet.FindChildElement(node.record, tag);
      const DirectoryNode* target = link ? hierarchy.withKey(link->directoryKey) : nullptr;
      if (target && !target->record) setLink(dataSet, node.record, tag, 0);
    }
  }
}

}  // namespace

uint32_t CDicomDataSet::NewRecordKey() {
  // Among one more key than there are elements, some key is free.
  DicomArray<bool> taken;
  if (!taken.resize(uint64_t{tree_.Count(nullptr, false)} + 2)) return 0;
  for (const DicomElement* item = tree_.firstUnder(nullptr); item; item = tree_.GetNext(item, false)) {
    if (item->isItem() && item->directoryKey < taken.size()) taken[item->directoryKey] = true;
  }
  return static_cast<uint32_t>(std::find(taken.begin() + 1, taken.end(), false) - taken.begin());
}

DicomElement* CDicomDataSet::InsertDirectoryRecord(DicomElement* parent, const char* type, BOOL insertKeys) {
  if (!admits(parent)) return nullptr;
  const DirectoryHierarchy hierarchy(*this);
  const DirectoryNode* above = hierarchy.nodeOf(parent);
  if (!hierarchy.isComplete() || (parent && !above)) return nullptr;

  const DirectoryNode* first = above ? above->firstChild : hierarchy.firstRoot();
  const DirectoryNode* last = above ? above->lastChild : hierarchy.last(nullptr, true);
  if (const char* levelType = GetRecordType(recordOf(first))) type = levelType;
  const uint32_t key = type ? NewRecordKey() : 0;
  DicomElement* record = key != 0 ? insertItem(*this, nullptr, TAG_DIRECTORY_RECORD_SEQUENCE) : nullptr;
  if (!record) return nullptr;

  record->directoryKey = key;
  if (fillRecord(*this, record, type, insertKeys) &&
      (above ? linkPlace(*this, above, last, key) : linkRootEnd(*this, last, key, key))) {
    return record;
  }
  DeleteElement(record);
  return nullptr;
}

DicomElement* CDicomDataSet::DeleteDirectoryRecord(DicomElement* record) {
  if (frozen_ || !admits(record)) return nullptr;
  const DirectoryHierarchy hierarchy(*this);
  DirectoryNode* node = hierarchy.nodeOf(record);
  if (!node || !detach(*this, hierarchy, *node)) return nullptr;
  deleteRecordsBelow(*this, *node);
  DicomElement* neighbour = DeleteElement(std::exchange(node->record, nullptr));
  clearLinksToDeleted(*this, hierarchy);
  return neighbour;
}

}  // namespace vexo
