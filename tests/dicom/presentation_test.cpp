#include "dicom/flat/presentation.h"

#include <gmock/gmock.h>

#include "fixtures.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class Presentation : public testing::Test {
 protected:
  Presentation() {
    put(image, TAG_SOP_CLASS_UID, VR_UI, "1.2.840.10008.5.1.4.1.1.7");
    put(image, TAG_SOP_INSTANCE_UID, VR_UI, "1.2.3");
    put(image, TAG_STUDY_INSTANCE_UID, VR_UI, "1.2.4");
    put(image, TAG_SERIES_INSTANCE_UID, VR_UI, "1.2.5");
  }

  DicomElement* addAnnotation(const char* name) {
    EXPECT_EQ(dcmAddGraphicAnnotation(&state, 0, name), DCM_SUCCESS);
    return dcmGetFirstGraphicAnnotation(&state);
  }

  uint32_t counted(decltype(dcmCountTextObjects) counter, DicomElement* item) {
    uint32_t count = 99;
    EXPECT_EQ(counter(&state, item, &count), DCM_SUCCESS);
    return count;
  }

  // Stops at the first step that fails.
  uint16_t build() {
    uint16_t code = DCM_SUCCESS;
    uint32_t index = 0;
    const auto fails = [&](uint16_t result) { return (code = result) != DCM_SUCCESS; };
    state.ClearDS();
    if (fails(dcmSetPresentationInfo(&state, &info)) ||
        fails(dcmAddReferencedImageDataSet(&state, &image, frames, 2)) ||
        fails(dcmAddGraphicLayer(&state, &layer, &index)) || fails(state.AddGraphicAnnotation(0, layer.name))) {
      return code;
    }
    DicomElement* annotation = state.GetFirstGraphicAnnotation();
    if (fails(dcmAddGraphicObject(&state, annotation, &graphic, TRUE))) return code;
    if (fails(dcmAddTextObject(&state, annotation, &text, TRUE))) return code;
    return dcmAddAnnotationImage(&state, annotation, "1.2.3");
  }

  CDicomDataSet state, image;
  ScratchDir dir;
  const int32_t frames[2] = {1, 3};
  const DicomDateValue date{2026, 12, 19};
  const DicomTimeValue time{10, 30, 15, 5, 0};
  const uint16_t rgb[3] = {1, 2, 65535};
  float points[6] = {1.5, 2, 3, 4, 5, 6};
  DicomPresentationInfo info{sizeof info, -7, "LABEL", "What it shows", &date, &time, "Doe^Jane"};
  DicomGraphicLayer layer{sizeof layer, "TOP", 4, rgb + 1, rgb, "Measurements"};
  DicomGraphicObject graphic{sizeof graphic, "TOP", DCM_GRAPHIC_POLYLINE, DCM_UNITS_DISPLAY, 5, 3, points};
  DicomTextObject text{sizeof text,        "TOP",      "Stenosis\\7%",    points, points + 2, DCM_UNITS_PIXEL,
                       DCM_JUSTIFY_CENTER, points + 4, DCM_UNITS_DISPLAY, TRUE};
};

