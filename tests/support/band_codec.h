// A lossless stand-in for the CMP and FAX codecs of banded bitmaps. It is strict about the arguments that it is given.
#pragma once

#include <cstdint>

namespace vexo::test {

struct BandCodec {
  // A stream is the rows, behind so many bytes.
  static constexpr uint32_t kHeaderBytes = 4;

  int loads = 0;
  int saves = 0;
  bool failsLoads = false;
  bool failsSaves = false;
};

extern BandCodec bandCodec;

}  // namespace vexo::test
