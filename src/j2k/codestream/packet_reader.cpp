// Parses a tile's packets into its precincts.
#include <climits>
#include <optional>
#include <vector>

#include "j2k/codestream/codestream.h"

namespace vexo::j2k {
namespace {

// The number of the SOP segment that the bytes begin with.
std::optional<uint16_t> sopNumberAt(ByteReader bytes) {
  if (bytes.big<uint16_t>() != kSop || bytes.big<uint16_t>() != kSopBytes - kMarkerBytes) return std::nullopt;
  const auto number = bytes.big<uint16_t>();
  return bytes.failed() ? std::nullopt : std::optional(number);
}

// Whether bytes are left, which are then at the front.
bool j2kByteSourceRefill(J2kByteSource& source) {
  while (!source.empty() && source.front().atEnd()) source.pop_front();
  return !source.empty();
}

// Reads a tile's packets in the order its sequencer gives. The position lives in the tile's input
// and sequencer, so a reader can be made afresh for each call.
class PacketReader {
 public:
  explicit PacketReader(J2kTile& tile) : tile_(tile), input_(tile.input), mode_(*tile.codestream->input) {}

  void j2kReadNextPacket() {
    const std::optional<Packet> packet = j2kNextPacket(tile_, INT_MAX, input_.status);
    const bool headersLeft = input_.packed.left();
    // With packed headers, packets without a body may still follow the last body byte. An empty
    // reader keeps `body()` valid for them.
    if (!j2kByteSourceRefill(input_.bodies) && headersLeft) input_.bodies.emplace_back();
    if (!packet || input_.bodies.empty()) return j2kFinishTileInput(mode_.status);

    J2kPrecinct& precinct = *j2kGetPrecinct(*packet->resolution, packet->precinct);
    if (!j2kSkipPrecinct(precinct, packet->layer)) readOrResynchronise(precinct, packet->layer);
    // Counted after the read, which uses the count as this packet's own number. A packet that
    // failed is counted as well.
    j2kCountPacket(tile_, *packet);
    ++precinct.layersDone;
    // This may release the precinct, so it comes last.
    j2kPrecinctReady(precinct);
  }

 private:
  enum class Outcome { read, ranOut, wrongSop, unparsable };

  ByteReader& body() { return input_.bodies.front(); }
  // SOP numbers have 16 bits and wrap: packet 65537 has number 1.
  uint16_t sequenceNumber() const { return static_cast<uint16_t>(tile_.sequencer.state.packetsDone); }

  // The first failure is the one kept. In resilient mode the input ends without taking on this
  // status.
  void j2kFinishTileInput(int32_t status) {
    input_.ended = true;
    if (input_.status == SUCCESS && !mode_.resilient) input_.status = status;
  }

  // Passes over a packet that no block wants, when its length is known. No later packet of its precinct is wanted then.
  bool j2kSkipPrecinct(J2kPrecinct& precinct, int layer) {
    const J2kPacketLengthIndex& index = input_.packetLengths;
    const int64_t number = tile_.sequencer.state.packetsDone;
    const bool wanted = !precinct.finished && precinct.blocksToCome > 0 && layer < tile_.layersInUse;
    // With packed headers, skipping the body alone would leave the packet's header unread and put
    // the following ones out of step.
    if (wanted || index.disabled || input_.packed.present || number >= std::ssize(index.lengths)) return false;
    body().skip(index.lengths[number]);
    precinct.identifier = precinct.resolution->firstPrecinct + precinct.index;
    return true;
  }

  void readOrResynchronise(J2kPrecinct& precinct, int layer) {
    // A failed read may have moved the body, and the search has to begin where the packet did.
    const ByteReader start = body();
    // A damaged precinct has lost a packet that its later headers build on, so none of them is
    // parsed.
    const Outcome outcome = precinct.damaged ? Outcome::unparsable : j2kReadPacket(precinct, layer);
    if (outcome == Outcome::read) return;
    if (mode_.resilient && tile_.style.sopMarkers && !input_.packed.present) {
      body() = start;
      input_.packetLengths.disabled = true;
      return j2kSeekPacket(precinct, layer, outcome == Outcome::wrongSop);
    }
    // Running out passes on the codestream's own status, so a plain cut is not an error.
    j2kFinishTileInput(outcome == Outcome::ranOut     ? mode_.status
                       : outcome == Outcome::wrongSop ? ERR_J2K_MARKER
                                                      : ERR_J2K_INTERNAL);
  }

