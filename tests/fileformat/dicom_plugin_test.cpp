/*
 * Saves pictures as DICOM through the file layer and checks the result by loading it again, by
 * DCMTK's tools and by a separate validator. Most tests write the one scratch file image.dcm, so
 * loadedPixels and text report on whatever was saved last. Comments set for a save belong to the
 * thread; the fixture drops the thread's state at the end of each test so that they do not reach
 * the next.
 */
#include <iterator>
#include <sstream>

#include "dicom/io/meta_header.h"
#include "fileformat/dicom_plugin/plugin.h"
#include "fileformat/metadata/file_metadata.h"
#include "fileformat/test_filter.h"
#include "kernel/base/thread_slots.h"
#include "platform/global_memory.h"
#include "support/faults.h"
#include "support/pictures.h"

namespace vexo::test {
namespace {

using testing::HasSubstr;

// Here the plug-in is the only filter, as it is in the product.
struct DicomPlugin : testing::Test {
  ~DicomPlugin() override { imgCleanupThreadSlots(TRUE); }

  // Gives a bitmap with the samples of the picture, its rows top-down. Sixteen-bit pictures are
  // marked as gray, and eight-bit ones get a palette, which a bitmap of that depth needs for its
  // colours.
  static TestBitmap bitmapOf(const Picture& picture) {
    TestBitmap bitmap = blankBitmap(picture.width, picture.height, picture.bits * picture.channels);
    if (picture.bits == 16) bitmap->colorOrder = PIXORDER_GRAY;
    if (bitmap->bitsPerPixel == 8) imgGetFixedPaletteColors(bitmap->palette, 0);
    setPixels(*bitmap, toDibRows(picture, RowOrder::topDown));
    return bitmap;
  }

  Bytes loadedPixels() const {
    OwnedBitmap loaded;
    EXPECT_EQ(fmtLoadFileSimple(file, loaded.get(), kDesc, 0, LOADORDER_BGR_OR_GRAY, nullptr, nullptr), SUCCESS);
    // After a failed load there are no pixels to read. The empty result then fails the caller's
    // comparison.
    return isAllocated(loaded.get()) ? pixelsOf(*loaded) : Bytes();
  }

  // room is what the call is told about the buffer, so it may be less than 80 but not more. The
  // text is taken by the returned length, and a negative length is an error code.
  std::string text(uint32_t index, uint32_t room = 80) const {
    char buffer[80];
    const int32_t length = fmtReadFileComment(file, index, reinterpret_cast<uint8_t*>(buffer), room, nullptr);
    return length < 0 ? "failed" : std::string(buffer, length);
  }

