/*
 * Builds JPEG marker segments in memory and writes them to state.output. A Segment gathers a body
 * and fills in its length last; helper functions choose the contents from the state's flags and
 * the scan, and the functions at the end put the segments in stream order. Table numbers are not
 * stored: DQT, DHT, SOF and SOS derive them anew from the tables and components, so they agree
 * only while the header stays the same between calls.
 */
#include "jpeg/encode/marker_writer.h"

#include <algorithm>
#include <string_view>

#include "platform/bytes.h"
#include "platform/result.h"

namespace vexo::jpeg {
namespace {

using namespace std::string_view_literals;

// The sv suffix counts the written NUL, so it becomes part of the comment segment.
constexpr std::string_view kMakerComment = "VEXO Technologies Inc. V1.01\0"sv;
constexpr uint8_t kAllComponents[kMaxComponents]{0, 1, 2, 3};
constexpr uint32_t kLengthAt = 2, kSegmentHeadSize = 4;  // the marker, then a length that counts itself

// A segment under construction. It starts with the marker and a zero length, the appending methods
// chain, and write() settles the length. Values are cut to 8 or 16 bits without a check, so
// callers keep them in range.
class Segment {
 public:
  explicit Segment(uint8_t code) : bytes_{kMarkerPrefix, code, 0, 0} {}

  bool empty() const { return bytes_.size() == kSegmentHeadSize; }

  Segment& byte(uint32_t value) {
    bytes_.push_back(static_cast<uint8_t>(value));
    return *this;
  }
  // Both halves must be below 16: 2 and 1 give 0x21.
  Segment& nibbles(uint32_t high, uint32_t low) { return byte(16 * high + low); }
  Segment& word(uint32_t value) { return byte(value >> 8).byte(value); }
  Segment& bytes(const auto& range) {
    for (const auto value : range) byte(static_cast<uint8_t>(value));
    return *this;
  }

  int32_t write(JpegCodecState& state) {
    // An oversized body is refused before anything reaches the output.
    if (bytes_.size() - kSegmentHeadSize > kLongestSegmentBody) return ERR_MARKER_TOO_LONG;
    // The length counts its own two bytes but not the marker: a DRI segment takes 6 bytes and
    // stores 4.
    storeBig<uint16_t>(&bytes_[kLengthAt], static_cast<uint16_t>(bytes_.size() - kLengthAt));
    return jpgWriteBytes(state.output, bytes_);
  }

