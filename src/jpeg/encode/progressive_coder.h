// Huffman coding of the blocks of a progressive scan (T.81 G.1.2). A scan is coded twice: first only to count its
// symbols, then with tables that fit the counts.
#pragma once

#include <vector>

#include "jpeg/encode/bit_writer.h"
#include "jpeg/encode/optimal_tables.h"
#include "jpeg/kernels/kernels.h"
#include "jpeg/markers.h"

namespace vexo::jpeg {

// The built-in script of `scanCount` scans, from 1 to 10. A negative count asks for the usual script.
std::vector<Scan> scanScript(uint32_t componentCount, int32_t scanCount);

class ProgressiveCoder {
 public:
  explicit ProgressiveCoder(const Scan& scan) : scan_(scan) {}

  void encodeBlock(const Block& block, uint32_t component);
  void finishPass();

  // After the counting pass: sets the tables of the scan's components, and makes the next pass write.
  int32_t jpgBuildOptimalTables(PerComponent<HuffmanTable>& dcTables, PerComponent<HuffmanTable>& acTables,
                                BitWriter& writer);

 private:
  // Component 0 has one of each class, and the others share one.
  struct Alphabet {
    SymbolCounts counts{};
    SymbolCodes codes;
  };

  void emitBits(Bits bits);
  void emitSymbol(Alphabet& alphabet, uint32_t symbol);
  void emitValue(Alphabet& alphabet, uint32_t run, int32_t value);
  void emitCorrections(size_t count);
  void jpgEmitEobRun(Alphabet& ac);
  void extendEobRun(Alphabet& ac);

  void jpgEncodeDcFirst(const Block& block, uint32_t component, Alphabet& dc);
  void jpgEncodeAcFirst(const Block& block, Alphabet& ac);
  void jpgEncodeAcRefine(const Block& block, Alphabet& ac);

  Scan scan_;
  BitWriter* writer_ = nullptr;  // none while counting
  std::array<Alphabet, 2> dc_, ac_;
  PerComponent<int32_t> dcPredictor_{};
  uint32_t eobRun_ = 0;
  std::vector<uint8_t> corrBits_;  // those of the pending run, then those of the current block
  size_t runCorrections_ = 0;
};

}  // namespace vexo::jpeg
