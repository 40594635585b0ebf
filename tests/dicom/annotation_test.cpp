#include <gmock/gmock.h>

#include <cstring>

#include "dicom/annotation/geometry.h"
#include "dicom/flat/presentation.h"
#include "fixtures.h"
#include "platform/global_memory.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;
using Numbers = std::vector<double>;

// An object of the stand-in library. Its numbers are its points, or its rectangle.
struct Drawn {
  uint32_t type = 0;
  Numbers numbers = {};
  uint32_t fill = ANN_FILL_SOLID;
  std::string text = "Note";

  // The handle is the object's own address, so the Drawn has to stay alive and in place while it
  // is used.
  AnnotationObject handle() { return reinterpret_cast<AnnotationObject>(this); }
};

// A fill mode that is neither none nor solid, and the mark of a mode that the converter never wrote.
constexpr uint32_t kOtherFill = 1, kFillNeverWritten = 9;

// Every create call overwrites this object, so an earlier handle then shows the new contents.
// Tests have to check one conversion before the next.
Drawn created;

Drawn& drawn(AnnotationObject object) { return *reinterpret_cast<Drawn*>(object); }

template <class Value>
uint32_t give(Value* out, const Value& value) {
  *out = value;
  return ANN_SUCCESS;
}

uint32_t WINAPI readPoints(AnnotationObject object, AnnotationPoint* points) {
  std::memcpy(points, drawn(object).numbers.data(), drawn(object).numbers.size() * sizeof(double));
  return ANN_SUCCESS;
}
uint32_t WINAPI readCount(AnnotationObject object, uint32_t* count) {
  return give(count, static_cast<uint32_t>(drawn(object).numbers.size() / 2));
}
uint32_t WINAPI readFill(AnnotationObject object, uint32_t* mode) { return give(mode, drawn(object).fill); }
uint32_t WINAPI readType(AnnotationObject object, uint32_t* type) {
  // A null handle answers 0, which counts as failure, and leaves *type unwritten.
  return object ? give(type, drawn(object).type) : 0;
}
uint32_t WINAPI readLength(AnnotationObject object, uint32_t* length) {
  return give(length, static_cast<uint32_t>(drawn(object).text.size()));
}
uint32_t WINAPI readCharacters(AnnotationObject object, char* text) {
  std::strcpy(text, drawn(object).text.c_str());
  return ANN_SUCCESS;
}
uint32_t WINAPI readRect(AnnotationObject object, RECT* rect, uint32_t) {
  const auto side = [&](size_t index) { return static_cast<LONG>(drawn(object).numbers[index]); };
  return give(rect, {side(0), side(1), side(2), side(3)});
}

uint32_t WINAPI create(uint32_t type, AnnotationObject* object) {
  created = {type, {}, kFillNeverWritten, ""};
  return give(object, created.handle());
}
uint32_t WINAPI writePoints(AnnotationObject object, const AnnotationPoint* points, uint32_t count) {
  drawn(object).numbers.resize(2 * count);
  std::memcpy(drawn(object).numbers.data(), points, count * sizeof *points);
  return ANN_SUCCESS;
}
uint32_t WINAPI writeRect(AnnotationObject object, const AnnotationRect* box) {
  return give(&drawn(object).numbers, {box->left, box->top, box->right, box->bottom});
}
uint32_t WINAPI writeFill(AnnotationObject object, uint32_t mode, uint32_t) { return give(&drawn(object).fill, mode); }
uint32_t WINAPI writeCharacters(AnnotationObject object, const char* text, uint32_t) {
  return give<std::string>(&drawn(object).text, text);
}

// A container is a string, and each of its characters an object.
uint32_t WINAPI getContainer(const void* data, uint32_t length, void* out, uint32_t result) {
  static_cast<std::string*>(out)->assign(static_cast<const char*>(data), length);
  return result;
}
// `result` and `excess` are chosen by the test: the first is returned, the second makes the
// reported length exceed the block.
uint32_t WINAPI setContainer(void* container, uint32_t result, uint32_t excess, HGLOBAL* data, uint32_t* length, BOOL) {
  const platform::MovableBlock old(*data);
  // Appends to the block it is handed and ignores the last argument, so merging or replacing
  // depends on whether the data set passes its old block.
  std::string bytes = old ? std::string(static_cast<char*>(platform::lockMovable(*data)), *length) : "";
  bytes += static_cast<const char*>(container);
  *data = platform::allocateMovable(bytes.size(), platform::Fill::none);
  bytes.copy(static_cast<char*>(platform::lockMovable(*data)), bytes.size());
  *length = static_cast<uint32_t>(bytes.size()) + excess;
  return result;
}
uint32_t WINAPI deleteFromContainer(HGLOBAL data, uint32_t* length, uint32_t index) {
  char* bytes = static_cast<char*>(platform::lockMovable(data));
  // The length is lowered before it is used: for index 1 in "abcd" it becomes 3, and two bytes, c
  // and d, move down.
  std::memmove(bytes + index, bytes + index + 1, --*length - index);
  // DeleteAnnotation is expected to succeed with this 0, although 0 means failure when a container
  // is set.
  return 0;
}

