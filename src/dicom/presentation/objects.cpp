// The graphic objects and the text objects of an annotation.
#include <span>

#include "dicom/presentation/attributes.h"

namespace vexo {
namespace {

// A uint16_t because AddGraphicObject writes it by address, through the overload for short values.
constexpr uint16_t kDimensions = 2;

// The defined terms of an attribute, for codes that count up from `firstCode`. Any other term reads as the first.
struct Terms {
  uint32_t firstCode;
  std::span<const char* const> names;

  // Null for an unknown code.
  const char* nameOf(uint32_t code) const {
    // The subtraction is unsigned, so one test covers both ends. With a firstCode of 1, code 0
    // wraps to 4294967295 and is refused just like a code past the last name.
    return code - firstCode < names.size() ? names[code - firstCode] : nullptr;
  }
};

// A name's position is its code's distance from the first code, so the order in these tables must
// follow the order of the codes.
constexpr const char* kTypeNames[] = {"POINT", "POLYLINE", "INTERPOLATED", "CIRCLE", "ELLIPSE"};
constexpr const char* kUnitNames[] = {"PIXEL", "DISPLAY"};
constexpr const char* kJustificationNames[] = {"LEFT", "RIGHT", "CENTER"};
constexpr const char* kSwitchNames[] = {"N", "Y"};

constexpr Terms kTypes{DCM_GRAPHIC_POINT, kTypeNames};
constexpr Terms kUnits{DCM_UNITS_PIXEL, kUnitNames};
constexpr Terms kJustifications{DCM_JUSTIFY_LEFT, kJustificationNames};
constexpr Terms kSwitch{FALSE, kSwitchNames};

// Fills the fields whose elements are in the item, and leaves the others alone.
struct ObjectReader {
  CDicomDataSet& dataSet;
  const DicomElement* item;

  DicomElement* find(uint32_t tag) const { return elementIn(dataSet, item, tag); }

  // A missing element leaves the caller's code alone, while one with an unknown term sets it to
  // the first code. For kTypes, CIRCLE matches at index 3 and gives DCM_GRAPHIC_POINT + 3.
  void readCode(uint32_t tag, const Terms& terms, uint32_t& code) const {
    if (!find(tag)) return;
    code = terms.firstCode;
    // Index 0 needs no test, as its code is already set. The names in a table differ, so at most
    // one index is added.
    for (uint32_t index = 1; index < terms.names.size(); ++index) {
      if (holdsText(dataSet, item, tag, terms.names[index])) code += index;
    }
  }

  // The point is not copied: the record gets a pointer to the two floats that the data set keeps,
  // and must not be used after that cache is dropped.
  void readPoint(uint32_t tag, float*& point) const {
    if (DicomElement* element = find(tag)) point = dataSet.GetFloatValue(element, 0, kDimensions);
  }

  // A missing or unreadable count reads as 0, and readPoints then copies nothing.
  uint16_t declaredPoints() const {
    const uint16_t* count = dataSet.GetShortValue(find(TAG_NUMBER_OF_GRAPHIC_POINTS), 0, 1);
    return count ? *count : 0;
  }

