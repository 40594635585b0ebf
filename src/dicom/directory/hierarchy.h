// The tree that the links between the records of a directory describe.
#pragma once

#include <cstdint>
#include <span>

#include "dicom/dataset/data_set.h"

namespace vexo {

struct DirectoryNode : DicomTreeNode<DirectoryNode> {
  DicomElement* record = nullptr;
  uint32_t key = 0;
  bool placed = false;
};

inline bool hasRecordKey(const DicomElement& element) { return element.isItem() && element.directoryKey != 0; }
inline DicomElement* recordOf(const DirectoryNode* node) { return node ? node->record : nullptr; }

// A picture of the links at one moment. A link to a record that has a place already counts as none, so every walk ends
// whatever a file holds. Records that the root level does not lead to form trees of their own.
class DirectoryHierarchy {
 public:
  using Walk = CDicomTree<DirectoryNode>;

  explicit DirectoryHierarchy(const CDicomDataSet& dataSet);

  // False when memory was short. It then holds no record.
  bool isComplete() const { return complete_; }

  std::span<DirectoryNode> nodes() const { return {nodes_.data(), nodes_.size()}; }
  DirectoryNode* firstRoot() const { return firstRoot_; }
  DirectoryNode* withKey(uint32_t key) const;
  DirectoryNode* nodeOf(const DicomElement* record) const;

  // The ends of a walk from a record, or from the first root record for null.
  DirectoryNode* first(const DicomElement* record, bool levelOnly) const;
  DirectoryNode* last(const DicomElement* record, bool levelOnly) const;

 private:
  DirectoryNode* target(const DicomElement* holder, uint32_t linkTag) const;
  void growFrom(DirectoryNode* head);

  const CDicomDataSet& dataSet_;
  DicomArray<DirectoryNode> nodes_;  // in the order of their keys
  DirectoryNode* firstRoot_ = nullptr;
  bool complete_ = false;
};

}  // namespace vexo