class Annotations : public testing::Test {
 protected:
  Annotations() {
    dataSet.AnnotationSlots() = {getContainer,   setContainer,   deleteFromContainer,
                                 readPoints,     readCount,      readFill,
                                 readLength,     readCharacters, readRect,
                                 readType,       create,         writePoints,
                                 [] {},          writeRect,      writeFill,
                                 writeCharacters};
    dataSet.AddGraphicAnnotation(0, "TOP");
    annotation = dataSet.GetFirstGraphicAnnotation();
  }

  uint16_t store(std::string bytes, uint32_t index, uint32_t* blockTag = nullptr, BOOL merge = FALSE) {
    return dcmSetAnnotation(&dataSet, bytes.data(), ANN_SUCCESS, 0, merge, index, blockTag);
  }

  std::string stored(uint32_t index) {
    std::string bytes;
    const uint16_t code = dcmGetAnnotation(&dataSet, &bytes, index, ANN_SUCCESS);
    // A refusal comes back as its code in decimal, so one comparison covers both the bytes and the
    // failure.
    return code == DCM_SUCCESS ? bytes : std::to_string(code);
  }

  CDicomDataSet dataSet;
  DicomElement* annotation;
  AnnotationObject object = 0;
};

TEST_F(Annotations, WithoutTheLibraryEveryOperationSaysSo) {
  dataSet.AnnotationSlots() = {};
  const DicomGraphicObject graphic;
  uint32_t present[DCM_ANNOTATION_CONTAINERS];
  EXPECT_THAT(std::vector({dataSet.ConvertAnnotation(1, annotation), dataSet.ConvertToAnnotation(&object, &graphic, {}),
                           store("ab", 0), dataSet.GetAnnotation(present, 0, 0), dataSet.ListAnnotations(present, {}),
                           dataSet.DeleteAnnotation(0, 0)}),
              testing::Each(DCM_ANNOTATION_SUPPORT_MISSING));
  // Having neither a graphic nor a text is reported before the missing library.
  EXPECT_EQ(dataSet.ConvertToAnnotation(&object, nullptr, nullptr), DCM_BAD_PARAMETER);
}

TEST_F(Annotations, DrawnObjectsBecomeGraphicsWithExactPoints) {
  const Numbers three{1, 2, 3, 4, 5, 6}, closed{1, 2, 3, 4, 5, 6, 1, 2};
  // A square box becomes a circle: {10, 20, 30, 40} gives the centre (20, 30) and the rim point
  // (10, 30). Otherwise the ends of the longer axis come first, so the tall box in the third row
  // starts with (12.5, 20) and (12.5, 40). Open shapes give filled 0 although their Drawn is
  // solid; polygons and closed curves repeat their first point at the end.
  struct Case {
    Drawn from;
    uint32_t graphicType, filled;
    Numbers points;
  } cases[] = {
      {{ANN_ELLIPSE, {10, 20, 30, 40}}, DCM_GRAPHIC_CIRCLE, 1, {20, 30, 10, 30}},
      {{ANN_ELLIPSE, {10, 20, 50, 40}, kOtherFill}, DCM_GRAPHIC_ELLIPSE, 0, {10, 30, 50, 30, 30, 20, 30, 40}},
      {{ANN_ELLIPSE, {10, 20, 15, 40}}, DCM_GRAPHIC_ELLIPSE, 1, {12.5, 20, 12.5, 40, 10, 30, 15, 30}},
      {{ANN_ELLIPSE, {30, 40, 10, 20}}, DCM_GRAPHIC_CIRCLE, 1, {20, 30, 30, 30}},
      {{ANN_RECTANGLE, {1, 2, 5, 6}}, DCM_GRAPHIC_POLYLINE, 1, {1, 2, 5, 2, 5, 6, 1, 6, 1, 2}},
      {{ANN_LINE, {1, 2, 3, 4}}, DCM_GRAPHIC_POLYLINE, 0, {1, 2, 3, 4}},
      {{ANN_POINT, {1.25, 2}}, DCM_GRAPHIC_POINT, 0, {1.25, 2}},
      {{ANN_OUTLINE, three}, DCM_GRAPHIC_POLYLINE, 1, three},
      {{ANN_POLYGON, three}, DCM_GRAPHIC_POLYLINE, 1, closed},
      {{ANN_POLYLINE, three}, DCM_GRAPHIC_POLYLINE, 0, three},
      {{ANN_CURVE, three}, DCM_GRAPHIC_INTERPOLATED, 0, three},
      {{ANN_CLOSED_CURVE, three}, DCM_GRAPHIC_INTERPOLATED, 1, closed},
  };
  uint32_t index = 0;
  for (Case& row : cases) {
    SCOPED_TRACE(index);
    ASSERT_EQ(dataSet.ConvertAnnotation(row.from.handle(), annotation), DCM_SUCCESS);
    float points[16];
    // pointCount goes in as the room in `points` and comes back as the number of points read.
    DicomGraphicObject graphic{.pointCount = 8, .points = points};
    dataSet.GetGraphicObject(annotation, index++, &graphic, sizeof graphic);
    EXPECT_EQ(graphic.graphicType, row.graphicType);
    EXPECT_EQ(graphic.filled, row.filled);
    EXPECT_EQ(Numbers(points, points + 2 * graphic.pointCount), row.points);
  }
}

