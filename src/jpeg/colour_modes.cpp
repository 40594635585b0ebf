/*
 * Translates between the ways a picture's colour can be described: a format number with a quality,
 * a mode, sampling factors, channel sizes and a pixel layout. Two constant tables hold the
 * relations, and searches take the first row that fits, so row order is part of the behaviour. One
 * path picks a mode and factor or loads a mode's defaults into the codec state; the other settles
 * a filled-in state for encoding or decoding and writes the results back. Unused components have
 * sampling factor zero, which counting and comparing both rely on. The MCU size is worked out from
 * the settled factors.
 */
#include "jpeg/colour_modes.h"

#include <algorithm>
#include <optional>

#include "jpeg/buffer_codec.h"
#include "jpeg/codec_state.h"

namespace vexo::jpeg {
namespace {

using Words = PerComponent<uint32_t>;

struct ModeRow {
  ColourMode mode;
  Words hSamp, vSamp;
  ColourFormat format;
};

// A search by sampling factors meets the lossy modes first.
constexpr ModeRow kModes[]{
    {JPG_MODE_422, {2, 1, 1}, {1, 1, 1}, JPG_FORMAT_BGR},
    {JPG_MODE_GRAY, {1}, {1}, JPG_FORMAT_GRAY8},
    {JPG_MODE_444, {1, 1, 1}, {1, 1, 1}, JPG_FORMAT_BGR},
    {JPG_MODE_420, {2, 1, 1}, {2, 1, 1}, JPG_FORMAT_BGR},
    {JPG_MODE_411, {4, 1, 1}, {1, 1, 1}, JPG_FORMAT_BGR},
    {JPG_MODE_440, {1, 1, 1}, {2, 1, 1}, JPG_FORMAT_BGR},
    {JPG_MODE_LOSSLESS8, {1}, {1}, JPG_FORMAT_GRAY8},
    {JPG_MODE_LOSSLESS12, {1}, {1}, JPG_FORMAT_GRAY12},
    {JPG_MODE_LOSSLESS16, {1}, {1}, JPG_FORMAT_GRAY16},
    {JPG_MODE_LOSSLESS_RGB, {1, 1, 1}, {1, 1, 1}, JPG_FORMAT_LOSSLESS_BGR},
};

struct FormatRow {
  Words channelBits, channelPad;
  PixelLayout layout;
};

// Indexed by ColourFormat, so the rows must keep the order of that enum. Some rows have equal
// channel sizes: a search for a lone 16-bit channel ends at the first of them, JPG_FORMAT_RGB555.
constexpr FormatRow kFormats[JPG_FORMAT_COUNT]{
    {{8}, {}, PixelLayout::byte},          {{16}, {}, PixelLayout::word},
    {{8, 8, 8}, {}, PixelLayout::bgr},     {{8, 8, 8}, {0, 0, 8}, PixelLayout::bgrx},
    {{1, 1, 1}, {1}, PixelLayout::nibble}, {{8, 8, 8}, {}, PixelLayout::bgrx},
    {{12}, {}, PixelLayout::packed12},     {{16}, {}, PixelLayout::word},
    {{8, 8, 8}, {}, PixelLayout::bgr},     {{16}, {}, PixelLayout::word},
    {{16}, {}, PixelLayout::word},
};

// From the finest preset, -1, down.
constexpr ColourChoice kCmpPresets[]{
    {JPG_MODE_444, 5},        {JPG_MODE_422, 5},        {JPG_MODE_422, 15},
    {JPG_MODE_422, 30},       {JPG_MODE_420, 45},       {JPG_MODE_420, 90},
    {JPG_MODE_422, 55, true}, {JPG_MODE_422, 93, true}, {JPG_MODE_422, 93, true},
};

constexpr bool isFactor(int32_t quality) { return quality >= FLT_QUALITY_FINEST && quality <= FLT_QUALITY_COARSEST; }

// Preset -5 is index 4 of kCmpPresets, so 4:2:0 with factor 45. Levels go by bands: 7 gives 4:4:4
// with factor 13, 8 gives 4:2:2 with 14, 49 gives 4:2:0 with 55, and 95 goes back to 4:2:2 with
// 101. A quality that is neither a preset nor a factor gives no choice.
std::optional<ColourChoice> chooseCmp(int32_t quality, uint32_t height) {
  constexpr uint32_t kFewestFieldRows = 9, kLast444 = 7, kLast422 = 48, kLast420 = 94, kLastWholeFrame = 100;
  constexpr uint32_t kFactorOffset = 6;
  const bool fieldAllowed = height >= kFewestFieldRows;
  if (quality <= FLT_QUALITY_FINEST_PRESET && quality >= FLT_QUALITY_COARSEST_PRESET) {
    const ColourChoice preset = kCmpPresets[FLT_QUALITY_FINEST_PRESET - quality];
    // A picture of fewer than nine rows keeps all its rows and pays with twice the factor: the
    // preset of one field and 55 becomes a whole frame with 110.
    return preset.oneField && !fieldAllowed ? ColourChoice{preset.mode, 2 * preset.qualityFactor} : preset;
  }
  if (!isFactor(quality)) return std::nullopt;
  const auto level = static_cast<uint32_t>(quality);
  // One field halves the rows, so the factor is halved as well: level 180 becomes 90, but stays
  // 180 for a picture of eight rows. The offset is not added in this band.
  if (level > kLastWholeFrame) return ColourChoice{JPG_MODE_422, fieldAllowed ? level / 2 : level, fieldAllowed};
  if (level <= kLast444) return ColourChoice{JPG_MODE_444, level + kFactorOffset};
  return ColourChoice{level > kLast422 && level <= kLast420 ? JPG_MODE_420 : JPG_MODE_422, level + kFactorOffset};
}

std::optional<ColourChoice> chooseLossy(ColourMode mode, int32_t quality) {
  if (!isFactor(quality)) return std::nullopt;
  return ColourChoice{mode, static_cast<uint32_t>(quality)};
}

ColourMode losslessModeFor(uint32_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 8: return JPG_MODE_LOSSLESS8;
    case 12: return JPG_MODE_LOSSLESS12;
    case 16: return JPG_MODE_LOSSLESS16;
    default: return JPG_MODE_LOSSLESS_RGB;
  }
}

std::optional<ColourMode> modeOfSampling(const JpegCodecState& state) {
  for (const ModeRow& row : kModes) {
    // Whole arrays are compared, so a stray factor in an unused component spoils the match.
    if (row.hSamp == state.hSamp && row.vSamp == state.vSamp) return row.mode;
  }
  return std::nullopt;
}

uint32_t countComponents(const JpegCodecState& state) {
  // Factors {2, 1, 1} and then a zero give 3; without a zero the count is the length of the array.
  return static_cast<uint32_t>(std::ranges::find(state.hSamp, 0u) - state.hSamp.begin());
}

int32_t resolveCallerFormat(JpegCodecState& state) {
  // Must come first, because the format is an index into kFormats below.
  if (state.colourFormat >= JPG_FORMAT_COUNT) return ERR_COLOUR_FORMAT_RANGE;
  const auto matches = [&](const FormatRow& row) {
    return row.channelBits == state.channelBits && row.channelPad == state.channelPad;
  };
  // A YUV format is kept without a comparison, since its 16-bit row looks the same as deep gray or
  // RGB 5-5-5. Any other format that disagrees with the channel sizes gives way to the first row
  // that agrees.
  if (!isYuvFormat(state.colourFormat) && !matches(kFormats[state.colourFormat])) {
    const FormatRow* row = std::ranges::find_if(kFormats, matches);
    if (row == std::end(kFormats)) return ERR_BAD_PIXEL_FORMAT;
    state.colourFormat = static_cast<uint32_t>(row - kFormats);
  }
  state.pixelLayout = kFormats[state.colourFormat].layout;
  return 0;
}

int32_t resolveForEncoding(JpegCodecState& state) {
  if (const int32_t code = resolveCallerFormat(state)) return code;
  const uint32_t bits = jpgBitsPerPixel(state.pixelLayout);
  if (state.has(JPGF_LOSSLESS)) {
    if (!isLosslessMode(state.colourMode)) return ERR_CODEC_FORMAT;
    // The lower limit needs its own test: losslessModeFor would turn the 4 bits of a nibble layout
    // into JPG_MODE_LOSSLESS_RGB.
    if (isYuvFormat(state.colourFormat) || bits < 8 || state.colourMode != losslessModeFor(bits)) {
      return ERR_COLOUR_FORMAT;
    }
    state.framePrecision = state.channelBits[0];
    state.hSamp = state.vSamp = state.colourMode == JPG_MODE_LOSSLESS_RGB ? Words{1, 1, 1} : Words{1};
  } else if (state.colourFormat == JPG_FORMAT_GRAY12 || state.colourMode == JPG_MODE_GRAY12) {
    // Either the format or the mode is enough to get here, and the sampling factors that the state
    // came with are replaced.
    state.colourMode = JPG_MODE_GRAY12;
    state.framePrecision = 12;
    state.hSamp = state.vSamp = {1};
  } else {
    // The sampling factors decide here, and the colour mode already in the state is overwritten.
    const std::optional<ColourMode> mode = modeOfSampling(state);
    if (!mode) return ERR_BAD_SAMPLING;
    state.colourMode = *mode;
    state.framePrecision = 8;
  }
  state.precision = state.framePrecision;
  state.componentCount = countComponents(state);
  return 0;
}

PixelLayout naturalLayout(const JpegCodecState& state) {
  if (state.componentCount >= 3) return PixelLayout::bgr;
  if (state.framePrecision == 12 && !state.has(JPGF_OUTPUT_16)) return PixelLayout::packed12;
  return state.framePrecision == 8 ? PixelLayout::byte : PixelLayout::word;
}

// Lossless samples are stored as they are, so the layout must be able to hold them.
int32_t resolveLosslessDecoding(JpegCodecState& state) {
  const uint32_t bits = jpgBitsPerPixel(state.pixelLayout);
  const bool colour = state.pixelLayout == PixelLayout::bgr || state.pixelLayout == PixelLayout::bgrx;
  if (state.componentCount != (colour ? 3 : 1) || bits < 8) return ERR_COLOUR_FORMAT;
  // A colour pixel has 8 bits for each sample however wide it is, so 10-bit samples fit a 16-bit
  // gray layout but not bgrx.
  if (state.precision > (colour ? 8 : bits)) return ERR_COLOUR_FORMAT;
  if (colour && modeOfSampling(state) != JPG_MODE_444) return ERR_BAD_SAMPLING;
  // The mode follows the layout rather than the precision: 10-bit samples in packed12 give
  // JPG_MODE_LOSSLESS12.
  state.colourMode = losslessModeFor(bits);
  return 0;
}

int32_t resolveForDecoding(JpegCodecState& state) {
  // Only an unset layout gets the natural one. A value that is no layout falls back to 8 bits a
  // channel further down, while the lossless branch refuses it.
  if (state.pixelLayout == PixelLayout::unset) state.pixelLayout = naturalLayout(state);
  if (state.has(JPGF_LOSSLESS)) return resolveLosslessDecoding(state);
  const bool colour = state.componentCount >= 3;
  if (jpgBitsPerPixel(state.pixelLayout) == 0) state.pixelLayout = colour ? PixelLayout::bgr : PixelLayout::byte;
  if (state.has(JPGF_CIELAB)) {
    state.colourMode = JPG_MODE_LAB;
  } else if (state.has(JPGF_DIRECT_RGB)) {
    state.colourMode = JPG_MODE_GENERIC;
  } else {
    state.colourMode =
        modeOfSampling(state).value_or(state.componentCount == 3 ? JPG_MODE_GENERIC : JPG_MODE_FOUR_COMPONENTS);
  }
  return 0;
}

}  // namespace