TEST_F(Presentation, AWholeStateIsReadBackByUsAndByAnotherReader) {
  ASSERT_EQ(build(), DCM_SUCCESS);
  DicomTextObject stored{};
  EXPECT_EQ(dcmGetTextObject(&state, state.GetFirstGraphicAnnotation(), 0, &stored, sizeof stored), DCM_SUCCESS);
  EXPECT_STREQ(stored.text, text.text);
  ASSERT_EQ(state.SaveDS(dir.path("state").c_str(), 0), DCM_SUCCESS);
  const std::string dump = dir.run("dcmdump +p +P 0070,0022 +P 0070,0024 +P 0070,0014 +P 0070,0067 +P 0008,1160 state");
  EXPECT_THAT(dump, HasSubstr(R"((0070,0001).(0070,0009).(0070,0022) FL 1.5\2\3\4\5\6)"));
  EXPECT_THAT(dump, HasSubstr(R"((0070,0001).(0070,0009).(0070,0024) CS [Y])"));
  EXPECT_THAT(dump, HasSubstr(R"((0070,0001).(0070,0008).(0070,0014) FL 5\6)"));
  EXPECT_THAT(dump, HasSubstr(R"((0070,0060).(0070,0067) US 1\2\65535)"));
  EXPECT_THAT(dump, HasSubstr(R"((0070,0001).(0008,1140).(0008,1160) IS [1\3])"));

  // What is read goes into a second data set, which must then be the same.
  const std::string original = savedText(state);
  CDicomDataSet loaded;
  ASSERT_EQ(loaded.LoadDS(dir.path("state").c_str(), 0), DCM_SUCCESS);
  DicomElement* annotation = loaded.GetFirstGraphicAnnotation();
  float room[8] = {};
  graphic = {.pointCount = 4, .points = room};
  text = {};
  EXPECT_EQ(dcmGetPresentationInfo(&loaded, &info, sizeof info), DCM_SUCCESS);
  EXPECT_EQ(dcmGetGraphicLayer(&loaded, 0, &layer, sizeof layer), DCM_SUCCESS);
  EXPECT_EQ(dcmGetGraphicObject(&loaded, annotation, 0, &graphic, sizeof graphic), DCM_SUCCESS);
  EXPECT_EQ(dcmGetTextObject(&loaded, annotation, 0, &text, sizeof text), DCM_SUCCESS);
  EXPECT_STREQ(dcmGetAnnotationImage(&loaded, annotation, 0), "1.2.3");
  ASSERT_EQ(build(), DCM_SUCCESS);
  EXPECT_EQ(savedText(state), original);
}

TEST_F(Presentation, SuccessMeansThatEverythingWasWritten) {
  ASSERT_EQ(build(), DCM_SUCCESS);
  const std::string whole = savedText(state);
  for (const Fault fault : {Fault::allocation, Fault::write}) {
    const auto check = [&](uint16_t code) { EXPECT_TRUE(code == DCM_OPERATION_FAILED || savedText(state) == whole); };
    EXPECT_GT(failEachInTurn(
                  fault, [&] { return build(); }, check),
              3);
  }
}

TEST_F(Presentation, AGetAfterASetSeesTheNewValuesEvenFromItsOwnPointers) {
  ASSERT_EQ(build(), DCM_SUCCESS);
  DicomElement* annotation = state.GetFirstGraphicAnnotation();
  state.GetTextObject(annotation, 0, &text, sizeof text);
  std::swap(text.topLeft, text.bottomRight);
  text.justification = 7;
  EXPECT_EQ(dcmSetTextObject(&state, annotation, 0, &text), DCM_SUCCESS);
  EXPECT_EQ(dcmSetAnnotationLayer(&state, annotation, "OTHER"), DCM_SUCCESS);
  state.GetTextObject(annotation, 0, &text, sizeof text);
  EXPECT_THAT(std::vector({text.topLeft[0], text.bottomRight[0]}), ElementsAre(3, 1.5));
  EXPECT_EQ(storedText(state, TAG_BOUNDING_BOX_TEXT_HORIZONTAL_JUSTIFICATION), "LEFT");
  EXPECT_STREQ(text.layer, "OTHER");
  EXPECT_STREQ(dcmGetTextObjectLayer(&state, annotation, 0), "OTHER");
  EXPECT_STREQ(dcmGetGraphicObjectLayer(&state, annotation, 1), nullptr);

  state.GetGraphicLayer(0, &layer, sizeof layer);
  layer.description = layer.name;
  layer.name = "NEW";
  EXPECT_EQ(dcmSetGraphicLayer(&state, 0, &layer), DCM_SUCCESS);
  EXPECT_EQ(storedText(state, TAG_GRAPHIC_LAYER_DESCRIPTION), "TOP ");
  EXPECT_EQ(dcmFindGraphicLayerItem(&state, "NEW"), dcmGetGraphicLayerItem(&state, 0));
}

