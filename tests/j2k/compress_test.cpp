/*
 * Checks the compressor's two entry points, j2kCompressFrame and j2kCompressBitmap, on generated
 * pictures. The compress helper turns a picture into bottom-up rows, offers an output as large as
 * j2kOutputBound asks for and cuts it to the length handed back in byteTarget. Some tests decode
 * such streams with OpenJPEG and compare samples or quality; others compare bytes with fixed
 * strings, a digest or another run. The closing tests also call the entries directly, because the
 * helper expects success while they look for error codes and a byteTarget of zero.
 */
#include "j2k/compress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <thread>

#include "j2k/fixtures.h"
#include "j2k/markers.h"
#include "platform/result.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using testing::Each;
using testing::ElementsAre;

constexpr uint8_t kGuard = 0xA5;

struct Depth {
  int channels, bits;
};
// The bits count one channel, so {3, 8} comes to 24 bits per pixel.
constexpr Depth kDepths[] = {{1, 8}, {1, 12}, {1, 16}, {3, 8}};

// byteTarget works both ways: it carries the target in, where 0 means lossless, and the stream's
// length out. The check is an EXPECT because an ASSERT cannot stand in a function that returns a
// value.
Bytes compress(const Picture& picture, int32_t target = 0, platform::SimdLevel simd = platform::bestSimdLevel()) {
  J2kOptions options = optionsFor(picture, target);
  Bytes stream(static_cast<size_t>(j2kOutputBound(options)));
  EXPECT_EQ(j2kCompressFrame(toDibRows(picture, RowOrder::bottomUp), J2kRowOrder::bottomUp, stream, options, simd),
            SUCCESS);
  stream.resize(options.byteTarget);
  return stream;
}

std::vector<Bytes> compressAll(const std::vector<Picture>& pictures, int32_t target) {
  std::vector<Bytes> streams;
  streams.reserve(pictures.size());
  for (const Picture& picture : pictures) streams.push_back(compress(picture, target));
  return streams;
}

// Adding c to the cell's parity gives neighbouring channels opposite values at the same spot. With
// cell 2, row 0 of channel 0 runs 0, 0, max, max, while channel 1 starts at max.
Picture checkerboard(int width, int height, Depth depth, int cell) {
  Picture picture = blankPicture(width, height, depth.channels, depth.bits);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < depth.channels; ++c) picture.at(x, y, c) = (x / cell + y / cell + c) % 2 * picture.maxValue();
    }
  }
  return picture;
}

// JPEG 2000 subtracts half the range from unsigned samples, so 128 at 8 bits or 2048 at 12 becomes
// 0 and no block has anything to code. That leaves headers and packets without data, whose size
// can be worked out by hand.
Picture midGray(int channels, int bits) {
  Picture picture = blankPicture(40, 30, channels, bits);
  std::fill(picture.samples.begin(), picture.samples.end(), 1 << (bits - 1));
  return picture;
}

double meanOf(const Picture& picture, int channel) {
  double sum = 0;
  for (size_t i = channel; i < picture.samples.size(); i += picture.channels) sum += picture.samples[i];
  return sum / picture.width / picture.height;
}

TEST(J2kCompress, LosslessStreamsDecodeExactly) {
  // Tiles are 100000 samples wide, the 000186A0 in the header bytes of a later test, so this width
  // spills one column into a second tile. The picture must stay second in the list, because the
  // SOT count below looks at streams[1].
  constexpr int kWiderThanATile = 100001;
  std::vector<Picture> pictures{photoPicture(640, 480, 3), noisePicture(kWiderThanATile, 2, 1, 12)};
  for (const Depth depth : kDepths) {
    // Odd sizes split into unequal halves: 135 columns give 68 low and 67 high ones, each more
    // than a 64-wide code block holds. A size of 1 leaves nothing to split in that direction.
    for (const auto& [width, height] : {std::pair(1, 1), {1, 70}, {70, 1}, {2, 3}, {32, 32}, {33, 65}, {135, 67}}) {
      pictures.push_back(noisePicture(width, height, depth.channels, depth.bits));
    }
    pictures.push_back(photoPicture(261, 139, depth.channels, depth.bits));
    for (const int cell : {1, 2, 16}) pictures.push_back(checkerboard(70, 50, depth, cell));
  }
  const std::vector<Bytes> streams = compressAll(pictures, 0);
  const std::vector<Picture> decoded = decodeIndependently(streams);
  for (size_t i = 0; i < pictures.size(); ++i) EXPECT_TRUE(decoded[i] == pictures[i]) << "picture " << i;
  EXPECT_EQ(segmentsOf(streams[1], j2k::kSot).size(), 2u);
}

