// Graphic layers, and the annotation items that lie on them. The two know each other by the layer's name only.
#include "dicom/dataset/level.h"
#include "dicom/presentation/attributes.h"

namespace vexo {
namespace {

constexpr uint32_t kRgbValues = 3;
constexpr char kDefaultLayer[] = "Layer 1";

// Looks at the top level only. Null when the data set has no such sequence.
DicomElement* layerSequence(const CDicomDataSet& dataSet) {
  return dataSet.FindChildElement(nullptr, TAG_GRAPHIC_LAYER_SEQUENCE);
}

bool hasName(const DicomGraphicLayer& layer) { return layer.name && *layer.name != '\0'; }

// With `withEmpty`, the values that are not given get an element too.
uint16_t writeLayer(CDicomDataSet& dataSet, DicomElement* item, const DicomGraphicLayer& layer, bool withEmpty) {
  // The item may come straight from an insertion: if that failed, nothing is written and the
  // result is a failure.
  RecordWriter writer(dataSet, item);
  writer.set(TAG_GRAPHIC_LAYER, layer.name);
  writer.set(TAG_GRAPHIC_LAYER_ORDER, &layer.order);
  // AddGraphicLayer leaves out what is not given. SetGraphicLayer passes true, but a null value
  // still does not erase a stored one: the writer only makes sure that the element is there.
  if (withEmpty || layer.grayscale) writer.set(TAG_GRAPHIC_LAYER_RECOMMENDED_DISPLAY_GRAYSCALE_VALUE, layer.grayscale);
  if (withEmpty || layer.rgb) writer.set(TAG_GRAPHIC_LAYER_RECOMMENDED_DISPLAY_RGB_VALUE, layer.rgb, kRgbValues);
  if (withEmpty || layer.description) writer.set(TAG_GRAPHIC_LAYER_DESCRIPTION, layer.description);
  return writer.result();
}

}  // namespace

DicomElement* CDicomDataSet::GetGraphicLayerItem(uint32_t index) { return itemAt(layerSequence(*this), index); }

DicomElement* CDicomDataSet::FindGraphicLayerItem(const char* name) {
  return findItemWithText(*this, layerSequence(*this), TAG_GRAPHIC_LAYER, name);
}

uint16_t CDicomDataSet::CountGraphicLayers(uint32_t* count) {
  if (!count) return DCM_BAD_PARAMETER;
  *count = countItems(layerSequence(*this));
  return DCM_SUCCESS;
}

// An unknown name is no error: the call succeeds and the index becomes DCM_NO_LAYER, so callers
// must look at the index as well as the code. With layers A, B and C, the name C steps past two
// items and gives 2.
uint16_t CDicomDataSet::FindGraphicLayer(const char* name, uint32_t* index) {
  if (!name || !index) return DCM_BAD_PARAMETER;
  *index = 0;
  const DicomElement* item = firstItem(layerSequence(*this));
  for (; item && !holdsText(*this, item, TAG_GRAPHIC_LAYER, name); item = nextItem(item)) ++*index;
  if (!item) *index = DCM_NO_LAYER;
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::AddGraphicLayer(const DicomGraphicLayer* layer, uint32_t* index) {
  if (!layer || !index) return DCM_BAD_PARAMETER;
  if (const uint16_t code = checkGivenRecord(layer); code != DCM_SUCCESS) return code;
  *index = 0;
  // Annotations refer to a layer by name, so an empty name or one already in use is refused before
  // anything is inserted.
  if (!hasName(*layer) || FindGraphicLayerItem(layer->name)) return DCM_BAD_PARAMETER;
  const uint16_t code = writeLayer(*this, insertItem(*this, nullptr, TAG_GRAPHIC_LAYER_SEQUENCE), *layer, false);
  // The new item is the last one: with two layers before the call the count is now 3, and the
  // index 2.
  if (code == DCM_SUCCESS) *index = countItems(layerSequence(*this)) - 1;
  return code;
}

uint16_t CDicomDataSet::GetGraphicLayer(uint32_t index, DicomGraphicLayer* layer, uint32_t size) {
  if (const uint16_t code = clearWantedRecord(layer, size); code != DCM_SUCCESS) return code;
  DicomElement* item = GetGraphicLayerItem(index);
  if (!item) return DCM_READ_FAILED;
  const DicomLevel level(*this, item);
  layer->name = textIn(*this, item, TAG_GRAPHIC_LAYER);
  // A layer without a name element passes with a null name. One whose name element is there but
  // gives no text fails.
  if (!layer->name && level.find(TAG_GRAPHIC_LAYER)) return DCM_READ_FAILED;
  layer->order = level.integer(TAG_GRAPHIC_LAYER_ORDER).value_or(0);
  layer->grayscale = GetShortValue(level.find(TAG_GRAPHIC_LAYER_RECOMMENDED_DISPLAY_GRAYSCALE_VALUE), 0, 1);
  layer->rgb = GetShortValue(level.find(TAG_GRAPHIC_LAYER_RECOMMENDED_DISPLAY_RGB_VALUE), 0, kRgbValues);
  layer->description = textIn(*this, item, TAG_GRAPHIC_LAYER_DESCRIPTION);
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::SetGraphicLayer(uint32_t index, const DicomGraphicLayer* layer) {
  if (const uint16_t code = checkGivenRecord(layer); code != DCM_SUCCESS) return code;
  DicomElement* item = GetGraphicLayerItem(index);
  // An item without elements counts as unreadable, the same as an index without a layer.
  if (!item || !item->firstChild) return DCM_READ_FAILED;
  return hasName(*layer) ? writeLayer(*this, item, *layer, true) : DCM_BAD_PARAMETER;
}

uint16_t CDicomDataSet::DeleteGraphicLayer(uint32_t index, BOOL deleteAnnotations) {
  DicomGraphicLayer layer;
  if (const uint16_t code = GetGraphicLayer(index, &layer, sizeof layer); code != DCM_SUCCESS) return code;
  for (DicomElement* next = deleteAnnotations ? GetFirstGraphicAnnotation() : nullptr; next;) {
    // The next annotation is taken before this one may be deleted, since a deleted item can no
    // longer lead to it.
    DicomElement* annotation = std::exchange(next, nextItem(next));
    if (holdsText(*this, annotation, TAG_GRAPHIC_LAYER, layer.name)) DeleteElement(annotation);
  }
  // The layer goes last because layer.name, which the loop compares with, points into the cache of
  // this item's element. Deleting annotations does not move the layers, so the index still holds.
  return deleteIfAny(GetGraphicLayerItem(index));
}

uint16_t CDicomDataSet::DeleteGraphicLayerByName(const char* name, BOOL deleteAnnotations) {
  uint32_t index = DCM_NO_LAYER;
  // For an unknown name the code is still success and the index DCM_NO_LAYER, which is left to
  // DeleteGraphicLayer to refuse.
  const uint16_t code = FindGraphicLayer(name, &index);
  return code == DCM_SUCCESS ? DeleteGraphicLayer(index, deleteAnnotations) : code;
}

uint16_t CDicomDataSet::DeleteAllGraphicLayers(BOOL deleteAnnotations) {
  if (!GetGraphicLayerItem(0)) return DCM_SUCCESS;
  // The layers behind a deleted one move up, so index 0 is the next to go until none is left. A
  // failure stops the loop and keeps the remaining layers. The sequence itself is deleted only
  // after the last of them.
  while (GetGraphicLayerItem(0)) {
    if (const uint16_t code = DeleteGraphicLayer(0, deleteAnnotations); code != DCM_SUCCESS) return code;
  }
  return deleteIfAny(layerSequence(*this));
}

uint16_t CDicomDataSet::AddGraphicAnnotation(uint32_t itemIndex, const char* layer) {
  // If an annotation sequence exists anywhere, the new item goes in beside its items, under the
  // same parent.
  DicomElement* holder = tree_.GetParent(findAnywhere(*this, TAG_GRAPHIC_ANNOTATION_SEQUENCE));
  RecordWriter writer(*this, insertItem(*this, holder, TAG_GRAPHIC_ANNOTATION_SEQUENCE, itemIndex));
  // The empty sequences also give the annotation its first elements. Adding a graphic object, a
  // text object or an image fails for an annotation that holds none.
  writer.insert(TAG_REFERENCED_IMAGE_SEQUENCE);
  writer.set(TAG_GRAPHIC_LAYER, layer);
  writer.insert(TAG_TEXT_OBJECT_SEQUENCE);
  writer.insert(TAG_GRAPHIC_OBJECT_SEQUENCE);
  return writer.result();
}

DicomElement* CDicomDataSet::GetFirstGraphicAnnotation() {
  return firstItem(FindChildElement(nullptr, TAG_GRAPHIC_ANNOTATION_SEQUENCE));
}

const char* CDicomDataSet::GetAnnotationLayer(DicomElement* annotation) {
  return admits(annotation) ? textIn(*this, annotation, TAG_GRAPHIC_LAYER) : nullptr;
}

uint16_t CDicomDataSet::SetAnnotationLayer(DicomElement* annotation, const char* layer) {
  if (!isGiven(annotation) || !layer) return DCM_BAD_PARAMETER;
  RecordWriter writer(*this, annotation);
  writer.set(TAG_GRAPHIC_LAYER, layer);
  return writer.result();
}

// This lookup can change the data set. An empty annotation sequence gets a first item, and a first
// annotation without a layer element gets the default name. Without the sequence the answer is
// null and nothing is written.
const char* CDicomDataSet::GetDefaultLayer() {
  if (!FindChildElement(nullptr, TAG_GRAPHIC_ANNOTATION_SEQUENCE)) return nullptr;
  DicomElement* annotation = GetFirstGraphicAnnotation();
  if (!annotation) annotation = insertItem(*this, nullptr, TAG_GRAPHIC_ANNOTATION_SEQUENCE);
  // An existing layer element decides the answer, even when it has no value.
  if (!annotation || FindChildElement(annotation, TAG_GRAPHIC_LAYER)) return GetAnnotationLayer(annotation);
  SetAnnotationLayer(annotation, kDefaultLayer);
  return kDefaultLayer;
}

}  // namespace vexo