TEST_F(Presentation, PointsAreBoundedByTheRoomTheCountAndTheData) {
  DicomElement* annotation = addAnnotation("TOP");
  state.AddGraphicObject(annotation, &graphic, FALSE);
  const auto read = [&](int16_t room) {
    std::vector<float> out(2 * room);
    DicomGraphicObject got{.pointCount = room, .points = out.data()};
    state.GetGraphicObject(annotation, 0, &got, sizeof got);
    out.resize(2 * got.pointCount);
    return out;
  };
  EXPECT_THAT(read(2), ElementsAre(1.5, 2, 3, 4));
  graphic.pointCount = 1;
  EXPECT_EQ(dcmSetGraphicObject(&state, annotation, 0, &graphic), DCM_SUCCESS);
  EXPECT_THAT(read(2), ElementsAre(1.5, 2));

  DicomElement* item = dcmGetGraphicObjectItem(&state, annotation, 0);
  put(state, TAG_NUMBER_OF_GRAPHIC_POINTS, VR_US, word(500), item);
  put(state, TAG_GRAPHIC_TYPE, VR_CS, "ARC", item);
  put(state, TAG_GRAPHIC_ANNOTATION_UNITS, VR_CS, "display", item);
  EXPECT_THAT(read(400), ElementsAre(1.5, 2));
  uint32_t count = 0;
  dcmGetGraphicPointCount(&state, annotation, 0, &count);
  EXPECT_EQ(count, 500u);
  state.GetGraphicObject(annotation, 0, &graphic, sizeof graphic);
  EXPECT_EQ(graphic.graphicType, DCM_GRAPHIC_POINT);
  EXPECT_EQ(graphic.units, DCM_UNITS_PIXEL);
}

TEST_F(Presentation, OnlyImagesOfTheSameStudyAreReferenced) {
  DicomElement* sequence = put(image, TAG_REFERENCED_SERIES_SEQUENCE, VR_SQ, "");
  put(image, TAG_SERIES_INSTANCE_UID, VR_UI, "9.9", addItem(image, sequence));
  const std::string path = dir.path("image");
  image.SaveDS(path.c_str(), 0);
  EXPECT_EQ(dcmAddReferencedImageFile(&state, dir.path("none").c_str(), nullptr, 0), DCM_OPERATION_FAILED);
  put(state, TAG_STUDY_INSTANCE_UID, VR_UI, "1.2.44");
  EXPECT_EQ(dcmAddReferencedImageFile(&state, path.c_str(), nullptr, 0), DCM_OPERATION_FAILED);
  EXPECT_FALSE(dcmGetFirstReferencedSeries(&state));

  put(state, TAG_STUDY_INSTANCE_UID, VR_UI, "1.2.4");
  EXPECT_TRUE(dcmIsSameStudyFile(&state, path.c_str()));
  for (int twice = 0; twice < 2; ++twice) state.AddReferencedImageFile(path.c_str(), nullptr, 0);
  DicomElement* second = dcmGetNextItem(&state, state.GetFirstReferencedSeries());
  EXPECT_EQ(counted(dcmCountReferencedImages, second), 1u);
  EXPECT_EQ(shownText(state, state.FindChildElement(second, TAG_SERIES_INSTANCE_UID)), "1.2.5");

  DicomElement* annotation = addAnnotation("A");
  EXPECT_EQ(state.AddAnnotationImage(annotation, "1.2"), DCM_OPERATION_FAILED);
  for (int thrice = 0; thrice < 3; ++thrice) state.AddAnnotationImage(annotation, "1.2.3");
  dcmDeleteAnnotationImage(&state, annotation, "1.2.3");
  EXPECT_EQ(counted(dcmCountAnnotationImages, annotation), 2u);
  dcmClearAnnotationImages(&state);
  EXPECT_FALSE(dcmFindAnnotationImage(&state, annotation, "1.2.3"));

  dcmDeleteReferencedImage(&state, "1.2.3");
  EXPECT_EQ(state.GetFirstReferencedSeries(), second);
  EXPECT_EQ(dcmFindReferencedImage(&state, "1.2.3"), dcmGetReferencedImageItem(&state, second, 0));
  sequence = second->parent;
  EXPECT_FALSE(dcmIsSequenceEmpty(&state, sequence));
  dcmDeleteAllReferencedSeries(&state);
  EXPECT_TRUE(dcmIsSequenceEmpty(&state, sequence));
}

