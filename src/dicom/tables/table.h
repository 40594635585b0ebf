// What the reference tables share. Each is built on first use, and may be read by any number of threads while none
// edits it.
#pragma once

#include <cstdint>
#include <map>

#include "dicom/base/tree.h"
#include "platform/guard.h"

namespace vexo {

// A text of a table entry: one of the module's constants, or a copy on the kernel's heap.
class DicomText {
 public:
  DicomText() = default;  // no text, which is also what a failed copy gives
  static DicomText constant(const char* text) { return {text, nullptr}; }
  static DicomText copyOf(const char* text);
  DicomText clone() const { return copy_ ? copyOf(text_) : constant(text_); }

  // False, with the old text kept, for null and when memory is short.
  bool assign(const char* text);

  operator const char*() const { return text_; }

 private:
  DicomText(const char* text, char* copy) : text_(text), copy_(copy) {}

  const char* text_ = nullptr;
  Owned<char*, imgFreeMemory> copy_;
};

// A list of entries, indexed by Entry::key(). Of several with one key, the earliest is the one found.
template <class Entry, class Key>
class DicomTable {
 public:
  DicomTable() = default;
  ~DicomTable() { Clear(); }

  Entry* GetFirst() const { return list_.firstUnder(nullptr); }
  Entry* GetLast() const { return list_.lastUnder(nullptr); }
  Entry* GetPrev(const Entry* entry) const { return list_.GetPrev(entry, true); }
  Entry* GetNext(const Entry* entry) const { return list_.GetNext(entry, true); }
  uint32_t Count() const { return static_cast<uint32_t>(index_.size()); }
  bool Contains(const Entry* entry) const { return list_.Contains(entry); }

  // Gives the next entry, else the previous one.
  Entry* Delete(Entry* entry) {
    if (!entry) return nullptr;
    Entry* neighbour = list_.GetNeighbour(entry);
    std::erase_if(index_, [&](const auto& row) { return row.second == entry; });
    list_.RemoveHeap(entry);
    return neighbour;
  }

  void Clear() {
    index_.clear();
    while (Entry* entry = GetLast()) list_.RemoveHeap(entry);
  }

 protected:
  // Null when memory is short.
  Entry* append(Entry fields) {
    Entry* entry = list_.InsertHeap(nullptr, TreePosition::lastChild);
    if (!entry) return nullptr;
    entry->takeFields(std::move(fields));
    if (guarded(false, [&] { return index_.emplace(entry->key(), entry) != index_.end(); })) return entry;
    list_.RemoveHeap(entry);
    return nullptr;
  }

  Entry* firstWith(const Key& key) const {
    const auto row = index_.lower_bound(key);
    return row != index_.end() && row->first == key ? row->second : nullptr;
  }

 private:
  CDicomTree<Entry> list_;
  std::multimap<Key, Entry*> index_;
};

template <class Table>
Table& loadedTable() {
  static struct Loaded : Table {
    Loaded() { this->Load(); }
  } table;
  return table;
}

// Builds now whichever of the four tables has not been used yet.
void dcmLoadTables();

}  // namespace vexo