TEST_F(Annotations, GraphicsBecomeDrawnObjects) {
  // All rows ask for a fill, yet an open polyline gets none and a point's mode is never written.
  // Equal end points turn a polyline into a polygon. The circle's rim point lies 3 and 4 away from
  // its centre (10, 20), so the radius is 5 and the box {5, 15, 15, 25}.
  struct Case {
    uint32_t graphicType;
    std::vector<float> points;
    Drawn to;
  } cases[] = {
      {DCM_GRAPHIC_POINT, {1, 2, 3, 4}, {ANN_POINT, {1, 2}, kFillNeverWritten}},
      {DCM_GRAPHIC_POLYLINE, {1, 2, 3, 4, 1, 2}, {ANN_POLYGON, {1, 2, 3, 4, 1, 2}}},
      {DCM_GRAPHIC_POLYLINE, {1, 2, 1, 4}, {ANN_POLYLINE, {1, 2, 1, 4}, ANN_FILL_NONE}},
      {DCM_GRAPHIC_INTERPOLATED, {1, 2, 3, 4}, {ANN_CURVE, {1, 2, 3, 4}}},
      {DCM_GRAPHIC_CIRCLE, {10, 20, 13, 24}, {ANN_ELLIPSE, {5, 15, 15, 25}}},
      {DCM_GRAPHIC_ELLIPSE, {10, 30, 50, 30, 30, 20, 30, 40}, {ANN_ELLIPSE, {10, 20, 50, 40}}},
  };
  DicomGraphicObject graphic{.filled = TRUE};
  for (Case& row : cases) {
    graphic.graphicType = row.graphicType;
    graphic.pointCount = static_cast<int16_t>(row.points.size() / 2);
    graphic.points = row.points.data();
    ASSERT_EQ(dcmConvertToAnnotation(&dataSet, &object, &graphic, nullptr), DCM_SUCCESS);
    EXPECT_EQ(drawn(object).type, row.to.type);
    EXPECT_EQ(drawn(object).numbers, row.to.numbers);
    EXPECT_EQ(drawn(object).fill, row.to.fill);
  }
  // The last row's ellipse is still in `graphic`; it needs four points, so three are refused.
  graphic.pointCount = 3;
  EXPECT_EQ(dataSet.ConvertToAnnotation(&object, &graphic, nullptr), DCM_BAD_PARAMETER);
}

