/*
 * Checks the run form of 1-bit rows, where lengths alternate between zeros and ones and start with
 * zeros. The tests read runs from bitmaps, write them back, and compare the pixels with plain
 * arrays or with bytes worked out by hand. The last two tests watch the pool that holds a
 * compressed bitmap's runs: when its size changes, and what a row holds after a failed write.
 */
#include "kernel/pixels/runs.h"

#include <gmock/gmock.h>

#include <random>

#include "kernel/bitmap/storage_kind.h"
#include "kernel/pixels/rows.h"
#include "support/bitmaps.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;

RunList runsOf(const BitmapDesc& bitmap, uint32_t row, uint32_t column, uint32_t count) {
  RunBuffer record(count);
  EXPECT_EQ(imgGetRowRuns(&bitmap, nullptr, record.get(), row, column, count), int32_t(count));
  return {record->runs().begin(), record->runs().end()};
}

TEST(Runs, LongRunsGoOnAfterAnEmptyOne) {
  for (const Store store : {Store::runs, Store::mapped}) {
    auto bitmap = blankBitmap(70000, 2, 1, store);
    // Only one row of bytes is written, so row 1 stays all zeros for the checks below.
    setPixels(*bitmap, Bytes(bitmap->bytesPerLine, 0xFF));
    // A run holds at most 65535 pixels. The 70000 ones therefore take an empty run of zeros, 65535
    // ones, another empty run that keeps the colour, and the last 4465. The next read crosses that
    // split and must still give a single run of 8.
    EXPECT_THAT(runsOf(*bitmap, 0, 0, 70000), ElementsAre(0, 65535, 0, 4465));
    EXPECT_THAT(runsOf(*bitmap, 0, 65531, 8), ElementsAre(0, 8));
    EXPECT_THAT(runsOf(*bitmap, 1, 0, 70000), ElementsAre(65535, 0, 4465));
    EXPECT_THAT(runsOf(*bitmap, 1, 1, 65535), ElementsAre(65535));
  }
}

TEST(Runs, RandomSplicesEqualAnArrayOfBits) {
  constexpr uint32_t kWidth = 203;
  for (const Store store : {Store::runs, Store::global}) {
    auto bitmap = blankBitmap(kWidth, 5, 1, store);
    std::vector<uint64_t> model(kWidth * 5);
    std::mt19937 random(3);
    Bytes workRow((kWidth + 7) / 8);
    for (int round = 0; round < 400; ++round) {
      const uint32_t row = random() % 5;
      const uint32_t column = random() % kWidth;
      const uint32_t count = 1 + random() % (kWidth - column);
      // Zero lengths add a run without moving x, so a record can hold more runs than pixels and
      // needs the spare room.
      RunBuffer record(4 * kWidth);
      record->count = 0;
      for (uint32_t x = 0; x < count;) {
        const uint32_t length = random() % (round % 2 ? 4 : 50);
        // The last run may reach past count; the model takes only the part inside. The count goes
        // up here, before back() names the new run.
        std::fill_n(&model[row * kWidth + column + x], std::min(length, count - x), record->count++ % 2);
        record->runs().back() = length;
        x += length;
      }
      ASSERT_EQ(imgPutRowRuns(bitmap.get(), workRow.data(), record.get(), row, column, count), SUCCESS);
      ASSERT_EQ(valuesOf(*bitmap), model);

      uint32_t x = random() % kWidth;
      const RunList runs = runsOf(*bitmap, row, x, kWidth - x);
      for (size_t i = 0; i < runs.size(); ++i) {
        // Only the first run may be empty, when the pixel at x is 1; the empty runs that were
        // written must have been merged away.
        ASSERT_TRUE(i == 0 || runs[i] > 0);
        for (uint32_t end = x + runs[i]; x < end; ++x) ASSERT_EQ(model[row * kWidth + x], i % 2);
      }
      ASSERT_EQ(x, kWidth);
    }
  }
}

TEST(Runs, ConsecutiveRecordsDecodeAndStore) {
  const auto source = noiseBitmap(45, 4, 1);
  RunBuffer records(45, 4);
  ASSERT_EQ(imgGetRowsAsRuns(source.get(), nullptr, records.get(), 0, 99), SUCCESS);
  Bytes rows(8 * 4, 0xAA);
  ASSERT_EQ(imgDecodeRunRows(records.get(), rows.data(), 45, 4), SUCCESS);
  // The buffer started as 0xAA, so equality also shows that the decoder zeroes the padding after
  // pixel 45.
  EXPECT_EQ(rows, pixelsOf(*source));
  uint8_t stretch[2] = {0xAA, 0xAA};
  ASSERT_EQ(imgDecodeRuns(records.get(), stretch, 4, 12), SUCCESS);
  // Pixels 4 to 15 move to the front of the stretch, and the four bits left over are cleared.
  EXPECT_THAT(stretch, ElementsAre(uint8_t(rows[0] << 4 | rows[1] >> 4), uint8_t(rows[1] << 4)));

  auto target = blankBitmap(45, 4, 1, Store::runs);
  // Rows 1 to 4 pass the last row, 3, and below columns 1 to 45 pass column 44. Writes refuse
  // this, while the read of 99 rows above succeeded.
  EXPECT_EQ(imgPutRowsFromRuns(target.get(), nullptr, records.get(), 1, 4), ERR_INVALID_PARAMETER);
  EXPECT_EQ(imgPutRowRuns(target.get(), nullptr, records.get(), 0, 1, 45), ERR_INVALID_PARAMETER);
  EXPECT_EQ(imgPutRowsFromRuns(target.get(), nullptr, records.get(), 0, 4), SUCCESS);
  EXPECT_EQ(pixelsOf(*target), rows);
}

