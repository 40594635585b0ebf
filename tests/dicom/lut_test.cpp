#include <gmock/gmock.h>

#include <numeric>

#include "bitmap_fixtures.h"
#include "dicom/flat/images.h"
#include "dicom/lut/window_lut.h"
#include "kernel/palette/color_value.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using namespace testing;
using namespace std::string_literals;
using Words = std::vector<uint16_t>;

using Luts = ImageTest;

Words ramp(size_t count, uint16_t first = 0) {
  Words words(count);
  std::iota(words.begin(), words.end(), first);
  return words;
}

TEST_F(Luts, ModalityIsARescaleOrASequence) {
  DicomModalityLut lut;
  EXPECT_EQ(dataSet.GetModalityLut(&lut, sizeof lut), DCM_NO_MODALITY_LUT);
  EXPECT_EQ(dataSet.GetModalityLut(&lut, 4), DCM_BAD_STRUCT_SIZE);
  EXPECT_EQ(dataSet.SetModalityLut(&lut, nullptr, 0), DCM_BAD_PARAMETER);
  put(dataSet, TAG_RESCALE_INTERCEPT, VR_DS, "-5");
  EXPECT_EQ(shown(TAG_RESCALE_INTERCEPT), "-5.000000");
  ASSERT_EQ(dataSet.GetModalityLut(&lut, sizeof lut), DCM_SUCCESS);
  EXPECT_TRUE(lut.hasRescale && lut.intercept == 0 && lut.slope == 1);
  lut.intercept = -1024;
  ASSERT_EQ(dataSet.SetModalityLut(&lut, nullptr, 0), DCM_SUCCESS);
  EXPECT_EQ(shown(TAG_RESCALE_INTERCEPT), "-1024.000000");

  for (const uint32_t entries : {32768, 65536}) {
    const Words data = ramp(entries, 7);
    const DicomModalityLut table{.hasLut = 1, .descriptor = {16, entries, 3, 16}, .lutType = "HU"};
    ASSERT_EQ(dataSet.SetModalityLut(&table, data.data(), entries), DCM_SUCCESS);
    EXPECT_FALSE(has(TAG_RESCALE_INTERCEPT));
    save("in");
    EXPECT_THAT(dir.run("dcmdump in"), AllOf(HasSubstr("(0028,3006) OW 0007\\0008"),
                                             HasSubstr(" " + std::to_string(entries % 65536) + "\\3\\16")));
    load("in");
    Words back(entries);
    EXPECT_EQ(dataSet.GetModalityLutData(back.data(), entries - 1), DCM_BAD_PARAMETER);
    EXPECT_EQ(dataSet.GetModalityLutData(back.data(), entries), DCM_SUCCESS);
    EXPECT_TRUE(back == data);
  }
}

TEST_F(Luts, WindowsAreAppendedWithoutGaps) {
  DicomWindow window{.center = 40, .width = 400, .explanation = "SOFT"};
  ASSERT_EQ(dataSet.SetWindow(0, &window), DCM_SUCCESS);
  window.center = -600.5;
  ASSERT_EQ(dataSet.SetWindow(3, &window), DCM_SUCCESS);
  window.center = 50;
  ASSERT_EQ(dataSet.SetWindow(0, &window), DCM_SUCCESS);
  EXPECT_EQ(shown(TAG_WINDOW_CENTER), "50.000000\\-600.500000");
  EXPECT_EQ(dataSet.GetWindow(2, &window, sizeof window), DCM_BAD_PARAMETER);
  ASSERT_EQ(dataSet.GetWindow(1, &window, sizeof window), DCM_SUCCESS);
  EXPECT_TRUE(window.center == -600.5 && window.width == 400 && window.explanation == "SOFT"s);
  dataSet.DeleteWindow();
  uint32_t count = 9;
  dataSet.GetWindowCount(&count);
  EXPECT_EQ(count, 0u);
}

