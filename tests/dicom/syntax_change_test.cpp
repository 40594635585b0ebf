/*
 * Moves a data set with pixel data from one transfer syntax to another and checks what must
 * survive, what must be relabelled and what must be refused. The fixture holds the data set and
 * the scratch directory; tests insert frames, change the syntax and compare decoded pictures or
 * the saved text. Decoding by separate command line tools keeps an error shared by the library's
 * encoder and decoder from passing unnoticed. Comparing the saved text before and after covers the
 * attributes as well as the pixels.
 */
#include <gmock/gmock.h>

#include "bitmap_fixtures.h"
#include "dicom/bitmaps/pixel_module.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using SyntaxChange = ImageTest;

TEST_F(SyntaxChange, KeepsThePixelsAndTheirAttributes) {
  // Each step starts from the result of the one before, so the route also covers going from one
  // compressed form straight to another. The second member is the command that decodes that step.
  const std::pair<const char*, const char*> route[] = {{UID_EXPLICIT_BIG_ENDIAN, "dcmconv +te"},
                                                       {UID_RLE_LOSSLESS, "dcmdrle"},
                                                       {UID_JPEG_LOSSLESS, "dcmdjpeg"},
                                                       {UID_IMPLICIT_LITTLE_ENDIAN, "dcmconv +te"}};
  for (const auto& [channels, bits] : {std::pair(3, 8), {1, 16}}) {
    startOver();
    const std::vector frames{noisePicture(7, 5, channels, bits, 1), noisePicture(7, 5, channels, bits, 2)};
    for (const Picture& frame : frames) ASSERT_EQ(insert(frame, DCM_COMPRESSION_NONE), DCM_SUCCESS);
    // A value of 16-bit words outside the pixel data, with one word for each frame. The big endian
    // step has to swap it too.
    put(dataSet, TAG_SLICE_VECTOR, VR_US, word(1) + word(2));
    // Signed samples, inverted grey and an offset are meanings that the codecs do not carry, so
    // they must come through as attributes.
    if (channels == 1) {
      setWord(dataSet, TAG_PIXEL_REPRESENTATION, 1);
      dataSet.SetAttributeText(nullptr, TAG_PHOTOMETRIC_INTERPRETATION, "MONOCHROME1");
      put(dataSet, TAG_RESCALE_INTERCEPT, VR_DS, "-1024 ");
    }
    const std::string before = savedText(dataSet);
    for (const auto& [uid, decoder] : route) {
      SCOPED_TRACE(uid);
      ASSERT_EQ(dataSet.ChangeTransferSyntax(uid, 0), DCM_SUCCESS);
      EXPECT_TRUE(decodedBy(decoder, frames[0], 2) == frames);
      EXPECT_THAT(dir.readText("in"), testing::HasSubstr(uid));
    }
    ASSERT_EQ(dataSet.ChangeTransferSyntax(UID_EXPLICIT_LITTLE_ENDIAN, 0), DCM_SUCCESS);
    // The way back to the first syntax must restore the same text, which proves that no step lost
    // or added an attribute.
    EXPECT_TRUE(savedText(dataSet) == before);
  }
}

TEST_F(SyntaxChange, RelabelsWhatNoLongerHolds) {
  const Picture photo = photoPicture(16, 8, 3);
  ASSERT_EQ(insert(photo, DCM_COMPRESSION_JPEG), DCM_SUCCESS);
  ASSERT_EQ(dataSet.DecompressPixelData(TRUE), DCM_SUCCESS);
  EXPECT_EQ(shown(TAG_PHOTOMETRIC_INTERPRETATION), "RGB");
  // JPEG is lossy, so likeness is measured instead of equality.
  EXPECT_GT(psnr(picture(), photo), 40);

  // Only the label changes, not the bytes. The same data now reads as three colour planes, and
  // that reading is the reference for the RLE frames.
  setWord(dataSet, TAG_PLANAR_CONFIGURATION, 1);
  const Picture planar = picture();
  ASSERT_EQ(dataSet.CompressPixelData(DCM_COMPRESSION_RLE, 0, TRUE), DCM_SUCCESS);
  EXPECT_TRUE(decodedBy("dcmdrle", planar)[0] == planar);

  startOver();
  TestBitmap indexed = noiseBitmap(5, 3, 8);
  ASSERT_EQ(insert(*indexed, DCM_COMPRESSION_NONE, DCM_PHOTOMETRIC_PALETTE_COLOR), DCM_SUCCESS);
  // RLE keeps the palette indexes as they are, whereas the lossless JPEG step below turns them
  // into RGB and drops the palette.
  ASSERT_EQ(dataSet.ChangeTransferSyntax(UID_RLE_LOSSLESS, 0), DCM_SUCCESS);
  EXPECT_EQ(valuesOf(*decoded()), valuesOf(*indexed));
  ASSERT_EQ(dataSet.ChangeTransferSyntax(UID_JPEG_LOSSLESS_FIRST_ORDER, 0), DCM_SUCCESS);
  EXPECT_EQ(shown(TAG_PHOTOMETRIC_INTERPRETATION), "RGB");
  EXPECT_FALSE(has(TAG_RED_PALETTE_DATA));
  // Channel 1 is green: the first pixel must have the green of the palette entry that its index
  // chose.
  EXPECT_EQ(picture().at(0, 0, 1), indexed->palette[valuesOf(*indexed)[0]].rgbGreen);
}

