/*
 * Writes and reads what packet headers say of code-blocks, and keeps the blocks' bytes in chains
 * beside that state. On output a block's passes go into a leaf, a layer is simulated on the
 * leaves, which carries its number up the tree, and then encoding puts the header bits and the
 * body is copied out. On input decoding walks a sparse tree and lists contributions, whose bodies
 * are appended and later gathered into a code-block. Both directions share one tag walk and one
 * division into segments, which keeps writer and reader in step.
 */
#include "j2k/blocks/tag_tree.h"

#include <algorithm>
#include <array>
#include <bit>
#include <initializer_list>

namespace vexo::j2k {
namespace {

using TagField = Tag J2kTagNode::State::*;
// Pointers to members let one walk serve both tags of a node.
constexpr TagField kInclusion = &J2kTagNode::State::inclusion;
constexpr TagField kZeroPlanes = &J2kTagNode::State::zeroPlanes;

// Two 16-bit words, the slope and then the length, as j2kTagNodeFromCodeBlock puts them.
constexpr size_t kPassRecordBytes = 4;

// T.800 Table B.4 writes the number of passes less one in fields of these widths; one that is all ones goes on.
constexpr std::array kPassCountFields{1, 1, 2, 5, 7};

// What a reader accepts: a band's planes with the largest useful shift above them, and a segment of 32 KB.
constexpr int kMaxZeroPlanes = 74;
constexpr int kMaxSegmentBytes = 32767;

// The value must be at least 1: 5 has a bit width of 3 and gives 2, while 0 would give -1.
int floorLog2(int value) { return static_cast<int>(std::bit_width(static_cast<unsigned>(value))) - 1; }

// A leaf is handed over as its J2kTagNode part, so a reset or a restore leaves its chain and its
// kept passes alone.
template <class Action>
void forEachNode(TagTree& tree, Action action) {
  for (J2kTagLeaf& leaf : tree.leaves) action(leaf);
  for (J2kTagNode& node : tree.nodes) action(node);
}

// Calls visit(first pass, passes) for each codeword segment that the leaf's new passes touch.
template <class Visit>
void forEachSegment(const J2kTagLeaf& leaf, int newPasses, Visit visit) {
  // The walk begins at `included`, so a caller may raise that count only afterwards.
  for (int pass = leaf.state.included, end = pass + newPasses; pass < end;) {
    const int passes = std::min(passesLeftInSegment(leaf.style, pass), end - pass);
    visit(pass, passes);
    pass += passes;
  }
}

void putWords(J2kByteChain& chain, J2kCodeBufferPool& pool, std::initializer_list<int> words) {
  for (const int word : words) {
    std::array<uint8_t, 2> bytes{};
    storeBig<uint16_t>(bytes.data(), static_cast<uint16_t>(word));
    j2kByteChainPut(chain, pool, bytes);
  }
}

// The records at the front of a chain, unpacked. Offsets count from the start of the chain and
// begin after all described records, because trimming cuts bytes but leaves the records: with 3
// described, 2 kept and lengths 10 and 20 they are 12, 22 and 42. Entries beyond the kept passes
// stay unset.
struct PassRecords {
  std::array<uint16_t, kMaxPasses> slopes;
  std::array<uint32_t, kMaxPasses + 1> offsets;  // of each pass's bytes in the chain

  explicit PassRecords(const J2kTagLeaf& leaf) {
    ChainReader reader(leaf.chain);
    offsets[0] = leaf.described * kPassRecordBytes;
    for (int pass = 0; pass < leaf.kept; ++pass) {
      slopes[pass] = reader.word();
      offsets[pass + 1] = offsets[pass] + reader.word();
    }
  }