TEST(Runs, MirrorShiftAndTurnWithoutExpanding) {
  auto source = noiseBitmap(19, 7, 1, Store::runs);
  const auto pixels = valuesOf(*source);

  auto turned = blankBitmap(7, 19, 1, Store::runs);
  std::vector<RunAccumulator> accumulators(19);
  for (uint32_t i = 0; i < 19; ++i) accumulators[i].row = 18 - i;
  auto sheared = blankBitmap(22, 7, 1, Store::runs);
  for (int y = 0; y < 7; ++y) {
    const RunSpan runs = storedRuns(*source, y);
    ASSERT_EQ(imgAccumulateColumnRuns(turned.get(), accumulators.data(), runs.data(), runs.size()), SUCCESS);
    ASSERT_EQ(imgCopyCompressedRowShifted(sheared.get(), source.get(), y, y - 1, 1), SUCCESS);
    // This reverses the source row in place, so it must follow the two calls that read it.
    ASSERT_EQ(imgReverseCompressedRow(source.get(), y), SUCCESS);
  }
  ASSERT_EQ(imgFlushColumnRuns(turned.get(), accumulators.data()), SUCCESS);
  // Swapping the mirrored rows end for end completes a half turn, which is why the pixels come out
  // in reverse order.
  for (int y = 0; y < 3; ++y) swapStoredRuns(*source, y, 6 - y);

  EXPECT_EQ(valuesOf(*source), std::vector(pixels.rbegin(), pixels.rend()));
  std::vector<uint64_t> expectedTurned(pixels.size());
  std::vector<uint64_t> expectedSheared(22 * 7, 1);
  for (int i = 0; i < 19 * 7; ++i) {
    const int x = i % 19, y = i / 19;
    expectedTurned[(18 - x) * 7 + y] = pixels[i];
    // Row y moves by y - 1: row 0 loses its first pixel, and in row 5 pixel 18 would land on
    // column 22 and is dropped. Uncovered columns keep the fill of 1.
    if (x + y >= 1 && x + y <= 22) expectedSheared[y * 22 + x + y - 1] = pixels[i];
  }
  EXPECT_EQ(valuesOf(*turned), expectedTurned);
  EXPECT_EQ(valuesOf(*sheared), expectedSheared);
}

TEST(RunPool, GrowsOnlyWhenItMustAndShrinksOnlyWhenAsked) {
  constexpr uint32_t kStep = 256 << 10;
  auto bitmap = blankBitmap(4000, 40, 1, Store::runs);
  const Bytes sparse(500 * 40, 0x0F);
  const Bytes dense(500 * 40, 0x55);
  setPixels(*bitmap, sparse);
  // Sparse rows have 1000 runs of 2 bytes, 80000 bytes in all, and fit one step. Dense rows have
  // 4000 runs, 320000 bytes, and need two.
  EXPECT_EQ(bitmap->dataSize, kStep);
  for (int round = 0; round < 4; ++round) {
    setPixels(*bitmap, round % 2 ? sparse : dense);
    EXPECT_EQ(bitmap->dataSize, 2 * kStep);
  }
  EXPECT_EQ(imgUpdateDataSize(bitmap.get()), SUCCESS);
  EXPECT_EQ(bitmap->dataSize, 40 * 1000 * 2u);

  ASSERT_EQ(imgSetBitmapHeight(bitmap.get(), 1), SUCCESS);
  EXPECT_EQ(imgCompactRunPool(bitmap.get()), 1);
  EXPECT_LT(bitmap->dataSize, kStep / 2);
  EXPECT_EQ(imgCompactRunPool(bitmap.get()), 0);
  EXPECT_EQ(imgReserveRunPool(bitmap.get(), 3 * kStep), 1);
  // The remaining row's 2000 bytes come on top of the three steps, which rounds up to four.
  EXPECT_EQ(bitmap->dataSize, 4 * kStep);
  EXPECT_EQ(imgReserveRunPool(bitmap.get(), UINT32_MAX), 0);
  EXPECT_EQ(pixelsOf(*bitmap), Bytes(500, 0x0F));
  EXPECT_EQ(imgReserveRunPool(blankBitmap(8, 1, 1).get(), 1), ERR_INVALID_PARAMETER);
}

TEST(RunPool, AFailedWriteLeavesTheRow) {
  auto bitmap = noiseBitmap(4000, 1, 1, Store::runs);
  const Bytes before = pixelsOf(*bitmap);
  // Without slack in the pool, the dense row's 4000 runs must allocate, which gives the faults
  // something to strike.
  ASSERT_EQ(imgCompactRunPool(bitmap.get()), 1);
  const Bytes dense(500, 0x55);
  const auto write = [&] { return imgPutBitmapRow(bitmap.get(), dense.data(), 0, 500); };
  const int failures = failEachInTurn(Fault::allocation, write, [&](int32_t code) {
    EXPECT_EQ(code, ERR_NO_MEMORY);
    EXPECT_EQ(pixelsOf(*bitmap), before);
  });
  EXPECT_GT(failures, 0);
  EXPECT_EQ(pixelsOf(*bitmap), dense);
}

}  // namespace
}  // namespace vexo::test
