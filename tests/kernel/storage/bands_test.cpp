/*
 * Exercises bitmaps whose rows are held in compressed bands of 16, through a codec from the test
 * support that counts its calls and can be told to fail. One band at a time is worked on, and
 * moving to another compresses the first if it was changed. The tests compare pixels with a plain
 * byte array and watch the data size, the band count and the codec's counters. All of them share
 * the global bandCodec, which the fixture resets before and after each test.
 */
#include "kernel/storage/bands.h"

#include <gmock/gmock.h>

#include "kernel/pixels/pixel.h"
#include "kernel/pixels/rows.h"
#include "kernel/storage/buffer_codecs.h"
#include "kernel/storage_fixture.h"
#include "support/band_codec.h"

namespace vexo::test {
namespace {

class Bands : public StorageTest {
 protected:
  Bands() { bandCodec = {}; }
  ~Bands() override {
    bandCodec = {};
    // The bitmaps are locals of the test body and are gone by now, so a codec still bound here
    // means a bitmap did not release it.
    EXPECT_EQ(boundBufferCodec(BUFFER_CODEC_CMP).load, nullptr);
  }
};

TEST_F(Bands, OnlyChangedBandsAreCompressed) {
  auto bitmap = blankBitmap(4, 17, 24, Store::bands);
  // Rows 0 to 15 form the first band and row 16 alone the second.
  EXPECT_EQ(bandCount(*bitmap), 2u);
  EXPECT_EQ(pixelsOf(*bitmap), Bytes(17 * 12));
  EXPECT_EQ(bitmap->dataSize, 0u);
  ASSERT_EQ(imgSetPixelColor(bitmap.get(), 0, 1, 0x010203), SUCCESS);
  // Reading row 16 leaves the changed first band, which is what gets it compressed. The second
  // band stays blank and adds nothing to the data size.
  EXPECT_EQ(imgGetPixelColor(bitmap.get(), 16, 1), 0u);
  EXPECT_EQ(bitmap->dataSize, BandCodec::kHeaderBytes + 16 * 12);
  uint8_t pixel[3];
  EXPECT_EQ(imgReadBandedRow(bitmap.get(), pixel, 0, 1, 3), 3);
  EXPECT_THAT(pixel, testing::ElementsAre(1, 2, 3));
  // One save for the changed band and one load when row 0 was read again; the blank band cost
  // neither.
  EXPECT_EQ(std::pair(bandCodec.saves, bandCodec.loads), std::pair(1, 1));
}

TEST_F(Bands, AChangeOfHeightRecodesTheLastBand) {
  auto bitmap = noiseBitmap(4, 40, 24, Store::bands);
  Bytes expected = pixelsOf(*bitmap);
  // The steps cut a band short, grow it again, end exactly on a band boundary at 32 and just past
  // one at 17. Rows gained by growing must be zero, as resize makes them in the array.
  for (const int32_t height : {20, 40, 30, 32, 1, 17}) {
    ASSERT_EQ(imgSetBitmapHeight(bitmap.get(), height), SUCCESS);
    expected.resize(height * 12);
    EXPECT_EQ(bandCount(*bitmap), (height + 15u) / 16);
    EXPECT_EQ(pixelsOf(*bitmap), expected);
  }
}

TEST_F(Bands, TheDataSizeIsRecountedForEveryKind) {
  for (const Store store : {Store::mapped, Store::global, Store::disk, Store::fileTiles, Store::bands}) {
    auto bitmap = noiseBitmap(8, 20, 24, store);
    const uint32_t stored = store == Store::bands ? bitmap->dataSize : 24u * 20;
    // A wrong size is planted so that the call has to work it out again: 8 pixels of 3 bytes times
    // 20 rows, or the compressed size for bands.
    bitmap->dataSize = 1;
    ASSERT_EQ(imgUpdateDataSize(bitmap.get()), SUCCESS);
    EXPECT_EQ(bitmap->dataSize, stored) << static_cast<int>(store);
  }
  BitmapDesc empty;
  EXPECT_EQ(imgUpdateDataSize(&empty), ERR_NOT_ALLOCATED);
  EXPECT_EQ(imgUpdateDataSize(nullptr), ERR_NOT_ALLOCATED);
}

TEST_F(Bands, TheBandedEntriesTakeOnlyBandedBitmaps) {
  for (const Store store : {Store::mapped, Store::runs}) {
    auto other = noiseBitmap(8, 20, 1, store);
    const Bytes pixels = pixelsOf(*other);
    EXPECT_EQ(imgSetBandedHeight(other.get(), 5), ERR_INVALID_PARAMETER);
    EXPECT_EQ(imgFreeSuperCompressed(other.get()), ERR_INVALID_PARAMETER);
    EXPECT_EQ(std::pair(other->height, pixelsOf(*other)), std::pair(20, pixels)) << "left alone";
  }
  EXPECT_EQ(imgSetBandedHeight(nullptr, 5), ERR_INVALID_PARAMETER);
  EXPECT_EQ(imgFreeSuperCompressed(nullptr), ERR_INVALID_PARAMETER);

  // Freeing lets go of the codec that each depth bound.
  for (const auto& [bits, codec] : {std::pair{24, BUFFER_CODEC_CMP}, {1, BUFFER_CODEC_FAX}}) {
    SCOPED_TRACE(bits);
    auto bitmap = noiseBitmap(8, 40, bits, Store::bands);
    Bytes expected = pixelsOf(*bitmap);
    ASSERT_EQ(imgSetBandedHeight(bitmap.get(), 18), SUCCESS);
    expected.resize(18 * bitmap->bytesPerLine);
    EXPECT_EQ(std::pair(bandCount(*bitmap), pixelsOf(*bitmap)), std::pair(2u, expected));
    // A refused height leaves the bitmap whole, so its codec is still bound on the next line.
    EXPECT_EQ(imgSetBandedHeight(bitmap.get(), 0), ERR_INVALID_PARAMETER);
    EXPECT_NE(boundBufferCodec(codec).load, nullptr);
    EXPECT_EQ(imgFreeSuperCompressed(bitmap.get()), SUCCESS);
    EXPECT_EQ(boundBufferCodec(codec).load, nullptr);
    EXPECT_EQ(bitmap->flags & (BMF_ALLOCATED | BMF_SUPER_COMPRESSED), 0u);
    // The first call cleared the flags, so a second finds no banded bitmap and is refused.
    EXPECT_EQ(imgFreeSuperCompressed(bitmap.get()), ERR_INVALID_PARAMETER);
  }
}

TEST_F(Bands, ColumnsRunFromEitherEnd) {
  auto bitmap = blankBitmap(16, 20, 1, Store::bands);
  Bytes column(20);
  Bytes expected(20 * 4);
  // The first column runs down from row 0 and the second up from row 19: i = 17 writes 18 to row
  // 17 of byte 0 and to row 2 of byte 1. Both cross the band boundary at row 16.
  for (int i = 0; i < 18; ++i) expected[i * 4] = expected[(19 - i) * 4 + 1] = column[i] = i + 1;
  EXPECT_EQ(imgWriteBandedColumn(bitmap.get(), column.data(), 0, 18, FALSE), SUCCESS);
  EXPECT_EQ(imgWriteBandedColumn(bitmap.get(), column.data(), 8, 18, TRUE), SUCCESS);
  // One row more than the bitmap has is refused before any pixel changes.
  EXPECT_EQ(imgWriteBandedColumn(bitmap.get(), column.data(), 8, 21, TRUE), ERR_NO_MEMORY);
  EXPECT_EQ(pixelsOf(*bitmap), expected);
}

TEST_F(Bands, AFailingCodecLosesNoPixels) {
  auto bitmap = noiseBitmap(4, 20, 24, Store::bands);
  Bytes expected = pixelsOf(*bitmap);
  const Bytes ones(24, 1);
  bandCodec.failsLoads = true;
  EXPECT_EQ(imgGetBandedPixelPointer(bitmap.get(), 0, 0, FALSE), nullptr);
  EXPECT_EQ(imgSetPixelColor(bitmap.get(), 19, 0, 0), ERR_NO_MEMORY);
  // Cutting to 18 rows would shorten the second band from 4 rows to 2, which needs that band
  // loaded.
  EXPECT_EQ(imgSetBitmapHeight(bitmap.get(), 18), ERR_NO_MEMORY);
  bandCodec = {.failsSaves = true};
  // The 24 bytes cover rows 15 and 16. Row 15 is written, but going on to row 16 means saving the
  // first band, so the call reports the 12 bytes that were stored.
  EXPECT_EQ(imgWriteBandedRow(bitmap.get(), ones.data(), 15, 0, 24), 12);
  EXPECT_FALSE(imgFlushBand(bitmap.get()));
  std::fill_n(&expected[15 * 12], 12, 1);
  bandCodec = {};
  // The changed band stayed in memory through the failed saves, so flushing works once the codec
  // does.
  EXPECT_TRUE(imgFlushBand(bitmap.get()) && imgLoadBand(bitmap.get(), 16));
  EXPECT_EQ(pixelsOf(*bitmap), expected);
}

}  // namespace
}  // namespace vexo::test
