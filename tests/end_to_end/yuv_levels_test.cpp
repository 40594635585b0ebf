// YUY2 and UYVY carry studio levels, and independent readers must show the colours that those levels stand for.
#include <cmath>

#include "end_to_end/writer_test.h"
#include "filter/dshow/directshow.h"

namespace vexo::test {
namespace {

// Each patch fills whole 16 x 8 MCUs, so that JPEG keeps its levels. Readers interpolate chroma across the edge
// between two patches, so the columns next to an edge are left out.
constexpr int kPatchWidth = 16, kPatches = 8, kWidth = kPatchWidth * kPatches, kPatchHeight = 8;
constexpr int kEdgeColumns = 2;

// The most that JPEG at the default quality, rounding to studio levels and the readers' conversion may add up to.
constexpr int kTolerance = 2;

struct Patch {
  int y, cb, cr;  // studio levels
  std::array<int, 3> shown;
};

// BT.601 from full-range RGB to studio levels.
Patch fromRgb(int red, int green, int blue) {
  const auto level = [&](double offset, double r, double g, double b) {
    return static_cast<int>(std::lround(offset + (r * red + g * green + b * blue) / 255));
  };
  return {level(16, 65.481, 128.553, 24.966),
          level(128, -37.797, -74.203, 112),
          level(128, 112, -93.786, -18.214),
          {red, green, blue}};
}

// Colour bars above black, white, levels beyond them, which are clipped, three grays between and a skin tone.
const std::array<Patch, 2 * kPatches> kPatchesShown{
    fromRgb(255, 255, 255), fromRgb(255, 255, 0),   fromRgb(0, 255, 255),   fromRgb(0, 255, 0),
    fromRgb(255, 0, 255),   fromRgb(255, 0, 0),     fromRgb(0, 0, 255),     fromRgb(0, 0, 0),
    fromRgb(0, 0, 0),       fromRgb(255, 255, 255), Patch{4, 128, 128, {}}, Patch{250, 128, 128, {255, 255, 255}},
    fromRgb(64, 64, 64),    fromRgb(128, 128, 128), fromRgb(192, 192, 192), fromRgb(224, 172, 140)};

const Patch& patchAt(int x, int y) { return kPatchesShown[y / kPatchHeight * kPatches + x / kPatchWidth]; }

// Top-down rows, as these formats come unless the filter is told to flip them.
Bytes packedFrame(bool lumaFirst) {
  Bytes rows;
  for (int y = 0; y < 2 * kPatchHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Patch& patch = patchAt(x, y);
      const auto chroma = static_cast<uint8_t>(x % 2 == 0 ? patch.cb : patch.cr);
      const auto luma = static_cast<uint8_t>(patch.y);
      rows.insert(rows.end(), {lumaFirst ? luma : chroma, lumaFirst ? chroma : luma});
    }
  }
  return rows;
}

Bytes bottomUp(const Bytes& rows) {
  const size_t stride = 2 * kWidth;
  Bytes flipped;
  for (size_t row = rows.size(); row > 0; row -= stride) flipped.insert(flipped.end(), &rows[row - stride], &rows[row]);
  return flipped;
}

// Over the frames one below the other, away from the edges between patches.
int largestError(const Picture& shown) {
  EXPECT_EQ(shown.width, kWidth);
  EXPECT_EQ(shown.channels, 3);
  int largest = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      const int column = x % kPatchWidth;
      if (column < kEdgeColumns || column >= kPatchWidth - kEdgeColumns) continue;
      for (int c = 0; c < 3; ++c) {
        largest = std::max(largest, std::abs(shown.at(x, y, c) - patchAt(x, y % (2 * kPatchHeight)).shown[c]));
      }
    }
  }
  return largest;
}

using YuvLevels = WriterTest;

TEST_F(YuvLevels, StudioLevelsAreShownAsTheColoursTheyStandFor) {
  const struct {
    std::string name;
    DWORD compression;
    bool flipped;
  } recordings[]{{"yuy2", fourCC("YUY2"), false},
                 {"yuy2-flipped", fourCC("YUY2"), true},
                 {"uyvy", fourCC("UYVY"), false},
                 {"uyvy-flipped", fourCC("UYVY"), true}};
  for (const auto& [name, compression, flipped] : recordings) {
    const Bytes frame = packedFrame(compression == fourCC("YUY2"));
    WriterGraph graph(dir.path(name + ".dcm"),
                      videoType(fourCCSubtype(compression), compression, kWidth, 2 * kPatchHeight, 16));
    // GDCM reads many frames in a single-frame class, but will not write them out again.
    require(graph.writer->put_DefaultDICOMClass(US_MULTI_FRAME_IMAGE_STORAGE));
    if (flipped) require(graph.settings->put_Flags(SETTING_FLIP_YUV));
    graph.record({flipped ? bottomUp(frame) : frame, flipped ? bottomUp(frame) : frame});
  }
  dir.run("/usr/bin/python3 " + sourcePath("tests/end_to_end/read_back.py"));
  for (const auto& recording : recordings) {
    SCOPED_TRACE(recording.name);
    EXPECT_EQ(dir.readText(recording.name + ".txt"), "1.2.840.10008.1.2.4.50 YBR_FULL_422");
    for (const std::string reader : {"dcmtk", "gdcm"}) {
      const Picture shown = fromPnm(dir.read(recording.name + "." + reader + ".pnm"));
      EXPECT_EQ(shown.height, 2 * 2 * kPatchHeight) << reader;
      EXPECT_LE(largestError(shown), kTolerance) << reader;
    }
  }
}

}  // namespace
}  // namespace vexo::test