  // Moves to the first SOP that does not lie behind, and reads the packet if it turns up there and may still be tried.
  void j2kSeekPacket(J2kPrecinct& precinct, int layer, bool mayRetry) {
    for (; j2kByteSourceRefill(input_.bodies); body().skip(1)) {
      const std::optional<uint16_t> number = sopNumberAt(body());
      // The signed 16-bit difference copes with the wrap: number 2 at sequence 65534 gives 4,
      // which lies ahead. Without an SOP here, -1 moves on by a byte.
      const int ahead = number ? static_cast<int16_t>(*number - sequenceNumber()) : -1;
      // The SOP of a later packet stays at the front until its turn comes, and the current packet
      // is given up.
      if (ahead > 0) break;
      // The number now matches, so the second try can't end in `wrongSop` and ask for a third.
      if (ahead == 0 && mayRetry) return readOrResynchronise(precinct, layer);
    }
    precinct.damaged = true;
  }

  bool takeSop() {
    const std::optional<uint16_t> number = tile_.style.sopMarkers ? sopNumberAt(body()) : std::nullopt;
    // A missing SOP is accepted unless the tile may have them and the caller expects one before
    // every packet.
    if (!number) return !tile_.style.sopMarkers || !mode_.expectSop;
    body().skip(kSopBytes);
    return *number == sequenceNumber() || !(mode_.expectSop || mode_.resilient || mode_.fussy);
  }

  bool readHeader(ByteReader& source, J2kPrecinct& precinct, int layer) {
    contributions_.clear();
    HeaderBitReader bits(source);
    // A first bit of 0 means an empty packet, which contributes nothing to any block.
    if (bits.bit()) {
      for (PrecinctBand& band : precinct.bands) {
        for (Coord leaf = 0; leaf < band.blockGrid.area(); ++leaf) {
          if (!j2kTagTreeDecode(band.told, leaf, bits, layer, contributions_) || source.failed()) return false;
        }
      }
    }
    // The bits are closed off first, because EPH begins on a whole byte.
    bits.finish();
    return (!tile_.style.ephMarkers || source.big<uint16_t>() == kEph) && !source.failed();
  }

  // The blocks get all of a packet or nothing.
  Outcome j2kReadPacket(J2kPrecinct& precinct, int layer) {
    if (!takeSop()) return Outcome::wrongSop;
    // Works on a copy, so a header that fails leaves the packed bytes where they were.
    ByteReader packed = input_.packed.rest();
    ByteReader& headers = input_.packed.present ? packed : body();
    if (!readHeader(headers, precinct, layer)) return headers.failed() ? Outcome::ranOut : Outcome::unparsable;
    input_.packed.takeUpTo(packed);

    // Summed in 64 bits and checked before the first append, so a body that is too short adds
    // nothing to any block.
    uint64_t length = 0;
    for (const Contribution& contribution : contributions_) length += contribution.length;
    if (length > body().remaining()) return Outcome::ranOut;
    // A block is handed out once the layers in use have come, so the bytes of later ones would never reach it.
    for (const Contribution& contribution : contributions_) {
      // Bytes of layers not in use are taken too, to bring the body to the next packet.
      const std::span<const uint8_t> bytes = body().take(contribution.length);
      if (layer < tile_.layersInUse) j2kTagNodeAppendBody(contribution, layer, bytes, tile_.codestream->buffers);
    }
    return Outcome::read;
  }

  J2kTile& tile_;
  TileInput& input_;
  const CodestreamInput& mode_;
  std::vector<Contribution> contributions_;
};

}  // namespace

void j2kRewindTileInput(TileInput& input) {
  // Reading uses up `bodies`, while `allBodies` keeps every part for another pass.
  input.bodies = input.allBodies;
  input.packed.taken = 0;
  input.ended = false;
  input.status = SUCCESS;
}

// Packets come in the tile's order, so those of other precincts are read on the way until this one
// has its layers or the input ends.
int32_t j2kReadPacketsOf(J2kPrecinct& precinct) {
  J2kTile& tile = *precinct.resolution->component->tile;
  PacketReader reader(tile);
  while (precinct.layersDone < tile.layersInUse && !tile.input.ended) reader.j2kReadNextPacket();
  return tile.input.status;
}

void j2kPrecinctReady(J2kPrecinct& precinct) {
  // Compares with all the layers of the tile, not just those in use, since packets of the others
  // still need the precinct.
  if (precinct.blocksToCome == 0 && precinct.layersDone == precinct.resolution->component->tile->style.layers) {
    j2kKeepOrReleasePrecinct(precinct);
  }
}

}  // namespace vexo::j2k
