/*
 * Turns the segment body held in headers.segment into fields of the codec state and of Headers.
 * The frame and scan parsers read into locals, test them, and store them at the end, so that a
 * refused body changes neither. A body that ends early shows in reader.failed(), which is tested
 * after a group of reads and not after each. SOF has to come before SOS, which looks its
 * components up in what SOF stored, and SOS also works out which coefficients are complete and
 * whether pixels are wanted after the scan.
 */
#include "jpeg/decode/segment_parsers.h"

#include <algorithm>
#include <string_view>

#include "platform/bytes.h"
#include "platform/result.h"

namespace vexo::jpeg {
namespace {

using namespace std::string_view_literals;

// An SOF body has 6 fixed bytes and 3 for a component, so four components give 18; an SOS body has
// 1 + 4 * 2 + 3 = 12. A DQT body holds at most four tables of 1 + 64 * 2 bytes, which is 516.
constexpr size_t kLongestSof = 18, kLongestSos = 12, kLongestDht = 497, kLongestDqt = 516;
constexpr uint8_t kLastPredictor = 7, kLargestPointTransform = 13;

struct Nibbles {
  uint8_t high, low;
};

Nibbles readNibbles(ByteReader& reader) {
  const uint8_t byte = reader.byte();
  return {static_cast<uint8_t>(byte / 16), static_cast<uint8_t>(byte % 16)};
}

std::string_view asText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A precision of 10 gives 12. A precision of 14 gives 16 in a lossless frame and 8 in a lossy one,
// where 16 is not among the results.
uint32_t widthFor(uint32_t precision, bool lossless, bool wordsWanted) {
  const uint32_t width = precision == 8 ? 8 : precision <= 12 ? 12 : 16;
  if (lossless) return wordsWanted ? 16 : width;
  return width == 16 ? 8 : width;
}

// With both fields in the image, a known full height caps the field at half of it, rounded up: for
// 487 rows a field has at most 244. A field-coded stream with its tables in the stream keeps the
// heights that the state already has.
void takeFrameHeight(JpegCodecState& state, uint32_t height) {
  if (state.fieldCoded && state.has(JPGF_TABLES_IN_STREAM)) return;
  if (state.has(JPGF_BOTH_FIELDS) && state.fullHeight != 0) {
    state.height = std::min(height, (state.fullHeight + 1) / 2);
  } else {
    state.height = state.fullHeight = height;
  }
}

std::optional<uint8_t> findComponent(const JpegCodecState& state, const Headers& headers, uint8_t id) {
  for (uint32_t c = 0; c < state.componentCount; ++c) {
    // A component without an id answers to its position counted from 1. Where two components share
    // an id, the first is found.
    if (headers.components[c].id.value_or(c + 1) == id) return static_cast<uint8_t>(c);
  }
  return std::nullopt;
}

bool isValidScan(const JpegCodecState& state, const Scan& scan) {
  // In a lossless scan ss is the predictor and al the point transform, which must leave at least
  // one bit of the precision. In the others they bound the band, and a band that starts above DC
  // may hold one component alone.
  if (state.has(JPGF_LOSSLESS)) return scan.ss >= 1 && scan.ss <= kLastPredictor && scan.al < state.precision;
  return scan.ss <= scan.se && scan.al <= kLargestPointTransform && (scan.ss == 0 || scan.count == 1);
}

bool wantsEarlyOutput(JpegCodecState& state, const Scan& scan) {
  constexpr int32_t kMainScans = -1, kEveryScan = -2;
  // A count above 1 is used up one scan at a time and stops at 1: a count of 3 gives output after
  // two scans before the last one. 0 and 1 ask for none.
  if (state.scanCount > 1) {
    --state.scanCount;
    return true;
  }
  if (state.scanCount >= 0) return false;
  if (state.scanCount == kEveryScan || (state.scanCount == kMainScans && state.has(JPGF_MULTI_SCAN))) return true;
  // For the remaining negative counts, output follows the first pass over a band, if it holds DC
  // coefficients or belongs to the first component.
  return scan.ah == 0 && (scan.ss == 0 || scan.indices[0] == 0);
}

void recordProgress(JpegCodecState& state, Headers& headers) {
  const Scan& scan = headers.scan;
  const bool lossless = state.has(JPGF_LOSSLESS);
  // Bits ss to se are set: for ss = 1 and se = 5, the ones from bit 1 up meet the ones up to bit 5
  // and give 0x3E. Both shifts stay below 64 because jpgReadSos clips se to 63 and isValidScan has
  // ss no greater than se.
  const uint64_t band = lossless ? UINT64_MAX : UINT64_MAX << scan.ss & UINT64_MAX >> (kBlockSize - 1 - scan.se);
  for (const uint8_t c : scan.components()) {
    uint64_t& complete = headers.components[c].completeCoefficients;
    // A scan with al above 0 leaves low bits to come, so its band is marked incomplete, even if an
    // earlier scan had completed it.
    complete = lossless || scan.al == 0 ? complete | band : complete & ~band;
  }
  headers.lastScan = std::all_of(headers.components.begin(), headers.components.begin() + state.componentCount,
                                 [](const FrameComponent& c) { return c.completeCoefficients == UINT64_MAX; });
  // wantsEarlyOutput comes last because it counts scanCount down; a lossless or final scan gives
  // output anyway and must not use up the count.
  headers.outputAfterScan = lossless || headers.lastScan || wantsEarlyOutput(state, scan);
}

void readJfif(JpegCodecState& state, std::span<const uint8_t> body) {
  constexpr size_t kUnitAt = 7, kLength = 14;
  if (body.size() < kLength) return;
  state.jfifSeen = true;
  // Unit 0 gives only an aspect ratio, so it does not replace a density that is already known.
  if (body[kUnitAt] == 0 && state.xDensity != 0 && state.yDensity != 0) return;
  state.resolutionUnit = static_cast<ResolutionUnit>(body[kUnitAt]);
  state.xDensity = loadBig<uint16_t>(&body[kUnitAt + 1]);
  state.yDensity = loadBig<uint16_t>(&body[kUnitAt + 3]);
}

void readAvi1(JpegCodecState& state, std::span<const uint8_t> body) {
  if (body.size() <= kAvi1Polarity) return;
  const uint8_t polarity = body[kAvi1Polarity];
  if (polarity == 0) state.flags |= JPGF_FRAME_MODE;
  if (polarity == 1 || polarity == '1') state.flags |= JPGF_FRAME_MODE | JPGF_FIELD_FIRST;
  if (polarity == 2 || polarity == '2') state.flags |= JPGF_FRAME_MODE | JPGF_FIELD_SECOND;

  // Cleared before the length test, so that a short body does not leave the sizes of an earlier
  // segment in place.
  state.streamLength = state.streamLimit = 0;
  if (body.size() < kAvi1Length) return;
  if (asText(body.subspan(kAvi1UnpaddedSize)).starts_with("96 A")) {
    // Some writers have text here, and a little-endian size in the first field only.
    if (state.has(JPGF_FIELD_FIRST)) {
      state.streamLength = state.streamLimit = loadLittle<uint32_t>(&body[kAvi1FieldSize]);
    }
  } else {
    state.streamLength = loadBig<uint32_t>(&body[kAvi1FieldSize]);
    state.streamLimit = loadBig<uint32_t>(&body[kAvi1UnpaddedSize]);
  }
}

void readAdobe(JpegCodecState& state, std::span<const uint8_t> body) {
  constexpr size_t kTransformAt = 11;
  constexpr std::string_view kName = "adobe";
  const auto lowerCase = [](uint8_t letter) { return letter | 0x20; };
  // The size test comes first, since both the name and the transform byte are read without
  // another. Setting bit 0x20 folds the case: 'A' (0x41) becomes 'a' (0x61).
  if (body.size() <= kTransformAt || !std::ranges::equal(body.first(kName.size()), kName, {}, lowerCase)) return;
  state.flags |= JPGF_ADOBE;
  state.adobeTransform = body[kTransformAt];
}

}  // namespace

int32_t jpgReadSof(JpegCodecState& state, Headers& headers, uint8_t code) {
  ByteReader reader(headers.segment);
  const uint32_t precision = reader.byte(), height = reader.big<uint16_t>(), width = reader.big<uint16_t>();
  const uint32_t count = reader.byte();
  if (headers.segment.size() > kLongestSof || precision == 0 || precision > 16) return ERR_INVALID_FORMAT;
  if (count != 1 && count != 3 && count != 4) return ERR_INVALID_FORMAT;

  PerComponent<FrameComponent> components;
  PerComponent<uint32_t> hSamp{}, vSamp{};
  for (uint32_t c = 0; c < count; ++c) {
    components[c].id = reader.byte();
    const Nibbles sampling = readNibbles(reader);
    // A lone component is coded one block to the MCU whatever factors it declares, so 2x2 is taken
    // as 1x1.
    hSamp[c] = count == 1 ? 1 : sampling.high;
    vSamp[c] = count == 1 ? 1 : sampling.low;
    components[c].quantTableId = reader.byte();
    if (components[c].quantTableId >= kTableSlots) return ERR_INVALID_FORMAT;
  }
  if (reader.failed()) return ERR_INVALID_FORMAT;

  // Both flags are cleared first, or the kind of an earlier frame would stay beside the new one.
  state.flags &= ~(JPGF_PROGRESSIVE | JPGF_LOSSLESS);
  state.flags |= code == kSof2 ? JPGF_PROGRESSIVE : code == kSof3 ? JPGF_LOSSLESS : 0;
  state.precision = precision;
  state.framePrecision = widthFor(precision, code == kSof3, state.has(JPGF_OUTPUT_16));
  state.width = width;
  takeFrameHeight(state, height);
  state.componentCount = count;
  state.hSamp = hSamp;
  state.vSamp = vSamp;
  // This also sets completeCoefficients back to zero and the Huffman table numbers to 0, so the
  // progress of an earlier frame does not count for this one.
  headers.components = components;
  return 0;
}

int32_t jpgReadSos(JpegCodecState& state, Headers& headers) {
  ByteReader reader(headers.segment);
  Scan scan{.count = reader.byte()};
  if (headers.segment.size() > kLongestSos || scan.count == 0 || scan.count > state.componentCount) {
    return ERR_INVALID_FORMAT;
  }
  // The table numbers go into a copy, since a later component may still be refused.
  PerComponent<FrameComponent> components = headers.components;
  for (uint32_t i = 0; i < scan.count; ++i) {
    const std::optional<uint8_t> index = findComponent(state, headers, reader.byte());
    const Nibbles tables = readNibbles(reader);
    // A component may stand only once in a scan; the search covers the indices stored before i.
    if (!index || std::count(scan.indices.begin(), scan.indices.begin() + i, *index) > 0) return ERR_INVALID_FORMAT;
    if (tables.high >= kTableSlots || tables.low >= kTableSlots) return ERR_INVALID_FORMAT;
    scan.indices[i] = *index;
    components[*index].dcTableId = tables.high;
    components[*index].acTableId = tables.low;
  }
  const uint8_t ss = reader.byte(), se = std::min<uint8_t>(reader.byte(), kBlockSize - 1);
  const Nibbles approximation = readNibbles(reader);
  // Line order matters across scans: a sequential frame in several scans carries JPGF_PROGRESSIVE
  // too, and JPGF_MULTI_SCAN tells it from a truly progressive one. For a sequential scan the
  // three parameter bytes are read, so that a short body is noticed, but not used.
  const bool progressive = state.has(JPGF_PROGRESSIVE) && !state.has(JPGF_MULTI_SCAN);
  if (progressive || state.has(JPGF_LOSSLESS)) {
    scan = {scan.indices, scan.count, ss, se, approximation.high, approximation.low};
  }
  if (reader.failed() || !isValidScan(state, scan)) return ERR_INVALID_FORMAT;

  // A scan of one component out of three, say, means that the coefficients have to be gathered
  // over several scans, as in a progressive frame.
  if (!progressive && scan.count < state.componentCount) state.flags |= JPGF_PROGRESSIVE | JPGF_MULTI_SCAN;
  headers.components = components;
  headers.scan = scan;
  recordProgress(state, headers);
  return 0;
}

int32_t jpgReadDqt(Headers& headers) {
  if (headers.segment.size() > kLongestDqt) return ERR_BAD_DQT;
  // A segment may hold several tables. Those stored before a bad one remain, and an empty body
  // changes nothing.
  for (ByteReader reader(headers.segment); !reader.atEnd();) {
    const auto [wide, slot] = readNibbles(reader);
    QuantTable table;
    for (uint16_t& step : table) step = wide != 0 ? reader.big<uint16_t>() : reader.byte();
    if (slot >= kTableSlots || reader.failed()) return ERR_BAD_DQT;
    headers.quant[slot] = table;
  }
  return 0;
}

int32_t jpgReadDht(JpegCodecState& state, Headers& headers) {
  if (headers.segment.size() > kLongestDht) return ERR_INVALID_FORMAT;
  for (ByteReader reader(headers.segment); !reader.atEnd();) {
    const auto [isAc, slot] = readNibbles(reader);
    HuffmanTable table;
    for (uint8_t& count : table.counts) count = reader.byte();
    const size_t count = jpgCountHuffmanSymbols(table);
    // The count is tested before the copy below, which would otherwise write past the end of
    // table.symbols.
    if (isAc > 1 || slot >= kTableSlots || count > table.symbols.size()) return ERR_INVALID_FORMAT;

    const auto beforeMarker =
        static_cast<size_t>(std::ranges::find(reader.rest(), kMarkerPrefix) - reader.rest().begin());
    // A 0xFF among the symbols is taken for the start of a marker, unless it is in the place of
    // the last symbol. With 12 symbols due, one at offset 5 cuts the table to 5 symbols, while one
    // at offset 11 is read as a symbol. If there is no 0xFF, beforeMarker equals remaining(), and
    // a body that is too short fails in take().
    const bool cutShort = beforeMarker + 1 < count && beforeMarker < reader.remaining();
    std::ranges::copy(reader.take(cutShort ? beforeMarker : count), table.symbols.begin());
    if (reader.failed() || !isWellFormed(table, isAc ? TableClass::ac : TableClass::dc)) return ERR_INVALID_FORMAT;
    (isAc ? headers.ac : headers.dc)[slot] = table;
    if (cutShort) {
      // What remains in the reader starts at the 0xFF, so going back by that many bytes puts the
      // input on the marker. This relies on the input standing just behind the segment.
      jpgSkipInput(state.input, -static_cast<int32_t>(reader.remaining()));
      break;
    }
  }
  return 0;
}

int32_t jpgReadSegmentWord(const Headers& headers, uint32_t& value) {
  if (headers.segment.size() < sizeof(uint16_t)) return ERR_INVALID_FORMAT;
  value = loadBig<uint16_t>(headers.segment.data());
  return 0;
}

void jpgReadAppSegment(JpegCodecState& state, const Headers& headers, uint8_t code) {
  const std::string_view text = asText(headers.segment);
  // The sv suffix keeps the zero byte in the literal; as a plain C string it would end before it.
  if (code == kApp0 && text.starts_with("JFIF\0"sv)) readJfif(state, headers.segment);
  if (code == kApp0 && text.starts_with("AVI1")) readAvi1(state, headers.segment);
  if (code == kApp14) readAdobe(state, headers.segment);
}

void jpgInstallDefaultDht(Headers& headers) {
  // The whole arrays are replaced, so slots 2 and 3 become empty and tables read earlier are lost.
  headers.dc = {*kLuminanceTables.dc, *kChrominanceTables.dc};
  headers.ac = {*kLuminanceTables.ac, *kChrominanceTables.ac};
}

}  // namespace vexo::jpeg