int32_t jpgSelectColourMode(int32_t format, uint32_t bitsPerPixel, int32_t quality, uint32_t height,
                            ColourChoice& choice) {
  // A lossless choice leaves the quality factor at 0. The formats below that call chooseLossy
  // directly do not get this branch.
  const auto chooseJpeg = [&](ColourMode mode) {
    return quality == FLT_QUALITY_LOSSLESS ? ColourChoice{losslessModeFor(bitsPerPixel)} : chooseLossy(mode, quality);
  };
  std::optional<ColourChoice> chosen;
  switch (format) {
    case FMT_CMP:
    case FMT_CMP_20:
    case FMT_CMP_138:
    case FMT_CMW: chosen = chooseCmp(quality, height); break;
    case FMT_JPEG_444:
    case FMT_JPEG_444_171: chosen = chooseJpeg(JPG_MODE_444); break;
    // These formats use the 2x2 sampling of JPG_MODE_420, not that of JPG_MODE_411.
    case FMT_JPEG_411:
    case FMT_JPEG_411_172: chosen = chooseJpeg(JPG_MODE_420); break;
    case FMT_JPEG_422:
    case FMT_JPEG_422_173: chosen = chooseJpeg(JPG_MODE_422); break;
    case FMT_JPEG_444_11: chosen = chooseLossy(JPG_MODE_444, quality); break;
    case FMT_JPEG_411_22:
    case FMT_JPEG_411_101: chosen = chooseLossy(JPG_MODE_420, quality); break;
    case FMT_JPEG_422_24:
    case FMT_JPEG_422_98: chosen = chooseLossy(JPG_MODE_422, quality); break;
    default: return ERR_CODEC_FORMAT;
  }
  if (!chosen) return ERR_BAD_QUALITY;
  // The caller's choice is written only here, so a failure leaves it as it was.
  choice = *chosen;
  // Pixels of up to 16 bits become gray whatever the format asks for, but keep the factor and the
  // field choice: CMP level 30 at 8 bits gives JPG_MODE_GRAY with factor 36.
  if (bitsPerPixel <= 16 && !isLosslessMode(choice.mode)) choice.mode = JPG_MODE_GRAY;
  return 0;
}

