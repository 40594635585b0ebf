#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>

#include "filter/recording/formats.h"
#include "filter/recording/frame_encoder.h"
#include "filter/recording/frame_queue.h"
#include "filter/recording/native_frame.h"
#include "filter/recording/recorder.h"
#include "platform/text.h"
#include "support/pictures.h"
#include "support/scratch_dir.h"

#ifdef _WIN32
#include <windows.h>
// It needs the declarations above.
#include <psapi.h>

#include "support/affinity.h"
#endif

namespace vexo::test {
namespace {

TEST(NativeFrame, EveryKernelPacksRowsFromTheTopWithRedFirst) {
  for (const platform::SimdLevel simd : platform::supportedSimdLevels()) {
    for (int width = 1; width <= 18; ++width) {
      const Picture picture = noisePicture(width, 3, 3);
      const VideoFormat format = rgbFormat(width, 3);
      Bytes frame(static_cast<size_t>(nativeFrameBytes(format)));
      packNativeFrame(format, toDibRows(picture, RowOrder::bottomUp).data(), frame.data(), simd);
      EXPECT_EQ(frame, toSampleBytes(picture)) << width;
    }
  }
}

TEST(GrayPalette, BlackEntriesLeaveARampAndTintsDoNot) {
  BitmapHeader header = headerFor(BI_RGB, 1, 1, 8);
  header.palette[9] = {};
  EXPECT_EQ(IsGrayPalette(header), PALETTE_GRAY_RAMP);
  header.palette[9] = {8, 8, 8};
  EXPECT_EQ(IsGrayPalette(header), PALETTE_OTHER_GRAY);
  header.palette[9] = {0, 9, 0};
  EXPECT_EQ(IsGrayPalette(header), PALETTE_COLOUR);
}

// Without an output header to fill, the query gives the size of one: the bitmap header, the JPEG block that follows
// it, and for 8-bit input the palette.
TEST(JpegCompressor, TheQueryKnowsWhatTheCodecTakes) {
  constexpr int32_t kHeader = 40 + 24, kWithPalette = kHeader + 256 * 4;
  const struct {
    uint32_t compression;
    uint16_t bits;
    int32_t quality, expected;
  } cases[] = {{BI_RGB, 8, 25, kWithPalette},
               {BI_RGB, 32, 0, kHeader},
               {BI_RGB, 16, 25, COMPRESSOR_BAD_FORMAT},
               {FCC_VGRY, 16, 0, kHeader},
               {FCC_VGRY, 16, 25, COMPRESSOR_BAD_FORMAT},
               {FCC_VGRY, 12, 25, kHeader},
               {FCC_YUY2, 16, 25, kHeader},
               {FCC_YUY2, 16, 0, COMPRESSOR_BAD_FORMAT},
               {FCC_UYVY, 24, 25, COMPRESSOR_BAD_FORMAT},
               {FCC_JPEG, 24, 25, COMPRESSOR_BAD_FORMAT}};
  for (const auto& [compression, bits, quality, expected] : cases) {
    const CompressorState state{{.Format = FMT_JPEG_444, .QFactor = quality}};
    EXPECT_EQ(CompressGetFormat(state, headerFor(compression, 8, 8, bits), nullptr), expected)
        << bits << ' ' << quality;
  }
}

TEST(JpegCompressor, OtherGrayPalettesAreMappedToTheirLevels) {
  BitmapHeader in = headerFor(BI_RGB, 8, 8, 8), out{};
  in.biClrUsed = 200;
  in.palette[5] = {77, 77, 77};
  CompressorState state{{.Format = FMT_JPEG_444, .QFactor = 2}};
  ASSERT_EQ(CompressGetFormat(state, in, &out), COMPRESSOR_OK);
  ASSERT_EQ(CompressBegin(state, in, out), COMPRESSOR_OK);
  Bytes stream(out.biSizeImage);
  ASSERT_EQ(CompressBuffer(state, Bytes(64, 5).data(), stream, in, out), COMPRESSOR_OK);
  EXPECT_EQ(CompressEnd(state), COMPRESSOR_OK);
  EXPECT_EQ(CompressEnd(state), COMPRESSOR_NOT_BEGUN);

  const ScratchDir dir;
  dir.write("frame.jpg", std::span(stream).first(out.biSizeImage));
  dir.run("djpeg -outfile frame.pgm frame.jpg");
  EXPECT_EQ(fromPnm(dir.read("frame.pgm")).samples, std::vector<uint16_t>(64, 77));
}

TEST(FrameEncoder, TheBufferHoldsFullContrastNoise) {
  Picture picture = noisePicture(64, 64, 3);
  for (uint16_t& sample : picture.samples) sample = sample < 128 ? 0 : 255;
  const Bytes sample = toDibRows(picture, RowOrder::bottomUp);
  for (const auto& [format, quality] :
       {std::pair(FMT_JPEG_444, 2), std::pair(FMT_JPEG_444, 0), std::pair(FMT_J2K, 0)}) {
    FrameEncoder encoder(rgbFormat(64, 64), {.Format = format, .QFactor = quality});
    std::span<const uint8_t> frame;
    ASSERT_EQ(encoder.StartStreaming(), COMPRESSOR_OK);
    EXPECT_EQ(encoder.CompressData(sample, frame), COMPRESSOR_OK);
  }
}

// Other tests show that the streams are right. This one holds the 32-bit, 64-bit and native builds to the same ones.
TEST(FrameEncoder, LosslessFramesAreTheSameBytesInEveryBuild) {
  const Bytes sample = toDibRows(photoPicture(161, 121, 3), RowOrder::bottomUp);
  for (const auto& [format, expected] : {std::pair(FMT_JPEG_444, 3720415591u), std::pair(FMT_J2K, 3882981743u)}) {
    FrameEncoder encoder(rgbFormat(161, 121), {.Format = format, .QFactor = 0});
    std::span<const uint8_t> frame;
    ASSERT_EQ(encoder.StartStreaming(), COMPRESSOR_OK);
    ASSERT_EQ(encoder.CompressData(sample, frame), COMPRESSOR_OK);
    uint32_t hash = 0;
    for (const uint8_t byte : frame) hash = hash * 31 + byte;
    EXPECT_EQ(hash, expected);
  }
}

// Frames whose picture turns to noise part way: each takes its code from the queue's budget a piece at a time, as the
// JPEG 2000 coder does, and the test counts apart what the slots hold (what each coder keeps, the outputs written, and
// the code of the frames being coded). That never passes the room by more than what one frame takes, the frame that
// goes on when all wait; the first frames begin together on what the room guesses of them; and the frames come back
// in order, with a room that holds no frame at all too, which codes one at a time.
TEST(FrameQueue, KeepsWhatItsFramesHoldWithinItsRoomAndGivesThemBackInOrder) {
  constexpr int kFrames = 40, kThreads = 4, kSmooth = 12;
  constexpr uint64_t kKept = 100, kPiece = 20, kWritten = 10, kMostTaken = 20 * kPiece;
  for (const uint64_t room : {uint64_t{1000}, uint64_t{0}}) {
    std::mutex lock;
    uint64_t held = 0, mostHeld = 0;
    int coding = 0, mostCoding = 0, highestSlot = -1;
    bool firstBeside = false;
    const auto count = [&](int64_t bytes) {
      held += bytes;
      mostHeld = std::max(mostHeld, held);
    };
    FrameQueue queue(kThreads, kThreads + 1, 1, kWritten,
                     [&](int slot, std::span<const uint8_t> sample, std::span<uint8_t> output,
                         platform::MemoryBudget& budget, size_t& length, uint64_t& keptBytes) {
                       const int frame = sample[0];
                       {
                         const std::lock_guard counting(lock);
                         if (slot > highestSlot) count(kKept + kWritten);
                         highestSlot = std::max(highestSlot, slot);
                         mostCoding = std::max(mostCoding, ++coding);
                       }
                       const uint64_t pieces = frame < kSmooth ? 2 : kMostTaken / kPiece;
                       for (uint64_t piece = 0; piece < pieces; ++piece) {
                         budget.take(kPiece);
                         const std::lock_guard counting(lock);
                         count(kPiece);
                       }
                       // Smooth frames hold their memory until another is coded beside them, should the room let
                       // one be.
                       for (int tries = 0; tries < 2'000 && room > 0 && frame < kSmooth; ++tries) {
                         if (const std::lock_guard counting(lock); coding > 1 || mostCoding > 1) {
                           firstBeside = firstBeside || frame == 0;
                           break;
                         }
                         std::this_thread::sleep_for(std::chrono::milliseconds(1));
                       }
                       std::this_thread::sleep_for(std::chrono::milliseconds(1));
                       {
                         const std::lock_guard counting(lock);
                         count(-static_cast<int64_t>(pieces * kPiece));
                         --coding;
                       }
                       budget.giveBack(pieces * kPiece);
                       std::fill(output.begin(), output.end(), static_cast<uint8_t>(frame + 1));
                       length = kWritten;
                       keptBytes = kKept;
                       return COMPRESSOR_OK;
                     },
                     {.bytes = room, .mostWritten = kWritten, .keptGuess = kKept, .takenGuess = 2 * kPiece});
    std::vector<int> taken;
    const auto take = [&](int32_t code, std::span<const uint8_t> frame) {
      EXPECT_EQ(code, COMPRESSOR_OK);
      taken.push_back(frame.size() == kWritten ? frame[0] - 1 : -1);
    };
    for (int frame = 0; frame < kFrames; ++frame) {
      while (queue.isFull()) queue.takeOldest(true, take);
      const uint8_t sample[] = {static_cast<uint8_t>(frame)};
      queue.add(sample);
    }
    while (queue.takeOldest(true, take)) {
    }
    std::vector<int> inOrder(kFrames);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    EXPECT_EQ(taken, inOrder) << room;
    EXPECT_EQ(firstBeside, room > 0) << room;
    const uint64_t slotsHeld = kThreads * (kKept + kWritten);
    EXPECT_LE(mostHeld, std::max(room, slotsHeld) + kMostTaken) << room;
    // The queue counts the code of the coded frames that wait to be taken too.
    EXPECT_LE(queue.mostHeld(), std::max(room, slotsHeld + (kThreads + 1) * kWritten) + kMostTaken) << room;
    // Smooth frames fit four at once, noise two, one of them beyond the room; a room for none codes one at a time.
    EXPECT_TRUE(room > 0 ? mostCoding >= 2 : mostCoding == 1) << room << ": " << mostCoding;
  }
}

// Frames that take far more than the last one did all begin, and wait for memory in their coding; a drop, and the end
// of the queue, let every one of them end in turn.
TEST(FrameQueue, EndsAndDropsWhileFramesWaitForMemory) {
  constexpr uint64_t kPiece = 100, kRoom = 1000, kPieces = 40;
  for (const bool drops : {true, false}) {
    std::atomic<int> coding = 0, mostCoding = 0;
    // Every heavy frame waits here until all four have begun, and then takes what none of them can have.
    const auto allBegun = [&] {
      for (int tries = 0; tries < 10'000 && mostCoding < 4; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    const auto code = [&](int, std::span<const uint8_t> sample, std::span<uint8_t> output,
                          platform::MemoryBudget& budget, size_t& length, uint64_t& keptBytes) {
      const int now = ++coding;
      for (int most = mostCoding; now > most && !mostCoding.compare_exchange_weak(most, now);) {
      }
      const bool heavy = sample[0] != 0;
      if (heavy) allBegun();
      for (uint64_t piece = 0; piece < (heavy ? kPieces : 1); ++piece) budget.take(kPiece);
      budget.giveBack((heavy ? kPieces : 1) * kPiece);
      output[0] = sample[0];
      length = 1;
      keptBytes = 10;
      --coding;
      return COMPRESSOR_OK;
    };
    {
      FrameQueue queue(4, 5, 1, 1, code, {.bytes = kRoom, .mostWritten = 1});
      const uint8_t light[] = {0}, heavy[] = {1};
      queue.add(light);
      EXPECT_TRUE(queue.takeOldest(true, [](int32_t, std::span<const uint8_t>) {}));
      for (int frame = 0; frame < 5; ++frame) queue.add(heavy);
      allBegun();
      if (drops) {
        queue.drop();
        EXPECT_EQ(coding, 0);
        EXPECT_FALSE(queue.takeOldest(false, [](int32_t, std::span<const uint8_t>) {}));
      }
    }
    EXPECT_EQ(coding, 0) << drops;
    EXPECT_EQ(mostCoding, 4) << drops;
  }
}

#ifdef _WIN32
// Every core has a frame to code, or a share of one where fewer frames fit in memory; in the 64-bit DLL, and at 1080p
// in the 32-bit one, each core has a frame of its own. One processor starts no thread.
TEST(FrameEncoder, GivesEveryCoreAFrameInFlightOrAShareOfOne) {
  constexpr bool k32Bits = sizeof(void*) == 4;
  const struct {
    int width, height;
    bool ownFrames;
  } sizes[] = {{640, 480, true}, {1920, 1080, true}, {3840, 2160, !k32Bits}, {7680, 4320, false}};
  for (const int cores : {1, 3, 8}) {
    const NarrowedAffinity narrowed(cores);
    if (!narrowed) continue;
    for (const auto& [width, height, ownFrames] : sizes) {
      for (const int32_t quality : {0, 10}) {
        FrameEncoder encoder(rgbFormat(width, height), {.Format = FMT_J2K, .QFactor = quality});
        ASSERT_EQ(encoder.StartStreaming(), COMPRESSOR_OK);
        const FrameEncoder::Queueing queueing = encoder.queueing();
        const std::string cell =
            std::to_string(cores) + " cores, " + std::to_string(width) + ", " + std::to_string(quality);
        if (cores == 1) {
          EXPECT_EQ(queueing.threads, 0) << cell;
          continue;
        }
        // A 32-bit process has no room for 8K frames in flight; they are coded as they come, on every core.
        if (k32Bits && width > 3840) continue;
        EXPECT_GE(queueing.threads * queueing.threadsPerFrame, cores) << cell;
        EXPECT_GT(queueing.frames, queueing.threads) << cell;
        if (ownFrames) {
          EXPECT_EQ(queueing.threads, cores) << cell;
        }
      }
    }
  }
}

// What a recording's frames in flight may add to the process, on any number of processors: the rest of it, its graph,
// its source and the runtime, takes some sixty-five megabytes of the 400 that a 1080p recording may hold at its peak,
// of the 1.5 GB of a 4K one in a 64-bit process, and of the 512 MB of any 32-bit one. 4K frames are in flight too.
TEST(FrameQueue, ARecordingHoldsNoMoreFramesInFlightThanItsShareOfMemory) {
  constexpr bool k32Bits = sizeof(void*) == 4;
  const ScratchDir dir;
  RecordingFiles files;
  copyText(files.outputFileName, dir.path("out.dcm"));
  const bool threaded = platform::usableProcessors() > 1;
  // Noise holds the most code, and a photo the most frames at once; a source that loses its signal turns from one to
  // the other while frames of the photo fill the threads. 4K has fewer frames, so that a guest that emulates the
  // processor runs it in time, and still more than the threads hold at once.
  const struct {
    int width, height, frames;
    double share;
  } sizes[] = {{1920, 1080, 12, 335e6}, {3840, 2160, 10, k32Bits ? 447e6 : 1435e6}};
  constexpr int kNever = INT_MAX;
  const struct {
    const char* name;
    int noiseFrom;  // the first frame of noise
  } pictures[] = {{"photo", kNever}, {"noise", 0}, {"photo turning to noise", 6}};
  // The frames coded one at a time, made before any recording so that their peak hides none of theirs. Any number of
  // threads codes the same bytes, and all of them make the 4K frames in time where the processor is emulated.
  const auto codedAlone = [](const VideoFormat& format, const Bytes& sample, int32_t quality) {
    FrameEncoder encoder(format, {.Format = FMT_J2K, .QFactor = quality});
    EXPECT_EQ(encoder.StartStreaming(), COMPRESSOR_OK);
    Bytes frame(encoder.codeBytes());
    size_t length = 0;
    J2kWorkspace workspace;
    EXPECT_EQ(encoder.codeFrame(sample, frame, length, workspace, std::min(platform::usableProcessors(), 8)),
              COMPRESSOR_OK);
    // As an item holds it, of even length.
    frame.resize(length + length % 2);
    return frame;
  };
  for (const auto& [width, height, frames, share] : sizes) {
    const VideoFormat format = rgbFormat(width, height);
    const Bytes photo = toDibRows(photoPicture(width, height, 3), RowOrder::bottomUp);
    const Bytes noise = toDibRows(noisePicture(width, height, 3), RowOrder::bottomUp);
    for (const int32_t quality : {10, 0}) {
      const Bytes photoFrame = codedAlone(format, photo, quality), noiseFrame = codedAlone(format, noise, quality);
      for (const auto& [name, noiseFrom] : pictures) {
        // The photo alone holds the least, and 4K frames are slow where the processor is emulated.
        if (width > 1920 && noiseFrom == kNever) continue;
        PROCESS_MEMORY_COUNTERS before{}, after{};
        ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before));
        Recorder recorder;
        ASSERT_EQ(recorder.StartStreaming(format, {.Format = FMT_J2K, .QFactor = quality}), COMPRESSOR_OK);
        ASSERT_EQ(recorder.LoadDICOMDS(files).outcome, Preparation::ready);
        for (int frame = 0; frame < frames; ++frame) {
          ASSERT_EQ(recorder.ProcessSample(frame < noiseFrom ? photo : noise),
                    threaded ? SampleResult::queued : SampleResult::stored);
        }
        ASSERT_EQ(recorder.StopStreaming(), COMPRESSOR_OK);
        ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after));
        // At least the growth: an earlier peak may hide this recording's.
        const double growth =
            static_cast<double>(after.PeakWorkingSetSize) - static_cast<double>(before.WorkingSetSize);
        std::printf("%d-bit, %dx%d, %s, quality %d, %d processors: at most %.1f MB\n",
                    static_cast<int>(8 * sizeof(void*)), width, height, name, quality, platform::usableProcessors(),
                    growth / 1e6);
        EXPECT_LT(growth, share) << width << ", " << name << ", quality " << quality;

        // Frames that waited for memory, or were coded beside others, are those coded alone.
        CDicomDataSet& dataSet = *recorder.dataSet();
        DicomElement* pixelData = dataSet.FindChildElement(nullptr, TAG_PIXEL_DATA);
        ASSERT_EQ(dataSet.GetFrameCount(pixelData), static_cast<uint32_t>(frames));
        Bytes frame(noiseFrame.size() + photoFrame.size());
        for (int index = 0; index < frames; ++index) {
          auto size = static_cast<uint32_t>(frame.size());
          ASSERT_EQ(dataSet.ReadFrameBytes(pixelData, index, frame.data(), &size), DCM_SUCCESS);
          const Bytes& expected = index < noiseFrom ? photoFrame : noiseFrame;
          EXPECT_TRUE(std::equal(frame.begin(), frame.begin() + size, expected.begin(), expected.end()))
              << width << ", " << name << ", quality " << quality << ", frame " << index;
        }
      }
    }
  }
}
#endif

}  // namespace
}  // namespace vexo::test
