/*
 * Exercises the layer between the kernel and the operating system: byte reading, row layout,
 * global memory, file mappings and file deletion. Each test stands alone and pins a rule that
 * callers lean on, often at a limit such as a size past 32 bits. Tests that need files work in a
 * scratch directory of their own. The last one runs outside programs to show that their answers,
 * and their failures, reach the tests.
 */
#include <gmock/gmock.h>

#include "platform/bytes.h"
#include "platform/file.h"
#include "platform/global_memory.h"
#include "platform/mapping.h"
#include "platform/row_layout.h"
#include "support/pictures.h"
#include "support/scratch_dir.h"

namespace vexo::platform {
namespace {

using test::Bytes;
using testing::ElementsAre;

// After two 16-bit reads three bytes remain, so the 32-bit read gives 0 and sets the failure. The
// next byte() also gives 0, although the byte 5 is still there.
TEST(ByteReader, FailsForGoodAtTheFirstReadThatDoesNotFit) {
  const Bytes bytes{1, 2, 3, 4, 5, 6, 7};
  ByteReader reader(bytes);
  EXPECT_EQ(reader.big<uint16_t>(), 0x0102);
  EXPECT_EQ(reader.little<uint16_t>(), 0x0403);
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(reader.big<uint32_t>(), 0u);
  EXPECT_EQ(reader.byte(), 0);
  EXPECT_TRUE(reader.failed());
}

// Five pixels of 24 bits take 15 bytes, padded to 16; 33 bits take 8 bytes, so three rows take 24.
// A size of 65536 * 65536 is 2^32 and is refused, as is a stride that is too long even with no
// rows.
TEST(RowLayout, PadsRowsAndRefusesSizesThatDoNotFit) {
  EXPECT_EQ(imageLayout(5, 3, 24)->stride, 16u);
  EXPECT_EQ(imageLayout(33, 3, 1)->size, 24u);
  EXPECT_FALSE(imageLayout(-1, 1, 8));
  EXPECT_FALSE(imageLayout(65536, 65536, 8));
  EXPECT_FALSE(imageLayout(INT32_MAX, 0, 64));
}

TEST(RowLayout, PacksSamplesInTheStatedBitOrder) {
  const auto packed = [](uint32_t bits, std::vector<uint32_t> samples) {
    Bytes row(static_cast<size_t>(packedBytes(samples.size(), bits)), 0xFF);
    // Writing from last to first over 0xFF shows that setSample leaves its neighbours and the
    // unused tail bits alone.
    for (size_t x = samples.size(); x-- > 0;) setSample(row.data(), x, bits, samples[x]);
    for (size_t x = 0; x < samples.size(); ++x) EXPECT_EQ(getSample(row.data(), x, bits), samples[x]);
    return row;
  };
  EXPECT_THAT(packed(1, {1, 0, 0}), ElementsAre(0b100'11111));
  EXPECT_THAT(packed(3, {1, 6, 2}), ElementsAre(0b001'110'01, 0b0'1111111));
  // At 12 bits the low bits come first: 0x123 fills 0x23 and the low half of the next byte, whose
  // high half takes the 6 of 0x456. The F at the end is untouched fill.
  EXPECT_THAT(packed(12, {0x123, 0x456, 0x789}), ElementsAre(0x23, 0x61, 0x45, 0x89, 0xF7));
  EXPECT_THAT(packed(16, {0x1234}), ElementsAre(0x34, 0x12));
}

TEST(GlobalMemory, FixedBlocksOutnumberTheMovableHandles) {
  std::vector<Owned<void*, freeGlobal>> blocks;
  // Windows limits movable handles to 65536 in a process, so 70000 live blocks must not use one
  // each.
  for (int i = 0; i < 70000; ++i) ASSERT_TRUE(blocks.emplace_back(allocateGlobal(8, Fill::none)));
}

TEST(GlobalMemory, BlocksOfBothKindsGrowByAddress) {
  for (void* block : {allocateGlobal(4, Fill::zero), lockMovable(allocateMovable(4, Fill::zero))}) {
    storeLittle<uint32_t>(block, 0x01020304);
    auto* grown = static_cast<uint8_t*>(resizeGlobal(block, 100000, Fill::zero));
    ASSERT_TRUE(grown);
    EXPECT_GE(globalSize(grown), 100000u);
    // The 64-bit load covers the four old bytes and the four after them, so it checks both the
    // copy and the zero fill.
    EXPECT_EQ(loadLittle<uint64_t>(grown), 0x01020304u);
    EXPECT_EQ(grown[99999], 0);
    freeGlobal(grown);
  }
}

// Callers hand in the address of a fixed block where a handle is asked for, which Windows accepts.
TEST(GlobalMemory, AFixedBlocksAddressServesAsItsHandle) {
  void* block = allocateGlobal(4, Fill::zero);
  ASSERT_TRUE(block);
  storeLittle<uint32_t>(block, 0x01020304);
  EXPECT_EQ(lockMovable(block), block);
  EXPECT_GE(movableSize(block), 4u);
  unlockMovable(block);
  const HGLOBAL grown = resizeMovable(block, 100000, Fill::zero);
  ASSERT_TRUE(grown);
  auto* bytes = static_cast<uint8_t*>(lockMovable(grown));
  EXPECT_EQ(bytes, grown);
  EXPECT_GE(globalSize(bytes), 100000u);
  EXPECT_EQ(loadLittle<uint64_t>(bytes), 0x01020304u);
  EXPECT_EQ(bytes[99999], 0);
  freeMovable(grown);

  const MovableBlock movable(allocateMovable(8, Fill::zero));
  ASSERT_TRUE(movable);
  EXPECT_NE(lockMovable(movable.get()), movable.get()) << "a movable handle is not its block";
  // The handle stays the same through a resize, though the bytes behind it may move.
  EXPECT_EQ(resizeMovable(movable.get(), 64, Fill::zero), movable.get());
  EXPECT_GE(movableSize(movable.get()), 64u);
}

TEST(Mapping, ViewsOfAFileWriteThrough) {
  const test::ScratchDir dir;
  {
    const File file(dir.path("tiles").c_str(), {.access = Access::readWrite, .disposition = Disposition::createAlways});
    // The new file is empty; the mapping extends it one byte into the second granule, since a
    // view's offset must be a multiple of the granularity.
    const Owned<HANDLE, closeMapping> mapping(createMapping(file.get(), kMappingGranularity + 1));
    ASSERT_TRUE(mapping);
    auto* view = static_cast<uint8_t*>(mapView(mapping.get(), kMappingGranularity, 1));
    ASSERT_TRUE(view);
    *view = 42;
    unmapView(view, 1);
  }
  EXPECT_EQ(dir.read("tiles").at(kMappingGranularity), 42);
}

// A file made only to hold a name goes, but never one that holds data, one that took the name since, or one that
// somebody has open.
TEST(Files, DeleteIfEmptyTakesOnlyThatFileAndOnlyWhileEmpty) {
  const test::ScratchDir dir;
  dir.writeText("made", "");
  dir.writeText("other", "");
  const std::string made = dir.path("made");
  const FileIdentity identity = fileIdentity(made.c_str()).value();
  EXPECT_FALSE(deleteIfEmpty(dir.path("other").c_str(), identity));
  dir.writeText("made", "data");
  EXPECT_FALSE(deleteIfEmpty(made.c_str(), identity));
  // Writing the text again keeps the file's identity, as the successful deletion below with the
  // first identity shows.
  dir.writeText("made", "");
#ifdef _WIN32
  {
    // The handle does not share deletion, which makes Windows refuse to delete the file.
    const File held(made.c_str(), {.access = Access::write, .sharing = Sharing::readWrite});
    ASSERT_TRUE(held);
    EXPECT_FALSE(deleteIfEmpty(made.c_str(), identity));
  }
#endif
  EXPECT_TRUE(deleteIfEmpty(made.c_str(), identity));
  EXPECT_THAT(dir.list(), ElementsAre("other"));

  const FileIdentity replaced = fileIdentity(dir.path("other").c_str()).value();
  // Both files exist at once here, so their identities differ; after the move the old name leads
  // to the newer file.
  dir.writeText("newer", "");
  dir.run("mv newer other");
  EXPECT_FALSE(deleteIfEmpty(dir.path("other").c_str(), replaced));
  EXPECT_THAT(dir.list(), ElementsAre("other"));
}

// Every comparison with an independent reader stands on this.
TEST(HostTools, ReadOurPicturesAndReportFailure) {
  const test::ScratchDir dir;
  const test::Picture picture = test::photoPicture(33, 17, 3, 12);
  dir.write("in.ppm", toPnm(picture));
  dir.run("opj_compress -n 2 -i in.ppm -o in.j2k && opj_decompress -i in.j2k -o out.ppm");
  EXPECT_EQ(test::fromPnm(dir.read("out.ppm")), picture);
  EXPECT_EQ(dir.runPython("import pydicom\nprint(6 * 7)"), "42\n");
  // A missing program must throw, or a comparison with it could pass without having run.
  EXPECT_THROW(dir.run("no-such-reader"), std::runtime_error);
}

}  // namespace
}  // namespace vexo::platform
