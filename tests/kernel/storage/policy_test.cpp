/*
 * Checks which kind of storage an allocation ends up with and how its tiles are divided between
 * memory and files, then how file-backed bitmaps behave when the disk lets them down. A test sets
 * the memory policy first and then allocates, since the policy is consulted at allocation. The
 * small bitmap from allocate takes 2000 bytes at the depths used, and the limits in the tests are
 * chosen around that number. storageOf then reports the kind, tile bytes, tile count, resident
 * tiles, view limit and current views.
 */
#include <gmock/gmock.h>

#include "kernel/base/memory_stream.h"
#include "kernel/pixels/pixel.h"
#include "kernel/pixels/rows.h"
#include "kernel/storage/memory_policy.h"
#include "kernel/storage_fixture.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using testing::FieldsAre;
using MemoryPolicy = StorageTest;
using FileStorage = StorageTest;

// Twenty rows of 100 bytes.
int32_t allocate(OwnedBitmap& bitmap, uint32_t kind, int32_t bits = 8) {
  imgInitBitmapDesc(bitmap.get(), sizeof(BitmapDesc), 800 / bits, 20, bits);
  return imgAllocateBitmap(bitmap.get(), kind);
}

// Returns the kind, or the error code when nothing was allocated, so that one expectation can
// cover either outcome.
int32_t kindGiven(uint32_t kind, int32_t bits = 8) {
  OwnedBitmap bitmap;
  const int32_t code = allocate(bitmap, kind, bits);
  return code == SUCCESS ? int32_t(storageOf(*bitmap).kind) : code;
}

TEST_F(MemoryPolicy, DecidesTheKind) {
  EXPECT_EQ(kindGiven(MEM_TILED), MEM_CONVENTIONAL);
  EXPECT_EQ(kindGiven(MEM_DISK), MEM_DISK);
  // Compression needs 1-bit pixels. At 8 bits the request fails unless it also names a kind to
  // fall back on, as the next line does.
  EXPECT_EQ(kindGiven(MEM_COMPRESSED), ERR_INVALID_PARAMETER);
  EXPECT_EQ(kindGiven(MEM_COMPRESSED | MEM_CONVENTIONAL), MEM_CONVENTIONAL);
  EXPECT_EQ(kindGiven(MEM_COMPRESSED | MEM_DISK, 1), MEM_COMPRESSED);
  EXPECT_EQ(kindGiven(MEM_SUPER_COMPRESSED), ERR_INVALID_PARAMETER);
  EXPECT_EQ(kindGiven(MEM_SUPER_COMPRESSED | MEM_CONVENTIONAL), MEM_CONVENTIONAL);
  EXPECT_EQ(kindGiven(MEM_TILED | MEM_DISK), ERR_INVALID_PARAMETER);

  // Under the starting policy MEM_TILED came out conventional; with tiles of 250 bytes the bitmap
  // needs several and the request is honoured.
  ASSERT_EQ(imgSetMemoryPolicy(0, 0, 250, 0, 0, POLICY_TILE_SIZE), SUCCESS);
  EXPECT_EQ(kindGiven(MEM_CONVENTIONAL), MEM_CONVENTIONAL);
  EXPECT_EQ(kindGiven(MEM_TILED), MEM_TILED);
  ASSERT_EQ(imgSetMemoryPolicy(0, -50, 0, 0, 0, POLICY_MAX_CONVENTIONAL), SUCCESS);
  EXPECT_EQ(kindGiven(MEM_CONVENTIONAL), MEM_CONVENTIONAL);
  // One byte less than the bitmap needs, so plain memory is ruled out. Tiles come next, then a
  // disk file, and with both forbidden the allocation fails.
  ASSERT_EQ(imgSetMemoryPolicy(0, 1999, 0, 0, 0, POLICY_MAX_CONVENTIONAL), SUCCESS);
  EXPECT_EQ(kindGiven(MEM_CONVENTIONAL), MEM_TILED);
  EXPECT_EQ(kindGiven(MEM_NO_TILED), MEM_DISK);
  EXPECT_EQ(kindGiven(MEM_CONVENTIONAL | MEM_NO_TILED | MEM_NO_DISK), ERR_NO_MEMORY);
}