TEST_F(Annotations, TextsGoThereAndBack) {
  // The pointer lists four corners, not starting at the top left, and then its anchor. It comes
  // back as two opposite corners and the anchor.
  Drawn box{ANN_TEXT, {1, 2, 5, 6}}, pointer{ANN_TEXT_POINTER, {5, 2, 5, 6, 1, 6, 1, 2, 100, 200}};
  DicomTextObject text;
  for (Drawn* from : {&box, &pointer}) {
    dataSet.DeleteAllTextObjects(annotation);
    ASSERT_EQ(dataSet.ConvertAnnotation(from->handle(), annotation), DCM_SUCCESS);
    dataSet.GetTextObject(annotation, 0, &text, sizeof text);
    ASSERT_EQ(dataSet.ConvertToAnnotation(&object, nullptr, &text), DCM_SUCCESS);
    EXPECT_EQ(created.type, from->type);
    EXPECT_EQ(created.text, "Note");
    EXPECT_EQ(created.numbers, from == &box ? box.numbers : Numbers({1, 2, 5, 6, 100, 200}));
  }
  // Without a box, the text is placed up and to the right of its anchor (100, 200) by its measured
  // size. For a size of 30 by 10 the box runs from (130, 155) to (160, 170).
  text.topLeft = nullptr;
  if constexpr (kIsWindows) {
    const AnnotationPoint extent = measureOnScreen("Note").value();
    EXPECT_GT(extent.x, extent.y);
    ASSERT_EQ(dataSet.ConvertToAnnotation(&object, nullptr, &text), DCM_SUCCESS);
    EXPECT_THAT(created.numbers, ElementsAre(100 + 3 * extent.y, 200 - 4.5 * extent.y, 100 + extent.x + 3 * extent.y,
                                             200 - 3 * extent.y, 100, 200));
  }
  text.anchor = nullptr;
  EXPECT_EQ(dataSet.ConvertToAnnotation(&object, nullptr, &text), DCM_BAD_PARAMETER);
}

uint16_t WINAPI moveAndAnswer(DicomGraphicObject* graphic, DicomTextObject*, UserData answer) {
  // Converting a point creates no drawn object, so `created` is free to carry the layer name out
  // of the callback.
  created.text = graphic->layer ? graphic->layer : "(none)";
  graphic->points[0] = 2;
  return static_cast<uint16_t>(answer);
}

TEST_F(Annotations, TheCallbackMayChangeOrStopAConversion) {
  Drawn point{ANN_POINT, {1, 0}};
  // An answer other than success becomes the conversion's own result, and nothing is added.
  EXPECT_EQ(dcmConvertAnnotation(&dataSet, point.handle(), annotation, moveAndAnswer, 5, 0), 5);
  EXPECT_FALSE(dataSet.GetGraphicObjectItem(annotation, 0));
  EXPECT_EQ(dataSet.OnConversionEvent(nullptr, nullptr), DCM_SUCCESS);
  EXPECT_EQ(dcmConvertAnnotation(&dataSet, point.handle(), annotation, moveAndAnswer, 0, 0), DCM_SUCCESS);
  // The callback moved x from 1 to 2, which is 0x40000000 as a float; y stays 0.
  EXPECT_EQ(storedText(dataSet, TAG_GRAPHIC_DATA), longWord(0x40000000) + longWord(0));
  EXPECT_EQ(created.text, "TOP");

  // With no annotation left and none given, one is made on a layer named "Layer 1".
  dataSet.DeleteElement(annotation);
  dcmConvertAnnotation(&dataSet, point.handle(), nullptr, moveAndAnswer, 0, 0);
  EXPECT_EQ(created.text, "Layer 1");
  EXPECT_STREQ(dataSet.GetAnnotationLayer(dataSet.GetFirstGraphicAnnotation()), "Layer 1");
  dataSet.ClearDS();
  dcmConvertAnnotation(&dataSet, point.handle(), nullptr, moveAndAnswer, 0, 0);
  EXPECT_EQ(created.text, "(none)");
}

TEST_F(Annotations, ObjectsThatCannotBeConvertedAreRefused) {
  constexpr uint32_t kNoSuchType = 2;
  // 65537 points would become 1 if cut to 16 bits, so the count has to be checked before it is
  // narrowed.
  Drawn unknown{kNoSuchType}, noPoints{ANN_POLYLINE}, tooMany{ANN_POLYLINE, Numbers(2 * 65537)},
      noText{ANN_TEXT, {1, 2, 3, 4}, ANN_FILL_NONE, ""};
  EXPECT_EQ(dataSet.ConvertAnnotation(0, annotation), DCM_OPERATION_FAILED);
  EXPECT_EQ(dataSet.ConvertAnnotation(unknown.handle(), annotation), DCM_UNSUPPORTED_TYPE);
  for (Drawn* from : {&noPoints, &tooMany, &noText}) {
    EXPECT_EQ(dataSet.ConvertAnnotation(from->handle(), annotation), DCM_BAD_PARAMETER);
  }
}

