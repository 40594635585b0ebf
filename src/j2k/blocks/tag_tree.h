// What the packet headers of T.800 B.10 tell about the code-blocks of one band of a precinct. The leaves of the tag
// trees also hold the blocks' coded data.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "j2k/blocks/code_block.h"
#include "j2k/blocks/code_buffers.h"
#include "j2k/blocks/header_bits.h"

namespace vexo::j2k {

// One node's share of a tag tree: the smallest value below it, and how far the headers have counted towards that.
struct Tag {
  static constexpr uint16_t kUnknown = UINT16_MAX;

  uint16_t value = kUnknown;
  uint16_t told = 0;  // value + 1 once the value itself is told
};

struct J2kTagNode {
  static constexpr uint8_t kFirstLengthBits = 3;

  struct State {
    Tag inclusion;  // the first layer with a pass
    Tag zeroPlanes;
    uint8_t included = 0;                   // of a leaf: the passes in the layers so far
    uint8_t lengthBits = kFirstLengthBits;  // of a leaf: Lblock
  };

  J2kTagNode* parent = nullptr;
  State state;
  State committed;  // after the last layer that was settled
};

struct J2kTagLeaf : J2kTagNode {
  // On output: a record for each coded pass, then their bytes. On input: each codeword segment after its own record.
  J2kByteChain chain;
  uint8_t style = 0;
  uint8_t blockZeroPlanes = 0;
  uint8_t recorded = 0;      // passes that were coded
  uint8_t described = 0;     // those whose records lead the chain
  uint8_t kept = 0;          // those that trimming has left
  uint16_t lowestSlope = 0;  // of the last pass kept
  bool discarded = false;

  // What the layer in hand adds.
  uint8_t newPasses = 0;
  uint32_t layerOffset = 0;
  uint32_t layerBytes = 0;
};

// On output: a record for every node and leaf. The nodes point at one another, so a tree stays where it was built.
struct TagTree {
  std::vector<J2kTagLeaf> leaves;  // in raster order
  std::vector<J2kTagNode> nodes;   // level by level
};

void j2kTagTreeBuild(TagTree& tree, Pair size, uint8_t style);

// A layer is tried from the committed state, or the first one from a reset, as often as the rate control likes.
void j2kTagTreeReset(TagTree& tree);
void j2kTagTreeCommit(TagTree& tree);
void j2kTagTreeRestore(TagTree& tree);

// Keeps the first `keep` passes of the block, their records and then their bytes.
void j2kTagNodeFromCodeBlock(J2kTagLeaf& leaf, const J2kCodeBlock& block, J2kCodeBufferPool& pool, int keep);

// Takes the passes up to the last whose slope exceeds the threshold into the layer, and gives their bytes. All leaves
// of a tree do so before the first is encoded.
int64_t j2kTagNodeSimulateLayer(J2kTagLeaf& leaf, int layer, uint16_t threshold);

void j2kTagTreeEncode(J2kTagLeaf& leaf, J2kHeaderBitWriter& bits, int layer);
void j2kTagNodeCopyBody(const J2kTagLeaf& leaf, J2kOutput& output);

// Drops for good the passes at or below the threshold that no committed layer holds. False when there were none.
bool j2kTagNodeTrim(J2kTagLeaf& leaf, uint16_t threshold, J2kCodeBufferPool& pool);

// The leaf keeps no bytes from now on.
void j2kTagNodeDiscard(J2kTagLeaf& leaf, J2kCodeBufferPool& pool);

// On input: the trees as the headers have told them so far. A node or a leaf gets its record with the first bit that a
// header gives it, and until then holds what its parent implies. So the records grow with the bits that a reading has
// parsed, however many blocks a band declares: a header of one bit may stand for millions.
struct SparseTagTree {
  struct Records {
    std::unordered_map<Coord, J2kTagNode> nodes;   // by level and place
    std::unordered_map<Coord, J2kTagLeaf> leaves;  // by place in raster order
  };

  Pair size;       // of the grid of leaves
  int height = 0;  // the levels of nodes above the leaves
  uint8_t style = 0;
  Rect kept;                         // the leaves whose bytes are stored, in the grid
  std::unique_ptr<Records> records;  // from the first bit, so that a precinct of empty packets costs little
};

// Leaves the tree without records. Their bytes must have been discarded.
void j2kSparseTagTreeReset(SparseTagTree& tree, Pair size, uint8_t style, const Rect& kept);

// Null while no header has told the leaf anything.
J2kTagLeaf* j2kSparseTagTreeFind(SparseTagTree& tree, Coord leaf);

// A codeword segment, or its share of one layer, that a header announces.
struct Contribution {
  J2kTagLeaf* leaf;
  uint16_t passes;
  uint16_t length;
};

// Appends the contributions of the leaf, by its place in raster order, to the layer. False when the header cannot be
// true.
bool j2kTagTreeDecode(SparseTagTree& tree, Coord leaf, HeaderBitReader& bits, int layer,
                      std::vector<Contribution>& contributions);

void j2kTagNodeAppendBody(const Contribution& contribution, int layer, std::span<const uint8_t> body,
                          J2kCodeBufferPool& pool);

// A contribution's length goes to its first pass, and the last pass of each layer gets the slope 65535 - layer. A null
// leaf is a block that no header has told of, and has no passes.
void j2kTagNodeToCodeBlock(const J2kTagLeaf* leaf, J2kCodeBlock& block);

}  // namespace vexo::j2k
