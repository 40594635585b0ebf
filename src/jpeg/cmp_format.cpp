/*
 * Converts between a codec state and the small records that stand in front of a CMP payload. The
 * writers fill zeroed byte arrays at fixed offsets and end in startPayload, which sends the last
 * header bytes and starts the mask at the position reached. A video frame's length is not known at
 * that point, so jpgFinishCmp has to run after the payload. The readers turn the same bytes back
 * into the state's size, mode, quality and flags, and the colour byte must be decoded before the
 * heights, which depend on its field bit.
 */
#include "jpeg/cmp_format.h"

#include <algorithm>

#include "jpeg/markers.h"
#include "platform/bytes.h"

namespace vexo::jpeg {
namespace {

// The offsets of each record's fields. All other bytes are zero.
struct CmpHeader {
  enum : uint32_t {
    magic = 0,
    content = 5,
    colour = 6,
    xDensity = 7,
    yDensity = 9,
    perspective = 12,
    width = 16,
    height = 18,
    bitsPerPixel = 20,
    orientation = 21,
    quality = 22,
    size = 24,
  };
};

// Follows the 24 header bytes directly, before any user block, and only under the extended magic.
// Without a user block its payload offset is therefore 24 + 22 = 46.
struct CmpHeaderExtension {
  enum : uint32_t { streamFlags = 0, payloadOffset = 10, size = 22 };
};

struct CmpFrameHeader {
  enum : uint32_t {
    headerSize = 0,
    content = 4,
    colour = 5,
    streamFlags = 6,
    quality = 8,
    payloadOffset = 10,
    size = 14
  };
};

struct CmpFrameStart {
  enum : uint32_t { length = 0, frameFlags = 4, colour = 5, quality = 6, size = 8 };
};

template <class Record>
using BytesOf = std::array<uint8_t, Record::size>;

constexpr uint32_t kPlainMagic = fourCC("VEXO"), kExtendedMagic = fourCC("Vexo");
constexpr uint8_t kHasPalette = 0x01, kHasUserBlock = 0x10;
// The colour byte holds both: 0xA0 is one field (0x80) of the mode whose code is 0x20, which is
// index 2 in kModeCodes.
constexpr uint8_t kOneField = 0x80, kModeBits = 0x70;
constexpr uint8_t kTopDown = 0x20;
constexpr uint8_t kSeveralScans = 0x04, kHasTables = 0x08;
constexpr uint8_t kFrameBit = 0x01, kFirstField = 0x02, kSecondField = 0x04;
constexpr uint32_t kPaletteSize = 768;

// By colour mode.
constexpr std::array<uint8_t, 4> kModeCodes{0x60, 0x00, 0x20, 0x10};

uint8_t colourByte(uint32_t mode, bool oneField) { return kModeCodes[mode] | (oneField ? kOneField : 0); }

uint8_t streamFlags(const JpegCodecState& state) { return kHasTables | (state.scanCount != 1 ? kSeveralScans : 0); }

// Headers store dots per inch. A density per centimetre is multiplied by 2.54 and rounded in
// integers: 118 gives (29972 + 50) / 100 = 300. Any other unit gives 0, which readImageFields
// takes as no resolution.
uint16_t dotsPerInch(const JpegCodecState& state, uint32_t density) {
  if (state.resolutionUnit == ResolutionUnit::centimetre) return static_cast<uint16_t>((density * 254 + 50) / 100);
  return state.resolutionUnit == ResolutionUnit::inch ? static_cast<uint16_t>(density) : 0;
}

// Checks the colour mode first, because colourByte indexes kModeCodes with it unchecked. With no
// callback the block stays empty, and a nonzero code from the callback ends the writing before any
// header byte is out.
int32_t fetchUserBlock(const JpegCodecState& state, std::span<const uint8_t>& block) {
  if (state.colourMode >= kModeCodes.size()) return ERR_CODEC_FORMAT;
  return state.userCallback ? state.userCallback(kThumbnailCode, block) : 0;
}

// The mask starts at the position behind the last header bytes, so they must be written first or
// they would fall into the masked range. An empty span is fine, as when there is no user block.
int32_t startPayload(JpegCodecState& state, std::span<const uint8_t> lastOfHeader) {
  jpgWriteBytes(state.output, lastOfHeader);
  state.output.mask = {jpgStreamPosition(state.output)};
  if (state.has(JPGF_PROGRESSIVE)) state.flags |= JPGF_TABLES_IN_STREAM;
  return state.output.status;
}

// Bits outside the mode and field masks are ignored. A mode code that is not in the table is an
// error, and the state is then left as it was.
int32_t readColourByte(JpegCodecState& state, uint8_t colour) {
  const auto* code = std::ranges::find(kModeCodes, colour & kModeBits);
  if (code == kModeCodes.end()) return ERR_INVALID_FORMAT;
  loadColourMode(state, static_cast<uint32_t>(code - kModeCodes.begin()));
  state.fieldCoded = (colour & kOneField) != 0;
  return 0;
}

int32_t readUserBlock(JpegCodecState& state) {
  std::vector<uint8_t> block(ThumbnailHead::size);
  if (const int32_t code = jpgReadBytes(state.input, block)) return code;
  const int32_t width = block[ThumbnailHead::width], height = block[ThumbnailHead::height];
  const int32_t bits = block[ThumbnailHead::depth];
  // The size follows from the three head bytes alone: 64 by 48 at 8 bits is 768 + 3072 = 3840
  // bytes, and at 24 bits, without a palette, 9216. It must be exact, since a plain header has no
  // payload offset to correct the position afterwards.
  const int32_t rest = (bits == 8 ? int32_t{kPaletteSize} : 0) + width * height * bits / 8;
  state.flags |= JPGF_USER_BLOCK;
  if (!state.readCallback) {
    jpgSkipInput(state.input, rest);
    return 0;
  }
  // The callback gets the head and the rest as one block, so the rest is read in behind the three
  // bytes already there. Its return code becomes the result of reading the header.
  block.resize(ThumbnailHead::size + rest);
  if (const int32_t code = jpgReadBytes(state.input, std::span(block).subspan(ThumbnailHead::size))) return code;
  return state.readCallback(kUserBlockCode, block);
}

void readImageFields(JpegCodecState& state, const BytesOf<CmpHeader>& header, bool extended) {
  const auto word = [&](uint32_t offset) -> uint32_t { return loadLittle<uint16_t>(&header[offset]); };
  state.quality = word(CmpHeader::quality);
  state.width = word(CmpHeader::width);
  state.height = state.fullHeight = word(CmpHeader::height);
  // The stored height means different things: the whole frame's in an extended header, the field's
  // in a plain one. So 577 extended gives a field of 289 rows, and 288 plain gives a frame of 576.
  // jpgWriteCmpHeader makes the same distinction.
  if (state.fieldCoded && extended) state.height = (state.fullHeight + 1) / 2;
  if (state.fieldCoded && !extended) state.fullHeight = 2 * state.height;

  constexpr uint32_t kLastPerspective = 8;
  state.viewPerspective = word(CmpHeader::perspective);
  // Only 1 to 8 are taken as they stand. jpgWriteCmpHeader leaves this field 0 and sets the
  // orientation bit, so its images come back as top-left.
  if (state.viewPerspective == 0 || state.viewPerspective > kLastPerspective) {
    state.viewPerspective = header[CmpHeader::orientation] & kTopDown ? kTopLeftPerspective : kBottomLeftPerspective;
  }
  if (word(CmpHeader::xDensity) != 0 && word(CmpHeader::yDensity) != 0) {
    state.resolutionUnit = ResolutionUnit::inch;
    state.xDensity = word(CmpHeader::xDensity);
    state.yDensity = word(CmpHeader::yDensity);
  }
}

}  // namespace

int32_t jpgWriteCmpHeader(JpegCodecState& state) {
  std::span<const uint8_t> userBlock;
  if (const int32_t code = fetchUserBlock(state, userBlock)) return code;
  const bool extended = state.has(JPGF_PROGRESSIVE);
  BytesOf<CmpHeader> header{};
  const auto setWord = [&](uint32_t offset, uint32_t value) {
    storeLittle<uint16_t>(&header[offset], static_cast<uint16_t>(value));
  };
  storeLittle<uint32_t>(&header[CmpHeader::magic], extended ? kExtendedMagic : kPlainMagic);
  header[CmpHeader::content] = userBlock.empty() ? 0 : kHasUserBlock;
  header[CmpHeader::colour] = colourByte(state.colourMode, state.fieldCoded);
  setWord(CmpHeader::xDensity, dotsPerInch(state, state.xDensity));
  setWord(CmpHeader::yDensity, dotsPerInch(state, state.yDensity));
  setWord(CmpHeader::width, state.width);
  setWord(CmpHeader::height, extended && state.fieldCoded ? state.fullHeight : state.height);
  header[CmpHeader::bitsPerPixel] = state.colourMode == JPG_MODE_GRAY ? 8 : 24;
  header[CmpHeader::orientation] = kTopDown;
  setWord(CmpHeader::quality, state.quality);
  jpgWriteBytes(state.output, header);
  if (extended) {
    BytesOf<CmpHeaderExtension> extension{};
    extension[CmpHeaderExtension::streamFlags] = streamFlags(state);
    // The offset counts from the start of the header, so it includes both records and the user
    // block, which is written only afterwards by startPayload.
    storeLittle<uint32_t>(&extension[CmpHeaderExtension::payloadOffset],
                          static_cast<uint32_t>(header.size() + extension.size() + userBlock.size()));
    jpgWriteBytes(state.output, extension);
  }
  return startPayload(state, userBlock);
}

int32_t jpgWriteCmpFrameHeader(JpegCodecState& state) {
  std::span<const uint8_t> userBlock;
  if (const int32_t code = fetchUserBlock(state, userBlock)) return code;
  BytesOf<CmpFrameHeader> header{};
  storeLittle<uint32_t>(&header[CmpFrameHeader::headerSize], CmpFrameHeader::size);
  header[CmpFrameHeader::content] = userBlock.empty() ? 0 : kHasUserBlock;
  header[CmpFrameHeader::colour] = colourByte(state.colourMode, state.fieldCoded);
  header[CmpFrameHeader::streamFlags] = state.has(JPGF_PROGRESSIVE) ? streamFlags(state) : 0;
  storeLittle<uint16_t>(&header[CmpFrameHeader::quality], static_cast<uint16_t>(state.quality));
  storeLittle<uint32_t>(&header[CmpFrameHeader::payloadOffset],
                        static_cast<uint32_t>(header.size() + userBlock.size()));
  jpgWriteBytes(state.output, header);
  return startPayload(state, userBlock);
}

int32_t jpgWriteCmpFrameStart(JpegCodecState& state) {
  BytesOf<CmpFrameStart> header{};
  // The two field bits are independent, and both are set for a frame that carries both fields in
  // one stream. The length before them stays zero until jpgFinishCmp.
  header[CmpFrameStart::frameFlags] = (state.frameBit ? kFrameBit : 0) |
                                      (state.has(JPGF_FIELD_FIRST) ? kFirstField : 0) |
                                      (state.has(JPGF_FIELD_SECOND) ? kSecondField : 0);
  header[CmpFrameStart::colour] = colourByte(state.colourMode, state.fieldCoded);
  storeLittle<uint16_t>(&header[CmpFrameStart::quality], static_cast<uint16_t>(state.quality));
  return startPayload(state, header);
}

int32_t jpgFinishCmp(JpegCodecState& state) {
  if (state.has(JPGF_FRAME_MODE)) {
    std::array<uint8_t, sizeof(uint32_t)> length;
    // The position has to be taken before seeking back, as it is the length. It counts the eight
    // header bytes too, which jpgReadCmpFrameDescriptor relies on when it subtracts the prefix.
    storeLittle<uint32_t>(length.data(), jpgStreamPosition(state.output));
    jpgSeekOutput(state.output, CmpFrameStart::length);
    jpgWriteBytes(state.output, length);
  }
  return jpgFinishOutput(state.output);
}

int32_t jpgBuildCmpFrameDescriptor(CmpFrameDescriptor& descriptor, uint32_t width, uint32_t height,
                                   uint32_t bitsPerPixel, int32_t quality, int32_t format, uint32_t callerByte) {
  // Both values end up in one-byte fields. The descriptor is assigned only after all checks, so an
  // error leaves the caller's record untouched.
  if (format > UINT8_MAX || callerByte > UINT8_MAX) return ERR_INVALID_PARAMETER;
  ColourChoice choice;
  if (const int32_t code = jpgSelectColourMode(format, bitsPerPixel, quality, height, choice)) return code;
  if (isLosslessMode(choice.mode)) return ERR_BAD_QUALITY;
  descriptor = {.size = sizeof descriptor,
                .width = width,
                .height = height,
                .qualityFactor = static_cast<uint16_t>(choice.qualityFactor),
                .colourByte = colourByte(choice.mode, choice.oneField),
                .framePrefix = kFrameHeaderPrefix,
                .format = static_cast<uint8_t>(format),
                .callerByte = static_cast<uint8_t>(callerByte)};
  return 0;
}

bool mayBeginCmpHeader(std::span<const uint8_t> stream) {
  const auto begins = [&](uint32_t magic) {
    return stream[0] == static_cast<uint8_t>(magic) && stream[1] == static_cast<uint8_t>(magic >> 8);
  };
  // The size test must come first, because the lambda indexes two bytes without looking. The low
  // byte of the magic is compared first, as the header stores it little-endian.
  return stream.size() >= 2 && (begins(kPlainMagic) || begins(kExtendedMagic));
}

int32_t jpgReadCmpHeader(JpegCodecState& state, bool& tablesFollow) {
  BytesOf<CmpHeader> header;
  // Stays zero for a plain header, so the flag tests at the end find neither several scans nor
  // tables without asking for the kind again.
  BytesOf<CmpHeaderExtension> extension{};
  if (const int32_t code = jpgReadBytes(state.input, header)) return code;
  const auto magic = loadLittle<uint32_t>(&header[CmpHeader::magic]);
  const bool extended = magic == kExtendedMagic;
  if ((!extended && magic != kPlainMagic) || header[CmpHeader::bitsPerPixel] == 1) return ERR_INVALID_FORMAT;
  if (const int32_t code = extended ? jpgReadBytes(state.input, extension) : 0) return code;
  if (const int32_t code = readColourByte(state, header[CmpHeader::colour])) return code;
  readImageFields(state, header, extended);

  if (const int32_t code = header[CmpHeader::content] & kHasUserBlock ? readUserBlock(state) : 0) return code;
  if (header[CmpHeader::content] & kHasPalette) jpgSkipInput(state.input, kPaletteSize);
  if (extended) {
    const auto payloadOffset = loadLittle<uint32_t>(&extension[CmpHeaderExtension::payloadOffset]);
    if (payloadOffset > kUnlimited) return ERR_INVALID_FORMAT;
    // The stored offset, not the sizes of the user block and palette, decides where an extended
    // payload begins. The mask range is set after this seek, since it starts at the current
    // position.
    jpgSeekInput(state.input, payloadOffset);
    state.flags |= JPGF_TABLES_IN_STREAM;
  }
  jpgSetMaskRange(state.input, {jpgStreamPosition(state.input)});
  if (extension[CmpHeaderExtension::streamFlags] & kSeveralScans) state.flags |= JPGF_PROGRESSIVE;
  tablesFollow = (extension[CmpHeaderExtension::streamFlags] & kHasTables) != 0;
  return 0;
}

int32_t jpgReadCmpFrameDescriptor(JpegCodecState& state) {
  const CmpFrameDescriptor* descriptor = state.frameDescriptor;
  if (!descriptor || descriptor->size < sizeof *descriptor || descriptor->framePrefix > kFrameHeaderPrefix) {
    return ERR_INVALID_FORMAT;
  }
  if (descriptor->width > kLargestSide || descriptor->height > kLargestSide) return ERR_BAD_DIMENSIONS;
  const bool whole = descriptor->framePrefix == kFrameHeaderPrefix;
  // The longer prefix is eight bytes; any smaller framePrefix value means the four length bytes
  // alone. The unread part of the array stays zero, so such a frame has no field flags.
  const uint32_t prefixSize = whole ? CmpFrameStart::size : CmpFrameStart::frameFlags;
  BytesOf<CmpFrameStart> prefix{};
  if (const int32_t code = jpgReadBytes(state.input, std::span(prefix).first(prefixSize))) return code;
  state.streamLength = state.streamLimit = loadLittle<uint32_t>(&prefix[CmpFrameStart::length]);
  if (state.streamLength < prefixSize || state.streamLength > kUnlimited) return ERR_NO_BUFFER_SPACE;
  // Reading the last byte that the length promises shows early whether the input is cut short. The
  // input must then go back to the payload, whose masked range is the length less the prefix: 1000
  // - 8 = 992 bytes.
  jpgSeekInput(state.input, state.streamLength - 1);
  if (readByte(state.input) == kEndOfInput) return ERR_NO_BUFFER_SPACE;
  jpgSeekInput(state.input, prefixSize);
  jpgSetMaskRange(state.input, {prefixSize, state.streamLength - prefixSize});

  state.flags |= JPGF_FRAME_MODE | (whole ? JPGF_FRAME_PREFIX_8 : 0);
  if (prefix[CmpFrameStart::frameFlags] & kFirstField) state.flags |= JPGF_FIELD_FIRST;
  if (prefix[CmpFrameStart::frameFlags] & kSecondField) state.flags |= JPGF_FIELD_SECOND;
  // Mode and quality come from the descriptor; the copies in the eight-byte prefix are not
  // consulted.
  if (const int32_t code = readColourByte(state, descriptor->colourByte)) return code;
  state.quality = descriptor->qualityFactor;
  state.width = descriptor->width;
  state.height = state.fullHeight = descriptor->height;
  // This exact comparison must precede the has test below, which is true for either bit: a frame
  // with both fields keeps its full height. For a single coded field of a 577-row frame, the
  // second gets 288 rows and the first 289.
  if (state.fieldFlags() == JPGF_BOTH_FIELDS) return 0;
  if (state.fieldCoded && state.has(JPGF_FIELD_SECOND)) {
    state.height /= 2;
  } else if (state.fieldCoded || state.has(JPGF_BOTH_FIELDS)) {
    state.height = (state.height + 1) / 2;
  }
  return 0;
}

}  // namespace vexo::jpeg