TEST_F(Annotations, ContainersLiveInAPrivateBlockOfTheirOwn) {
  // None of these may serve as the block: the first name has trailing spaces, the third element
  // sits inside the annotation, and the last is in an even group, while private blocks live in odd
  // ones. The store has to move on to group 0x0053.
  put(dataSet, 0x00510010, VR_LO, "VEXO_ANNOTATION_0013  ");
  put(dataSet, 0x00511005, VR_UN, "theirs");
  put(dataSet, 0x00510010, VR_LO, "VEXO_ANNOTATION_0013", annotation);
  put(dataSet, 0x00520010, VR_LO, "VEXO_ANNOTATION_0013");
  const std::string before = savedText(dataSet);
  EXPECT_EQ(stored(5), "74");
  ASSERT_EQ(store("old!", 5), DCM_SUCCESS);
  store("ab", 5);
  store("cd", 5, nullptr, TRUE);
  store("zz", 255);
  // Container 5 is element 0x1005: block 0x10 followed by the index.
  EXPECT_EQ(storedText(dataSet, 0x00531005), "abcd");

  ScratchDir dir;
  // Implicit little endian writes no VRs, so the loaded set has to recognise the block without
  // them.
  dataSet.SaveDS(dir.path("block").c_str(), DCM_DS_IMPLICIT_LITTLE);
  CDicomDataSet loaded;
  loaded.AnnotationSlots() = dataSet.AnnotationSlots();
  loaded.LoadDS(dir.path("block").c_str(), 0);
  uint32_t present[DCM_ANNOTATION_CONTAINERS], blockTag = 0;
  EXPECT_EQ(dcmListAnnotations(&loaded, present, &blockTag), DCM_SUCCESS);
  EXPECT_EQ(blockTag, 0x00530010u);
  EXPECT_THAT(std::vector({present[4], present[5], present[255]}), ElementsAre(0, 1, 1));

  EXPECT_EQ(dcmDeleteAnnotation(&dataSet, 5, 1), DCM_SUCCESS);
  // Removing object 1 leaves three bytes, padded with a zero to the even length DICOM requires.
  EXPECT_EQ(stored(5), std::string("acd\0", 4));
  EXPECT_EQ(dataSet.DeleteAnnotation(5, DCM_ALL), DCM_SUCCESS);
  EXPECT_EQ(dataSet.DeleteAnnotation(5, 0), DCM_ANNOTATION_NOT_FOUND);
  EXPECT_EQ(dataSet.DeleteAnnotation(256, 0), DCM_BAD_PARAMETER);
  EXPECT_EQ(dataSet.DeleteAnnotation(DCM_ALL_CONTAINERS, 0), DCM_SUCCESS);
  // Removing the last container takes the block's reservation with it, or the saved bytes would
  // differ from those before the first store.
  EXPECT_EQ(savedText(dataSet), before);
}

TEST_F(Annotations, ABlockTagIsAnsweredOrRefused) {
  // The first row creates the block at 0x00510011 and the later ones are judged against it, so
  // their order counts. A zero group or element means no preference; 0x0052 is even, and element
  // 0x05 lies below 0x10, where block reservations start.
  const struct {
    uint32_t asked;
    uint16_t code;
  } cases[] = {{0x00000011, DCM_SUCCESS},
               {0x00510000, DCM_SUCCESS},
               {0x00530000, DCM_ANNOTATION_BLOCK_MISMATCH},
               {0x00510010, DCM_ANNOTATION_BLOCK_MISMATCH},
               {0x00520011, DCM_BAD_PARAMETER},
               {0x00510005, DCM_BAD_PARAMETER}};
  for (const auto& row : cases) {
    uint32_t tag = row.asked;
    EXPECT_EQ(store("ab", 0, &tag), row.code);
    EXPECT_EQ(tag, row.code == DCM_SUCCESS ? 0x00510011 : row.asked);
  }
  char bytes[] = "cd";
  // The library answers 0 first, then reports 4096 bytes too many. Both calls merge, yet the
  // stored "ab" must survive them.
  EXPECT_EQ(dataSet.SetAnnotation(bytes, 0, 0, TRUE, 0, nullptr), DCM_NO_MEMORY);
  EXPECT_EQ(dataSet.SetAnnotation(bytes, ANN_SUCCESS, 4096, TRUE, 0, nullptr), DCM_NO_MEMORY);
  EXPECT_EQ(stored(0), "ab");
}

}  // namespace
}  // namespace vexo::test