TEST(J2kCompress, LossyStreamsOfAnySizeStayCloseToTheirPictures) {
  std::vector<Picture> pictures;
  for (const Depth depth : kDepths) {
    for (const auto& [width, height] : {std::pair(1, 1), {1, 70}, {70, 1}, {33, 65}}) {
      pictures.push_back(noisePicture(width, height, depth.channels, depth.bits));
    }
    pictures.push_back(checkerboard(70, 50, depth, 2));
  }
  // Every target but 0 selects lossy coding. This one is too large to limit a stream, so the error
  // measured below comes from quantisation and rounding, not from rate control.
  constexpr int32_t kBeyondAnyStream = INT32_MAX;
  const std::vector<Picture> decoded = decodeIndependently(compressAll(pictures, kBeyondAnyStream));
  for (size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_LE(maxDifference(decoded[i], pictures[i]), pictures[i].bits == 8 ? 12 : 6) << "picture " << i;
  }
}

TEST(J2kCompress, HeadersAndEmptyPacketsHaveTheirKnownBytes) {
  struct Case {
    Depth depth;
    int32_t target;
    size_t size;
    const char *cod, *qcd;
  };
  // The first size adds up as SOC 2, SIZ 43, COD 14, QCD 21, SOT 12, SOD 2, six one-byte packets
  // and EOC 2: 102. Three channels add 6 bytes to SIZ and 12 packets, giving 120. Lossy coding
  // writes one two-byte step instead of sixteen exponents, so QCD shrinks by 14.
  const Case cases[] = {
      Case{{1, 8}, 0, 102, "00 05 04 04 00 01", "0013 40 40 484850 484850 484850 484850 484850"},
      Case{{3, 8}, 0, 120, "01 05 04 04 00 01", "0013 40 48 505058 505058 505058 505058 505058"},
      Case{{1, 8}, 1000, 88, "00 05 04 04 00 00", "0005 41 67FE"},
      Case{{3, 8}, 1000, 106, "01 05 04 04 00 00", "0005 41 67FE"},
      Case{{1, 12}, 1000, 88, "00 05 04 04 00 00", "0005 41 A3BE"},
      Case{{1, 16}, 1000, 88, "00 05 04 04 00 00", "0005 41 A3BE"},
  };
  for (const Case& known : cases) {
    SCOPED_TRACE(&known - cases);
    const Bytes stream = compress(midGray(known.depth.channels, known.depth.bits), known.target);
    EXPECT_EQ(stream.size(), known.size);
    EXPECT_THAT(segmentsOf(stream, j2k::kCod), ElementsAre(fromHex(std::string("FF52 000C 00 00 0001") + known.cod)));
    EXPECT_THAT(segmentsOf(stream, j2k::kQcd), ElementsAre(fromHex(std::string("FF5C") + known.qcd)));
  }
  const Bytes gray = compress(midGray(1, 8));
  const Bytes head =
      fromHex("FF4F FF51 0029 0000 00000028 0000001E 0000000000000000 000186A0 000186A0 0000000000000000 0001 070101");
  // The tile-part's length, 0x14, is 20 bytes: 12 for SOT, 2 for SOD and one packet for each of
  // the six resolutions that five levels give.
  const Bytes tail = fromHex("FF90 000A 0000 00000014 00 01 FF93 808080808080 FFD9");
  EXPECT_EQ(Bytes(gray.begin(), gray.begin() + std::ssize(head)), head);
  EXPECT_EQ(Bytes(gray.end() - std::ssize(tail), gray.end()), tail);
}

