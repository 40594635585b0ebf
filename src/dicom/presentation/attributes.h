// Between the records of a presentation state and its attributes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "dicom/dataset/items.h"

namespace vexo {

// The top-level element, or else the first in any sequence.
DicomElement* findAnywhere(CDicomDataSet& dataSet, uint32_t tag);

// What a setter answers to a record that it cannot use.
template <class Record>
uint16_t checkGivenRecord(const Record* record) {
  if (!record) return DCM_NULL_POINTER;
  return record->size == sizeof(Record) ? DCM_SUCCESS : kWrongRecordSize;
}

// The same for a getter. A record that passes has its size set.
template <class Record>
uint16_t checkWantedRecord(Record* record, uint32_t size) {
  if (!record) return DCM_NULL_POINTER;
  if (size != sizeof(Record)) return DCM_BAD_STRUCT_SIZE;
  record->size = size;
  return DCM_SUCCESS;
}

// Clears the record first, whether or not it passes.
template <class Record>
uint16_t clearWantedRecord(Record* record, uint32_t size) {
  if (record) std::memset(static_cast<void*>(record), 0, std::min<size_t>(size, sizeof(Record)));
  return checkWantedRecord(record, size);
}

// Writes the attributes of one item, and is asked once whether all went well. Each element is found or inserted; null
// values leave it as it is. After a failure nothing more is written.
//
// The caches of what was written are dropped only at the end, because a record that a getter filled points into them.
class RecordWriter {
 public:
  // A null item, as a failed insertion gives, is a failure.
  RecordWriter(CDicomDataSet& dataSet, DicomElement* item) : dataSet_(dataSet), item_(item), succeeded_(item) {}
  // Finds elements with findAnywhere, and inserts them at the top level.
  explicit RecordWriter(CDicomDataSet& dataSet) : dataSet_(dataSet) {}
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;
  ~RecordWriter();

  uint16_t result() const { return succeeded_ ? DCM_SUCCESS : DCM_OPERATION_FAILED; }

  DicomElement* insert(uint32_t tag);
  void set(uint32_t tag, const char* text);
  void set(uint32_t tag, const int32_t* values, uint32_t count = 1);
  void set(uint32_t tag, const uint16_t* values, uint32_t count = 1);
  void set(uint32_t tag, const float* values, uint32_t count);
  void set(uint32_t tag, const DicomDateValue* date);
  void set(uint32_t tag, const DicomTimeValue* time);

 private:
  template <class Setter, class Value>
  void write(uint32_t tag, Setter setter, const Value* values, uint32_t count);

  CDicomDataSet& dataSet_;
  DicomElement* item_ = nullptr;
  bool succeeded_ = true;
  DicomArray<DicomElement*> written_;
};

}  // namespace vexo