  // The slopes that are not 0 fall from pass to pass.
  int endAbove(uint16_t threshold, int first, int count) const {
    while (count > first && slopes[count - 1] <= threshold) --count;
    // A pass of slope 0 goes with the pass that follows it: slopes 900, 0, 500 give 3 for a
    // threshold of 400, but 1 for 600.
    return count;
  }
};

// A parent's value is never above its child's, so the climb can stop at the first node that is
// already as low.
void carryUp(J2kTagNode* node, TagField field, int value) {
  for (; node && (node->state.*field).value > value; node = node->parent) {
    (node->state.*field).value = static_cast<uint16_t>(value);
  }
}

// What a node's parent, once walked, tells of the node's value: that it is at least this.
int impliedBy(const J2kTagNode* parent, TagField field) {
  if (!parent) return 0;
  const Tag& above = parent->state.*field;
  // A tag with value 3 and told 4 implies 3; one whose value a reader does not know yet, with told
  // 2, implies 2.
  return std::min(above.value, above.told);
}

// Counts on from what the parent implies until the value is told or known to be at least `threshold`. `step` writes or
// reads the bit that says whether the count has reached the value.
template <class Step>
void walkTag(J2kTagNode& node, TagField field, int threshold, const Step& step) {
  Tag& tag = node.state.*field;
  tag.told = static_cast<uint16_t>(std::max<int>(tag.told, impliedBy(node.parent, field)));
  // With value 2 and threshold 4 the steps see told 0, 1 and 2, and the walk ends at 3. A reader
  // starts with an unknown value; once its step sets the value to `told`, the increment ends the
  // loop in the same way.
  for (; tag.told <= tag.value && tag.told < threshold; ++tag.told) step(tag);
}

// Walks each node from the root down to this one.
template <class Step>
void walkTags(J2kTagNode& node, TagField field, int threshold, const Step& step) {
  // The parent goes first, since the node starts from what the parent has been told by then.
  if (node.parent) walkTags(*node.parent, field, threshold, step);
  walkTag(node, field, threshold, step);
}

// Level 0 is that of the leaves. A node covers the leaves whose coordinates, shifted by its level, are its own.
Coord nodeKey(const SparseTagTree& tree, int level, Pair leaf) {
  constexpr Coord kLevels = 64;  // more than a coordinate has bits
  const Coord width = ceilDivide(tree.size.h, Coord{1} << level);
  // The level in the low part keeps nodes of different levels apart. In a grid 5 wide, the leaf in
  // row 3, column 4 has at level 1 a width of 3 and the key (1 * 3 + 2) * 64 + 1 = 321.
  return ((leaf.v >> level) * width + (leaf.h >> level)) * kLevels + level;
}

template <class Record>
Record* recordAt(std::unordered_map<Coord, Record>& records, Coord key) {
  const auto found = records.find(key);
  return found == records.end() ? nullptr : &found->second;
}

// As walkTags, from the root to the leaf at `place`, and makes the records of the nodes that take their first bit. A
// node without one takes none when its parent implies at least the threshold, and then neither does any node below it:
// the leaf has no record to give, and its value is at least the threshold.
template <class Step>
J2kTagLeaf* walkSparseTags(SparseTagTree& tree, Coord place, TagField field, int threshold, const Step& step) {
  if (!tree.records) tree.records = std::make_unique<SparseTagTree::Records>();
  SparseTagTree::Records& records = *tree.records;
  const Pair leaf{place / tree.size.h, place % tree.size.h};
  J2kTagNode* above = nullptr;
  for (int level = tree.height; level >= 0; --level) {
    // Leaves go by their plain place, so that j2kSparseTagTreeFind can look them up without a
    // walk.
    const Coord key = level == 0 ? place : nodeKey(tree, level, leaf);
    J2kTagNode* node = level == 0 ? recordAt(records.leaves, key) : recordAt(records.nodes, key);
    if (!node) {
      // In layer 2 the threshold is 3: a parent told 3 without a value means that no bit follows
      // here. The root has no parent and implies 0, so it gets its record.
      if (impliedBy(above, field) >= threshold) return nullptr;
      if (level == 0) {
        J2kTagLeaf& made = records.leaves[key];
        made.style = tree.style;
        made.discarded = !tree.kept.holds(leaf);
        node = &made;
      } else {
        node = &records.nodes[key];
      }
      // The address stays good while the maps grow, since unordered_map does not move its elements
      // when it rehashes.
      node->parent = above;
    }
    walkTag(*node, field, threshold, step);
    above = node;
  }
  return static_cast<J2kTagLeaf*>(above);
}

// Needs at least one pass. Five passes leave a rest of 4, written as 1, 1 and then 2 in two bits:
// 1110.
void putPassCount(J2kHeaderBitWriter& bits, int passes) {
  int rest = passes - 1;
  for (const int width : kPassCountFields) {
    const int allOnes = (1 << width) - 1;
    bits.j2kHeaderPutBits(std::min(rest, allOnes), width);
    if (rest < allOnes) break;
    rest -= allOnes;
  }
}

// The last field ends the count even when it is all ones, so the result is at most 1 + 1 + 1 + 3 +
// 31 + 127 = 164.
int readPassCount(HeaderBitReader& bits) {
  int passes = 1;
  for (const int width : kPassCountFields) {
    const int field = bits.bits(width);
    passes += field;
    if (field < (1 << width) - 1) break;
  }
  return passes;
}

// Goes over the segments twice, because the one raised lengthBits must suit all their lengths
// before the first length is written. It stays raised for later layers.
void putLengths(J2kTagLeaf& leaf, J2kHeaderBitWriter& bits) {
  const PassRecords records(leaf);
  const auto lengthOf = [&](int first, int passes) { return records.offsets[first + passes] - records.offsets[first]; };
  forEachSegment(leaf, leaf.newPasses, [&](int first, int passes) {
    // Two passes of 20 bytes with lengthBits 3 have 4 bits, too few; a single 1 raises that to 5,
    // which holds 20.
    for (; lengthOf(first, passes) >> (leaf.state.lengthBits + floorLog2(passes)) != 0; ++leaf.state.lengthBits) {
      bits.j2kHeaderPutBit(true);
    }
  });
  bits.j2kHeaderPutBit(false);
  forEachSegment(leaf, leaf.newPasses, [&](int first, int passes) {
    bits.j2kHeaderPutBits(lengthOf(first, passes), leaf.state.lengthBits + floorLog2(passes));
  });
}

}  // namespace

void j2kTagTreeBuild(TagTree& tree, Pair size, uint8_t style) {
  const auto halved = [](Pair sides) { return Pair{ceilDivide(sides.v, 2), ceilDivide(sides.h, 2)}; };
  // Counted ahead so that the vector has its final size before pointers into it are handed out. A
  // grid of 3 by 5 needs 6 + 2 + 1 nodes; a single leaf needs none and is its own root.
  size_t nodes = 0;
  for (Pair level = size; level.v * level.h > 1; nodes += level.v * level.h) level = halved(level);
  J2kTagLeaf blank;
  blank.style = style;
  tree.leaves.assign(size.v * size.h, blank);
  tree.nodes.assign(nodes, {});

  J2kTagNode *children = nullptr, *parents = tree.nodes.data();
  for (Pair level = size; level.v * level.h > 1;) {
    const Pair upper = halved(level);
    for (Coord i = 0; i < level.v * level.h; ++i) {
      // Leaves are larger than nodes, so the lowest level is indexed through its own vector.
      J2kTagNode& child = children ? children[i] : tree.leaves[i];
      // In a level 5 wide, child 13 is in row 2, column 3; its parent is in row 1, column 1 of a
      // level 3 wide, at index 4.
      child.parent = parents + i / level.h / 2 * upper.h + i % level.h / 2;
    }
    children = parents;
    parents += upper.v * upper.h;
    level = upper;
  }
}

void j2kTagTreeReset(TagTree& tree) {
  forEachNode(tree, [](J2kTagNode& node) { node.state = node.committed = {}; });
  // Zero planes do not depend on the layers, so they are set here once, while inclusion waits for
  // the simulation. They enter only `state`: a restore before the first commit would lose them.
  for (J2kTagLeaf& leaf : tree.leaves) {
    if (leaf.recorded > 0) carryUp(&leaf, kZeroPlanes, leaf.blockZeroPlanes);
  }
}

void j2kTagTreeCommit(TagTree& tree) {
  forEachNode(tree, [](J2kTagNode& node) { node.committed = node.state; });
}

void j2kTagTreeRestore(TagTree& tree) {
  forEachNode(tree, [](J2kTagNode& node) { node.state = node.committed; });
}

// The chain must be empty, since offsets count from its start, and `keep` may not exceed the
// block's passes. `recorded` counts the passes left out too, so the zero planes still reach the
// tree.
void j2kTagNodeFromCodeBlock(J2kTagLeaf& leaf, const J2kCodeBlock& block, J2kCodeBufferPool& pool, int keep) {
  leaf.blockZeroPlanes = static_cast<uint8_t>(block.zeroPlanes);
  leaf.recorded = static_cast<uint8_t>(block.passes.size());
  leaf.described = leaf.kept = static_cast<uint8_t>(keep);
  leaf.lowestSlope = keep > 0 ? block.passes[keep - 1].slope : 0;
  size_t bytes = 0;
  for (const CodedPass& pass : std::span(block.passes).first(keep)) {
    putWords(leaf.chain, pool, {pass.slope, pass.length});
    bytes += pass.length;
  }
  j2kByteChainPut(leaf.chain, pool, std::span(block.bytes).first(bytes));
}

int64_t j2kTagNodeSimulateLayer(J2kTagLeaf& leaf, int layer, uint16_t threshold) {
  const PassRecords records(leaf);
  const int first = leaf.state.included, end = records.endAbove(threshold, first, leaf.kept);
  leaf.newPasses = static_cast<uint8_t>(end - first);
  leaf.layerOffset = records.offsets[first];
  leaf.layerBytes = records.offsets[end] - records.offsets[first];
  // This may lower the value of nodes shared with other leaves. Had one of those been encoded
  // already, its bits would have told a value that no longer holds.
  if (first == 0 && end > 0) carryUp(&leaf, kInclusion, layer);
  return leaf.layerBytes;
}

void j2kTagTreeEncode(J2kTagLeaf& leaf, J2kHeaderBitWriter& bits, int layer) {
  const auto tell = [&](const Tag& tag) { bits.j2kHeaderPutBit(tag.told == tag.value); };
  if (leaf.state.included > 0) {
    bits.j2kHeaderPutBit(leaf.newPasses > 0);
  } else {
    // `told` lasts from layer to layer, so a lone leaf first included in layer 2 puts 0, 0 and 1
    // in the headers of layers 0, 1 and 2.
    walkTags(leaf, kInclusion, layer + 1, tell);
  }
  if (leaf.newPasses == 0) return;
  if (leaf.state.included == 0) walkTags(leaf, kZeroPlanes, leaf.blockZeroPlanes + 1, tell);
  putPassCount(bits, leaf.newPasses);
  putLengths(leaf, bits);
  // Raised last: the choice of the zero planes above and the segments in putLengths rest on the
  // count before this layer.
  leaf.state.included += leaf.newPasses;
}

// Uses the offset and size left by the last j2kTagNodeSimulateLayer, so it has to run before the
// next one.
void j2kTagNodeCopyBody(const J2kTagLeaf& leaf, J2kOutput& output) {
  if (leaf.layerBytes == 0) return;
  ChainReader reader(leaf.chain);
  reader.skip(leaf.layerOffset);
  reader.take(leaf.layerBytes, [&](std::span<const uint8_t> bytes) { output.put(bytes); });
}

bool j2kTagNodeTrim(J2kTagLeaf& leaf, uint16_t threshold, J2kCodeBufferPool& pool) {
  const PassRecords records(leaf);
  const int useful = records.endAbove(0, 0, leaf.kept),
            end = records.endAbove(threshold, leaf.committed.included, useful);
  // Slopes 900, 500, 0 with nothing committed have 2 useful passes: threshold 600 cuts to 1, while
  // 400 changes nothing and even the last pass stays.
  if (end >= useful) return false;
  leaf.kept = static_cast<uint8_t>(end);
  leaf.lowestSlope = end > 0 ? records.slopes[end - 1] : 0;
  j2kByteChainCut(leaf.chain, pool, records.offsets[end]);
  return true;
}

void j2kTagNodeDiscard(J2kTagLeaf& leaf, J2kCodeBufferPool& pool) {
  j2kByteChainCut(leaf.chain, pool, 0);
  // With no pass kept, PassRecords reads nothing from the emptied chain.
  leaf.kept = 0;
  leaf.discarded = true;
}

void j2kSparseTagTreeReset(SparseTagTree& tree, Pair size, uint8_t style, const Rect& kept) {
  tree.size = size;
  const Coord longer = std::max(size.v, size.h);
  // A longer side of 5 gives the bit width of 4, which is 3: the levels shrink from 5 to 3, 2 and
  // 1.
  tree.height = longer > 1 ? static_cast<int>(std::bit_width(static_cast<uint64_t>(longer - 1))) : 0;
  tree.style = style;
  tree.kept = kept;
  if (tree.records) {
    tree.records->nodes.clear();
    tree.records->leaves.clear();
  }
}

J2kTagLeaf* j2kSparseTagTreeFind(SparseTagTree& tree, Coord leaf) {
  return tree.records ? recordAt(tree.records->leaves, leaf) : nullptr;
}

bool j2kTagTreeDecode(SparseTagTree& tree, Coord place, HeaderBitReader& bits, int layer,
                      std::vector<Contribution>& contributions) {
  const auto learn = [&](Tag& tag) {
    if (bits.bit()) tag.value = tag.told;
  };
  J2kTagLeaf* leaf = j2kSparseTagTreeFind(tree, place);
  if (!leaf || leaf->state.included == 0) {
    leaf = walkSparseTags(tree, place, kInclusion, layer + 1, learn);
    if (!leaf) return true;
    const Tag& inclusion = leaf->state.inclusion;
    // A larger or unknown value means that the block is still to come. A smaller one contradicts a
    // leaf without passes, so the header fails.
    if (inclusion.value != layer) return inclusion.value > layer;
    // Without a 1 the walk stops at 75 with the value still unknown, which the next test rejects.
    walkTags(*leaf, kZeroPlanes, kMaxZeroPlanes + 1, learn);
    if (leaf->state.zeroPlanes.value > kMaxZeroPlanes) return false;
    leaf->blockZeroPlanes = static_cast<uint8_t>(leaf->state.zeroPlanes.value);
  } else if (!bits.bit()) {
    return true;
  }
  J2kTagNode::State& state = leaf->state;

  const int newPasses = readPassCount(bits);
  for (; bits.bit(); ++state.lengthBits) {
    // Ends a long run of ones before the 8-bit count would wrap.
    if (state.lengthBits == UINT8_MAX) return false;
  }
  // A failed check does not stop the reading, so `contributions` may have grown even when the
  // result is false.
  bool plausible = state.included + newPasses <= passesOfPlanes(kMaxZeroPlanes);
  forEachSegment(*leaf, newPasses, [&](int /*first*/, int passes) {
    const int length = bits.bits(state.lengthBits + floorLog2(passes));
    plausible = plausible && length <= kMaxSegmentBytes;
    contributions.push_back({leaf, static_cast<uint16_t>(passes), static_cast<uint16_t>(length)});
  });
  state.included = static_cast<uint8_t>(state.included + newPasses);
  return plausible;
}

void j2kTagNodeAppendBody(const Contribution& contribution, int layer, std::span<const uint8_t> body,
                          J2kCodeBufferPool& pool) {
  J2kTagLeaf& leaf = *contribution.leaf;
  if (leaf.discarded) return;
  // j2kTagNodeToCodeBlock finds the next record by this length, so `body` must have just as many
  // bytes.
  putWords(leaf.chain, pool, {layer, contribution.passes, contribution.length});
  j2kByteChainPut(leaf.chain, pool, body);
}

void j2kTagNodeToCodeBlock(const J2kTagLeaf* leaf, J2kCodeBlock& block) {
  block.zeroPlanes = leaf ? leaf->blockZeroPlanes : 0;
  block.passes.clear();
  block.bytes.clear();
  if (!leaf) return;
  for (ChainReader reader(leaf->chain); !reader.atEnd();) {
    const uint16_t layer = reader.word(), passes = reader.word(), length = reader.word();
    const auto slope = static_cast<uint16_t>(UINT16_MAX - layer);
    // Another segment of the same layer follows, so the earlier one gives up the slope: segments
    // of 1 and 2 passes in layer 2 end with slopes 0, 0, 65533.
    if (!block.passes.empty() && block.passes.back().slope == slope) block.passes.back().slope = 0;
    block.passes.push_back({0, length});
    block.passes.resize(block.passes.size() + passes - 1);
    block.passes.back().slope = slope;
    reader.take(length, [&](auto bytes) { block.bytes.insert(block.bytes.end(), bytes.begin(), bytes.end()); });
  }
}

}  // namespace vexo::j2k