  // Copies into the caller's own array, unlike readPoint. On entry pointCount is the room in that
  // array, and on return the number of points copied. Call it only after hasPoints, because a
  // negative pointCount would turn into a huge room in the cast.
  void readPoints(DicomGraphicObject& graphic) const {
    DicomElement* data = find(TAG_GRAPHIC_DATA);
    const float* values = dataSet.GetFloatValue(data, 0, DCM_ALL);
    const uint32_t stored = values ? dataSet.GetValueCount(data) / kDimensions : 0;
    // The smallest of room, declared and stored points wins. With room for 10, 4 declared and 6
    // floats stored, which are 3 points, 3 points or 6 floats are copied. Unreadable data counts
    // as 0 stored. The result never exceeds the room, so it fits the int16_t again.
    const auto count = std::min<uint32_t>({static_cast<uint32_t>(graphic.pointCount), declaredPoints(), stored});
    std::copy_n(values, count * kDimensions, graphic.points);
    graphic.pointCount = static_cast<int16_t>(count);
  }
};

// Serves both directions: whether there are points to write, and whether there is room to read
// some into.
bool hasPoints(const DicomGraphicObject& graphic) { return graphic.points && graphic.pointCount > 0; }
bool holdsElements(const DicomElement* item) { return item && item->firstChild; }

// Shared by adding and changing. Both callers have refused an unknown graphic type by now. Unknown
// units have no name, so their element is there but gets no new value.
void writeGraphic(RecordWriter& writer, const DicomGraphicObject& graphic) {
  writer.set(TAG_GRAPHIC_ANNOTATION_UNITS, kUnits.nameOf(graphic.units));
  // Without points, neither the count nor the data is touched, so a change of type or units alone
  // keeps the stored points.
  if (hasPoints(graphic)) {
    const auto count = static_cast<uint16_t>(graphic.pointCount);
    writer.set(TAG_NUMBER_OF_GRAPHIC_POINTS, &count);
    // The product is taken in 32 bits and counts floats, not points: 5 points give 10 values.
    writer.set(TAG_GRAPHIC_DATA, graphic.points, uint32_t{count} * kDimensions);
  }
  writer.set(TAG_GRAPHIC_TYPE, kTypes.nameOf(graphic.graphicType));
  writer.set(TAG_GRAPHIC_FILLED, kSwitch.nameOf(graphic.filled != 0));
}

uint16_t writeText(CDicomDataSet& dataSet, DicomElement* item, const DicomTextObject& text, bool withAnchor) {
  const char* justification = kJustifications.nameOf(text.justification);
  RecordWriter writer(dataSet, item);
  writer.set(TAG_BOUNDING_BOX_ANNOTATION_UNITS, kUnits.nameOf(text.boxUnits));
  writer.set(TAG_ANCHOR_POINT_ANNOTATION_UNITS, kUnits.nameOf(text.anchorUnits));
  writer.set(TAG_UNFORMATTED_TEXT_VALUE, text.text);
  writer.set(TAG_BOUNDING_BOX_TOP_LEFT_HAND_CORNER, text.topLeft, kDimensions);
  writer.set(TAG_BOUNDING_BOX_BOTTOM_RIGHT_HAND_CORNER, text.bottomRight, kDimensions);
  // An unknown justification is written as LEFT, whereas unknown units leave their element without
  // a new value.
  writer.set(TAG_BOUNDING_BOX_TEXT_HORIZONTAL_JUSTIFICATION,
             justification ? justification : kJustifications.nameOf(DCM_JUSTIFY_LEFT));
  // With the anchor wanted but null, the point's element is only made sure of, while the
  // visibility is still written.
  if (withAnchor) {
    writer.set(TAG_ANCHOR_POINT, text.anchor, kDimensions);
    writer.set(TAG_ANCHOR_POINT_VISIBILITY, kSwitch.nameOf(text.anchorVisible != 0));
  }
  return writer.result();
}

template <class Record>
uint16_t checkNewObject(CDicomDataSet& dataSet, const DicomElement* annotation, const Record* object, BOOL checkLayer) {
  if (const uint16_t code = checkGivenRecord(object); code != DCM_SUCCESS) return code;
  // The layer named in the record serves only this check. It is not written to the object, whose
  // layer is that of its annotation. The check is made only when checkLayer equals TRUE.
  if (checkLayer == TRUE && !dataSet.FindGraphicLayerItem(object->layer)) return DCM_OPERATION_FAILED;
  return holdsElements(annotation) ? DCM_SUCCESS : DCM_OPERATION_FAILED;
}

}  // namespace

DicomElement* CDicomDataSet::GetGraphicObjectItem(DicomElement* annotation, uint32_t index) {
  return itemAt(sequenceIn(annotation, TAG_GRAPHIC_OBJECT_SEQUENCE), index);
}

const char* CDicomDataSet::GetGraphicObjectLayer(DicomElement* annotation, uint32_t index) {
  // The index only decides whether there is an object to answer for, as all objects of an
  // annotation share its layer.
  return GetGraphicObjectItem(annotation, index) ? GetAnnotationLayer(annotation) : nullptr;
}

uint16_t CDicomDataSet::AddGraphicObject(DicomElement* annotation, const DicomGraphicObject* graphic, BOOL checkLayer) {
  if (!isGiven(annotation)) return DCM_BAD_PARAMETER;
  if (const uint16_t code = checkNewObject(*this, annotation, graphic, checkLayer); code != DCM_SUCCESS) return code;
  // Tested before the insertion below, so an unknown type does not leave a new item behind.
  if (!kTypes.nameOf(graphic->graphicType)) return DCM_BAD_PARAMETER;
  RecordWriter writer(*this, insertItem(*this, annotation, TAG_GRAPHIC_OBJECT_SEQUENCE));
  writer.set(TAG_GRAPHIC_DIMENSIONS, &kDimensions);
  writeGraphic(writer, *graphic);
  return writer.result();
}

uint16_t CDicomDataSet::GetGraphicObject(DicomElement* annotation, uint32_t index, DicomGraphicObject* graphic,
                                         uint32_t size) {
  if (!graphic) return DCM_NULL_POINTER;
  if (!isGiven(annotation)) return DCM_BAD_PARAMETER;
  // The record is checked but not cleared, because its points and pointCount are input: they tell
  // where the points go and how many fit.
  if (const uint16_t code = checkWantedRecord(graphic, size); code != DCM_SUCCESS) return code;
  const ObjectReader object{*this, GetGraphicObjectItem(annotation, index)};
  // A missing or empty object still counts as success, and the record keeps what the caller put in
  // it, apart from the size.
  if (!holdsElements(object.item)) return DCM_SUCCESS;
  object.readCode(TAG_GRAPHIC_ANNOTATION_UNITS, kUnits, graphic->units);
  if (hasPoints(*graphic)) object.readPoints(*graphic);
  object.readCode(TAG_GRAPHIC_TYPE, kTypes, graphic->graphicType);
  object.readCode(TAG_GRAPHIC_FILLED, kSwitch, graphic->filled);
  graphic->layer = GetAnnotationLayer(annotation);
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::SetGraphicObject(DicomElement* annotation, uint32_t index, const DicomGraphicObject* graphic) {
  if (const uint16_t code = checkGivenRecord(graphic); code != DCM_SUCCESS) return code;
  if (!admits(annotation)) return DCM_BAD_PARAMETER;
  DicomElement* item = GetGraphicObjectItem(annotation, index);
  // Changing an object that does not exist succeeds without writing, and this is decided before
  // the graphic type is looked at.
  if (!holdsElements(item)) return DCM_SUCCESS;
  if (!kTypes.nameOf(graphic->graphicType)) return DCM_BAD_PARAMETER;
  RecordWriter writer(*this, item);
  writeGraphic(writer, *graphic);
  return writer.result();
}

// Gives the number that the item declares, without looking at the data. GetGraphicObject may copy
// fewer points when less is stored.
uint16_t CDicomDataSet::GetGraphicPointCount(DicomElement* annotation, uint32_t index, uint32_t* count) {
  if (!isGiven(annotation) || !count) return DCM_BAD_PARAMETER;
  const ObjectReader object{*this, GetGraphicObjectItem(annotation, index)};
  *count = static_cast<uint32_t>(static_cast<int16_t>(object.declaredPoints()));
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::CountGraphicObjects(DicomElement* annotation, uint32_t* count) {
  return annotation ? countItemsIn(annotation, TAG_GRAPHIC_OBJECT_SEQUENCE, count) : DCM_BAD_PARAMETER;
}

uint16_t CDicomDataSet::DeleteGraphicObject(DicomElement* annotation, uint32_t index) {
  return isGiven(annotation) ? deleteIfAny(GetGraphicObjectItem(annotation, index)) : DCM_BAD_PARAMETER;
}

uint16_t CDicomDataSet::DeleteAllGraphicObjects(DicomElement* annotation) {
  return isGiven(annotation) ? deleteItems(sequenceIn(annotation, TAG_GRAPHIC_OBJECT_SEQUENCE)) : DCM_BAD_PARAMETER;
}

DicomElement* CDicomDataSet::GetTextObjectItem(DicomElement* annotation, uint32_t index) {
  return itemAt(sequenceIn(annotation, TAG_TEXT_OBJECT_SEQUENCE), index);
}

const char* CDicomDataSet::GetTextObjectLayer(DicomElement* annotation, uint32_t index) {
  return GetTextObjectItem(annotation, index) ? GetAnnotationLayer(annotation) : nullptr;
}

uint16_t CDicomDataSet::AddTextObject(DicomElement* annotation, const DicomTextObject* text, BOOL checkLayer) {
  if (!isGiven(annotation)) return DCM_BAD_PARAMETER;
  if (const uint16_t code = checkNewObject(*this, annotation, text, checkLayer); code != DCM_SUCCESS) return code;
  // The anchor attributes are written only when an anchor is given. A failed insertion passes a
  // null item on, which the writer reports as a failure.
  return writeText(*this, insertItem(*this, annotation, TAG_TEXT_OBJECT_SEQUENCE), *text, text->anchor != nullptr);
}

uint16_t CDicomDataSet::GetTextObject(DicomElement* annotation, uint32_t index, DicomTextObject* text, uint32_t size) {
  // The record is not cleared here either, so a field whose element is missing keeps the caller's
  // value. Set defaults before the call.
  if (const uint16_t code = checkWantedRecord(text, size); code != DCM_SUCCESS) return code;
  if (!admits(annotation)) return DCM_BAD_PARAMETER;
  const ObjectReader object{*this, GetTextObjectItem(annotation, index)};
  if (!holdsElements(object.item)) return DCM_SUCCESS;
  object.readCode(TAG_BOUNDING_BOX_ANNOTATION_UNITS, kUnits, text->boxUnits);
  object.readCode(TAG_ANCHOR_POINT_ANNOTATION_UNITS, kUnits, text->anchorUnits);
  if (DicomElement* value = object.find(TAG_UNFORMATTED_TEXT_VALUE)) text->text = GetStringValue(value, 0, 1);
  object.readPoint(TAG_BOUNDING_BOX_TOP_LEFT_HAND_CORNER, text->topLeft);
  object.readPoint(TAG_BOUNDING_BOX_BOTTOM_RIGHT_HAND_CORNER, text->bottomRight);
  object.readCode(TAG_BOUNDING_BOX_TEXT_HORIZONTAL_JUSTIFICATION, kJustifications, text->justification);
  object.readPoint(TAG_ANCHOR_POINT, text->anchor);
  object.readCode(TAG_ANCHOR_POINT_VISIBILITY, kSwitch, text->anchorVisible);
  // Comes from the annotation, since a text object has no layer of its own.
  text->layer = GetAnnotationLayer(annotation);
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::SetTextObject(DicomElement* annotation, uint32_t index, const DicomTextObject* text) {
  if (const uint16_t code = checkGivenRecord(text); code != DCM_SUCCESS) return code;
  if (!admits(annotation)) return DCM_BAD_PARAMETER;
  DicomElement* item = GetTextObjectItem(annotation, index);
  // The anchor attributes are always included here, unlike in AddTextObject: a null anchor keeps
  // the stored point, but the visibility is rewritten. A missing or empty object is a success
  // without a change.
  return holdsElements(item) ? writeText(*this, item, *text, true) : DCM_SUCCESS;
}

uint16_t CDicomDataSet::CountTextObjects(DicomElement* annotation, uint32_t* count) {
  return annotation ? countItemsIn(annotation, TAG_TEXT_OBJECT_SEQUENCE, count) : DCM_BAD_PARAMETER;
}

uint16_t CDicomDataSet::DeleteTextObject(DicomElement* annotation, uint32_t index) {
  return admits(annotation) ? deleteIfAny(GetTextObjectItem(annotation, index)) : DCM_BAD_PARAMETER;
}

uint16_t CDicomDataSet::DeleteAllTextObjects(DicomElement* annotation) {
  // Only the text objects go; the graphic objects of the annotation lie in another sequence and
  // stay.
  return admits(annotation) ? deleteItems(sequenceIn(annotation, TAG_TEXT_OBJECT_SEQUENCE)) : DCM_BAD_PARAMETER;
}

}  // namespace vexo
