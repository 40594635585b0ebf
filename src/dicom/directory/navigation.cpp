// Walking and searching the records of a directory.
#include <algorithm>
#include <cstring>

#include "dicom/directory/hierarchy.h"

namespace vexo {
namespace {

using Walk = DirectoryHierarchy::Walk;
using Step = DirectoryNode* (*)(const DirectoryNode*, bool levelOnly);

constexpr uint32_t kFileSetTags[] = {TAG_FILE_SET_ID,
                                     TAG_FILE_SET_DESCRIPTOR_FILE_ID,
                                     TAG_SPECIFIC_CHARACTER_SET_OF_FILE_SET_DESCRIPTOR_FILE,
                                     TAG_FIRST_ROOT_RECORD_OFFSET,
                                     TAG_LAST_ROOT_RECORD_OFFSET,
                                     TAG_FILE_SET_CONSISTENCY_FLAG,
                                     TAG_DIRECTORY_RECORD_SEQUENCE};

constexpr uint32_t kRecordTags[] = {TAG_NEXT_RECORD_OFFSET,
                                    TAG_RECORD_IN_USE_FLAG,
                                    TAG_LOWER_LEVEL_RECORD_OFFSET,
                                    TAG_DIRECTORY_RECORD_TYPE,
                                    TAG_PRIVATE_RECORD_UID,
                                    TAG_REFERENCED_FILE_ID,
                                    TAG_MRDR_DIRECTORY_RECORD_OFFSET,
                                    TAG_REFERENCED_SOP_CLASS_UID_IN_FILE,
                                    TAG_REFERENCED_SOP_INSTANCE_UID_IN_FILE,
                                    TAG_REFERENCED_TRANSFER_SYNTAX_UID_IN_FILE,
                                    TAG_NUMBER_OF_REFERENCES};

bool isAmong(uint32_t tag, std::span<const uint32_t> tags) {
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

DicomElement* firstOfType(CDicomDataSet& dataSet, const DirectoryNode* node, Step step, bool levelOnly,
                          const char* type) {
  for (; node && type; node = step(node, levelOnly)) {
    const char* own = dataSet.GetRecordType(node->record);
    if (own && std::strcmp(own, type) == 0) return node->record;
  }
  return nullptr;
}

DicomElement* nearestOfSameType(CDicomDataSet& dataSet, DicomElement* record, Step step, bool levelOnly) {
  const DirectoryHierarchy hierarchy(dataSet);
  const char* type = dataSet.GetRecordType(record);
  return firstOfType(dataSet, step(hierarchy.nodeOf(record), levelOnly), step, levelOnly, type);
}

}  // namespace

DicomElement* CDicomDataSet::GetRecord(DicomElement* element) {
  const DicomElement* root = GetRootElement(element);
  if (!root || root->tag != TAG_DIRECTORY_RECORD_SEQUENCE) return nullptr;
  // The items of a record's own sequences have keys too, when they were loaded.
  while (element && element->parent != root) element = element->parent;
  return element && hasRecordKey(*element) ? element : nullptr;
}

DicomElement* CDicomDataSet::FindDirectoryElement(DicomElement* record, uint32_t tag) {
  if (!admits(record)) return nullptr;
  if (isAmong(tag, kFileSetTags)) return FindChildElement(nullptr, tag);
  if (isAmong(tag, kRecordTags)) return record ? FindChildElement(record, tag) : nullptr;
  if (tag != TAG_ITEM) return record;
  DicomElement* item =
      record ? record->next : tree_.GetFirstChild(FindChildElement(nullptr, TAG_DIRECTORY_RECORD_SEQUENCE));
  while (item && !hasRecordKey(*item)) item = item->next;
  return item;
}

const char* CDicomDataSet::GetRecordType(DicomElement* record) {
  return GetStringValue(FindDirectoryElement(record, TAG_DIRECTORY_RECORD_TYPE), 0, 1);
}

DicomElement* CDicomDataSet::GetRootRecord(DicomElement* record) {
  return admits(record) ? recordOf(Walk::GetRoot(DirectoryHierarchy(*this).nodeOf(record))) : nullptr;
}

DicomElement* CDicomDataSet::GetParentRecord(DicomElement* record) {
  return admits(record) ? recordOf(Walk::GetParent(DirectoryHierarchy(*this).nodeOf(record))) : nullptr;
}

DicomElement* CDicomDataSet::GetFirstChildRecord(DicomElement* record) {
  return admits(record) ? recordOf(Walk::GetFirstChild(DirectoryHierarchy(*this).nodeOf(record))) : nullptr;
}

DicomElement* CDicomDataSet::GetFirstRecord(DicomElement* record, BOOL levelOnly) {
  return admits(record) ? recordOf(DirectoryHierarchy(*this).first(record, levelOnly)) : nullptr;
}

DicomElement* CDicomDataSet::GetLastRecord(DicomElement* record, BOOL levelOnly) {
  return admits(record) ? recordOf(DirectoryHierarchy(*this).last(record, levelOnly)) : nullptr;
}

DicomElement* CDicomDataSet::GetPrevRecord(DicomElement* record, BOOL levelOnly) {
  return admits(record) ? recordOf(Walk::GetPrev(DirectoryHierarchy(*this).nodeOf(record), levelOnly)) : nullptr;
}

DicomElement* CDicomDataSet::GetNextRecord(DicomElement* record, BOOL levelOnly) {
  return admits(record) ? recordOf(Walk::GetNext(DirectoryHierarchy(*this).nodeOf(record), levelOnly)) : nullptr;
}

DicomElement* CDicomDataSet::FindFirstRecordOfType(DicomElement* record, const char* type, BOOL levelOnly) {
  if (!admits(record)) return nullptr;
  return firstOfType(*this, DirectoryHierarchy(*this).first(record, levelOnly), Walk::GetNext, levelOnly, type);
}

DicomElement* CDicomDataSet::FindLastRecordOfType(DicomElement* record, const char* type, BOOL levelOnly) {
  if (!admits(record)) return nullptr;
  return firstOfType(*this, DirectoryHierarchy(*this).last(record, levelOnly), Walk::GetPrev, levelOnly, type);
}

DicomElement* CDicomDataSet::FindPrevRecordOfSameType(DicomElement* record, BOOL levelOnly) {
  return admits(record) ? nearestOfSameType(*this, record, Walk::GetPrev, levelOnly) : nullptr;
}

DicomElement* CDicomDataSet::FindNextRecordOfSameType(DicomElement* record, BOOL levelOnly) {
  return admits(record) ? nearestOfSameType(*this, record, Walk::GetNext, levelOnly) : nullptr;
}

}  // namespace vexo
