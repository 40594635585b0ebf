/*
 * Walks the marker segments of a stream up to a scan, an EOI or a byte budget. Each segment's body
 * is read into the shared headers, a parser puts its content into the state or the headers, and
 * the read callback then gives the verdict if there is one. Where litter is expected, the walk
 * searches for the next pair of bytes that looks like a marker. Colour space and a missing height
 * are settled only after the walk, as they depend on several segments.
 */
#include "jpeg/decode/marker_reader.h"

#include <algorithm>
#include <string_view>

#include "platform/bytes.h"
#include "platform/result.h"

namespace vexo::jpeg {
namespace {

using namespace std::string_view_literals;

// Images that carry this comment are stored bottom-up.
constexpr std::string_view kFirstMakerComment = "VEXO Technologies Inc. V1.00\0"sv;

// Streams with this comment have litter after their Huffman tables: four, or two for one component.
constexpr std::string_view kLitterComment = "WANG";
// The whole body must have this size, though only its first four bytes are compared.
constexpr size_t kLitterCommentSize = 6;
constexpr int kTablesBeforeLitter = 4;

constexpr uint32_t kCompoundFileSignature = 0xD0CF11E0;
constexpr uint8_t kPrefixedFirstByte = 0x18, kPrefixedThirdByte = 0x9C;

// What one walk remembers from segment to segment. The countdown stays at 0, which means off,
// until the litter comment starts it.
struct Walk {
  bool dhtSeen = false, dqtSeen = false;
  int untilLitter = 0;
};

constexpr bool isFrameMarker(uint8_t code) { return code >= kSof0 && code <= kSof3; }
constexpr bool isExtension(uint8_t code) { return code >= kJpg0 && code < kCom; }

int32_t readWord(InputStream& in, uint32_t& word) {
  std::array<uint8_t, 2> bytes{};
  const int32_t code = jpgReadBytes(in, bytes);
  word = loadBig<uint16_t>(bytes.data());
  return code;
}

// Moves the input to the first `length` bytes, within the search limit, that `matches` accepts as a big-endian number.
template <class Matches>
int32_t search(JpegCodecState& state, int32_t length, Matches matches) {
  // `recent` holds the last `length` bytes, at most 3, and `passed` is the offset of the first of
  // them. With a length of 2, the bytes 00 FF D8 match at offset 1, which needs a search limit of
  // at least 2. While the window is still filling, its leading bytes are zero, so `matches` must
  // refuse such numbers.
  uint32_t recent = 0;
  for (int64_t passed = 1 - length; passed < int64_t{state.searchLimit}; ++passed) {
    const int32_t byte = readByte(state.input);
    if (byte == kEndOfInput) break;
    recent = (recent << 8 | byte) % (1u << 8 * length);
    if (!matches(recent)) continue;
    // Steps back so that the caller reads the matched bytes itself.
    jpgSkipInput(state.input, -length);
    return 0;
  }
  // A failure of the input takes precedence over the plain finding that nothing matched.
  return state.input.status != 0 ? state.input.status : ERR_INVALID_FORMAT;
}

int32_t jpgFindNextMarker(JpegCodecState& state) {
  // The range leaves out FF 00, which is a data byte in a scan, and FF FF, which is fill. After
  // fill, the last FF is the one that matches.
  return search(state, 2, [](uint32_t pair) { return pair >= (0xFF00u | kSof0) && pair <= (0xFF00u | kCom); });
}

int32_t jpgFindImageStart(JpegCodecState& state) {
  std::array<uint8_t, 4> head{};
  if (const int32_t code = jpgReadBytes(state.input, head)) return code;
  jpgSkipInput(state.input, -static_cast<int32_t>(head.size()));
  if (loadBig<uint32_t>(head.data()) == kCompoundFileSignature) return ERR_INVALID_FORMAT;
  if (head[0] == kPrefixedFirstByte && head[2] != kPrefixedThirdByte) return ERR_INVALID_FORMAT;
  // A stream may also open with a comment in place of SOI. Anything else is searched for SOI with
  // the next marker's prefix behind it, as two bytes alone would match by chance more often.
  if (head[0] == kMarkerPrefix && (head[1] == kSoi || head[1] == kCom)) return 0;
  return search(state, 3, [](uint32_t bytes) { return bytes == (0xFF00FFu | kSoi << 8); });
}

// Allows one zero before the marker, and fill bytes.
int32_t readNextMarker(JpegCodecState& state, uint8_t& marker) {
  uint32_t pair = 0;
  if (const int32_t code = readWord(state.input, pair)) return code;
  // The second byte may be the real prefix, so it is read again. For 00 FF DB, the step back
  // leaves FF DB, which the search accepts at once.
  if (pair == 0x00FF || pair == 0xFFFF) {
    jpgSkipInput(state.input, -1);
    if (const int32_t code = jpgFindNextMarker(state)) return code;
    if (const int32_t code = readWord(state.input, pair)) return code;
  }
  marker = static_cast<uint8_t>(pair);
  return pair >> 8 == kMarkerPrefix ? 0 : ERR_INVALID_FORMAT;
}

int32_t jpgReadComment(JpegCodecState& state, const Headers& headers, Walk& walk) {
  const std::string_view text(reinterpret_cast<const char*>(headers.segment.data()), headers.segment.size());
  if (text.size() == kLitterCommentSize && text.starts_with(kLitterComment)) walk.untilLitter = kTablesBeforeLitter;
  // The constant's closing zero byte takes part in the comparison, so the comment must have it
  // too.
  if (text == kFirstMakerComment) state.viewPerspective = kBottomLeftPerspective;

  // When no marker follows, the length was wrong, and the next marker may lie inside what it covered.
  const std::span<const uint8_t> next = jpgInputWindow(state.input);
  if (next.empty() || next[0] == kMarkerPrefix) return 0;
  // Goes back to the start of the comment's body and searches from there.
  jpgSkipInput(state.input, -static_cast<int32_t>(text.size()));
  return jpgFindNextMarker(state);
}

int32_t actOnMarker(JpegCodecState& state, Headers& headers, uint8_t marker, Walk& walk) {
  // A frame header is refused once a scan has been read.
  if (isFrameMarker(marker)) return headers.scan.count == 0 ? jpgReadSof(state, headers, marker) : ERR_INVALID_FORMAT;
  switch (marker) {
    // Tables count as seen even if their parser refuses them, because the callback may overrule
    // that.
    case kDht: walk.dhtSeen = true; return jpgReadDht(state, headers);
    case kDqt: walk.dqtSeen = true; return jpgReadDqt(headers);
    case kSos: return jpgReadSos(state, headers);
    case kDri: return jpgReadSegmentWord(headers, state.restartInterval);
    case kCom: return jpgReadComment(state, headers, walk);
    case kDnl: {
      const int32_t code = jpgReadSegmentWord(headers, state.height);
      state.fullHeight = state.height;
      return code;
    }
    default:
      jpgReadAppSegment(state, headers, marker);
      // Frame types beyond SOF3 end up here and are refused, like other markers that are not
      // listed.
      return marker == kSoi || isRestart(marker) || isApp(marker) || isExtension(marker) ? 0 : ERR_INVALID_FORMAT;
  }
}

bool litterMayFollow(const JpegCodecState& state, uint8_t marker, Walk& walk) {
  // Once the comment has started the countdown at 4, a DHT takes 1 and a one-component frame takes
  // 2. Litter is thus expected after four tables, or after two when such a frame came in between.
  // The countdown changes within the condition, so this must be called once per segment.
  const int tables = marker == kDht ? 1 : isFrameMarker(marker) && state.componentCount == 1 ? 2 : 0;
  if (tables > 0 && walk.untilLitter > 0 && (walk.untilLitter -= tables) <= 0) return true;
  // The search costs nothing when a marker follows directly, as it then matches at offset 0.
  return isRestart(marker) || isExtension(marker) || (isApp(marker) && marker != kApp0);
}

// The read callback has the last word, also on a segment that was refused.
int32_t handleSegment(JpegCodecState& state, Headers& headers, uint8_t marker, Walk& walk) {
  const int32_t verdict = actOnMarker(state, headers, marker, walk);
  return state.readCallback ? state.readCallback(marker, headers.segment) : verdict;
}

// Reads up to an SOS or an EOI.
template <class Allowed>
int32_t walkToScan(JpegCodecState& state, Headers& headers, Walk& walk, Allowed allowed) {
  for (uint8_t marker = 0; marker != kSos;) {
    if (const int32_t code = readNextMarker(state, marker)) return code;
    // EOI and SOS both give 0. Callers tell them apart by the scan's component count, which stays
    // 0 without an SOS.
    if (marker == kEoi) return 0;
    if (!allowed(marker)) return ERR_INVALID_FORMAT;
    if (const int32_t code = readSegment(state.input, marker, headers)) return code;
    if (const int32_t code = handleSegment(state, headers, marker, walk)) return code;
    if (const int32_t code = litterMayFollow(state, marker, walk) ? jpgFindNextMarker(state) : 0) return code;
  }
  return 0;
}

int32_t jpgReadDnlHeight(JpegCodecState& state) {
  InputStream& in = state.input;
  // The height comes behind the scan's data, so the input must be able to seek back here for
  // decoding.
  const uint32_t scanStart = jpgStreamPosition(in);
  for (int32_t byte = 0; (byte = readByte(in)) != kEndOfInput;) {
    const int32_t marker = byte == kMarkerPrefix ? readMarkerCode(in) : 0;
    // A stuffed zero is data, and RST0 to RST7, SOI and EOI have no length to read.
    if (marker <= 0 || (marker >= kRst0 && marker <= kEoi)) continue;
    uint32_t length = 0;
    if (readWord(in, length) != 0) break;
    if (length < 2) return ERR_HUFFMAN_TABLE;
    if (marker == kDnl && length == 4) {
      if (readWord(in, state.height) != 0) break;
      state.fullHeight = state.height;
      jpgSeekInput(in, scanStart);
      return 0;
    }
    // Jumps over the body, whose bytes could otherwise be taken for markers.
    jpgSkipInput(in, static_cast<int32_t>(length) - 2);
  }
  return in.status != 0 ? in.status : ERR_NO_MORE_INPUT;
}

// An Adobe segment overrules the components' names, and those overrule a JFIF segment, which says YCbCr. Without any
// of the three the caller may know better than the default, YCbCr.
void settleColourSpace(JpegCodecState& state, const Headers& headers) {
  const auto& components = headers.components;
  if (state.componentCount == 3) {
    const bool named = components[0].id == 'R' && components[1].id == 'G' && components[2].id == 'B';
    const bool untransformed = state.has(JPGF_ADOBE) ? state.adobeTransform == kAdobeUntransformed
                                                     : named || (state.rgbUnlessTold && !state.jfifSeen);
    if (untransformed) state.flags |= JPGF_DIRECT_RGB;
  }
  // Drops the flag for other images, so the Adobe transform must have been consulted before this.
  if (state.componentCount != 4 && !state.has(JPGF_DIRECT_RGB)) state.flags &= ~JPGF_ADOBE;
}

}  // namespace

int32_t readSegment(InputStream& in, uint8_t code, Headers& headers) {
  // Markers without a body must leave an empty segment, not the previous one.
  headers.segment.clear();
  if ((code >= kRst0 && code <= kEoi) || isExtension(code)) return 0;
  uint32_t length = 0;
  if (const int32_t result = readWord(in, length)) return result;
  // The length counts its own two bytes: 2 means an empty body, and less is impossible.
  if (length < 2) return ERR_INVALID_FORMAT;
  headers.segment.resize(length - 2);
  return jpgReadBytes(in, headers.segment);
}

int32_t readMarkerCode(InputStream& in) {
  int32_t code = kMarkerPrefix;
  while (code == kMarkerPrefix) code = readByte(in);
  return code;
}

int32_t jpgReadMarkers(JpegCodecState& state, Headers& headers) {
  Walk walk;
  state.jfifSeen = false;
  if (const int32_t code = jpgFindImageStart(state)) return code;
  if (const int32_t code = walkToScan(state, headers, walk, [](uint8_t) { return true; })) return code;
  // An EOI came before any scan: there may be tables, but there is no image to check.
  if (headers.scan.count == 0) return 0;

  const bool lossless = state.has(JPGF_LOSSLESS);
  if (!walk.dhtSeen) {
    if (lossless || !state.has(JPGF_FRAME_MODE)) return ERR_NO_HUFFMAN_TABLE;
    jpgInstallDefaultDht(headers);
  }
  if (!walk.dqtSeen && !lossless) return ERR_INVALID_FORMAT;
  settleColourSpace(state, headers);
  // Comes last because it starts from the first byte of the scan's data and returns there.
  return state.height == 0 ? jpgReadDnlHeight(state) : 0;
}

int32_t jpgReadTableSegments(JpegCodecState& state, Headers& headers) {
  static constexpr uint8_t kAllowed[]{kSof0, kSof1, kSof2, kDht, kDqt, kSoi, kDnl, kDri, kCom, kSos};
  const auto allowed = [](uint8_t marker) { return std::ranges::count(kAllowed, marker) > 0; };
  Walk walk;
  if (const int32_t code = walkToScan(state, headers, walk, allowed)) return code;
  // A stream that goes on to an SOS must have brought at least one table segment.
  return headers.scan.count == 0 || walk.dhtSeen || walk.dqtSeen ? 0 : ERR_INVALID_FORMAT;
}

int32_t jpgReadMarkersBounded(JpegCodecState& state, Headers& headers, uint32_t position, uint32_t budget,
                              bool& tablesSeen) {
  constexpr int64_t kShortestRest = 3;
  if (!state.input.source) return ERR_NO_STREAM_CALLBACK;
  // Signed and 64 bits wide, so it can go below zero: from position 100 with a budget of 50,
  // reading up to 152 gives -2.
  const auto rest = [&] { return int64_t{position} + budget - jpgStreamPosition(state.input); };
  Walk walk;
  tablesSeen = false;
  for (jpgSeekInput(state.input, position); rest() >= kShortestRest;) {
    uint8_t marker = 0;
    if (const int32_t code = readNextMarker(state, marker)) return code;
    if (marker == kEoi) break;
    if (const int32_t code = readSegment(state.input, marker, headers)) return code;
    // A segment that reaches past the budget is refused before it can change the state.
    if (rest() < 0) return ERR_INVALID_FORMAT;
    if (const int32_t code = handleSegment(state, headers, marker, walk)) return code;
    // Kept up to date inside the loop, so that it also holds when a later segment fails.
    tablesSeen = walk.dhtSeen || walk.dqtSeen;
    if (const int32_t code = isRestart(marker) ? jpgFindNextMarker(state) : 0) return code;
  }
  return 0;
}

}  // namespace vexo::jpeg