TEST_F(Presentation, LayersAreDeletedWithOrWithoutTheirAnnotations) {
  uint32_t index = 0;
  for (const char* name : {"A", "B", "C"}) {
    layer.name = name;
    state.AddGraphicLayer(&layer, &index);
    addAnnotation(name);
    addAnnotation(name);
  }
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(state.AddGraphicLayer(&layer, &index), DCM_BAD_PARAMETER);
  EXPECT_EQ(dcmDeleteGraphicLayerByName(&state, "A", FALSE), DCM_SUCCESS);
  EXPECT_EQ(dcmDeleteGraphicLayerByName(&state, "A", FALSE), DCM_READ_FAILED);
  dcmFindGraphicLayer(&state, "C", &index);
  EXPECT_EQ(index, 1u);
  dcmCountGraphicLayers(&state, &index);
  EXPECT_EQ(index, 2u);

  EXPECT_EQ(dcmDeleteAllGraphicLayers(&state, TRUE), DCM_SUCCESS);
  EXPECT_FALSE(state.FindChildElement(nullptr, TAG_GRAPHIC_LAYER_SEQUENCE));
  EXPECT_STREQ(dcmGetAnnotationLayer(&state, state.GetFirstGraphicAnnotation()), "A");
  EXPECT_EQ(state.GetFirstGraphicAnnotation()->parent->childCount, 2u);
}

TEST_F(Presentation, ObjectsAreCountedAndDeleted) {
  DicomElement* annotation = addAnnotation("TOP");
  state.DeleteElement(state.FindChildElement(annotation, TAG_TEXT_OBJECT_SEQUENCE));
  text.anchor = nullptr;
  for (int thrice = 0; thrice < 3; ++thrice) {
    state.AddGraphicObject(annotation, &graphic, FALSE);
    state.AddTextObject(annotation, &text, FALSE);
  }
  EXPECT_FALSE(state.FindChildElement(dcmGetTextObjectItem(&state, annotation, 0), TAG_ANCHOR_POINT));
  for (const uint32_t index : {1, 2}) {
    EXPECT_EQ(dcmDeleteGraphicObject(&state, annotation, index), DCM_SUCCESS);
    EXPECT_EQ(dcmDeleteTextObject(&state, annotation, index), DCM_SUCCESS);
  }
  EXPECT_EQ(counted(dcmGetGraphicObjectCount, annotation), 2u);
  dcmDeleteGraphicObjects(&state, annotation);
  EXPECT_EQ(counted(dcmCountGraphicObjects, annotation), 0u);
  EXPECT_EQ(counted(dcmGetTextObjectCount, annotation), 2u);
  dcmDeleteTextObjects(&state, annotation);
  EXPECT_EQ(counted(dcmCountTextObjects, annotation), 0u);
}

TEST_F(Presentation, BadArgumentsChangeNothing) {
  DicomElement* annotation = addAnnotation("TOP");
  const std::string before = savedText(state);
  EXPECT_EQ(state.AddGraphicObject(annotation, &graphic, TRUE), DCM_OPERATION_FAILED);
  EXPECT_EQ(state.AddTextObject(nullptr, &text, FALSE), DCM_BAD_PARAMETER);
  EXPECT_EQ(state.AddTextObject(annotation, nullptr, FALSE), DCM_NULL_POINTER);
  EXPECT_EQ(state.SetGraphicLayer(0, &layer), DCM_READ_FAILED);
  EXPECT_EQ(dcmDeleteTextObjects(&state, nullptr), DCM_BAD_PARAMETER);
  EXPECT_EQ(dcmDeleteAllTextObjects(&state, nullptr), DCM_SUCCESS);
  graphic.graphicType = 6;
  EXPECT_EQ(state.AddGraphicObject(annotation, &graphic, FALSE), DCM_BAD_PARAMETER);
  EXPECT_EQ(state.GetPresentationInfo(&info, 4000), DCM_BAD_STRUCT_SIZE);
  EXPECT_EQ(state.SetPresentationInfo(&info), kWrongRecordSize);
  EXPECT_EQ(savedText(state), before);
}

}  // namespace
}  // namespace vexo::test
