/*
 * Exercises DICOM byte streams through the DicomStream class and through the dcmStream64
 * functions, which work on a record pointer. The same calls run against real files in a scratch
 * directory and against global memory blocks, because both kinds are expected to behave alike.
 * Much of the checking concerns ownership: who closes a handle or frees a block depends on whether
 * the stream opened it or was attached to it, and on the mode flags. Inner scopes end a stream's
 * life before the state it leaves behind is examined.
 */
#include <gmock/gmock.h>

#include "dicom/io/stream64.h"
#include "fixtures.h"
#include "kernel/base/memory.h"
#include "platform/global_memory.h"

namespace vexo::test {
namespace {

using namespace testing;

constexpr uint16_t kNewFile = DCM_STREAM_CREATE | DCM_STREAM_READ | DCM_STREAM_WRITE | DCM_STREAM_AUTO_CLOSE;

TEST(Stream, BehavesAlikeOnFilesAndInMemory) {
  const ScratchDir dir;
  // The unary plus promotes the flags to int, so that the braced list has one element type
  // together with the plain 0.
  for (const int kind : {0, +DCM_STREAM_REDIRECTED, +DCM_STREAM_MEMORY}) {
    DicomStream stream;
    ASSERT_TRUE(stream.Open(dir.path("a").c_str(), kNewFile | kind));
    // Three bytes, a gap of two and five more make ten: "abc", two zero bytes, "defgh". The seek
    // past the end is allowed, and the gap must read as zeros.
    EXPECT_TRUE(stream.Write("abc", 3) && stream.Seek(2, ORIGIN_CURRENT) && stream.Write("defgh", 5));
    char text[11] = {};
    EXPECT_TRUE(stream.Seek(-6, ORIGIN_END));
    // Six bytes are left from position 4, so a request for ten reports failure but still delivers
    // those six and moves to the end.
    EXPECT_FALSE(stream.Read(text, 10));
    EXPECT_EQ(std::string(text, 6), std::string("\0defgh", 6));
    EXPECT_EQ(stream.Tell(), 10u);
    // One byte before the start: 10 - 11 = -1 is refused instead of being clamped.
    EXPECT_FALSE(stream.Seek(-11, ORIGIN_END));
    // A write of zero bytes cuts the stream at the current position, so two bytes remain.
    EXPECT_TRUE(stream.Seek(2, ORIGIN_BEGIN) && stream.Write(nullptr, 0));
    EXPECT_EQ(stream.size(), 2u);
    EXPECT_TRUE(stream.Close(FALSE));
    EXPECT_FALSE(stream.Write("a", 1));
    EXPECT_EQ(dir.readText("a"), "ab");
  }
  EXPECT_FALSE(DicomStream().Open(dir.path("missing").c_str(), DCM_STREAM_READ | DCM_STREAM_REDIRECTED));
}

TEST(Stream, LeavesAnAttachedFileOpenAndNoTemporaryOneBehind) {
  const ScratchDir dir;
  {
    // The data set gets the scratch directory for its value store. The scope ends its life before
    // the directory is listed.
    CDicomDataSet dataSet(dir.path().c_str());
    EXPECT_EQ(storedText(dataSet, put(dataSet, TAG_PATIENT_ID, VR_LO, "In the store")), "In the store");
  }
  EXPECT_THAT(dir.list(), IsEmpty());

  dir.writeText("a", "abcd");
  const platform::File file(dir.path("a").c_str(), {});
  // The handle stands at 1 when it is attached, so 3 of the 4 bytes remain. After the stream is
  // gone the handle must still be open and still at 1, where 'b' is.
  platform::seekFile(file.get(), 1, platform::Origin::begin);
  char letter = 0;
  {
    DicomStream stream;
    stream.Attach(file.get(), DCM_STREAM_READ);
    EXPECT_EQ(stream.remaining(), 3u);
  }
  platform::readFile(file.get(), &letter, 1);
  EXPECT_EQ(letter, 'b');
}

// Nobody else can reach the block of a memory stream that was opened, so it goes with the stream even without
// DCM_STREAM_AUTO_CLOSE, while a caller's attached block stays. The leak check of the sanitizer build judges.
TEST(Stream, FreesTheBlockThatItGrewItselfAndNoOther) {
  constexpr uint16_t kKept = DCM_STREAM_MEMORY | DCM_STREAM_READ | DCM_STREAM_WRITE;
  {
    DicomStream stream;
    ASSERT_TRUE(stream.Open(nullptr, kKept));
    EXPECT_TRUE(stream.Write("abc", 3) && stream.Close(FALSE));
    char text[3];
    // Closing without the auto-close flag leaves the block readable. The next Open has to release
    // it and start with an empty one.
    EXPECT_TRUE(stream.readAt(0, text, 3));
    ASSERT_TRUE(stream.Open(nullptr, kKept));
    EXPECT_EQ(stream.size(), 0u);
    EXPECT_TRUE(stream.Write("de", 2));
  }
  DicomStream64* record = dcmStream64Open(nullptr, kKept);
  EXPECT_EQ(dcmStream64Write(record, "abc", 3), 3u);
  dcmStream64Close(record);

  void* block = imgGlobalAlloc(8);
  {
    DicomStream stream;
    stream.Attach(reinterpret_cast<intptr_t>(block), kKept);
    // Attach gets no length here, so the size comes from the block itself.
    EXPECT_EQ(stream.size(), 8u);
  }
  EXPECT_EQ(platform::globalSize(block), 8u);
  imgGlobalFree(block);
}

TEST(Stream64, CountsBytesAndClosesWhatItOpened) {
  const ScratchDir dir;
  DicomStream64* record = dcmStream64Open(dir.path("a").c_str(), kNewFile);
  char text[10];
  EXPECT_EQ(dcmStream64Write(record, "abcdef", 6), 6u);
  // Unlike DicomStream::Seek, a target out of range is clamped to the nearest end and the
  // resulting position returned, here 6.
  EXPECT_EQ(dcmStream64Seek(record, INT64_MAX, ORIGIN_CURRENT), 6u);
  EXPECT_EQ(dcmStream64Seek(record, -2, ORIGIN_END), 4u);
  EXPECT_EQ(dcmStream64Read(record, text, 10), 2u);
  EXPECT_EQ(dcmStream64GetName(record), dir.path("a"));
  // The handle is fetched before the record is attached to something else, so that the size query
  // below can show it was closed.
  const FileHandle handle = dcmStream64GetHandle(record);
  // Length 5 in a block of 8: the given length counts as the size. The mode lacks
  // DCM_STREAM_WRITE, so the write below stores nothing.
  dcmStream64Attach(record, reinterpret_cast<intptr_t>(imgGlobalAlloc(8)), 5,
                    DCM_STREAM_MEMORY | DCM_STREAM_DELETE_ON_CLOSE);
  EXPECT_EQ(platform::fileSize(handle), -1);
  EXPECT_EQ(dcmStream64GetSize(record), 5u);
  EXPECT_EQ(dcmStream64Write(record, "a", 1), 0u);
  dcmStream64Close(record);
  EXPECT_EQ(dcmStream64Open(nullptr, kNewFile), nullptr);

  // For a temporary stream the path names a directory, and the file name is made up inside it.
  record = dcmStream64Open(dir.path().c_str(), DCM_STREAM_TEMPORARY | DCM_STREAM_WRITE | DCM_STREAM_AUTO_CLOSE);
  ASSERT_THAT(dir.list(), ElementsAre(StartsWith("DIC"), "a"));
  EXPECT_THAT(dcmStream64GetName(record), EndsWith(dir.list()[0]));
  dcmStream64Close(record);
}

// The file is made long before the stream opens it, so no gigabytes are written.
TEST(Stream64, TellsPositionsBeyondFourGibibytes) {
  // This is 5368709126, which cut to 32 bits would be 1073741830. The shift is done in int64_t
  // because it would overflow an int.
  constexpr int64_t kSize = (int64_t{5} << 30) + 6;
  const ScratchDir dir;
  {
    const platform::File file(dir.path("long").c_str(), {.access = platform::Access::readWrite,
                                                         .disposition = platform::Disposition::createAlways});
    ASSERT_EQ(platform::seekFile(file.get(), kSize, platform::Origin::begin), kSize);
    ASSERT_TRUE(platform::setEndOfFile(file.get()));
  }
  DicomStream64* record =
      dcmStream64Open(dir.path("long").c_str(), DCM_STREAM_READ | DCM_STREAM_WRITE | DCM_STREAM_AUTO_CLOSE);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(dcmStream64Tell(record), 0u);
  EXPECT_EQ(dcmStream64GetSize(record), uint64_t{kSize});
  EXPECT_EQ(dcmStream64Seek(record, -6, ORIGIN_END), uint64_t{kSize - 6});
  EXPECT_EQ(dcmStream64Tell(record), uint64_t{kSize - 6});
  EXPECT_EQ(dcmStream64Write(record, "abc", 3), 3u);
  EXPECT_EQ(dcmStream64Tell(record), uint64_t{kSize - 3});
  // From kSize - 3 back by 4 is kSize - 7, one byte before "abc". Seven bytes are left there, so a
  // read of eight returns 7.
  EXPECT_EQ(dcmStream64Seek(record, -4, ORIGIN_CURRENT), uint64_t{kSize - 7});
  char text[8] = {};
  EXPECT_EQ(dcmStream64Read(record, text, sizeof text), 7u);
  EXPECT_EQ(std::string(text, 7), std::string("\0abc\0\0\0", 7));
  EXPECT_EQ(dcmStream64Tell(record), uint64_t{kSize});
  // The most negative offset is clamped to the start.
  EXPECT_EQ(dcmStream64Seek(record, INT64_MIN, ORIGIN_CURRENT), 0u);
  EXPECT_EQ(dcmStream64Tell(record), 0u);
  dcmStream64Close(record);

  // The bytes are read back through the platform layer, so a position error shared by the stream's
  // own read and write would show.
  const platform::File file(dir.path("long").c_str(), {});
  ASSERT_EQ(platform::seekFile(file.get(), kSize - 6, platform::Origin::begin), kSize - 6);
  EXPECT_EQ(platform::readFile(file.get(), text, 3), 3);
  EXPECT_EQ(std::string(text, 3), "abc");
  EXPECT_EQ(dcmStream64Tell(nullptr), 0u);
}

TEST(Stream64, KeepsTheModeThatItWasOpenedOrAttachedWith) {
  const ScratchDir dir;
  dir.writeText("a", "abc");
  constexpr uint16_t kMemory = DCM_STREAM_MEMORY | DCM_STREAM_READ | DCM_STREAM_WRITE;
  // The third entry opens "a" again without DCM_STREAM_CREATE, so the file must survive the
  // closing of the first.
  const std::pair<const char*, uint16_t> opened[] = {
      {"a", DCM_STREAM_READ | DCM_STREAM_AUTO_CLOSE},
      {"b", kNewFile},
      {"a", DCM_STREAM_READ | DCM_STREAM_WRITE | DCM_STREAM_DELETE_ON_CLOSE},
      {nullptr, kMemory}};
  for (const auto& [name, mode] : opened) {
    DicomStream64* record = dcmStream64Open(name ? dir.path(name).c_str() : nullptr, mode);
    ASSERT_NE(record, nullptr) << mode;
    EXPECT_EQ(dcmStream64GetMode(record), mode);
    // Attaching replaces the mode as a whole; no flag of the earlier one may linger.
    dcmStream64Attach(record, reinterpret_cast<intptr_t>(imgGlobalAlloc(8)), 8, kMemory | DCM_STREAM_DELETE_ON_CLOSE);
    EXPECT_EQ(dcmStream64GetMode(record), kMemory | DCM_STREAM_DELETE_ON_CLOSE);
    dcmStream64Close(record);
  }
  // A temporary file is always a new one.
  constexpr uint16_t kTemporary = DCM_STREAM_TEMPORARY | DCM_STREAM_WRITE | DCM_STREAM_AUTO_CLOSE;
  DicomStream64* record = dcmStream64Open(dir.path().c_str(), kTemporary);
  EXPECT_EQ(dcmStream64GetMode(record), kTemporary | DCM_STREAM_CREATE);
  dcmStream64Close(record);
  EXPECT_EQ(dcmStream64GetMode(nullptr), 0);
}

}  // namespace
}  // namespace vexo::test