TEST_F(Luts, VoiItemsGoFirstAndNeverStayHalfMade) {
  setWord(dataSet, TAG_PIXEL_REPRESENTATION, 1);
  const Words data = ramp(11, 0x105);
  DicomVoiLut lut{.descriptor = {16, 11, -4096, 8}, .explanation = "THE OLDER ONE"};
  const int struck = failEachInTurn(
      Fault::write, [&] { return dataSet.SetVoiLut(0, &lut, data.data(), 11); },
      [&](uint16_t code) { EXPECT_TRUE(code == DCM_WRITE_FAILED && !has(TAG_VOI_LUT_SEQUENCE)); });
  EXPECT_EQ(struck, 2);
  const DicomVoiLut newer{.descriptor = {16, 11, 0, 16}};
  ASSERT_EQ(dataSet.SetVoiLut(5, &newer, data.data(), 11), DCM_SUCCESS);
  ASSERT_EQ(dataSet.SetVoiLut(0, &newer, data.data() + 1, 10), DCM_SUCCESS);
  uint32_t count = 0;
  dataSet.GetVoiLutCount(&count);
  EXPECT_EQ(count, 2u);

  ASSERT_EQ(dataSet.GetVoiLut(1, &lut, sizeof lut), DCM_SUCCESS);
  EXPECT_EQ(lut.descriptor.firstMapped, -4096);
  Words few(3);
  EXPECT_EQ(dataSet.GetVoiLutData(1, few.data(), 3), DCM_SUCCESS);
  EXPECT_THAT(few, ElementsAre(5, 6, 7));
  EXPECT_EQ(dataSet.GetVoiLutData(0, few.data(), 3), DCM_SUCCESS);
  EXPECT_THAT(few, ElementsAre(0x106, 0x107, 0x108));

  setWord(dataSet, TAG_BITS_STORED, 12);
  const DicomModalityLut neverNegative{.hasRescale = 1, .intercept = 2048};
  dataSet.SetModalityLut(&neverNegative, nullptr, 0);
  dataSet.GetVoiLut(1, &lut, sizeof lut);
  EXPECT_EQ(lut.descriptor.firstMapped, 0xF000);
  EXPECT_EQ(dataSet.SetVoiLut(1, &lut, data.data(), 11), DCM_BAD_PARAMETER);
}

TEST_F(Luts, SegmentedPalettesExpandAsAnotherReaderHasIt) {
  Picture indices = blankPicture(8, 1, 1);
  indices.samples = ramp(8);
  ASSERT_EQ(insert(indices, DCM_COMPRESSION_NONE), DCM_SUCCESS);
  dataSet.SetAttributeText(nullptr, TAG_PHOTOMETRIC_INTERPRETATION, "PALETTE COLOR");
  DicomPaletteLut lut{.descriptors = {{16, 8, 0, 16}, {16, 8, 0, 16}, {16, 8, 0, 16}}};
  ASSERT_EQ(dataSet.SetPaletteLut(&lut), DCM_SUCCESS);
  Words ours(8);
  EXPECT_EQ(dataSet.GetPaletteLutData(ours.data(), 8, DCM_PALETTE_RED), DCM_NO_PALETTE_LUT_DATA);
  std::string expanded;
  for (uint32_t colour = 0; colour < 3; ++colour) {
    // More words than the table has entries.
    put(dataSet, TAG_SEGMENTED_RED_PALETTE_DATA + colour, VR_OW,
        word(0) + word(2) + word(colour << 8) + word(0x1000) + word(1) + word(4) + word(0x9000) + word(0) + word(2) +
            word(7) + word(0xFF00));
    ASSERT_EQ(dataSet.GetPaletteLutData(ours.data(), 8, colour), DCM_SUCCESS);
    for (const uint16_t entry : ours) expanded += std::to_string(entry) + ' ';
  }
  save("in");
  EXPECT_EQ(dir.runPython(R"(
import pydicom
from pydicom.pixel_data_handlers.util import apply_color_lut
ds = pydicom.dcmread('in')
print(*apply_color_lut(ds.pixel_array, ds)[0].T.flatten(), '', end=''))"),
            expanded);
  EXPECT_TRUE(sameColor(decoded()->palette[3], grayQuad(0x50)));

  for (DicomLutDescriptor& descriptor : lut.descriptors) descriptor.bits = 8;
  ASSERT_EQ(dataSet.SetPaletteLut(&lut), DCM_SUCCESS);
  EXPECT_EQ(dataSet.GetPaletteLutData(ours.data(), 8, DCM_PALETTE_RED), DCM_UNSUPPORTED_TYPE);
  for (uint32_t colour = 0; colour < 3; ++colour) {
    ASSERT_EQ(dataSet.SetPaletteLutData(ramp(9, 10 * colour).data(), 9, colour), DCM_SUCCESS);
  }
  EXPECT_EQ(storedText(dataSet, TAG_RED_PALETTE_DATA), "\0\1\2\3\4\5\6\7"s);
  EXPECT_TRUE(sameColor(decoded()->palette[200], rgbQuad(7, 17, 27)));
}

