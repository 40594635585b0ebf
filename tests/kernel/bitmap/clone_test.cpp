/*
 * Copies bitmap descriptors by plain sharing, by flagged cloning, by full duplication and by a
 * change of storage, then checks which parts the result owns and which it borrows. The sources
 * mostly come from furnished(), which fills in a palette, a LUT, a region and overlays with
 * recognisable values, so that a lost part shows up as a wrong number. Several tests free or
 * replace one side before reading the other, because a wrongly shared pointer would look correct
 * while both were alive. Refused arguments, injected allocation failures and a cancelled
 * conversion cover the paths that must leave a descriptor consistent.
 */
#include "kernel/bitmap/clone.h"

#include <gmock/gmock.h>

#include <array>
#include <tuple>

#include "kernel/base/memory.h"
#include "kernel/bitmap/overlay_block.h"
#include "kernel/region_fixture.h"
#include "kernel/storage_fixture.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

constexpr uint32_t kSize = sizeof(BitmapDesc);

// Every field, without the padding between them, which a copy need not keep.
auto fieldsOf(const BitmapDesc& d) {
  // The tuple compares pointers by address, so equal tuples mean shared parts and not merely equal
  // contents. colorFields is an array and would decay to a pointer here, making two equal
  // descriptors differ, hence std::to_array.
  return std::tuple(d.size, d.storageHandle, d.data, d.width, d.height, d.bitsPerPixel, d.bytesPerLine,
                    d.rowCacheOffset, d.rowCacheIndex, d.flags, d.colors, d.palette, d.viewPerspective, d.colorOrder,
                    d.dataSize, d.ditherContext, d.ditherMethod, d.region, d.xResolution, d.yResolution,
                    std::to_array(d.colorFields), d.lowBit, d.highBit, d.lut, d.lutEntries, d.alignOffset, d.minValue,
                    d.maxValue, d.displayLowBit, d.displayHighBit, d.paintGamma, d.paintContrast, d.paintIntensity,
                    d.paintLut, d.overlays, d.reserved);
}

// One that has every part that a descriptor can own.
TestBitmap furnished(int bits, Store store = Store::mapped) {
  // Nine pixels do not fill a whole number of bytes at 1 bit, so padding at the end of the rows is
  // part of what gets copied.
  TestBitmap bitmap = noiseBitmap(9, 5, bits, store);
  bitmap->colorOrder = PIXORDER_GRAY;
  bitmap->xResolution = 72;
  bitmap->maxValue = 99;
  bitmap->paintGamma = 220;
  bitmap->paintLut[3] = 7;
  bitmap->flags |= BMF_LUT;
  bitmap->lutEntries = 2;
  bitmap->lut = static_cast<RGBQUAD*>(imgGlobalAllocLocked(2 * sizeof(RGBQUAD), TRUE));
  bitmap->lut[1].rgbRed = 42;
  bitmap->region = rectangleRegion({1, 2, 3, 4});
  OverlaySlot* slot = nullptr;
  // Both calls write the same pointer, so the lines below fill slot 15 while slot 0 merely exists.
  // The slots between them were never asked for, which lets a test tell a missing overlay from a
  // present one.
  geoGetOverlaySlot(bitmap.get(), 0, &slot, TRUE);
  geoGetOverlaySlot(bitmap.get(), 15, &slot, TRUE);
  *slot->bitmap = noiseBitmap(6, 2, 1).release();
  slot->originX = 5;
  return bitmap;
}

// The hooks stay installed for the whole of each test, since the region calls depend on them for
// as long as a furnished bitmap is in use.
class Clone : public StorageTest {
  RectangleRegionHooks hooks_;
};

