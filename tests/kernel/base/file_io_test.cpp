/*
 * Tests the file calls and what can stand behind them: real files, memory streams, the file layer
 * hook and temporary files. The calls go through callbacks kept per thread, and opening a memory
 * stream replaces those of the calling thread, so that any name then opens the stream. Closing it
 * puts the earlier ones back, so nested streams are closed innermost first. Tests on the main
 * thread share its settings and have to leave the defaults behind, while the temporary directory
 * is changed on a thread of its own.
 */
#include "kernel/base/file_io.h"

#include <gmock/gmock.h>

#include <thread>

#include "kernel/base/file_layer_hook.h"
#include "kernel/base/memory.h"
#include "kernel/base/memory_stream.h"
#include "kernel/base/temp_files.h"
#include "kernel/base/thread_settings.h"
#include "support/scratch_dir.h"

namespace vexo {
namespace {

using namespace std::string_literals;

// Closes the stream and returns its contents. The caller receives the buffer and must free it,
// which GlobalPtr does after the string has been copied. It must not be used while the stream
// still works in the caller's own array.
std::string closeStream(MemoryStream* stream) {
  void* buffer = nullptr;
  uint32_t size = 0;
  EXPECT_EQ(imgCloseMemoryStream(stream, &buffer, &size), SUCCESS);
  const GlobalPtr<char> owner(static_cast<char*>(buffer));
  // The explicit size keeps zero bytes inside the contents.
  return {owner.get(), size};
}

TEST(FileCallbacks, DefaultsWriteTruncateAndSeekPast2GiB) {
  const test::ScratchDir dir;
  const std::string name = dir.path("file");
  EXPECT_EQ(imgOpenFile(name.c_str(), OPEN_READ, PERMIT_READ), INVALID_FILE);
  const FileHandle file = imgOpenFile(name.c_str(), OPEN_READ_WRITE | OPEN_CREATE, PERMIT_READ);
  EXPECT_EQ(imgWriteFile(file, "abcdef", 6), 6);
  EXPECT_EQ(imgSeekFile64(file, 5'000'000'000, ORIGIN_BEGIN), 5'000'000'000);
  // The position is still 5,000,000,000, which the 32-bit result cannot express, so the call
  // reports -1.
  EXPECT_EQ(imgSeekFile(file, 0, ORIGIN_CURRENT), -1);
  // Seeking past the end did not lengthen the file: its end is still 6, and 6 - 2 = 4.
  EXPECT_EQ(imgSeekFile(file, -2, ORIGIN_END), 4);
  // Writing zero bytes cuts the file at the current position, which leaves the 4 bytes checked
  // below.
  EXPECT_EQ(imgWriteFile(file, nullptr, 0), 0);
  EXPECT_EQ(imgCloseFile(file), 0);
  EXPECT_EQ(dir.readText("file"), "abcd");
}

TEST(FileCallbacks, ExchangingNullOnlyReads) {
  imgSetFileCallbacks(nullptr, imgMemStreamRead, nullptr, nullptr, nullptr, 3);
  ReadCallback read = nullptr;
  UserData seekData = 9, openData = 0;
  // A null callback is only read out, but user data is swapped by value: seekData receives the old
  // 3, and its 9 becomes current.
  imgExchangeFileCallbacks(nullptr, &read, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &seekData, nullptr);
  EXPECT_EQ(read, imgMemStreamRead);
  EXPECT_EQ(threadSettings().fileCallbacks.readCallback, imgMemStreamRead);
  EXPECT_EQ(seekData, 3u);
  imgGetFileCallbackData(&openData, nullptr, nullptr, &seekData, nullptr);
  EXPECT_EQ(std::pair(openData, seekData), std::pair(UserData{3}, UserData{9}));
  // Null callbacks select the defaults again, which later tests on this thread need.
  imgSetFileCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(threadSettings().fileCallbacks.readCallback, imgDefaultRead);
}

TEST(MemoryStream, StreamsNestAndLeaveOtherThreadsAlone) {
  MemoryStream *outer = nullptr, *inner = nullptr;
  FileHandle file = INVALID_FILE;
  ASSERT_EQ(imgOpenMemoryStream(&outer, &file, STREAM_GROW | STREAM_SHRINK_AT_CLOSE, nullptr, 0), SUCCESS);
  imgWriteFile(file, "o", 1);
  // One written byte already reserves 32768, so small writes do not each reallocate.
  EXPECT_EQ(outer->capacity, 32768u);
  ASSERT_EQ(imgOpenMemoryStream(&inner, nullptr, STREAM_GROW, nullptr, 0), SUCCESS);
  imgWriteFile(imgOpenFile("any name", OPEN_WRITE, 0), "inner", 5);
  // The new thread has the default callbacks, which look for a real file of that name and find
  // none.
  std::thread([] { EXPECT_EQ(imgOpenFile("any name", OPEN_READ, PERMIT_READ), INVALID_FILE); }).join();
  EXPECT_EQ(closeStream(inner), "inner");
  // With the inner stream closed, the outer one goes on at its own position 1.
  imgWriteFile(file, "uter", 4);
  EXPECT_EQ(imgCloseFile(file), 0);
  // Closing the file, not the stream, trims the capacity to the 5 bytes in use.
  EXPECT_EQ(outer->capacity, 5u);
  EXPECT_EQ(closeStream(outer), "outer");
  EXPECT_EQ(threadSettings().fileCallbacks.writeCallback, imgDefaultWrite);
}

TEST(MemoryStream, OutgrowsTheCallersBufferByCopyingAndZeroesGaps) {
  char own[] = {'a', 'b'};
  MemoryStream* stream = nullptr;
  FileHandle file = INVALID_FILE;
  // The two bytes count as contents from the start, so the end is at 2 and the seek below arrives
  // at 4.
  ASSERT_EQ(imgOpenMemoryStream(&stream, &file, STREAM_GROW | STREAM_HAS_DATA, own, sizeof own), SUCCESS);
  EXPECT_EQ(imgSeekFile(file, 2, ORIGIN_END), 4);
  EXPECT_EQ(imgReadFile(file, own, 1), -1);
  // Bytes 4 and 5 do not fit into the caller's array, so the stream moves to a buffer of its own
  // and fills the gap at 2 and 3 with zeros.
  EXPECT_EQ(imgWriteFile(file, "cd", 2), 2);
  EXPECT_EQ(imgSeekFile(file, -1, ORIGIN_CURRENT), 5);
  // Cuts at position 5, which drops the d.
  EXPECT_EQ(imgWriteFile(file, "", 0), 0);
  EXPECT_EQ(closeStream(stream), "ab\0\0c"s);
}

TEST(MemoryStream, AFixedBufferIsNeverPassed) {
  char own[4] = {};
  MemoryStream* stream = nullptr;
  FileHandle file = INVALID_FILE;
  ASSERT_EQ(imgOpenMemoryStream(&stream, &file, 0, own, sizeof own), SUCCESS);
  // A short count, not an error, tells that the buffer is full.
  EXPECT_EQ(imgWriteFile(file, "abcdef", 6), 4);
  EXPECT_EQ(imgSeekFile(file, -5, ORIGIN_END), -1);
  EXPECT_EQ(imgSeekFile(file, 1000, ORIGIN_BEGIN), 1000);
  // The position may lie beyond the buffer, but cutting there would mean lengthening the contents
  // to 1000, so it fails and the size stays 4.
  EXPECT_EQ(imgWriteFile(file, "", 0), -1);
  EXPECT_EQ(stream->dataSize, 4u);
  imgCloseMemoryStream(stream, nullptr, nullptr);

  // The array still holds what the first stream wrote, and all of it counts as data.
  ASSERT_EQ(imgOpenMemoryStream(&stream, &file, STREAM_READ_ONLY, own, sizeof own), SUCCESS);
  char read[8] = {};
  EXPECT_EQ(imgWriteFile(file, "x", 1), -1);
  EXPECT_EQ(imgReadFile(file, read, sizeof read), 4);
  EXPECT_STREQ(read, "abcd");
  imgCloseMemoryStream(stream, nullptr, nullptr);
}

TEST(FileLayerHook, IsOneWordAndZeroIsNone) {
  UserData word = 0;
  EXPECT_EQ(imgGetFileLayerHook(&word), ERR_HOOK_NOT_SET);
  const UserData values[] = {77, 0};
  imgSetFileLayerHook(&values[0]);
  EXPECT_EQ(imgGetFileLayerHook(&word), SUCCESS);
  EXPECT_EQ(word, 77u);
  // A stored zero cannot be told from no hook, so setting zero is how the hook is removed.
  imgSetFileLayerHook(&values[1]);
  EXPECT_EQ(imgGetFileLayerHook(&word), ERR_HOOK_NOT_SET);
}

TEST(TempFiles, LiveInTheThreadsDirectoryAndVanish) {
  // The directory is a setting of the thread, so it ends with this one and does not affect other
  // tests.
  std::thread([] {
    const test::ScratchDir dir;
    ASSERT_EQ(imgSetTempDirectory(dir.path().c_str()), SUCCESS);
    char cut[4];
    // A short buffer gets a cut but terminated path, and the call still succeeds.
    EXPECT_EQ(imgGetTempDirectory(cut, sizeof cut), SUCCESS);
    EXPECT_STREQ(cut, "/tm");
    {
      const platform::File file(imgCreateTempFile(1000));
      EXPECT_EQ(platform::fileSize(file.get()), 1000);
      EXPECT_EQ(imgSetFileSize(file.get(), 10), 0);
      EXPECT_EQ(platform::fileSize(file.get()), 10);
    }
    Path name;
    ASSERT_EQ(imgGetTempFileName(name.data()), 0);
    // The name is reserved by a real file. It is the sole entry, so the file closed above has
    // removed itself.
    EXPECT_THAT(dir.list(), testing::ElementsAre(testing::StartsWith("ZV")));
    EXPECT_EQ(imgSetTempDirectory(name.data()), ERR_INVALID_PARAMETER);
    EXPECT_EQ(imgDeleteFile(name.data()), 0);

    dir.run("mkdir gone");
    ASSERT_EQ(imgSetTempDirectory(dir.path("gone").c_str()), SUCCESS);
    // The directory was valid when it was set, so the failure can show only when a file is
    // created.
    dir.run("rmdir gone");
    EXPECT_EQ(imgGetTempFileName(name.data()), ERR_TEMP_FILE);
    EXPECT_EQ(imgCreateTempFile(1), INVALID_FILE);
  }).join();
}

}  // namespace
}  // namespace vexo