  ScratchDir dir;
  const std::string path = dir.path("image.dcm");
  const char* const file = path.c_str();
  FileInfo info;
};

TEST_F(DicomPlugin, OtherFormatsHaveNoFilter) {
  dir.writeText("image.dcm", "BM" + std::string(200, '\1'));
  TestBitmap bitmap = noiseBitmap(4, 4, 24);
  OwnedBitmap loaded;
  EXPECT_EQ(fmtGetFileInfo(file, &info, sizeof info, 0, nullptr), ERR_INVALID_FORMAT);
  EXPECT_EQ(fmtLoadFileSimple(file, loaded.get(), kDesc, 0, PIXORDER_BGR, nullptr, nullptr), ERR_INVALID_FORMAT);
  EXPECT_EQ(fmtSaveBitmap(file, bitmap.get(), FMT_BMP, 0, 0, nullptr), ERR_UNSUPPORTED_FORMAT);
}

TEST_F(DicomPlugin, AnIndependentReaderAndTheLoadGetTheSavedPixels) {
  const struct {
    int channels, bits;
    int32_t format;
    const char* compression;
  } kCases[] = {{1, 8, FMT_DICOM_GRAY, "None"},
                {1, 16, FMT_DICOM_GRAY, "None"},
                {3, 8, FMT_DICOM_COLOR, "None"},
                {1, 16, FMT_DICOM_RLE_GRAY, "Run Length"},
                {3, 8, FMT_DICOM_JPEG_COLOR, "JPEG Lossless"}};
  for (const auto& each : kCases) {
    // The format alone would not tell the cases apart, as FMT_DICOM_GRAY occurs with 8 and with 16
    // bits.
    SCOPED_TRACE(each.format * 100 + each.bits);
    const Picture picture = noisePicture(13, 7, each.channels, each.bits);
    TestBitmap bitmap = bitmapOf(picture);
    ASSERT_EQ(fmtSaveBitmap(file, bitmap.get(), each.format, 0, 0, nullptr), SUCCESS);
    dir.run(std::string("dcmj2pnm +opn ") + std::to_string(each.bits) + " image.dcm ascii.pnm");
    std::istringstream ascii(dir.readText("ascii.pnm"));
    std::vector<std::string> words(std::istream_iterator<std::string>(ascii), {});
    // A plain-text PNM starts with four words, the type, width, height and highest value, and then
    // has one word for each sample: 4 + 13 x 7 x 3 = 277 for the colour cases.
    ASSERT_EQ(words.size(), 4 + picture.samples.size());
    for (size_t i = 0; i < picture.samples.size(); ++i) ASSERT_EQ(std::stoi(words[4 + i]), picture.samples[i]);

    EXPECT_EQ(loadedPixels(), pixelsOf(*bitmap));
    ASSERT_EQ(fmtGetFileInfo(file, &info, sizeof info, 0, nullptr), SUCCESS);
    EXPECT_EQ(info.format, each.format);
    EXPECT_STREQ(info.compression, each.compression);
  }
}

TEST_F(DicomPlugin, SignedSamplesPassUnchanged) {
  TestBitmap bitmap = bitmapOf(noisePicture(6, 5, 1, 16));
  // The flag changes only how the same bits are read, so both the bytes and the flag must survive
  // the round trip.
  bitmap->flags |= BMF_SIGNED;
  ASSERT_EQ(fmtSaveBitmap(file, bitmap.get(), FMT_DICOM_GRAY, 0, 0, nullptr), SUCCESS);
  OwnedBitmap loaded;
  ASSERT_EQ(fmtLoadFileSimple(file, loaded.get(), kDesc, 0, LOADORDER_BGR_OR_GRAY, nullptr, nullptr), SUCCESS);
  EXPECT_EQ(pixelsOf(*loaded), pixelsOf(*bitmap));
  EXPECT_TRUE(loaded->flags & BMF_SIGNED);
}

TEST_F(DicomPlugin, TheFramesOfARecordingAreItsPages) {
  const Picture frames[] = {noisePicture(8, 4, 1, 8, 1), noisePicture(8, 4, 1, 8, 2), noisePicture(8, 4, 1, 8, 3)};
  // The file layer writes the first frame alone. The data set below then adds the other two to its
  // pixel data and saves the file again.
  ASSERT_EQ(fmtSaveBitmap(file, bitmapOf(frames[0]).get(), FMT_DICOM_GRAY, 0, 0, nullptr), SUCCESS);
  {
    CDicomDataSet recording;
    ASSERT_EQ(recording.LoadDS(file, 0), DCM_SUCCESS);
    DicomElement* pixelData = recording.FindChildElement(nullptr, TAG_PIXEL_DATA);
    for (const int i : {1, 2}) recording.AddNativeFrame(pixelData, toDibRows(frames[i], RowOrder::topDown));
    ASSERT_EQ(recording.SaveDS(file, 0), DCM_SUCCESS);
  }
  // Page 0 means the first page, and a page past the end gives the last one: 7 is answered with 3.
  for (const auto& [asked, given] : {std::pair{0, 1}, {1, 1}, {2, 2}, {3, 3}, {7, 3}}) {
    const LoadOptions options{.page = asked};
    ASSERT_EQ(fmtGetFileInfo(file, &info, sizeof info, 0, &options), SUCCESS);
    EXPECT_EQ(std::pair(info.page, info.pageCount), std::pair(given, 3));
  }
  BitmapList list = nullptr;
  ASSERT_EQ(fmtLoadFileToList(file, &list, 0, PIXORDER_BGR, nullptr, nullptr), SUCCESS);
  BitmapDesc page;
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(imgGetBitmapListItem(list, i, &page, kDesc), SUCCESS);
    EXPECT_EQ(pixelsOf(page), toDibRows(frames[i], RowOrder::topDown));
  }
  EXPECT_NE(imgGetBitmapListItem(list, 3, &page, kDesc), SUCCESS);
  EXPECT_EQ(fmtSaveBitmapList(file, list, FMT_DICOM_GRAY, 0, 0, nullptr), ERR_UNSUPPORTED_FORMAT);
  imgDestroyBitmapList(list);
}

TEST_F(DicomPlugin, TextsComeFromTheThreadsCommentsOrTheDefaults) {
  TestBitmap bitmap = bitmapOf(noisePicture(4, 4, 1));
  // The series number is stored as a number, so "+04" comes back as "4".
  fmtSetComment(DCM_TEXT_SERIES_NUMBER, reinterpret_cast<const uint8_t*>("+04"), 4);
  ASSERT_EQ(fmtSaveBitmap(file, bitmap.get(), FMT_DICOM_GRAY, 0, 0, nullptr), SUCCESS);
  EXPECT_EQ(text(DCM_TEXT_SERIES_NUMBER), "4");
  EXPECT_EQ(text(DCM_TEXT_PATIENT_NAME), "John^Doe");
  // Room for five characters holds four digits and the terminating zero, so the date is cut after
  // the year.
  EXPECT_EQ(text(DCM_TEXT_PATIENT_BIRTH_DATE, 5), "1997");
  // The indices just outside the known texts give an empty text and not an error.
  EXPECT_EQ(text(DCM_TEXT_PATIENT_NAME - 1) + text(DCM_TEXT_ACCESSION_NUMBER + 1), "");
  const std::string study = text(DCM_TEXT_STUDY_UID);
  EXPECT_EQ(text(DCM_TEXT_SERIES_UID), study + ".1");
  const std::string report = dir.tryRun("dciodvfy image.dcm; dcmdump +L image.dcm").output;
  EXPECT_THAT(report, testing::Not(HasSubstr("Error")));
  // The identifiers are nested: the series adds ".1" to the study and the instance another ".1".
  EXPECT_THAT(report, HasSubstr("(0002,0003) UI [" + study + ".1.1]"));

  ASSERT_EQ(fmtSaveBitmap(file, bitmap.get(), FMT_DICOM_GRAY, 0, 0, nullptr), SUCCESS);
  // No study identifier was set, so each save makes a new one.
  EXPECT_NE(text(DCM_TEXT_STUDY_UID), study);
}

TEST_F(DicomPlugin, RowsFromACallbackGoToMemoryAndBack) {
  TestBitmap bitmap = noiseBitmap(9, 5, 24);
  BitmapDesc description;
  // Copies the description without the pixels; the save has to get every row from the callback.
  geoCloneBitmapDesc(&description, bitmap.get(), kDesc, 9, 5, 24, 0);
  const SaveRowCallback supply = [](BitmapDesc*, uint8_t* row, uint32_t y, uint32_t, UserData from) WINAPI {
    const auto& source = *reinterpret_cast<BitmapDesc*>(from);
    std::copy_n(source.data + y * source.bytesPerLine, source.bytesPerLine, row);
    return SUCCESS;
  };
  HGLOBAL block = nullptr;
  uint32_t size = 0;
  const auto from = reinterpret_cast<UserData>(bitmap.get());
  ASSERT_EQ(fmtSaveFileToGlobal(&block, &description, FMT_DICOM_COLOR, 0, 0, 0, supply, from, &size, nullptr), SUCCESS);
  // Releases the block at the end of the test. The loads and the comment below all read from it
  // through data.
  const platform::MovableBlock owner(block);
  const void* data = platform::lockMovable(block);

  OwnedBitmap loaded;
  ASSERT_EQ(fmtLoadFromMemory(data, loaded.get(), kDesc, 0, PIXORDER_BGR, size, nullptr, nullptr), SUCCESS);
  EXPECT_EQ(pixelsOf(*loaded), pixelsOf(*bitmap));
  char modality[8];
  const int32_t length = fmtReadMemoryComment(data, DCM_TEXT_MODALITY, reinterpret_cast<uint8_t*>(modality),
                                              sizeof modality, size, nullptr);
  EXPECT_EQ(std::string(modality, std::max(length, 0)), "OT");
  // Refuses the first row it is given, and its code must come back from the load unchanged.
  const RowCallback refuse = [](FileInfo*, BitmapDesc*, uint8_t*, uint32_t, int32_t, int32_t, UserData)
                                 WINAPI { return kFilterFailure; };
  BitmapDesc unused;
  EXPECT_EQ(fmtLoadFromMemoryEx(data, &unused, kDesc, 0, PIXORDER_BGR, 0, refuse, 0, size, nullptr, nullptr),
            kFilterFailure);
}

TEST_F(DicomPlugin, NoFailedWritePassesForASave) {
  TestBitmap bitmap = noiseBitmap(9, 5, 24);
  const auto save = [&](const char* name) { return fmtSaveBitmap(name, bitmap.get(), FMT_DICOM_COLOR, 0, 0, nullptr); };
  EXPECT_EQ(save(dir.path("missing/image.dcm").c_str()), ERR_FILE_OPEN);
  const int runs = failEachInTurn(
      Fault::fullDisk, [&] { return save(file); }, [](int32_t code) { EXPECT_LT(code, 0); });
  // Zero runs would mean that no write was ever made to fail, and the check above would have
  // proved nothing.
  EXPECT_GT(runs, 0);
}

}  // namespace
}  // namespace vexo::test
