/*
 * Derives a Huffman table from symbol counts. jpgBuildOptimalTable sorts the used symbols into
 * leaves, merges them into a tree whose height is kept within kMaxCodeLength at every merge, and
 * reduces the tree to code lengths, from which the table is listed.
 */
#include "jpeg/encode/optimal_tables.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace vexo::jpeg {
namespace {

constexpr int kNoNode = -1;
// Includes the reserved leaf, so at most 254 different symbols can be coded.
constexpr size_t kMostLeaves = 255;

// Children are indices into the tree, because pointers would dangle when the vector grows. A leaf
// has no children and height 0.
struct JpegHuffNode {
  uint64_t count = 0;
  uint8_t symbol = 0;
  int left = kNoNode, right = kNoNode;
  int height = 0;
};

using Tree = std::vector<JpegHuffNode>;

void updateHeight(Tree& tree, JpegHuffNode& node) {
  node.height = 1 + std::max(tree[node.left].height, tree[node.right].height);
}

// Lowers a subtree by one level, if it can, by lifting a tall grandchild in exchange for a short child.
bool jpgLimitTreeHeight(Tree& tree, JpegHuffNode& node) {
  if (node.left == kNoNode) return false;
  const int before = node.height;
  const auto lean = [&](const JpegHuffNode& parent) { return tree[parent.left].height - tree[parent.right].height; };
  const int firstLean = lean(node);
  if (firstLean >= 0) jpgLimitTreeHeight(tree, tree[node.left]);
  if (firstLean <= 0) jpgLimitTreeHeight(tree, tree[node.right]);
  updateHeight(tree, node);
  if (node.height < before) return true;
  // With a lean of 1 or less, the exchange cannot lower the node.
  if (std::abs(lean(node)) <= 1) return false;

  int& shorter = lean(node) > 0 ? node.right : node.left;
  JpegHuffNode& taller = tree[lean(node) > 0 ? node.left : node.right];
  // With equally tall grandchildren, one would stay behind and keep its parent as tall as before.
  if (lean(taller) == 0) return false;
  // With children of height 5 and 2 and grandchildren of 4 and 1, the 4 and the 2 change places.
  // The children are then 3 and 4 high, and the node drops from 6 to 5.
  std::swap(shorter, lean(taller) > 0 ? taller.left : taller.right);
  updateHeight(tree, taller);
  updateHeight(tree, node);
  return node.height < before;
}

// The tree comes with its leaves, the most frequent first. The root is the last node made.
int32_t jpgBuildHuffmanTree(Tree& tree) {
  std::vector<int> active(tree.size());
  for (size_t i = 0; i < active.size(); ++i) active[i] = static_cast<int>(i);
  while (active.size() > 1) {
    const int left = active[active.size() - 2], right = active.back();
    active.resize(active.size() - 2);
    JpegHuffNode& merged = tree.emplace_back(JpegHuffNode{tree[left].count + tree[right].count, 0, left, right});
    updateHeight(tree, merged);
    // Earlier merges stayed within the limit, so this one exceeds it by one level at most, and
    // lowering it once is enough.
    if (merged.height > int{kMaxCodeLength} && !jpgLimitTreeHeight(tree, merged)) return ERR_HUFFMAN_TABLE;
    // In front of its equals, so that older nodes merge first and the tree stays low.
    const auto place = std::ranges::find_if(active, [&](int other) { return tree[other].count <= merged.count; });
    active.insert(place, static_cast<int>(tree.size() - 1));
  }
  return 0;
}

void jpgSetSubtreeDepths(const Tree& tree, const JpegHuffNode& node, uint8_t depth,
                         std::array<uint8_t, kSymbolCount>& lengths) {
  if (node.left == kNoNode) {
    // The reserved leaf has count 0 and symbol 0, so without this test it could overwrite the
    // length of the real symbol 0.
    if (node.count > 0) lengths[node.symbol] = depth;
    return;
  }
  jpgSetSubtreeDepths(tree, tree[node.left], depth + 1, lengths);
  jpgSetSubtreeDepths(tree, tree[node.right], depth + 1, lengths);
}

HuffmanTable jpgTreeToCodeCounts(const Tree& tree) {
  std::array<uint8_t, kSymbolCount> lengths{};
  // Only the lengths matter from here on, since JPEG assigns codes by length and then by place in
  // the list. With no symbols the root is the reserved leaf, and the table stays empty.
  jpgSetSubtreeDepths(tree, tree.back(), 0, lengths);
  HuffmanTable table;
  auto next = table.symbols.begin();
  for (uint32_t length = 1; length <= kMaxCodeLength; ++length) {
    for (size_t symbol = 0; symbol < lengths.size(); ++symbol) {
      if (lengths[symbol] != length) continue;
      ++table.counts[length - 1];
      *next++ = static_cast<uint8_t>(symbol);
    }
  }
  return table;
}

}  // namespace

void jpgHalveStatistics(SymbolCounts& counts) {
  // A count of 1 stays 1, so a symbol that has occurred never loses its code; 3 also becomes 1.
  for (uint32_t& count : counts) count = count == 1 ? 1 : count / 2;
}

int32_t jpgBuildOptimalTable(const SymbolCounts& counts, HuffmanTable& table) {
  Tree tree;
  for (size_t symbol = 0; symbol < counts.size(); ++symbol) {
    if (counts[symbol] > 0) tree.push_back({counts[symbol], static_cast<uint8_t>(symbol)});
  }
  // Orders by falling count, then by rising symbol, so equal statistics give the same table.
  std::ranges::sort(tree, [](const JpegHuffNode& a, const JpegHuffNode& b) {
    return std::pair(b.count, a.symbol) < std::pair(a.count, b.symbol);
  });
  tree.emplace_back();  // a leaf that is never listed keeps the code of all ones free
  if (tree.size() > kMostLeaves) return ERR_HUFFMAN_TABLE;
  if (const int32_t code = jpgBuildHuffmanTree(tree)) return code;
  table = jpgTreeToCodeCounts(tree);
  return 0;
}

}  // namespace vexo::jpeg