 private:
  std::vector<uint8_t> bytes_;
};

int32_t writeMarker(JpegCodecState& state, uint8_t code) {
  return jpgWriteBytes(state.output, std::array{kMarkerPrefix, code});
}

std::span<const uint8_t> frameComponents(const JpegCodecState& state) { return {kAllComponents, state.componentCount}; }

// Calls visit(table, number) once for each distinct table.
template <class Table, class Visit>
void forEachDistinct(const PerComponent<Table>& tables, std::span<const uint8_t> components, Visit visit) {
  // A component is the first user of its table when its number equals the count of tables visited
  // so far. With numbers 0, 1, 1, components 0 and 1 are visited, and 2 is skipped because `next`
  // is then 2.
  const auto ids = jpgDistinctTables(tables, components);
  uint32_t next = 0;
  for (const uint8_t component : components) {
    if (ids[component] == next) visit(tables[component], next++);
  }
}

bool needsDcTables(const JpegCodecState& state, const Scan& scan) {
  // A scan that refines DC (ah above 0) sends plain bits and needs no table. In a lossless scan ss
  // is the predictor number, so testing it for 0 would not serve there.
  return state.has(JPGF_LOSSLESS) || (scan.ss == 0 && scan.ah == 0);
}

int32_t jpgWriteJfifApp0(JpegCodecState& state) {
  constexpr uint32_t kVersion = 0x0100, kNoThumbnail = 0;
  // Without the clamp, word() would keep only the low 16 bits, and 70000 would be written as 4464
  // instead of 65535.
  const auto density = [](uint32_t value) { return std::min<uint32_t>(value, UINT16_MAX); };
  Segment segment(kApp0);
  segment.bytes("JFIF\0"sv).word(kVersion).byte(static_cast<uint8_t>(state.resolutionUnit));
  return segment.word(density(state.xDensity)).word(density(state.yDensity)).word(kNoThumbnail).write(state);
}

int32_t writeThumbnail(JpegCodecState& state) {
  constexpr uint8_t kPaletteThumbnail = 0x11, kRgbThumbnail = 0x13;
  std::span<const uint8_t> block;
  // Without a callback the block stays empty, and a block shorter than its head means no
  // thumbnail. A nonzero code from the callback ends the header.
  if (const int32_t code = state.userCallback ? state.userCallback(kThumbnailCode, block) : 0) return code;
  if (block.size() < ThumbnailHead::size) return 0;
  Segment segment(kApp0);
  segment.bytes("JFXX\0"sv).byte(block[ThumbnailHead::depth] == 24 ? kRgbThumbnail : kPaletteThumbnail);
  segment.byte(block[ThumbnailHead::width]).byte(block[ThumbnailHead::height]);
  // The bytes after the head are copied unchanged, so the callback must supply them in the layout
  // that the chosen thumbnail code announces.
  return segment.bytes(block.subspan(ThumbnailHead::size)).write(state);
}

int32_t writeExif(JpegCodecState& state) {
  std::span<const uint8_t> data;
  if (const int32_t code = state.userCallback ? state.userCallback(kExifCode, data) : 0) return code;
  return data.empty() ? 0 : Segment(kApp1).bytes("Exif\0\0"sv).bytes(data).write(state);
}

// The sizes stay zero until the stream is complete.
int32_t writeAvi1(JpegCodecState& state) {
  // If both flags are set, the first field wins.
  const uint32_t polarity = state.has(JPGF_FIELD_FIRST) ? 1 : state.has(JPGF_FIELD_SECOND) ? 2 : 0;
  const std::array<uint8_t, kAvi1Length - kAvi1Polarity - 1> rest{};
  // Taken before the write, so that adding the four head bytes gives the position of the segment's
  // body, where the sizes can be filled in later.
  state.avi1Position = jpgStreamPosition(state.output) + kSegmentHeadSize;
  return Segment(kApp0).bytes("AVI1"sv).byte(polarity).bytes(rest).write(state);
}

int32_t jpgWriteAppSegment(JpegCodecState& state) {
  // Exif takes precedence over AVI1, and AVI1 over JFIF. A thumbnail goes only with JFIF, whose
  // extension it is.
  if (state.has(JPGF_EXIF)) return writeExif(state);
  if (state.has(JPGF_FRAME_MODE)) return writeAvi1(state);
  // JFIF means YCbCr, and readers trust it over a DICOM label, so lossless RGB goes without it.
  if (state.colourMode == JPG_MODE_LOSSLESS_RGB) return 0;
  jpgWriteJfifApp0(state);
  return writeThumbnail(state);
}

int32_t writeUserComment(JpegCodecState& state) {
  // A text that is too long loses its end here instead of failing in write().
  const auto text = state.userComment.first(std::min<size_t>(state.userComment.size(), kLongestSegmentBody));
  return text.empty() ? 0 : Segment(kCom).bytes(text).write(state);
}

int32_t writeDqt(JpegCodecState& state, const StreamHeader& header) {
  Segment segment(kDqt);
  // All tables share one segment. The number alone fills each leading byte, whose zero high nibble
  // declares 8-bit entries.
  forEachDistinct(header.quant, frameComponents(state),
                  [&](const QuantTable& table, uint32_t id) { segment.byte(id).bytes(table); });
  return segment.write(state);
}

int32_t jpgWriteDht(JpegCodecState& state, const StreamHeader& header) {
  Segment segment(kDht);
  const auto append = [&](const PerComponent<HuffmanTable>& tables, TableClass tableClass) {
    // Only tables that this scan's components use are listed, numbered separately for DC and AC.
    forEachDistinct(tables, header.scan.components(), [&](const HuffmanTable& table, uint32_t id) {
      segment.nibbles(static_cast<uint32_t>(tableClass), id).bytes(table.counts);
      // The symbol array has room for more than are in use, and a reader takes exactly as many as
      // the counts add up to.
      segment.bytes(std::span(table.symbols).first(jpgCountHuffmanSymbols(table)));
    });
  };
  if (needsDcTables(state, header.scan)) append(header.dc, TableClass::dc);
  if (header.scan.se > 0) append(header.ac, TableClass::ac);
  // A DC refinement scan gathers no table, and then no DHT is written.
  return segment.empty() || state.has(JPGF_NO_DHT) ? 0 : segment.write(state);
}

uint8_t frameMarker(const JpegCodecState& state) {
  // Progressive coding combined with JPGF_MULTI_SCAN falls through to the other markers. Baseline
  // SOF0 allows only 8-bit samples, so higher precision needs SOF1.
  if (state.has(JPGF_PROGRESSIVE) && !state.has(JPGF_MULTI_SCAN)) return kSof2;
  if (state.has(JPGF_LOSSLESS)) return kSof3;
  return state.precision > 8 ? kSof1 : kSof0;
}

int32_t jpgWriteSof(JpegCodecState& state, const StreamHeader& header) {
  const auto quantIds = jpgDistinctTables(header.quant, frameComponents(state));
  Segment segment(frameMarker(state));
  segment.byte(state.precision).word(header.frameHeight).word(header.frameWidth).byte(state.componentCount);
  for (const uint8_t c : frameComponents(state)) {
    // Component numbers in the stream start at 1, and SOS must use the same ones.
    segment.byte(c + 1).nibbles(state.hSamp[c], state.vSamp[c]).byte(quantIds[c]);
  }
  return segment.write(state);
}

int32_t jpgWriteSos(JpegCodecState& state, const StreamHeader& header) {
  const Scan& scan = header.scan;
  const auto dcIds = jpgDistinctTables(header.dc, scan.components());
  const auto acIds = jpgDistinctTables(header.ac, scan.components());
  Segment segment(kSos);
  segment.byte(scan.count);
  for (const uint8_t c : scan.components()) segment.byte(c + 1).nibbles(dcIds[c], acIds[c]);
  return segment.byte(scan.ss).byte(scan.se).nibbles(scan.ah, scan.al).write(state);
}

}  // namespace

int32_t jpgWriteFileHeader(JpegCodecState& state, const StreamHeader& header, bool withEoi) {
  writeMarker(state, kSoi);
  if (!state.has(JPGF_NO_APP)) {
    // Checked at once because it can return the user callback's own code, which nothing here
    // stores in the output status returned at the end.
    if (const int32_t code = jpgWriteAppSegment(state)) return code;
    if (!state.has(JPGF_FRAME_MODE)) Segment(kCom).bytes(kMakerComment).write(state);
  }
  // An interval of 0 means no restarts. It is normally left out, but is stated for
  // JPGF_BOTH_FIELDS.
  if (state.restartInterval != 0 || state.has(JPGF_BOTH_FIELDS)) Segment(kDri).word(state.restartInterval).write(state);
  if (!state.has(JPGF_LOSSLESS)) writeDqt(state, header);
  if (!state.has(JPGF_EXIF)) writeUserComment(state);
  jpgWriteDht(state, header);
  if (withEoi) writeMarker(state, kEoi);
  return state.output.status;
}

int32_t jpgWriteFrameStart(JpegCodecState& state, const StreamHeader& header, bool full) {
  // Without `full`, the stream carries no DQT or DRI and relies on what an earlier header set.
  if (const int32_t code = full ? jpgWriteFileHeader(state, header, false) : writeMarker(state, kSoi)) return code;
  // Fitted tables cannot be shared with the stream before.
  if (!full && state.has(JPGF_PROGRESSIVE)) jpgWriteDht(state, header);
  jpgWriteSof(state, header);
  return jpgWriteSos(state, header);
}

int32_t writeScanStart(JpegCodecState& state, const StreamHeader& header) {
  jpgWriteDht(state, header);
  return jpgWriteSos(state, header);
}

int32_t jpgWriteCmpTables(JpegCodecState& state, const StreamHeader& header) {
  // Writes no SOI, DRI or DQT, though SOF still names quantization tables by their usual numbers.
  writeUserComment(state);
  jpgWriteDht(state, header);
  jpgWriteSof(state, header);
  return jpgWriteSos(state, header);
}

}  // namespace vexo::jpeg
