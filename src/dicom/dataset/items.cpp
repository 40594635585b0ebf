/*
 * Treats the children of a sequence as a list of items, stepping over any child that is not one.
 * Indexing, counting and the search by text all move through firstItem and nextItem, so they agree
 * on what counts as an item. Lookups inside an item and insertions are passed to the data set.
 */
#include "dicom/dataset/items.h"

#include <cstring>

namespace vexo {
namespace {

DicomElement* itemFrom(DicomElement* element) {
  while (element && !element->isItem()) element = element->next;
  return element;
}

}  // namespace

DicomElement* firstItem(const DicomElement* sequence) { return sequence ? itemFrom(sequence->firstChild) : nullptr; }

DicomElement* nextItem(const DicomElement* item) { return item ? itemFrom(item->next) : nullptr; }

DicomElement* itemAt(const DicomElement* sequence, uint32_t index) {
  DicomElement* item = firstItem(sequence);
  // An index past the end runs the walk out and gives null.
  for (; item && index > 0; --index) item = nextItem(item);
  return item;
}

uint32_t countItems(const DicomElement* sequence) {
  uint32_t count = 0;
  for (const DicomElement* item = firstItem(sequence); item; item = nextItem(item)) ++count;
  return count;
}

DicomElement* elementIn(const CDicomDataSet& dataSet, const DicomElement* item, uint32_t tag) {
  // FindChildElement takes a null parent as the top level, so without this test a missing item
  // would yield top-level elements.
  return item ? dataSet.FindChildElement(item, tag) : nullptr;
}

const char* textIn(CDicomDataSet& dataSet, const DicomElement* item, uint32_t tag) {
  return dataSet.GetStringValue(elementIn(dataSet, item, tag), 0, 1);
}

bool holdsText(CDicomDataSet& dataSet, const DicomElement* item, uint32_t tag, const char* text) {
  const char* own = textIn(dataSet, item, tag);
  return own && text && std::strcmp(own, text) == 0;
}

DicomElement* findItemWithText(CDicomDataSet& dataSet, const DicomElement* sequence, uint32_t tag, const char* text) {
  DicomElement* item = firstItem(sequence);
  while (item && !holdsText(dataSet, item, tag, text)) item = nextItem(item);
  return item;
}

DicomElement* insertItem(CDicomDataSet& dataSet, DicomElement* parent, uint32_t sequenceTag, uint32_t index) {
  DicomElement* sequence = dataSet.FindOrInsertElement(parent, sequenceTag);
  // The undefined length lets the new item take children later.
  return sequence ? dataSet.InsertElement(sequence, TRUE, TAG_ITEM, VR_OB, TRUE, index) : nullptr;
}

}  // namespace vexo
