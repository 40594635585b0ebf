#include "dicom/directory/hierarchy.h"

#include <algorithm>

namespace vexo {
namespace {

// Null when the node has its place already.
DirectoryNode* claim(DirectoryNode* node) { return node && !std::exchange(node->placed, true) ? node : nullptr; }

}  // namespace

DirectoryHierarchy::DirectoryHierarchy(const CDicomDataSet& dataSet) : dataSet_(dataSet) {
  const DicomElement* sequence = dataSet.FindChildElement(nullptr, TAG_DIRECTORY_RECORD_SEQUENCE);
  complete_ = !sequence || nodes_.reserve(sequence->childCount);
  if (!sequence || !complete_) return;
  for (DicomElement* item = sequence->firstChild; item; item = item->next) {
    if (hasRecordKey(*item)) nodes_.insert(nodes_.size(), {{}, item, item->directoryKey});
  }
  std::sort(nodes_.begin(), nodes_.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  firstRoot_ = target(nullptr, TAG_FIRST_ROOT_RECORD_OFFSET);
  growFrom(firstRoot_);
  for (DirectoryNode& stray : nodes_) growFrom(&stray);
}

DirectoryNode* DirectoryHierarchy::withKey(uint32_t key) const {
  DirectoryNode* node = std::partition_point(nodes_.begin(), nodes_.end(), [&](const auto& n) { return n.key < key; });
  return node != nodes_.end() && node->key == key ? node : nullptr;
}

DirectoryNode* DirectoryHierarchy::nodeOf(const DicomElement* record) const {
  DirectoryNode* node = std::find_if(nodes_.begin(), nodes_.end(), [&](const auto& n) { return n.record == record; });
  return node != nodes_.end() ? node : nullptr;
}

DirectoryNode* DirectoryHierarchy::first(const DicomElement* record, bool levelOnly) const {
  DirectoryNode* node = record ? nodeOf(record) : firstRoot_;
  while (DirectoryNode* previous = Walk::GetPrev(node, levelOnly)) node = previous;
  return node;
}

DirectoryNode* DirectoryHierarchy::last(const DicomElement* record, bool levelOnly) const {
  DirectoryNode* node = record ? nodeOf(record) : firstRoot_;
  while (DirectoryNode* next = Walk::GetNext(node, levelOnly)) node = next;
  return node;
}

DirectoryNode* DirectoryHierarchy::target(const DicomElement* holder, uint32_t linkTag) const {
  const DicomElement* link = dataSet_.FindChildElement(holder, linkTag);
  return link ? withKey(link->directoryKey) : nullptr;
}

// The walk runs over the links that it has just made.
void DirectoryHierarchy::growFrom(DirectoryNode* head) {
  for (DirectoryNode* node = claim(head); node; node = Walk::GetNext(node, false)) {
    if (node->parent) node->parent->lastChild = node;
    node->next = claim(target(node->record, TAG_NEXT_RECORD_OFFSET));
    if (node->next) {
      node->next->previous = node;
      node->next->parent = node->parent;
    }
    node->firstChild = claim(target(node->record, TAG_LOWER_LEVEL_RECORD_OFFSET));
    if (node->firstChild) node->firstChild->parent = node;
  }
}

}  // namespace vexo
