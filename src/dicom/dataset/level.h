// The attributes of one level of a data set: the top level, or one item.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "dicom/dataset/data_set.h"

namespace vexo {

// It looks neither up nor down. A setter keeps an element that is there, so that a caller's pointer to it stays valid,
// and drops its cache.
class DicomLevel {
 public:
  explicit DicomLevel(CDicomDataSet& dataSet, DicomElement* parent = nullptr) : dataSet_(dataSet), parent_(parent) {}

  // The level that an element is on; the top level for null.
  static DicomLevel beside(CDicomDataSet& dataSet, const DicomElement* element) {
    return DicomLevel(dataSet, element ? element->parent : nullptr);
  }

  DicomElement* find(uint32_t tag) const { return dataSet_.FindChildElement(parent_, tag); }

  uint32_t countNumbers(uint32_t tag) const;
  bool readNumbers(uint32_t tag, std::span<double> values, uint32_t first = 0) const;
  std::optional<double> number(uint32_t tag, uint32_t index = 0) const;
  std::optional<int32_t> integer(uint32_t tag, uint32_t index = 0) const;

  // As much as fits before a terminator. False, with an empty field, when there is no value.
  bool readText(uint32_t tag, std::span<char> field) const;

  // These give the element the VR named, or else the dictionary's.
  bool setNumbers(uint32_t tag, std::span<const double> values, uint16_t vr = VR_NONE) const;
  bool setNumber(uint32_t tag, double value, uint16_t vr = VR_NONE) const { return setNumbers(tag, {&value, 1}, vr); }
  bool setBytes(uint32_t tag, const void* bytes, uint32_t length, uint16_t vr) const;
  bool setText(uint32_t tag, std::string_view text) const;
  bool setTextIfAny(uint32_t tag, std::string_view text) const { return text.empty() || setText(tag, text); }

  void remove(uint32_t tag) const { dataSet_.DeleteElement(find(tag)); }
  void remove(std::span<const uint32_t> tags) const;
  void remove(std::initializer_list<uint32_t> tags) const { remove(std::span(tags.begin(), tags.size())); }

 private:
  template <class Write>
  bool set(uint32_t tag, uint16_t vr, Write write) const;

  CDicomDataSet& dataSet_;
  DicomElement* parent_;
};

}  // namespace vexo
