// One heap block that holds the runs of all the rows of a bitmap, so that millions of short rows cost one allocation.
#pragma once

#include <cstdint>

#include "kernel/base/memory.h"

namespace vexo::storage {

// Its blocks are known by offset, because the pool moves when it grows.
class RunPool {
 public:
  using Offset = uint32_t;
  static constexpr Offset kNoBlock = 0;

  // Sized for a packed image of so many bytes. Empty on failure.
  explicit RunPool(uint32_t imageBytes);

  explicit operator bool() const { return memory_ != nullptr; }
  uint32_t size() const;
  uint16_t* runsIn(Offset block) const;

  // A block for `bytes` in place of `block`, whose content is lost. On failure kNoBlock, and `block` is intact.
  Offset replace(Offset block, uint32_t bytes);
  void free(Offset block);

  // Makes sure of so many free bytes at the end.
  bool reserve(uint32_t bytes);

  // Gives most of a free end back to the heap. False when there is none.
  bool compact();

 private:
  struct Header;
  struct Block;

  Header& header() const;
  Block& at(Offset block) const;
  bool isFree(Offset block) const;
  bool resize(uint32_t size);
  void link(Offset block);
  void unlink(Offset block);
  void insertAfter(Offset previous, Offset block, uint32_t dataSize);
  void absorbNext(Offset block);
  void trim(Offset block, uint32_t bytes);
  Offset allocate(uint32_t bytes);

  Owned<uint8_t*, imgFreeMemory> memory_;
};

}  // namespace vexo::storage
