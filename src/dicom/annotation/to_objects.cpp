// From a graphic or text object of a presentation state to an object of the annotation library. Whatever can fail is
// done before the object is created, because the library has no entry point that would destroy it.
#include <cmath>

#include "dicom/annotation/geometry.h"
#include "dicom/presentation/attributes.h"

namespace vexo {
namespace {

// Indexed by the graphic type.
constexpr int16_t kPointsNeeded[] = {0, 1, 1, 1, 2, 4};

// Where a text without a box goes, in heights of the text: to the right of its anchor, and above it.
constexpr double kBoxGap = 3;
constexpr double kBoxHeight = 1.5;

AnnotationPoint pointAt(const float* coordinates) { return {coordinates[0], coordinates[1]}; }

// A centre of (5, 5) and a point at (8, 9) give the radius 5 and the box 0, 0, 10, 10.
AnnotationRect boxOfCircle(AnnotationPoint centre, AnnotationPoint onCircle) {
  const double dx = onCircle.x - centre.x, dy = onCircle.y - centre.y;
  const double radius = std::sqrt(dx * dx + dy * dy);
  return {centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius};
}

std::optional<AnnotationRect> boxOfText(const DicomTextObject& text) {
  if (text.topLeft && text.bottomRight) {
    return AnnotationRect{text.topLeft[0], text.topLeft[1], text.bottomRight[0], text.bottomRight[1]};
  }
  std::optional<AnnotationPoint> extent;
  // On other platforms the extent stays empty, so a text without a box cannot be converted there.
  if constexpr (kIsWindows) extent = measureOnScreen(text.text);
  if (!extent) return std::nullopt;
  // The anchor is there, since exportText refuses a text that has neither a box nor an anchor. A
  // text of 100 by 20 anchored at (50, 200) gets the left edge 110 and the bottom 140, and so the
  // box 110, 110, 210, 140.
  const double left = text.anchor[0] + kBoxGap * extent->y, bottom = text.anchor[1] - kBoxGap * extent->y;
  return AnnotationRect{left, bottom - kBoxHeight * extent->y, left + extent->x, bottom};
}

uint32_t typeFor(uint32_t graphicType, bool closed) {
  switch (graphicType) {
    case DCM_GRAPHIC_POINT: return ANN_POINT;
    case DCM_GRAPHIC_POLYLINE: return closed ? ANN_POLYGON : ANN_POLYLINE;
    case DCM_GRAPHIC_INTERPOLATED: return ANN_CURVE;
    default: return ANN_ELLIPSE;
  }
}

uint16_t exportGraphic(const DicomAnnotationSlots& library, const DicomGraphicObject& graphic,
                       AnnotationObject& object) {
  // A type outside this range is passed over: the result is success, and no object is created.
  if (graphic.graphicType < DCM_GRAPHIC_POINT || graphic.graphicType > DCM_GRAPHIC_ELLIPSE) return DCM_SUCCESS;
  const int16_t needed = kPointsNeeded[graphic.graphicType];
  // The least count is at least 1, so this also refuses negative counts before the cast below and
  // ensures that points[0] and points[count - 1] exist.
  if (!graphic.points || graphic.pointCount < needed) return DCM_BAD_PARAMETER;
  const bool takesAll = graphic.graphicType == DCM_GRAPHIC_POLYLINE || graphic.graphicType == DCM_GRAPHIC_INTERPOLATED;
  // Points beyond what a point, circle or ellipse needs are ignored: a circle given 5 points uses
  // the first 2.
  const auto count = static_cast<uint32_t>(takesAll ? graphic.pointCount : needed);
  DicomArray<AnnotationPoint> points;
  if (!points.resize(count)) return DCM_NO_MEMORY;
  for (size_t index = 0; index < count; ++index) points[index] = pointAt(graphic.points + 2 * index);

  // A polyline counts as closed when its first and last points are exactly equal. setRectangle
  // writes such a polyline, so an imported rectangle comes back as a polygon.
  const uint32_t type = typeFor(graphic.graphicType, points[0] == points[count - 1]);
  library.CreateObject(type, &object);
  if (type == ANN_ELLIPSE) {
    const bool isCircle = graphic.graphicType == DCM_GRAPHIC_CIRCLE;
    // The ends of upright axes touch all four sides, so their bounds are the box that setEllipse
    // started from.
    const AnnotationRect box = isCircle ? boxOfCircle(points[0], points[1]) : boundsOf({points.data(), count});
    library.WriteObjectRect(object, &box);
  } else {
    library.WriteObjectPoints(object, points.data(), count);
  }
  // An open polyline encloses no area, so its fill flag is dropped. A point is given no fill mode
  // at all.
  const bool filled = graphic.filled && type != ANN_POLYLINE;
  if (type != ANN_POINT) library.WriteObjectFillMode(object, filled ? ANN_FILL_SOLID : ANN_FILL_NONE, 0);
  return DCM_SUCCESS;
}

uint16_t exportText(const DicomAnnotationSlots& library, const DicomTextObject& text, AnnotationObject& object) {
  if (!text.text || !(text.anchor || (text.topLeft && text.bottomRight))) return DCM_BAD_PARAMETER;
  const auto box = boxOfText(text);
  if (!box) return DCM_OPERATION_FAILED;

  library.CreateObject(text.anchor ? ANN_TEXT_POINTER : ANN_TEXT, &object);
  library.WriteObjectText(object, text.text, 0);
  if (text.anchor) {
    // Two opposite corners of the box, then the tip of the pointer.
    const AnnotationPoint points[] = {{box->left, box->top}, {box->right, box->bottom}, pointAt(text.anchor)};
    library.WriteObjectPoints(object, points, std::size(points));
    library.WriteObjectFillMode(object, ANN_FILL_NONE, 0);
  } else {
    library.WriteObjectRect(object, &*box);
  }
  return DCM_SUCCESS;
}

}  // namespace

uint16_t CDicomDataSet::ConvertToAnnotation(AnnotationObject* object, const DicomGraphicObject* graphic,
                                            const DicomTextObject* text) {
  // Exactly one record must be given: both and neither are refused alike.
  if (!graphic == !text) return DCM_BAD_PARAMETER;
  if (!annotationSlots_.writesObjects()) return DCM_ANNOTATION_SUPPORT_MISSING;
  if (const uint16_t code = graphic ? checkGivenRecord(graphic) : checkGivenRecord(text); code != DCM_SUCCESS) {
    return code;
  }
  if (!object) return DCM_BAD_PARAMETER;
  return graphic ? exportGraphic(annotationSlots_, *graphic, *object) : exportText(annotationSlots_, *text, *object);
}

}  // namespace vexo