TEST_F(MemoryPolicy, SharesMemoryBetweenResidentTilesAndViews) {
  // A tile of 250 bytes holds two whole rows, so there are 10 tiles of 200. tilesInMemory is the
  // budget for resident tiles and views together, and negative numbers are percentages: -50 of 10
  // tiles is 5, of which 2 are views and 3 resident. With 6 and -33, two views leave 4 resident.
  // Views may take the whole budget, and one remains even for a budget of 0, but none is needed
  // when all tiles are resident.
  const struct {
    int32_t reserve, tilesInMemory, maxMappedTiles;
    uint32_t memoryTiles, maxMapped;
  } cases[] = {{0, -100, 1, 10, 0}, {0, 0, 1, 0, 1},   {0, -50, 2, 3, 2}, {0, 4, 7, 0, 4},
               {0, 4, -100, 0, 4},  {0, 6, -33, 4, 2}, {0, 6, -1, 5, 1},  {-100, -100, 1, 0, 1}};
  for (const auto& each : cases) {
    ASSERT_EQ(imgSetMemoryPolicy(each.reserve, 0, 250, each.tilesInMemory, each.maxMappedTiles, POLICY_ALL), SUCCESS);
    OwnedBitmap bitmap;
    ASSERT_EQ(allocate(bitmap, MEM_CONVENTIONAL), SUCCESS);
    // No view exists until pixels are touched. Reading the whole bitmap then brings the count up
    // to its limit.
    EXPECT_THAT(storageOf(*bitmap), FieldsAre(MEM_TILED, 200, 10, each.memoryTiles, each.maxMapped, 0));
    EXPECT_EQ(pixelsOf(*bitmap), Bytes(2000));
    EXPECT_EQ(storageOf(*bitmap).mappedCount, each.maxMapped);
  }
}

TEST_F(MemoryPolicy, TilesThatCannotAllBeMadeAreUsableOrGone) {
  ASSERT_EQ(imgSetMemoryPolicy(0, 0, 500, 3, 1, POLICY_ALL), SUCCESS);
  // Hands the bitmap back with the code, so the check can look at the descriptor after a failure
  // too.
  const auto allocateTiled = [] {
    OwnedBitmap bitmap;
    const int32_t code = allocate(bitmap, MEM_TILED);
    return std::pair(code, std::move(bitmap));
  };
  const int failures = failEachInTurn(Fault::allocation, allocateTiled, [](const auto& result) {
    EXPECT_EQ(result.first, isAllocated(result.second.get()) ? SUCCESS : ERR_NO_MEMORY);
    if (result.first != SUCCESS) return;
    // Reading all rows shows that a bitmap reported as allocated is complete, even though an
    // allocation failed on the way.
    EXPECT_EQ(pixelsOf(*result.second), Bytes(2000));
  });
  EXPECT_GT(failures, 2);
}

TEST_F(MemoryPolicy, StopsAtTheFirstValueOutOfRange) {
  // Values are taken in order: the reserve of -100 is stored, -101 is out of range, and the three
  // after it are not looked at. The list below shows -100 followed by the untouched settings.
  EXPECT_EQ(imgSetMemoryPolicy(-100, -101, 5, 5, 5, POLICY_ALL), ERR_INVALID_PARAMETER);
  EXPECT_EQ(imgSetMemoryPolicy(0, 0, -1, 0, 0, POLICY_TILE_SIZE), ERR_INVALID_PARAMETER);
  int32_t values[5];
  imgGetMemoryPolicy(&values[0], &values[1], &values[2], &values[3], &values[4]);
  EXPECT_THAT(values, testing::ElementsAre(-100, INT32_MAX, 0, -100, 1));
  EXPECT_EQ(imgSetDefaultMemoryKind(MEM_DISK), SUCCESS);
  EXPECT_EQ(imgSetDefaultMemoryKind(MEM_TILED), ERR_INVALID_PARAMETER);
  uint32_t kind = 0;
  imgGetDefaultMemoryKind(&kind);
  EXPECT_EQ(kind, MEM_DISK);
}

