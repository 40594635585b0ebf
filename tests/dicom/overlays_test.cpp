#include <gmock/gmock.h>

#include "bitmap_fixtures.h"
#include "geometry/overlay/overlays.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using namespace testing;

class Overlays : public ImageTest {
 protected:
  static OverlayAttributes graphics(uint16_t columns, uint16_t rows) {
    return {.details = {.rows = rows, .columns = columns, .type = "G"}};
  }

  uint32_t count() {
    uint32_t overlays = 0;
    dataSet.GetOverlayCount(&overlays);
    return overlays;
  }

  uint16_t read(uint32_t index) { return dataSet.GetOverlayAttributes(index, &got, sizeof got, &group, &complete); }

  OverlayAttributes got;
  uint32_t group = 0;
  BOOL complete = FALSE;
};

TEST_F(Overlays, ThirteenColumnsWideArePackedWithoutGaps) {
  OverlayAttributes attributes = graphics(13, 3);
  attributes.details.frameCount = 2;
  attributes.details.firstFrame = 1;
  ASSERT_EQ(dataSet.SetOverlayAttributes(2, &attributes, 0), DCM_SUCCESS);
  const TestBitmap first = noiseBitmap(13, 3, 1, Store::mapped, 1), second = noiseBitmap(13, 3, 1, Store::runs, 2);
  EXPECT_EQ(dataSet.SetOverlayBitmap(2, blankBitmap(13, 3, 2).get(), 0), DCM_BAD_PARAMETER);
  ASSERT_EQ(dataSet.SetOverlayBitmap(2, second.get(), 1), DCM_SUCCESS);
  ASSERT_EQ(dataSet.SetOverlayBitmap(2, first.get(), 0), DCM_SUCCESS);

  std::string bits;
  for (const TestBitmap* frame : {&first, &second}) {
    for (const uint64_t bit : valuesOf(**frame)) bits += std::to_string(bit);
  }
  save("in");
  EXPECT_EQ(
      dir.runPython("import pydicom\nprint(*pydicom.dcmread('in').overlay_array(0x6004).flatten(), sep='', end='')"),
      bits);

  load("in");
  const OwnedList list = listOf({});
  EXPECT_EQ(dataSet.GetOverlayBitmaps(0, list.get(), 1, 2), DCM_BAD_PARAMETER);
  ASSERT_EQ(dataSet.SetOverlayBitmaps(2, list.get()), DCM_SUCCESS);
  OwnedBitmap back;
  ASSERT_EQ(dataSet.GetOverlayBitmap(0, back.get(), sizeof *back, 0), DCM_SUCCESS);
  EXPECT_EQ(valuesOf(*back), valuesOf(*second));
}

TEST_F(Overlays, AreReadByIndexAndWrittenBySlot) {
  OverlayAttributes attributes = graphics(8, 2);
  attributes.originX = 4;
  attributes.details.roiMean = 1.5;
  for (const uint32_t slot : {0, 2}) ASSERT_EQ(dataSet.SetOverlayAttributes(slot, &attributes, 0), DCM_SUCCESS);
  EXPECT_EQ(shown(TAG_OVERLAY_ORIGIN), "1\\5");
  const OverlayAttributes other = graphics(1, 1);
  EXPECT_EQ(dataSet.SetOverlayAttributes(2, &other, DCM_OVERLAY_KEEP_EXISTING), DCM_SUCCESS);
  EXPECT_EQ(count(), 2u);
  ASSERT_EQ(read(1), DCM_SUCCESS);
  EXPECT_TRUE(complete && group == 4 && got.originX == 4 && got.originY == 0 && got.details.columns == 8 &&
              got.details.roiMean == 1.5 && got.details.frameCount == 1 && got.flags == OVL_BIT_PLANE);
  EXPECT_EQ(read(2), DCM_BAD_PARAMETER);

  TestBitmap inverted = blankBitmap(8, 2, 1);
  setPixels(*inverted, Bytes{0x7F, 0, 0, 0, 0xFC, 0, 0, 0});
  std::swap(inverted->palette[0], inverted->palette[1]);
  inverted->viewPerspective = PERSP_BOTTOM_LEFT;
  ASSERT_EQ(dataSet.SetOverlayBitmap(2, inverted.get(), 0), DCM_SUCCESS);
  EXPECT_EQ(storedText(dataSet, TAG_OVERLAY_DATA + 0x40000), "\xC0\x01");

  EXPECT_EQ(dataSet.DeleteOverlay(5), DCM_SUCCESS);
  dataSet.DeleteOverlay(0);
  EXPECT_TRUE(count() == 1 && !has(TAG_OVERLAY_ORIGIN));
  dataSet.DeleteAllOverlays();
  put(dataSet, TAG_OVERLAY_ACTIVATION_LAYER, VR_CS, "LAYER1");
  ASSERT_EQ(read(0), DCM_SUCCESS);
  EXPECT_FALSE(complete);
  EXPECT_STREQ(got.details.activationLayer, "LAYER1");
  char layer[4];
  EXPECT_EQ(dataSet.GetOverlayActivationLayer(0, layer, sizeof layer), DCM_SUCCESS);
  EXPECT_STREQ(layer, "LAY");
}

