// Writes a series of top-level attributes, and is asked once whether all went well.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "dicom/dataset/data_set.h"

namespace vexo {

// It never looks inside a sequence, where an icon or a reference has attributes with the same tags. Each value gets a
// new element, so that it has the right VR whatever a file gave the old one.
class AttributeWriter {
 public:
  explicit AttributeWriter(CDicomDataSet& dataSet) : dataSet_(dataSet) {}

  CDicomDataSet& dataSet() const { return dataSet_; }
  bool succeeded() const { return succeeded_; }

  DicomElement* find(uint32_t tag) const { return dataSet_.FindChildElement(nullptr, tag); }
  bool hasValue(uint32_t tag) const { return find(tag) && find(tag)->hasValue(); }

  // The first value of a text attribute. Empty when it has none.
  std::string textOf(uint32_t tag);

  // In the form that ConvertTextToValue reads.
  void setText(uint32_t tag, const std::string& text);
  void setWords(uint32_t tag, std::initializer_list<uint16_t> values);  // as US
  void setDecimal(uint32_t tag, double value);
  void setTag(uint32_t tag, uint32_t value);
  void setBytes(uint32_t tag, uint16_t vr, std::span<const uint8_t> bytes);

  // Null on failure. VR_NONE stands for the dictionary's.
  DicomElement* setEmpty(uint32_t tag, uint16_t vr = VR_NONE, bool undefinedLength = false);

  void remove(std::initializer_list<uint32_t> tags);

  // Counts the outcome of a step that was taken on the data set itself.
  void check(bool stepSucceeded) { succeeded_ = succeeded_ && stepSucceeded; }

 private:
  CDicomDataSet& dataSet_;
  bool succeeded_ = true;
};

}  // namespace vexo