TEST_F(Luts, ColourADecodedFrameAsAnotherProgramShowsIt) {
  const auto expectShownAlike = [&](const char* options) {
    save("in");
    dir.run("dcm2pnm "s + options + " in out");
    const OwnedBitmap bitmap = decoded(0, DCM_FRAME_MODALITY_LUT | DCM_FRAME_VOI_LUT);
    Picture levels = pictureOf(*bitmap);
    levels.bits = 8;
    for (uint16_t& sample : levels.samples) {
      sample = (isPaletted(*bitmap) ? bitmap->palette : bitmap->lut)[sample].rgbRed;
    }
    EXPECT_LE(maxDifference(levels, fromPnm(dir.read("out"))), 1) << options;
  };
  ASSERT_EQ(insert(noisePicture(16, 16, 1, 16), DCM_COMPRESSION_NONE), DCM_SUCCESS);
  setWord(dataSet, TAG_PIXEL_REPRESENTATION, 1);
  const DicomModalityLut rescale{.hasRescale = 1, .intercept = -100, .slope = 0.5};
  const DicomWindow window{.center = 1000, .width = 20000};
  dataSet.SetModalityLut(&rescale, nullptr, 0);
  dataSet.SetWindow(0, &window);
  expectShownAlike("+Wi 1");

  startOver();
  ASSERT_EQ(insert(*bitmapOf(noisePicture(16, 16, 1)), DCM_COMPRESSION_NONE, DCM_PHOTOMETRIC_MONOCHROME1), DCM_SUCCESS);
  const DicomModalityLut modality{.hasLut = 1, .descriptor = {16, 200, 20, 16}};
  const DicomVoiLut voi{.descriptor = {16, 180, 1010, 8}};
  dataSet.SetModalityLut(&modality, ramp(200, 1000).data(), 200);
  dataSet.SetVoiLut(0, &voi, ramp(180, 50).data(), 180);
  expectShownAlike("+Wl 1");
}

