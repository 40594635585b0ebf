// From an object of the annotation library to a graphic or text object of a presentation state.
#include <array>
#include <cmath>
#include <initializer_list>

#include "dicom/annotation/geometry.h"
#include "dicom/dataset/data_set.h"

namespace vexo {
namespace {

// The record counts its points in an int16_t, so a longer object is refused rather than cut short
// by the cast in setShape.
constexpr uint32_t kMostPoints = INT16_MAX;
// Marks a row whose number of points varies and has to be read from the library. No row has zero
// points of its own, so 0 is free for this.
constexpr uint32_t kAskedCount = 0;
constexpr uint32_t kBoxCorners = 4;  // of a text with a pointer, whose tip follows them

// The types whose points are taken as they are.
struct PointShape {
  uint32_t type;
  uint32_t graphicType;
  uint32_t pointCount;
  bool closes;  // the first point is repeated at the end
  bool mayBeFilled;
};

constexpr PointShape kPointShapes[] = {
    {ANN_POINT, DCM_GRAPHIC_POINT, 1, false, false},
    {ANN_LINE, DCM_GRAPHIC_POLYLINE, 2, false, false},
    {ANN_SECOND_LINE, DCM_GRAPHIC_POLYLINE, 2, false, false},
    {ANN_POLYLINE, DCM_GRAPHIC_POLYLINE, kAskedCount, false, false},
    {ANN_OUTLINE, DCM_GRAPHIC_POLYLINE, kAskedCount, false, true},
    {ANN_SECOND_OUTLINE, DCM_GRAPHIC_POLYLINE, kAskedCount, false, true},
    {ANN_POLYGON, DCM_GRAPHIC_POLYLINE, kAskedCount, true, true},
    {ANN_CURVE, DCM_GRAPHIC_INTERPOLATED, kAskedCount, false, false},
    {ANN_CLOSED_CURVE, DCM_GRAPHIC_INTERPOLATED, kAskedCount, true, true},
};

std::array<float, 2> narrowed(double x, double y) { return {static_cast<float>(x), static_cast<float>(y)}; }

// Reads one object into one of its two records, and owns what that record points to.
class ObjectImport {
 public:
  // Once read, the records point into members of this object, so it must not be copied or moved
  // after that, and it must outlive every use of them.
  ObjectImport(const DicomAnnotationSlots& library, AnnotationObject object) : library_(library), object_(object) {}

  uint16_t read() {
    uint32_t type = 0;
    if (library_.ReadObjectType(object_, &type) != ANN_SUCCESS) return DCM_OPERATION_FAILED;
    if (type == ANN_TEXT || type == ANN_TEXT_POINTER) return readTextObject(type == ANN_TEXT_POINTER);
    if (type == ANN_RECTANGLE || type == ANN_ELLIPSE) return readBoxShape(type == ANN_ELLIPSE);
    for (const PointShape& shape : kPointShapes) {
      if (shape.type == type) return readPointShape(shape);
    }
    return DCM_UNSUPPORTED_TYPE;
  }

  // After a successful read, exactly one of these is not null.
  DicomGraphicObject* graphic() { return characters_.empty() ? &graphic_ : nullptr; }
  DicomTextObject* text() { return characters_.empty() ? nullptr : &text_; }

 private:
  // Lays the points out as x, y, x, y, so that 3 points take 6 floats. The record borrows the
  // array, so coordinates_ must not be resized once its address has been stored.
  bool setShape(uint32_t graphicType, std::span<const AnnotationPoint> points) {
    if (!coordinates_.resize(2 * points.size())) return false;
    float* out = coordinates_.data();
    for (const AnnotationPoint& point : points) out = std::copy_n(narrowed(point.x, point.y).begin(), 2, out);
    graphic_.graphicType = graphicType;
    graphic_.pointCount = static_cast<int16_t>(points.size());
    graphic_.points = coordinates_.data();
    return true;
  }

  bool setShape(uint32_t graphicType, std::initializer_list<AnnotationPoint> points) {
    return setShape(graphicType, std::span(points.begin(), points.size()));
  }

  bool setRectangle(const AnnotationRect& box) {
    const auto [left, top, right, bottom] = box;
    return setShape(DCM_GRAPHIC_POLYLINE, {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}});
  }

