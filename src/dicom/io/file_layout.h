// What the writer makes of each element under one set of flags, and how many bytes that takes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "dicom/element/element.h"
#include "dicom/io/element_header.h"

namespace vexo {

class FileLayout {
 public:
  explicit FileLayout(uint32_t flags) : flags_(flags) {}

  Encoding encoding() const { return Encoding::ofFlags(flags_); }
  Encoding encodingOf(const DicomElement& element) const {
    return element.parent ? encoding().withinItems() : encoding();
  }
  bool omits(const DicomElement& element) const;

  // An undefined length in it means that a delimiter follows the children.
  ElementHeader headerOf(const DicomElement& element) const;

  // The value of the group length element that goes before this element. There is none for a group of 4 GiB or more.
  std::optional<uint32_t> groupLengthBefore(const DicomElement& element) const;

  // Encapsulated Pixel Data opens with its offset table, so one that has lost it is written with an empty one.
  static bool lacksOffsetTable(const DicomElement& element);

  // From `first` to the end of its group, or of its level.
  uint64_t groupSize(const DicomElement* first) const;
  uint64_t levelSize(const DicomElement* first) const;

  // Tells where in the file the header of every item lies. `first` is the first element of the data set.
  using ItemVisitor = std::function<void(const DicomElement& item, uint64_t position)>;
  void locateItems(const DicomElement* first, const ItemVisitor& visit) const;

 private:
  bool wantsGroupLength(const DicomElement& element) const;
  uint32_t containerLength(const DicomElement& container, uint64_t contentSize) const;
  uint64_t sizeOf(const DicomElement& element) const;
  uint64_t contentSizeOf(const DicomElement& container) const;
  uint64_t locateItems(const DicomElement* first, uint64_t position, const ItemVisitor& visit) const;

  uint32_t flags_;
};

}  // namespace vexo
