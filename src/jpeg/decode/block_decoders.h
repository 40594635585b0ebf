// Huffman decoding of blocks, sequential (T.81 F.2.2) and progressive (T.81 G.2).
#pragma once

#include <span>

#include "jpeg/decode/scan_reader.h"
#include "jpeg/kernels/kernels.h"

namespace vexo::jpeg {

// A decoder stops early, without failing, when the data is used up.
struct DecodeOutcome {
  uint32_t mcus = 0;  // decoded whole
  int32_t code = 0;   // of the failure in the one after them
};

struct ComponentDecoder {
  const DecoderTable* dc = nullptr;
  const DecoderTable* ac = nullptr;
  uint32_t dcPredictor = 0;  // it wraps around in damaged data
};

// One of the blocks of an MCU.
struct McuSlot {
  Block* first;   // in the span's first MCU
  uint32_t step;  // from one MCU to the next
  ComponentDecoder* component;
};

DecodeOutcome jpgDecodeMcus(ScanReader& reader, std::span<const McuSlot> mcu, uint32_t count,
                            platform::SimdLevel level);

// Adds what a progressive scan has for one block. `eobRun` carries over from block to block.
int32_t jpgDecodeProgressiveFirst(ScanReader& reader, const Scan& scan, ComponentDecoder& component, uint32_t& eobRun,
                                  Block& block);
int32_t jpgDecodeProgressiveRefine(ScanReader& reader, const Scan& scan, const ComponentDecoder& component,
                                   uint32_t& eobRun, Block& block);

}  // namespace vexo::jpeg
