// The ordered tree that holds the elements of a data set and the entries of the tables.
#pragma once

#include <cstdint>
#include <new>

#include "dicom/base/allocator.h"
#include "kernel/base/memory.h"

namespace vexo {

// The base of every Node. Top-level nodes have no parent.
template <class Node>
struct DicomTreeNode {
  Node* parent = nullptr;
  Node* firstChild = nullptr;
  Node* lastChild = nullptr;
  Node* previous = nullptr;
  Node* next = nullptr;

  // Takes everything but the links.
  void takeFields(Node fields) {
    static_cast<DicomTreeNode&>(fields) = *this;
    static_cast<Node&>(*this) = std::move(fields);
  }
};

// Where a new node goes in relation to a reference. Without one, it goes to that end of the top level.
enum class TreePosition : uint16_t { firstChild, lastChild, firstSibling, lastSibling, after, before };

// With `levelOnly` an operation stays among the siblings of its node (the top level for null). Without, it goes
// through the whole tree depth first. The owner removes the nodes, with the counterpart of what inserted them.
template <class Node>
class CDicomTree {
 public:
  CDicomTree() = default;
  CDicomTree(const CDicomTree&) = delete;
  CDicomTree& operator=(const CDicomTree&) = delete;

  // The first pair uses the library's allocator and the second the kernel's heap. Removing takes the subtree along.
  Node* Insert(Node* reference, TreePosition position) {
    return link(dcmAllocate(1, sizeof(Node)), reference, position);
  }
  void Remove(Node* node) { destroy(node, dcmFree); }
  Node* InsertHeap(Node* reference, TreePosition position) {
    return link(imgAllocMemory(sizeof(Node)), reference, position);
  }
  void RemoveHeap(Node* node) { destroy(node, imgFreeMemory); }

  static Node* GetParent(const Node* node) { return node ? node->parent : nullptr; }
  static Node* GetFirstChild(const Node* node) { return node ? node->firstChild : nullptr; }

  static Node* GetRoot(Node* node) {
    while (node && node->parent) node = node->parent;
    return node;
  }

  // What takes the place of a node that is removed.
  static Node* GetNeighbour(const Node* node) {
    if (node->next) return node->next;
    return node->previous ? node->previous : node->parent;
  }

  Node* GetFirst(const Node* node, bool levelOnly) const { return firstUnder(levelOnly ? GetParent(node) : nullptr); }
  Node* GetLast(const Node* node, bool levelOnly) const {
    return levelOnly ? lastUnder(GetParent(node)) : deepestLast(last_);
  }

  static Node* GetPrev(const Node* node, bool levelOnly) {
    if (!node) return nullptr;
    if (levelOnly) return node->previous;
    return node->previous ? deepestLast(node->previous) : node->parent;
  }

  static Node* GetNext(const Node* node, bool levelOnly) {
    if (!node) return nullptr;
    if (levelOnly) return node->next;
    if (node->firstChild) return node->firstChild;
    while (!node->next && node->parent) node = node->parent;
    return node->next;
  }

  static uint32_t GetDepth(const Node* node) {
    uint32_t depth = 0;
    for (; node && node->parent; node = node->parent) ++depth;
    return depth;
  }

  uint32_t Count(const Node* node, bool levelOnly) const {
    uint32_t count = 0;
    for (node = GetFirst(node, levelOnly); node; node = GetNext(node, levelOnly)) ++count;
    return count;
  }

  // Only compares addresses, so the candidate may be any pointer.
  bool Contains(const Node* candidate) const {
    const Node* node = first_;
    while (node && node != candidate) node = GetNext(node, false);
    return node != nullptr;
  }

  // The first node whose links disagree with its neighbours', or null.
  Node* Verify() const {
    for (Node* node = first_; node; node = GetNext(node, false)) {
      const Node* fromBefore = node->previous ? node->previous->next : firstUnder(node->parent);
      const Node* fromAfter = node->next ? node->next->previous : lastUnder(node->parent);
      const bool sameParent = !node->next || node->next->parent == node->parent;
      const bool ownChildren = node->firstChild ? node->firstChild->parent == node : !node->lastChild;
      if (fromBefore != node || fromAfter != node || !sameParent || !ownChildren) return node;
    }
    return nullptr;
  }

  // The ends of a parent's children, or of the top level for null.
  Node* firstUnder(const Node* parent) const { return parent ? parent->firstChild : first_; }
  Node* lastUnder(const Node* parent) const { return parent ? parent->lastChild : last_; }

 private:
  static Node* deepestLast(Node* node) {
    while (node && node->lastChild) node = node->lastChild;
    return node;
  }

  // The links that lead to a node from either side.
  Node*& linkFromBefore(const Node& node) {
    if (node.previous) return node.previous->next;
    return node.parent ? node.parent->firstChild : first_;
  }
  Node*& linkFromAfter(const Node& node) {
    if (node.next) return node.next->previous;
    return node.parent ? node.parent->lastChild : last_;
  }

  Node* link(void* memory, Node* reference, TreePosition position) {
    if (!memory) return nullptr;
    Node* node = new (memory) Node();
    const bool asChild = position == TreePosition::firstChild || position == TreePosition::lastChild;
    node->parent = asChild ? reference : GetParent(reference);
    switch (position) {
      case TreePosition::firstChild:
      case TreePosition::firstSibling: break;
      case TreePosition::lastChild:
      case TreePosition::lastSibling: node->previous = lastUnder(node->parent); break;
      case TreePosition::after: node->previous = reference ? reference : last_; break;
      case TreePosition::before: node->previous = GetPrev(reference, true); break;
    }
    node->next = linkFromBefore(*node);
    linkFromBefore(*node) = node;
    linkFromAfter(*node) = node;
    return node;
  }

  template <class Release>
  void destroy(Node* root, Release release) {
    const Node* above = GetParent(root);
    for (Node* node = root; node != above;) {
      Node* leaf = deepestLast(node);
      node = leaf->parent;
      linkFromBefore(*leaf) = leaf->next;
      linkFromAfter(*leaf) = leaf->previous;
      leaf->~Node();
      release(leaf);
    }
  }

  Node* first_ = nullptr;
  Node* last_ = nullptr;
};

}  // namespace vexo