  // A circle is stored as its centre and a point on it, an ellipse as the two ends of the long
  // axis and then those of the short one. A box from (0, 0) to (10, 4) gives (0, 2), (10, 2), (5,
  // 0), (5, 4). A box from (0, 0) to (4, 10) starts with the vertical axis: (2, 0), (2, 10), (0,
  // 5), (4, 5).
  bool setEllipse(const AnnotationRect& box) {
    const double width = std::abs(box.right - box.left), height = std::abs(box.bottom - box.top);
    const AnnotationPoint centre{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    const AnnotationPoint west{box.left, centre.y}, east{box.right, centre.y};
    const AnnotationPoint north{centre.x, box.top}, south{centre.x, box.bottom};
    // Comparing doubles exactly works here because the sides come from the whole numbers of a
    // RECT.
    if (width == height) return setShape(DCM_GRAPHIC_CIRCLE, {centre, west});
    if (width > height) return setShape(DCM_GRAPHIC_ELLIPSE, {west, east, north, south});
    return setShape(DCM_GRAPHIC_ELLIPSE, {north, south, west, east});
  }

  std::optional<AnnotationRect> readRect() const {
    RECT rect{};
    if (library_.ReadObjectRect(object_, &rect, 0) != ANN_SUCCESS) return std::nullopt;
    return AnnotationRect{static_cast<double>(rect.left), static_cast<double>(rect.top),
                          static_cast<double>(rect.right), static_cast<double>(rect.bottom)};
  }

  uint16_t readFill() {
    uint32_t mode = ANN_FILL_NONE;
    if (library_.ReadObjectFillMode(object_, &mode) != ANN_SUCCESS) return DCM_OPERATION_FAILED;
    graphic_.filled = mode == ANN_FILL_SOLID;
    return DCM_SUCCESS;
  }

  uint16_t readBoxShape(bool isEllipse) {
    const auto box = readRect();
    if (!box) return DCM_OPERATION_FAILED;
    return (isEllipse ? setEllipse(*box) : setRectangle(*box)) ? readFill() : DCM_NO_MEMORY;
  }

  uint16_t readPointShape(const PointShape& shape) {
    uint32_t count = shape.pointCount;
    if (count == kAskedCount && library_.ReadObjectPointCount(object_, &count) != ANN_SUCCESS) {
      return DCM_OPERATION_FAILED;
    }
    const uint32_t closing = shape.closes ? 1 : 0;
    // Leaves room for the closing point: 32767 points pass for an open shape, 32766 for a closed
    // one. Zero is refused because there would be no first point to draw or to repeat.
    if (count == 0 || count > kMostPoints - closing) return DCM_BAD_PARAMETER;
    DicomArray<AnnotationPoint> points;
    if (!points.resize(count + closing)) return DCM_NO_MEMORY;
    // The call is given no capacity, so the array must have its full size by now.
    if (library_.ReadObjectPoints(object_, points.data()) != ANN_SUCCESS) return DCM_OPERATION_FAILED;
    if (shape.closes) points[count] = points[0];
    if (!setShape(shape.graphicType, std::span(points.data(), points.size()))) return DCM_NO_MEMORY;
    return shape.mayBeFilled ? readFill() : DCM_SUCCESS;
  }

  std::optional<AnnotationRect> readPointer() {
    // The tip is the last of the five points and is kept out of the bounds. Corners from (10, 10)
    // to (50, 30) with the tip at (80, 60) give the box 10, 10, 50, 30 and the anchor (80, 60).
    std::array<AnnotationPoint, kBoxCorners + 1> points{};
    if (library_.ReadObjectPoints(object_, points.data()) != ANN_SUCCESS) return std::nullopt;
    anchor_ = narrowed(points.back().x, points.back().y);
    text_.anchor = anchor_.data();
    text_.anchorVisible = TRUE;
    return boundsOf(std::span(points).first(kBoxCorners));
  }

  uint16_t readTextObject(bool hasPointer) {
    uint32_t length = 0;
    if (library_.ReadObjectTextLength(object_, &length) != ANN_SUCCESS) return DCM_OPERATION_FAILED;
    // The length is widened before 1 is added, since the largest uint32_t would otherwise wrap to
    // 0. The extra character is for the terminator.
    if (length == 0 || !characters_.resize(uint64_t{length} + 1)) return DCM_BAD_PARAMETER;
    if (library_.ReadObjectText(object_, characters_.data()) != ANN_SUCCESS) return DCM_OPERATION_FAILED;
    characters_[length] = '\0';
    // A text with a pointer has its box among its points, a plain one in its rectangle. Only
    // readPointer sets the anchor.
    const auto box = hasPointer ? readPointer() : readRect();
    if (!box) return DCM_OPERATION_FAILED;
    topLeft_ = narrowed(box->left, box->top);
    bottomRight_ = narrowed(box->right, box->bottom);
    text_.text = characters_.data();
    text_.topLeft = topLeft_.data();
    text_.bottomRight = bottomRight_.data();
    return DCM_SUCCESS;
  }

  const DicomAnnotationSlots& library_;
  AnnotationObject object_;
  DicomGraphicObject graphic_{.units = DCM_UNITS_PIXEL};
  DicomArray<float> coordinates_;
  DicomTextObject text_{.boxUnits = DCM_UNITS_PIXEL, .anchorUnits = DCM_UNITS_PIXEL};
  DicomArray<char> characters_;
  std::array<float, 2> topLeft_{}, bottomRight_{}, anchor_{};
};

}  // namespace

// Without an annotation the object is still converted, on the default layer, but goes no further
// than OnConversionEvent. The records point into the local import, so their pointers are good only
// until this method returns.
uint16_t CDicomDataSet::ConvertAnnotation(AnnotationObject object, DicomElement* annotation, uint32_t /*reserved*/) {
  if (!annotationSlots_.readsObjects()) return DCM_ANNOTATION_SUPPORT_MISSING;
  if (!admits(annotation)) return DCM_BAD_PARAMETER;
  ObjectImport converted(annotationSlots_, object);
  if (const uint16_t code = converted.read(); code != DCM_SUCCESS) return code;

  DicomGraphicObject* graphic = converted.graphic();
  DicomTextObject* text = converted.text();
  (graphic ? graphic->layer : text->layer) = annotation ? GetAnnotationLayer(annotation) : GetDefaultLayer();
  // The event comes before the object is added, and a code other than success from it keeps the
  // object out of the annotation.
  if (const uint16_t code = OnConversionEvent(graphic, text); code != DCM_SUCCESS || !annotation) return code;
  return graphic ? AddGraphicObject(annotation, graphic, FALSE) : AddTextObject(annotation, text, FALSE);
}

}  // namespace vexo