TEST_F(Overlays, TravelWithAFrameAndLeaveTheCallersPixelsAlone) {
  TestBitmap image = bitmapOf(blankPicture(4, 2, 1, 16));
  image->highBit = 11;
  TestBitmap plane = blankBitmap(2, 1, 1);
  setValues(*plane, {1, 0});
  const OverlayAttributes inPixels{
      .originX = 1, .originY = 1, .flags = OVL_BIT_PLANE | OVL_BIT_POSITION, .bitPosition = 14};
  for (const int32_t slot : {0, 3}) {
    ASSERT_EQ(geoSetOverlayBitmap(image.get(), slot, plane.get(), OVERLAY_COPY), SUCCESS);
  }
  ASSERT_EQ(geoSetOverlayAttributes(image.get(), 3, &inPixels, OVA_ORIGIN | OVA_FLAGS | OVA_BIT_POSITION), SUCCESS);
  ASSERT_EQ(insert(*image, DCM_COMPRESSION_RLE, DCM_PHOTOMETRIC_MONOCHROME2, DCM_FRAME_OVERLAYS), DCM_SUCCESS);
  EXPECT_THAT(valuesOf(*image), Each(0u));
  EXPECT_THAT(picture().samples, ElementsAre(0, 0, 0, 0, 0, 0x4000, 0, 0));

  dataSet.DeleteElement(dataSet.FindChildElement(nullptr, TAG_OVERLAY_DATA + 0x60000));
  OwnedBitmap back = decoded(0, DCM_FRAME_OVERLAYS);
  for (const int32_t slot : {0, 3}) {
    BitmapDesc shared;
    ASSERT_EQ(geoGetOverlayBitmap(back.get(), slot, &shared, sizeof shared, OVERLAY_SHARE), SUCCESS);
    EXPECT_THAT(valuesOf(shared), ElementsAre(1, 0));
  }
}

// The overlays of the data set change together with a frame that goes in, or not at all.
TEST_F(Overlays, StayAsTheyWereWhenTheirFrameFailsToGoIn) {
  const OverlayAttributes attributes = graphics(3, 2);
  ASSERT_EQ(dataSet.SetOverlayAttributes(1, &attributes, 0), DCM_SUCCESS);
  ASSERT_EQ(dataSet.SetOverlayBitmap(1, noiseBitmap(3, 2, 1, Store::mapped, 1).get(), 0), DCM_SUCCESS);
  const auto overlays = [&] {
    std::string state;
    for (const uint32_t tag : tagsOf(dataSet)) {
      if (tag >> 24 == 0x60) state += std::to_string(tag) + '=' + storedText(dataSet, tag) + ';';
    }
    return state;
  };
  const std::string before = overlays();
  TestBitmap image = bitmapOf(blankPicture(4, 2, 1, 8));
  TestBitmap plane = blankBitmap(2, 1, 1);
  setValues(*plane, {1, 0});
  ASSERT_EQ(geoSetOverlayBitmap(image.get(), 0, plane.get(), OVERLAY_COPY), SUCCESS);

  // Without a JPEG 2000 codec, the frame cannot be coded.
  EXPECT_EQ(insert(*image, DCM_COMPRESSION_J2K, DCM_PHOTOMETRIC_MONOCHROME2, DCM_FRAME_OVERLAYS), DCM_NO_PIXEL_DATA);
  EXPECT_EQ(overlays(), before);

  for (const Fault fault : {Fault::allocation, Fault::write}) {
    std::string last = overlays();
    const auto inserted = [&] {
      return insert(*image, DCM_COMPRESSION_RLE, DCM_PHOTOMETRIC_MONOCHROME2, DCM_FRAME_OVERLAYS);
    };
    failEachInTurn(fault, inserted, [&](uint16_t code) {
      EXPECT_TRUE(code == DCM_SUCCESS || overlays() == last) << code;
      last = overlays();
    });
  }
  ASSERT_EQ(read(0), DCM_SUCCESS);
  EXPECT_TRUE(group == 0 && got.details.columns == 2 && got.details.rows == 1);
  EXPECT_EQ(count(), 1u);
}

}  // namespace
}  // namespace vexo::test