TEST_F(Clone, ADuplicateOutlivesItsSourceInTheSameKind) {
  for (const Store store : {Store::global, Store::disk, Store::runs, Store::bands}) {
    auto source = furnished(1, store);
    const uint32_t kind = storageOf(*source).kind;
    OwnedBitmap copy;
    const StatusLog log(StatusLog::kNever, StatusLog::Of::copies);
    ASSERT_EQ(geoDuplicateBitmap(copy.get(), source.get(), kSize), SUCCESS);
    // With five rows the expected reports lie 20 percent apart. The superset match leaves room for
    // further reports, such as those of the overlay's own copy.
    EXPECT_THAT(log.percents(), testing::IsSupersetOf({0, 20, 40, 60, 80, 100}));
    // Freeing the source first means that the checks below can pass only on what the duplicate
    // holds itself.
    imgFreeBitmap(source.get());
    EXPECT_EQ(storageOf(*copy).kind, kind);
    EXPECT_EQ(pixelsOf(*copy), pixelsOf(*noiseBitmap(9, 5, 1)));
    // The source had a paintGamma of 220, yet the duplicate is expected to have 100, while the
    // resolution and maxValue are carried over.
    EXPECT_EQ(std::tie(copy->xResolution, copy->maxValue, copy->paintGamma), std::tuple(72, 99, 100));
    // One sum covers three parts: white in the 1-bit palette gives 255, the LUT entry 42 and the
    // paint table 7.
    EXPECT_EQ(copy->palette[1].rgbRed + copy->lut[1].rgbRed + copy->paintLut[3], 255 + 42 + 7);
    EXPECT_EQ(copy->region->bounds.bottom, 4);
    OverlaySlot* slot = nullptr;
    // FALSE asks without creating, so slot 1, which the source never had, must be reported as
    // missing.
    EXPECT_EQ(geoGetOverlaySlot(copy.get(), 1, &slot, FALSE), ERR_NO_OVERLAY);
    ASSERT_EQ(geoGetOverlaySlot(copy.get(), 15, &slot, FALSE), SUCCESS);
    EXPECT_EQ(+slot->originX, 5);
    EXPECT_EQ(pixelsOf(*slot->bitmap), pixelsOf(*noiseBitmap(6, 2, 1)));
  }
}

TEST_F(Clone, SharesWhatTheFlagsLeaveOutAndCanReplaceItsSource) {
  // The flags are single bits, so counting from 0 to CLONE_ALL tries every combination of owned
  // and shared parts.
  for (uint32_t flags = 0; flags <= CLONE_ALL; ++flags) {
    auto source = furnished(4);
    OwnedBitmap clone(flags);
    ASSERT_EQ(geoCloneBitmapDesc(clone.get(), source.get(), kSize, 3, 20, 4, flags), SUCCESS);
    // Rebuilds the flags from what the clone really owns. A pointer that differs from the source's
    // adds its flag, an equal one means the part is shared and adds nothing, so the result must
    // equal the flags passed in.
    const uint32_t own =
        isAllocated(clone.get()) * CLONE_ALLOCATE | (clone->palette != source->palette) * CLONE_PALETTE |
        (clone->region != source->region) * CLONE_REGION | (clone->overlays != source->overlays) * CLONE_OVERLAYS;
    EXPECT_EQ(own, flags);
    // The LUT has no flag of its own: it comes along exactly when the clone has its own pixels.
    EXPECT_EQ(hasLut(*clone), isAllocated(clone.get()));
    // A clone with pixels can take the source's place. One without them has nothing to offer, so
    // just the parts named by the flags are released and the shared ones stay with the source.
    if (flags & CLONE_ALLOCATE) {
      clone.replace(*source);
    } else {
      geoReleaseBitmapParts(clone.get(), flags);
    }
    EXPECT_EQ(source->height, flags & CLONE_ALLOCATE ? 20 : 5);
    // Reads a value from each part after the clone is gone: white is 255, the region's left edge 1
    // and the overlay's origin 5. A part released on the wrong side would break this sum.
    EXPECT_EQ(source->palette[15].rgbRed + source->region->bounds.left + source->overlays->slots[15].originX,
              255 + 1 + 5);
  }
}

TEST_F(Clone, RefusesOtherGeometriesAndEmptySizes) {
  auto source = blankBitmap(4, 4, 8);
  BitmapDesc clone;
  EXPECT_EQ(geoCloneBitmapDesc(&clone, source.get(), kSize, 0, 4, 8, CLONE_ALL), ERR_INVALID_PARAMETER);
  EXPECT_EQ(geoCloneBitmapDesc(&clone, source.get(), kSize, 4, 4, 9, CLONE_ALL), ERR_INVALID_BITS);
  // The arguments are swapped here, so the blank descriptor acts as the source and has no pixels
  // to describe.
  EXPECT_EQ(geoCloneBitmapDesc(source.get(), &clone, kSize, 4, 4, 8, CLONE_ALL), ERR_NOT_ALLOCATED);
  EXPECT_EQ(geoCopyBitmapPixels(blankBitmap(5, 4, 8).get(), source.get()), ERR_INVALID_PARAMETER);
  EXPECT_EQ(geoCopyBitmapDesc(&clone, nullptr, kSize), ERR_STRUCT_SIZE);
  EXPECT_EQ(geoCopyBitmapDesc(&clone, source.get(), kSize - 1), ERR_STRUCT_SIZE);
  EXPECT_EQ(clone.data, nullptr) << "a refused copy leaves the target alone";
  EXPECT_EQ(geoCopyBitmapDesc(nullptr, source.get(), kSize), SUCCESS);
  ASSERT_EQ(geoCopyBitmapDesc(&clone, source.get(), kSize), SUCCESS);
  EXPECT_EQ(fieldsOf(clone), fieldsOf(*source)) << "it shares the storage and every part";
  // The copy above borrowed its pointers, so it is cleared without freeing anything.
  clone = {};
  EXPECT_EQ(geoDuplicateBitmap(source.get(), source.get(), kSize), SUCCESS);
}