TEST(J2kCompress, RateControlFillsItsTargetAndMatchesAnIndependentEncoder) {
  Picture picture = photoPicture(320, 240, 3);
  const Picture grain = noisePicture(320, 240, 3, 5);
  // Scaling by 7/8 makes room for the 5-bit grain: 255 becomes 223, and 223 + 31 = 254 still fits
  // 8 bits.
  for (size_t i = 0; i < picture.samples.size(); ++i) {
    picture.samples[i] = picture.samples[i] * 7 / 8 + grain.samples[i];
  }
  const ScratchDir dir;
  dir.write("in.ppm", toPnm(picture));
  dir.run("for r in 5 10 50 255; do opj_compress -i in.ppm -o $r.j2k -I -r $r; done");

  std::vector<Bytes> streams;
  // The size the peer really reached becomes our target, so both encoders spend the same budget.
  for (const char* ratio : {"5", "10", "50", "255"}) {
    const Bytes peer = dir.read(std::string(ratio) + ".j2k"),
                ours = compress(picture, static_cast<int32_t>(peer.size()));
    EXPECT_LE(ours.size(), peer.size());
    // The allowed shortfall is 1 percent plus 100 bytes; for a peer of 900 bytes the floor is 791.
    EXPECT_GE(ours.size() + 100, peer.size() * 0.99) << ratio;
    EXPECT_EQ(Bytes(ours.end() - 2, ours.end()), fromHex("FFD9"));
    streams.insert(streams.end(), {ours, peer});
  }
  const std::vector<Picture> decoded = decodeIndependently(streams);
  // Our streams sit at the even indexes, each followed by the peer's. Budgets shrink along the
  // list, so quality must fall from one even index to the next.
  for (size_t i = 0; i < decoded.size(); i += 2) {
    EXPECT_GT(psnr(decoded[i], picture), psnr(decoded[i + 1], picture) - 0.3) << i;
    EXPECT_TRUE(i == 0 || psnr(decoded[i], picture) < psnr(decoded[i - 2], picture));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(meanOf(decoded[i], c), meanOf(picture, c), 0.3);
  }
  // Neither target can be met, yet compress still expects SUCCESS, with a stream that overshoots.
  // A target of -5 is lossy as well, since it is not 0.
  for (const int32_t target : {-5, 100}) {
    EXPECT_THAT(compress(picture, target).size(), testing::AllOf(testing::Gt(380u), testing::Le(450u)));
  }
}

TEST(J2kCompress, EveryKernelLevelAndTwoThreadsAtOnceWriteTheSameBytes) {
  for (const Depth depth : kDepths) {
    const Picture picture = photoPicture(203, 141, depth.channels, depth.bits);
    for (const int32_t target : {0, 3000}) {
      const Bytes expected = compress(picture, target);
      // The vector has its full size before the first thread starts, so each thread fills its own
      // element and none of them moves.
      std::vector<Bytes> streams(platform::supportedSimdLevels().size());
      std::vector<std::thread> threads;
      threads.reserve(streams.size());
      for (size_t i = 0; i < streams.size(); ++i) {
        threads.emplace_back([&, i] { streams[i] = compress(picture, target, platform::supportedSimdLevels()[i]); });
      }
      for (std::thread& thread : threads) thread.join();
      for (const Bytes& stream : streams) EXPECT_TRUE(stream == expected) << depth.bits << " bits, target " << target;
    }
  }
}

// The frames that the recorder stores, one layer without packet lengths, keep the bytes they have always had. A change
// to the rate control or to the order of coding that moves a single byte of them shows here.
TEST(J2kCompress, TheRecordersFramesKeepTheirBytes) {
  uint64_t digest = 0xCBF29CE484222325u;  // FNV-1a over every stream in turn
  for (const Depth depth : kDepths) {
    for (const int32_t target : {0, 450, 2000, 9000, 60000}) {
      const Picture picture = photoPicture(157, 93, depth.channels, depth.bits, target + 1);
      // The byte goes in before the multiplication, which wraps modulo 2^64. The digest runs on
      // from stream to stream, so the expected number also depends on the order of both loops and
      // on the samples photoPicture makes.
      for (const uint8_t byte : compress(picture, target)) digest = (digest ^ byte) * 0x100000001B3u;
    }
  }
  EXPECT_EQ(digest, 232038333229327901u);
}