TEST_F(SyntaxChange, TakesTwelveBitsToExtendedJpegAndRefusesWhatCannotBeHeld) {
  EXPECT_EQ(dataSet.ChangeTransferSyntax(UID_RLE_LOSSLESS, 0), DCM_BAD_PARAMETER);
  Picture photo = photoPicture(16, 8, 1, 12);
  // The samples have 12 significant bits but are inserted as 16-bit ones, so the attributes claim
  // more than extended JPEG can hold.
  photo.bits = 16;
  ASSERT_EQ(insert(photo, DCM_COMPRESSION_NONE), DCM_SUCCESS);
  const std::string before = savedText(dataSet);
  for (const char* uid : {UID_JPEG_LS_LOSSLESS, UID_JPEG_BASELINE, UID_JPEG_EXTENDED}) {
    EXPECT_EQ(dataSet.ChangeTransferSyntax(uid, 2), DCM_BAD_PARAMETER) << uid;
  }
  EXPECT_EQ(dataSet.ChangeTransferSyntax(UID_J2K_LOSSLESS, 0), DCM_NO_PIXEL_DATA);
  EXPECT_TRUE(savedText(dataSet) == before);

  // Declaring 12 stored bits, with the high bit at 11, is what makes the same pixels acceptable to
  // extended JPEG.
  setWord(dataSet, TAG_BITS_STORED, 12);
  setWord(dataSet, TAG_HIGH_BIT, 11);
  dataSet.SetAttributeText(nullptr, TAG_PHOTOMETRIC_INTERPRETATION, "MONOCHROME1");
  ASSERT_EQ(dataSet.ChangeTransferSyntax(UID_JPEG_EXTENDED, 2), DCM_SUCCESS);
  EXPECT_LT(maxDifference(decodedBy("dcmdjpeg", photo)[0], photo), 64);
  EXPECT_EQ(shown(TAG_PHOTOMETRIC_INTERPRETATION), "MONOCHROME1");
}

TEST_F(SyntaxChange, ThatFailsKeepsTheOldFrames) {
  for (const uint32_t seed : {1, 2}) {
    ASSERT_EQ(insert(photoPicture(9, 7, 3, 8, seed), DCM_COMPRESSION_RLE), DCM_SUCCESS);
  }
  const std::string before = savedText(dataSet);
  const auto change = [&] { return dataSet.ChangeTransferSyntax(UID_IMPLICIT_LITTLE_ENDIAN, 0); };
  // The disk is made to fail at one point after another. After each failure both frames and all
  // attributes must be as before.
  const int struck = failEachInTurn(Fault::fullDisk, change, [&](uint16_t code) {
    EXPECT_EQ(code, DCM_WRITE_FAILED);
    EXPECT_TRUE(savedText(dataSet) == before);
  });
  // Guards against a loop that hardly struck at all, in which case the checks above would prove
  // little.
  EXPECT_GT(struck, 2);

  DicomElement* icon = addItem(dataSet, put(dataSet, TAG_ICON_IMAGE_SEQUENCE, VR_SQ, ""));
  // These bytes are no coded image, so the icon cannot be converted and the whole change fails,
  // although the main frames are sound.
  dataSet.AddEncapsulatedFrame(put(dataSet, TAG_PIXEL_DATA, VR_OB, "", icon), bytesOf("coded icon"));
  EXPECT_EQ(dataSet.ChangeTransferSyntax(UID_RLE_LOSSLESS, 0), DCM_IMAGE_CONVERSION_FAILED);
}

TEST_F(SyntaxChange, BackupRestoresOnlyWhatIsStillThere) {
  CDicomPixelModuleBackup backup;
  // Nothing has been saved yet, so there is nothing to restore.
  EXPECT_EQ(backup.Restore(dataSet), DCM_BAD_PARAMETER);
  ASSERT_EQ(insert(photoPicture(4, 3, 3), DCM_COMPRESSION_NONE), DCM_SUCCESS);
  ASSERT_EQ(backup.Save(dataSet), DCM_SUCCESS);
  setWord(dataSet, TAG_BITS_STORED, 5);
  setWord(dataSet, TAG_ROWS, 1);
  dataSet.DeleteElement(dataSet.FindChildElement(nullptr, TAG_PLANAR_CONFIGURATION));
  EXPECT_EQ(backup.Restore(dataSet), DCM_SUCCESS);
  // Bits stored returns from 5 to 8, but the row count is not among the restored values and stays
  // 1. A deleted element is not created again.
  EXPECT_EQ(shown(TAG_BITS_STORED) + ' ' + shown(TAG_ROWS), "8 1");
  EXPECT_FALSE(has(TAG_PLANAR_CONFIGURATION));
}

}  // namespace
}  // namespace vexo::test