TEST_F(FileStorage, TilesMoveBetweenMemoryAndFilesInPlace) {
  auto bitmap = noiseBitmap(8, 20, 8, Store::residentTiles);
  const Bytes pixels = pixelsOf(*bitmap);
  const uint32_t mask = STORAGE_MEMORY_TILES | STORAGE_MAX_MAPPED | STORAGE_MAPPED_COUNT;
  // The mask lacks STORAGE_KIND and STORAGE_TILE_BYTES, so the zeros given for them are ignored.
  // Of 7 tiles 2 stay resident, which cuts the view limit from 99 to 5.
  ASSERT_EQ(imgChangeBitmapMemoryKind(bitmap.get(), 0, 0, 0, 2, 99, 3, mask), SUCCESS);
  EXPECT_THAT(storageOf(*bitmap), FieldsAre(MEM_TILED, 24, 7, 2, 5, 3));
  // A count beyond the number of tiles means all of them. No views remain, while the limit of 5
  // stands.
  ASSERT_EQ(imgChangeBitmapMemoryKind(bitmap.get(), 0, 0, 0, 99, 0, 0, STORAGE_MEMORY_TILES), SUCCESS);
  EXPECT_THAT(storageOf(*bitmap), FieldsAre(MEM_TILED, 24, 7, 7, 5, 0));
  EXPECT_EQ(pixelsOf(*bitmap), pixels);
}

TEST_F(FileStorage, AFullDiskIsReported) {
  auto disk = blankBitmap(8, 6, 8, Store::disk);
  auto tiles = blankBitmap(8, 5, 8, Store::residentTiles);
  // With no resident tiles and no views, writing to this bitmap has to go through its files.
  ASSERT_EQ(imgChangeBitmapMemoryKind(tiles.get(), 0, 0, 0, 0, 0, 0, STORAGE_MEMORY_TILES | STORAGE_MAX_MAPPED),
            SUCCESS);
  imgSetMemoryPolicy(0, 0, 1000, 0, 1, POLICY_ALL);
  const Bytes row(8, 1);
  int32_t results[6];
  {
    const InjectedFault full(Fault::fullDisk, 0);
    results[0] = imgPutBitmapRow(disk.get(), row.data(), 1, 8);
    results[1] = imgSetPixelColor(disk.get(), 1, 1, 0);
    results[2] = imgPutBitmapRow(tiles.get(), row.data(), 1, 8);
    results[3] = imgSetBitmapHeight(tiles.get(), 9);
    results[4] = kindGiven(MEM_DISK);
    results[5] = kindGiven(MEM_TILED);
  }
  EXPECT_THAT(results, testing::ElementsAre(ERR_FILE_WRITE, ERR_FILE_WRITE, ERR_FILE_WRITE, ERR_TEMP_FILE,
                                            ERR_NO_MEMORY, ERR_NO_MEMORY));
  // The failed growth from 5 rows to 9 ends at 6, and the refused write has left no trace in them.
  EXPECT_EQ(pixelsOf(*tiles), Bytes(6 * 8));
}

TEST_F(FileStorage, AFileThatWasCutShortFailsTheRead) {
  auto bitmap = noiseBitmap(8, 6, 8, Store::disk);
  uint8_t row[8] = {};
  EXPECT_EQ(imgPutBitmapRow(bitmap.get(), row, 1, 0), 0);
  EXPECT_EQ(imgGetBitmapRow(bitmap.get(), row, 5, 8), 8);
  // The file held 6 rows of 8 bytes. Cut to 44, it ends halfway through row 5, which spans bytes
  // 40 to 47.
  ASSERT_EQ(imgSetFileSize(reinterpret_cast<FileHandle>(bitmap->storageHandle), 44), 0);
  EXPECT_EQ(imgGetBitmapRow(bitmap.get(), row, 5, 8), ERR_FILE_READ);
  EXPECT_EQ(imgGetPixelColor(bitmap.get(), 5, 7), COLOR_INVALID);
  EXPECT_EQ(imgChangeBitmapMemoryKind(bitmap.get(), MEM_CONVENTIONAL, 0, 0, 0, 0, 0, STORAGE_KIND), ERR_FILE_READ);
  // A conversion that cannot read its source leaves the bitmap in its old storage.
  EXPECT_EQ(storageOf(*bitmap).kind, MEM_DISK);
}

TEST_F(FileStorage, IsNotRedirectedToAMemoryStream) {
  MemoryStream* stream = nullptr;
  // The stream stays open while the disk bitmap is created, filled and read, so pixels that went
  // to the stream instead of the file would show up as a difference.
  ASSERT_EQ(imgOpenMemoryStream(&stream, nullptr, STREAM_READ_ONLY, nullptr, 0), SUCCESS);
  EXPECT_EQ(pixelsOf(*noiseBitmap(8, 6, 8, Store::disk)), pixelsOf(*noiseBitmap(8, 6, 8)));
  imgCloseMemoryStream(stream, nullptr, nullptr);
}

}  // namespace
}  // namespace vexo::test