void loadColourMode(JpegCodecState& state, uint32_t mode) {
  const ModeRow* row = std::ranges::find(kModes, mode, &ModeRow::mode);
  // Modes without a row, such as JPG_MODE_LAB, take the first one, so the 4:2:2 row must stay at
  // the head of kModes.
  if (row == std::end(kModes)) row = kModes;
  state.colourMode = row->mode;
  state.hSamp = row->hSamp;
  state.vSamp = row->vSamp;
  state.componentCount = countComponents(state);
  state.colourFormat = row->format;
  state.channelBits = kFormats[row->format].channelBits;
  state.channelPad = kFormats[row->format].channelPad;
}

int32_t jpgResolveColourMode(JpegCodecState& state, Direction direction) {
  return direction == Direction::encode ? resolveForEncoding(state) : resolveForDecoding(state);
}

int32_t jpgMcuSize(JpegCodecState& state) {
  if (state.has(JPGF_LOSSLESS)) {
    state.mcuWidth = state.width;
    state.mcuHeight = 1;
    return 0;
  }
  uint32_t widest = 0, tallest = 0, mostBlocks = 0;
  for (uint32_t c = 0; c < state.componentCount; ++c) {
    const uint32_t h = state.hSamp[c], v = state.vSamp[c];
    if (h == 0 || v == 0 || h > kLargestSamplingFactor || v > kLargestSamplingFactor) return ERR_BAD_SAMPLING;
    widest = std::max(widest, h);
    tallest = std::max(tallest, v);
    mostBlocks = std::max(mostBlocks, h * v);
  }
  // One component must have both the greatest width and the greatest height. Factors of 2x1 and
  // 1x2 give at most 2 blocks against 2 * 2 = 4 and fail, while 4:2:0 gives 4 on both sides and an
  // MCU of 16 by 16 pixels. Without components mostBlocks stays 0.
  if (mostBlocks == 0 || mostBlocks != widest * tallest) return ERR_BAD_SAMPLING;
  state.mcuWidth = kBlockSide * widest;
  state.mcuHeight = kBlockSide * tallest;
  return 0;
}

}  // namespace vexo::jpeg