TEST(J2kCompress, RowsComeFromTheTopRowsOrEitherWayUp) {
  const Picture picture = photoPicture(37, 9, 3);
  const Bytes expected = compress(picture), topDown = toDibRows(picture, RowOrder::topDown);
  J2kOptions options = optionsFor(picture);
  Bytes stream(expected.size());
  EXPECT_EQ(j2kCompressFrame(topDown, J2kRowOrder::topDown, stream, options), SUCCESS);
  EXPECT_EQ(stream, expected);

  // Bottom-up rows start with the lowest, so keeping 6 of 9 leaves picture rows 8 to 3. Rows 0 to
  // 2 go in separately, top row first.
  Bytes lowerRows = toDibRows(picture, RowOrder::bottomUp);
  lowerRows.resize(6 * options.bytesPerLine);
  const Bytes topRows(topDown.begin(), topDown.begin() + 3 * options.bytesPerLine);
  // Cleared so that bytes left by the first call cannot satisfy the second comparison.
  stream.assign(expected.size(), 0);
  EXPECT_EQ(j2kCompressBitmap(lowerRows.data(), stream.data(), &options, topRows.data(), 3), SUCCESS);
  EXPECT_EQ(stream, expected);
  EXPECT_EQ(options.byteTarget, std::ssize(expected));
}

TEST(J2kCompress, AFullOutputIsAnErrorAndIsNeverOverrun) {
  const Picture picture = noisePicture(9, 7, 1);
  const Bytes rows = toDibRows(picture, RowOrder::bottomUp);
  for (size_t room = 0, needed = compress(picture).size(); room < needed; ++room) {
    J2kOptions options = optionsFor(picture);
    // The buffer is longer than the span handed over, so a write past the room lands on guard
    // bytes and shows.
    Bytes output(needed, kGuard);
    ASSERT_EQ(j2kCompressFrame(rows, J2kRowOrder::bottomUp, std::span(output).first(room), options), ERR_FILE_WRITE);
    ASSERT_EQ(options.byteTarget, 0);
    ASSERT_THAT(Bytes(output.begin() + room, output.end()), Each(kGuard));
  }
}

TEST(J2kCompress, BadOptionsAreRefusedWithLengthZero) {
  const Picture picture = photoPicture(8, 8, 1);
  const Bytes rows = toDibRows(picture, RowOrder::bottomUp);
  struct Case {
    int32_t J2kOptions::*field;
    int32_t value, code;
  };
  // The picture is 8 x 8 at 8 bits, so a line of 7 bytes is too short, and a height of 9 needs 72
  // bytes where the rows hold 64. A negative height is refused, not taken as a row order.
  for (const Case& bad :
       {Case{&J2kOptions::bitsPerPixel, 10, ERR_J2K_BITS}, Case{&J2kOptions::bitsPerPixel, 32, ERR_J2K_BITS},
        Case{&J2kOptions::width, 0, ERR_J2K_OPTIONS}, Case{&J2kOptions::height, -8, ERR_J2K_OPTIONS},
        Case{&J2kOptions::bytesPerLine, 7, ERR_J2K_OPTIONS}, Case{&J2kOptions::height, 9, ERR_J2K_OPTIONS}}) {
    J2kOptions options = optionsFor(picture, 999);
    options.*bad.field = bad.value;
    Bytes output(1000);
    EXPECT_EQ(j2kCompressFrame(rows, J2kRowOrder::bottomUp, output, options), bad.code) << bad.value;
    EXPECT_EQ(options.byteTarget, 0);
  }
}

TEST(J2kCompress, EveryFailedAllocationIsReported) {
  const Picture picture = photoPicture(9, 9, 1);
  const Bytes rows = toDibRows(picture, RowOrder::bottomUp);
  Bytes output(1000);
  const auto compressOnce = [&] {
    // Built anew for each run, because the call overwrites byteTarget; the 500 also makes the
    // expected 0 visible.
    J2kOptions options = optionsFor(picture, 500);
    const int32_t code = j2kCompressBitmap(rows.data(), output.data(), &options, nullptr, 0);
    return std::pair(code, options.byteTarget);
  };
  const auto check = [](std::pair<int32_t, int32_t> result) { EXPECT_EQ(result, std::pair(ERR_NO_MEMORY, 0)); };
  EXPECT_GT(failEachInTurn(Fault::allocation, compressOnce, check), 50);
}

}  // namespace
}  // namespace vexo::test
