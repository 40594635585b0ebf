/*
 * Makes the test clips: for each kind of input, a media type, the samples to send and the pixels
 * that a viewer should then show. makeClip paints a picture per frame and passes it to sampleOf,
 * which encodes it and, where the encoding changes what is seen, alters the picture to match. Only
 * after that is the picture added to the expected pixels, so the order of the two steps matters.
 * Format blocks begin with a VIDEOINFOHEADER, and palettes, VGRY heads and lookup tables are
 * appended behind it.
 */
#include "end_to_end/inputs.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "filter/dshow/directshow.h"
#include "platform/row_layout.h"
#include "platform/windows_types.h"

namespace vexo::test {
namespace {

void append(VideoType& type, std::span<const std::byte> bytes) {
  for (const std::byte byte : bytes) type.formatBlock.push_back(static_cast<uint8_t>(byte));
}

// The array of 5 admits only names of four characters and their terminator. The same code serves
// as subtype and as compression, so the two cannot disagree.
VideoType fourCCType(const char (&name)[5], int width, int height, int bits) {
  return videoType(fourCCSubtype(fourCC(name)), fourCC(name), width, height, bits);
}

// RGBQUAD goes blue, green, red. For index 40 of the colour palette blue is 280, which wraps to
// 24, green is 215 and red is 40. As red is the index itself, no two entries are alike.
RGBQUAD paletteEntry(Input input, int index) {
  const auto level = static_cast<BYTE>(index);
  return input == Input::gray ? RGBQUAD{level, level, level} : RGBQUAD{BYTE(level * 7), BYTE(255 - level), level};
}

VideoType typeOf(Input input, int width, int height) {
  switch (input) {
    case Input::rgb: return videoType(MEDIASUBTYPE_RGB24, BI_RGB, width, height, 24);
    // A negative height marks rows that run from top to bottom.
    case Input::rgbTopDown: return videoType(MEDIASUBTYPE_RGB24, BI_RGB, width, -height, 24);
    case Input::vgry: return vgryType(width, height);
    case Input::vgryTopDown: return vgryType(width, -height);
    case Input::yuy2: return fourCCType("YUY2", width, height, 16);
    case Input::uyvy: return fourCCType("UYVY", width, height, 16);
    case Input::jpeg: return fourCCType("JPEG", width, height, 24);
    case Input::losslessJpeg: return fourCCType("Vjpg", width, height, 24);
    default: break;
  }
  VideoType type = videoType(MEDIASUBTYPE_RGB8, BI_RGB, width, height, 8);
  for (int index = 0; index < 256; ++index) {
    append(type, std::as_bytes(std::span<const RGBQUAD>({paletteEntry(input, index)})));
  }
  return type;
}

Bytes packYuv(const Picture& picture, bool lumaFirst) {
  const auto byte = [](double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); };
  const auto weighted = [&](int x, int y, double red, double green, double blue) {
    x = std::min(x, picture.width - 1);
    return red * picture.at(x, y, 0) + green * picture.at(x, y, 1) + blue * picture.at(x, y, 2);
  };
  Bytes rows;
  for (int y = 0; y < picture.height; ++y) {
    // Each pixel gives two bytes, its luma and one chroma value: blue difference in even columns,
    // red difference in odd ones. An odd width is rounded up, so 21 columns become 22 and the last
    // repeats column 20. White gives a luma of 16 + 219 = 235.
    for (int x = 0; x < roundUp(picture.width, 2); ++x) {
      // Studio levels, as video has them.
      const uint8_t luma = byte(16 + 219 / 255.0 * weighted(x, y, 0.299, 0.587, 0.114));
      const uint8_t chroma =
          byte(128 + 224 / 255.0 *
                         (x % 2 == 0 ? weighted(x, y, -0.1687, -0.3313, 0.5) : weighted(x, y, 0.5, -0.4187, -0.0813)));
      rows.insert(rows.end(), {lumaFirst ? luma : chroma, lumaFirst ? chroma : luma});
    }
  }
  return rows;
}

Bytes encodedElsewhere(const Picture& picture, bool lossless) {
  const ScratchDir dir;
  dir.write("in.ppm", toPnm(picture));
  if (!lossless) {
    dir.run("cjpeg -quality 98 -sample 2x1 -outfile out in.ppm");
  } else {
    // The picture is wrapped as DICOM, compressed losslessly and dumped again item by item. Item 0
    // is the offset table, so the JPEG stream is in the file numbered 1.
    dir.run("gdcmimg in.ppm in.dcm && dcmcjpeg +e1 in.dcm out.dcm && dcmdump -q +W . out.dcm && mv out.dcm.1.raw out");
  }
  return dir.read("out");
}

// Gives the sample, and turns the picture into what the sample shows.
Bytes sampleOf(Input input, Picture& picture) {
  switch (input) {
    case Input::rgbTopDown: return toDibRows(picture, RowOrder::topDown);
    case Input::yuy2: return packYuv(picture, true);
    case Input::uyvy: return packYuv(picture, false);
    case Input::jpeg: return encodedElsewhere(picture, false);
    case Input::losslessJpeg: return encodedElsewhere(picture, true);
    default: break;
  }
  // Only the stated depth changes. The 12-bit values stay as they are and are shown in 16-bit
  // pixels.
  if (picture.bits == 12) picture.bits = 16;
  Bytes rows = toDibRows(picture, RowOrder::bottomUp);
  if (input == Input::palette) {
    // The rows already hold the indexes. The exchange moves these out and leaves an empty list,
    // which is filled with three colour values for each index.
    for (const uint16_t index : std::exchange(picture.samples, {})) {
      const RGBQUAD colour = paletteEntry(input, index);
      picture.samples.insert(picture.samples.end(), {colour.rgbRed, colour.rgbGreen, colour.rgbBlue});
    }
    picture.channels = 3;
  }
  return rows;
}

}  // namespace

// The reference points into the format block and is lost when an append makes the vector grow.
BITMAPINFOHEADER& headerOf(VideoType& type) {
  return reinterpret_cast<VIDEOINFOHEADER*>(type.formatBlock.data())->bmiHeader;
}

VideoType vgryType(int width, int height, const VgryHead& head, const std::vector<uint32_t>& lut) {
  VideoType type = fourCCType("VGRY", width, height, 16);
  // The header carries the number of table entries, 0 without a table. The head and then the table
  // follow it in the block.
  headerOf(type).biClrUsed = static_cast<DWORD>(lut.size());
  append(type, std::as_bytes(std::span(&head, 1)));
  append(type, std::as_bytes(std::span(lut)));
  return type;
}

Clip makeClip(Input input, int width, int height, int frames, bool noise) {
  const bool isDeep = input == Input::vgry || input == Input::vgryTopDown;
  const int channels = isDeep || input == Input::gray || input == Input::palette ? 1 : 3;
  Clip clip{typeOf(input, width, height)};
  for (int frame = 1; frame <= frames; ++frame) {
    Picture picture = (noise ? noisePicture : photoPicture)(width, height, channels, isDeep ? 12 : 8, frame);
    clip.samples.push_back(sampleOf(input, picture));
    // Compressed samples differ in length, so the type states the largest one.
    clip.type.sampleBytes = std::max(clip.type.sampleBytes, static_cast<long>(clip.samples.back().size()));
    appendBelow(clip.shown, picture);
  }
  return clip;
}

}  // namespace vexo::test
