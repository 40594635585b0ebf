/*
 * Gives the setters of a presentation state one path for storing typed values. Each overload of
 * set picks the data set's setter for its type, and write finds or inserts the element, stores the
 * values and notes the element for the destructor. One success flag links the calls, so a caller
 * can make them in a row and ask for the result once.
 */
#include "dicom/presentation/attributes.h"

namespace vexo {

DicomElement* findAnywhere(CDicomDataSet& dataSet, uint32_t tag) {
  DicomElement* element = dataSet.FindChildElement(nullptr, tag);
  return element ? element : dataSet.FindFirstElement(nullptr, tag, FALSE);
}

RecordWriter::~RecordWriter() {
  for (DicomElement* element : written_) dataSet_.FreeValue(element);
}

DicomElement* RecordWriter::insert(uint32_t tag) {
  if (!succeeded_) return nullptr;
  // A null item means the top level here, as one from a failed insertion has already cleared the
  // flag.
  DicomElement* element = item_ ? nullptr : findAnywhere(dataSet_, tag);
  if (!element) element = dataSet_.FindOrInsertElement(item_, tag);
  succeeded_ = element != nullptr;
  return element;
}

template <class Setter, class Value>
void RecordWriter::write(uint32_t tag, Setter setter, const Value* values, uint32_t count) {
  DicomElement* element = insert(tag);
  if (!element || !values) return;
  // Room is made before the value is set, so noting the element afterwards needs no new memory.
  succeeded_ = written_.reserve(written_.size() + 1) && (dataSet_.*setter)(element, values, count);
  if (succeeded_) written_.insert(written_.size(), element);
}

void RecordWriter::set(uint32_t tag, const char* text) { write(tag, &CDicomDataSet::SetStringValue, text, 1); }

void RecordWriter::set(uint32_t tag, const int32_t* values, uint32_t count) {
  write(tag, &CDicomDataSet::SetLongValue, values, count);
}

void RecordWriter::set(uint32_t tag, const uint16_t* values, uint32_t count) {
  write(tag, &CDicomDataSet::SetShortValue, values, count);
}

void RecordWriter::set(uint32_t tag, const float* values, uint32_t count) {
  write(tag, &CDicomDataSet::SetFloatValue, values, count);
}

void RecordWriter::set(uint32_t tag, const DicomDateValue* date) { write(tag, &CDicomDataSet::SetDateValue, date, 1); }

void RecordWriter::set(uint32_t tag, const DicomTimeValue* time) { write(tag, &CDicomDataSet::SetTimeValue, time, 1); }

}  // namespace vexo