TEST_F(Luts, OfABitmapAreStoredThroughTheConversionSlots) {
  TestBitmap bitmap = bitmapOf(blankPicture(2, 2, 1, 16));
  bitmap->highBit = 9;
  bitmap->flags |= BMF_SIGNED;
  bitmap->minValue = -500;
  bitmap->maxValue = 500;
  const auto store = [&] {
    return insert(*bitmap, DCM_COMPRESSION_NONE, DCM_PHOTOMETRIC_MONOCHROME2, DCM_FRAME_STORE_LUT);
  };
  EXPECT_EQ(store(), DCM_DECODER_MISSING);
  EXPECT_FALSE(has(TAG_PIXEL_DATA));
  DicomCodecSlots& slots = dataSet.CodecSlots();
  slots.monochromeConversion = [](const RGBQUAD*, uint32_t, double*, double*) WINAPI { return ERR_INVALID_PARAMETER; };
  ASSERT_EQ(store(), DCM_SUCCESS);
  EXPECT_EQ(shown(TAG_WINDOW_WIDTH) + ' ' + shown(TAG_SMALLEST_IMAGE_PIXEL_VALUE), "1000.000000 -500");

  ASSERT_EQ(imgApplyWindowLut(bitmap.get(), 0, 4, TRUE), SUCCESS);
  EXPECT_TRUE(bitmap->minValue == -2 && bitmap->maxValue == 2 && bitmap->lutEntries == 1024);
  slots.paletteConversion = [](const RGBQUAD*, uint32_t, uint32_t signedness, int32_t* first, uint32_t* count) WINAPI {
    *first = signedness == DCM_LUT_SIGNED ? -3 : 0;
    *count = 7;
    return SUCCESS;
  };
  ASSERT_EQ(dataSet.ConvertLutToPalette(nullptr, bitmap.get()), DCM_SUCCESS);
  Words table(7);
  EXPECT_EQ(dataSet.GetVoiLutData(0, table.data(), 7), DCM_SUCCESS);
  EXPECT_THAT(table, ElementsAre(255, 255, 192, 128, 64, 0, 0));
  EXPECT_FALSE(has(TAG_WINDOW_CENTER));

  ASSERT_EQ(imgApplyWindowLut(bitmap.get(), 400, 10, FALSE), SUCCESS);
  EXPECT_EQ(bitmap->lut[1].rgbRed, 191);
  bitmap->maxValue = bitmap->minValue;
  EXPECT_EQ(imgApplyWindowLut(bitmap.get(), 0, 4, FALSE), ERR_INVALID_PARAMETER);
}

TEST_F(Luts, EachDeletionTakesItsListAndNoMore) {
  const std::vector<uint32_t> palette = {TAG_RED_PALETTE_DESCRIPTOR,      TAG_GREEN_PALETTE_DESCRIPTOR,
                                         TAG_BLUE_PALETTE_DESCRIPTOR,     TAG_PALETTE_UID,
                                         TAG_SEGMENTED_RED_PALETTE_DATA,  TAG_SEGMENTED_GREEN_PALETTE_DATA,
                                         TAG_SEGMENTED_BLUE_PALETTE_DATA, TAG_RED_PALETTE_DATA,
                                         TAG_GREEN_PALETTE_DATA,          TAG_BLUE_PALETTE_DATA};
  const std::vector<uint32_t> presentation = {TAG_RESCALE_INTERCEPT,     TAG_RESCALE_SLOPE, TAG_RESCALE_TYPE,
                                              TAG_MODALITY_LUT_SEQUENCE, TAG_WINDOW_CENTER, TAG_WINDOW_WIDTH};
  const std::vector<uint32_t> untouched = {TAG_PHOTOMETRIC_INTERPRETATION, TAG_WINDOW_CENTER_WIDTH_EXPLANATION,
                                           TAG_VOI_LUT_SEQUENCE};
  for (const auto* tags : {&palette, &presentation, &untouched}) {
    for (const uint32_t tag : *tags) dataSet.FindOrInsertElement(nullptr, tag);
  }
  const auto present = [&](const std::vector<uint32_t>& tags) {
    std::string marks;
    for (const uint32_t tag : tags) marks += has(tag) ? '1' : '0';
    return marks;
  };
  EXPECT_EQ(dcmDeletePaletteLut(&dataSet), DCM_SUCCESS);
  EXPECT_EQ(present(palette) + ' ' + present(presentation) + ' ' + present(untouched), "0000000000 111111 111");
  for (const uint32_t tag : palette) dataSet.FindOrInsertElement(nullptr, tag);
  EXPECT_EQ(dcmDeletePresentationAttributes(&dataSet), DCM_SUCCESS);
  EXPECT_EQ(present(palette) + ' ' + present(presentation) + ' ' + present(untouched), "0000000000 000000 111");
  EXPECT_EQ(dcmDeleteVoiLut(&dataSet), DCM_SUCCESS);
  EXPECT_EQ(present(untouched), "110");
  EXPECT_EQ(dcmDeleteWindow(&dataSet), DCM_SUCCESS);
  EXPECT_EQ(present(untouched), "100");
}

}  // namespace
}  // namespace vexo::test