TEST_F(Clone, ShortMemoryFailsOrGivesAWholeCopy) {
  const auto source = furnished(8);
  const auto duplicate = [&] {
    OwnedBitmap copy;
    // Disk storage is requested while the source is in memory, so the failures also hit the steps
    // that set up another kind of storage.
    const int32_t code = geoDuplicateBitmapToKind(copy.get(), source.get(), MEM_DISK, kSize);
    return std::pair(code, std::move(copy));
  };
  // Runs the duplication again and again with a different allocation failing, and checks each
  // outcome. A failure may also be absorbed, so SUCCESS is accepted as well.
  const int failures = failEachInTurn(Fault::allocation, duplicate, [](const auto& result) {
    const BitmapDesc& copy = *result.second;
    EXPECT_THAT(result.first, testing::AnyOf(SUCCESS, ERR_NO_MEMORY));
    // Each pointer must be set exactly when the call succeeded. A failed call that left even one
    // part behind breaks the match, and so does a success that lacks one.
    EXPECT_THAT(
        (std::array<const void*, 4>{copy.palette, copy.region, copy.overlays, copy.lut}),
        testing::Each(testing::ResultOf([](const void* part) { return part != nullptr; }, result.first == SUCCESS)));
  });
  EXPECT_GT(failures, 8);
}

TEST_F(Clone, AChangeOfStorageKeepsEveryAttributeAndACancelledOneTheStorage) {
  auto bitmap = furnished(1);
  bitmap->colorOrder = PIXORDER_RGB;
  const Bytes pixels = pixelsOf(*bitmap);
  {
    // Stops the conversion at 50 percent. The inner scope ends the log, so the conversions after
    // it run to their end.
    const StatusLog stop(50, StatusLog::Of::copies);
    EXPECT_EQ(imgToggleBitmapCompression(bitmap.get()), StatusLog::kStopped);
    EXPECT_EQ(storageOf(*bitmap).kind, MEM_CONVENTIONAL);
  }
  ASSERT_EQ(imgToggleBitmapCompression(bitmap.get()), SUCCESS);
  EXPECT_EQ(storageOf(*bitmap).kind, MEM_COMPRESSED);
  EXPECT_LT(bitmap->dataSize, 1000u);
  ASSERT_EQ(imgSetBitmapCompression(bitmap.get(), STORE_BANDS), SUCCESS);
  EXPECT_EQ(storageOf(*bitmap).kind, MEM_SUPER_COMPRESSED);
  ASSERT_EQ(imgToggleBitmapCompression(bitmap.get()), SUCCESS);
  ASSERT_EQ(imgChangeBitmapMemoryKind(bitmap.get(), MEM_DISK, 0, 0, 0, 0, 0, STORAGE_KIND), SUCCESS);
  EXPECT_EQ(pixelsOf(*bitmap), pixels);
  EXPECT_TRUE(hasLut(*bitmap) && bitmap->region && bitmap->overlays);
  // Unlike a duplicate, a change of storage keeps the paintGamma of 220. Nine 1-bit pixels pad to
  // 4 bytes, and five such rows make the 20 bytes.
  EXPECT_EQ(std::tie(bitmap->maxValue, bitmap->paintGamma, bitmap->dataSize), std::tuple(99, 220, 20u));

  OwnedBitmap copy(CLONE_ALLOCATE);
  ASSERT_EQ(imgCopyBitmapCompressed(copy.get(), bitmap.get(), kSize, TRUE, FALSE), SUCCESS);
  EXPECT_EQ(storageOf(*copy).kind, MEM_COMPRESSED);
  // The copy has its own compressed pixels but still points to the palette of the bitmap it came
  // from.
  EXPECT_EQ(copy->palette, bitmap->palette);
  EXPECT_EQ(pixelsOf(*copy), pixels);

  EXPECT_EQ(imgSetBitmapCompression(bitmap.get(), 3), ERR_INVALID_PARAMETER);
  EXPECT_EQ(imgToggleBitmapCompression(blankBitmap(1, 1, 8).get()), ERR_NOT_ALLOCATED);
  // Comes last because the flag stays on the bitmap and makes further conversions fail.
  bitmap->flags |= BMF_SIGNED;
  EXPECT_EQ(imgToggleBitmapCompression(bitmap.get()), ERR_SIGNED_DATA);
}

}  // namespace
}  // namespace vexo::test
