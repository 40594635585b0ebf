// The JPEG 2000 encoder's entry: one gray or colour bitmap in, one T.800 codestream out.
// Every call is self-contained, so any number of threads may compress at once.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/cpu.h"
#include "platform/windows_types.h"
#include "platform/workers.h"

namespace vexo {

// The file format number of a JPEG 2000 codestream.
inline constexpr int32_t FMT_J2K = 164;

// The encoder reads only the fields that have a comment.
struct J2kOptions {
  uint32_t structSize;
  uint32_t spare1;
  uint32_t lossless;         // low byte: reversible coding, which has no byte target
  uint32_t colourTransform;  // low byte: code 24-bit pixels as luminance and two colour differences
  int32_t byteTarget;        // in: the most that a lossy codestream may take, 450 at least; out: its length, or 0
  int32_t bytesPerLine;      // from one row to the next
  int32_t bitsPerPixel;      // 8, 12 (packed) or 16 for gray; 24 for blue, green, red
  uint32_t spare2;
  uint32_t spare3;
  int32_t width;   // at least 1
  int32_t height;  // at least 1, whichever way up the rows are
  uint32_t spare4;
  uint32_t losslessCopy;
  uint32_t spare5[2];
};
static_assert(sizeof(J2kOptions) == 60);

enum class J2kRowOrder { bottomUp, topDown };

// What a caller that codes frame after frame on one thread keeps from one to the next, so that the encoder's larger
// buffers are not made, cleared and faulted in afresh for each. One call uses it at a time; the bytes do not depend on
// it.
class J2kWorkspace {
 public:
  J2kWorkspace();
  J2kWorkspace(J2kWorkspace&&) noexcept;
  J2kWorkspace& operator=(J2kWorkspace&&) noexcept;
  ~J2kWorkspace();

  // The buffers that it keeps from one frame to the next, which the frame's size decides.
  uint64_t keptBytes() const;

  // The coded bytes that wait for their packets, the part of a frame's memory that its picture decides, are taken from
  // `budget` as they grow, and given back before the call returns. Lossless noise takes the most; lossy coding lets go
  // of the passes that its target cannot hold as they come, and so takes a few times its target. Null, as at first,
  // takes them from no budget.
  void shareBudget(platform::MemoryBudget* budget);

  struct Kept;
  Kept& kept() { return *kept_; }

 private:
  std::unique_ptr<Kept> kept_;
};

// Room for the codestream of any picture of this size and depth. Noise and tiny pictures grow when they are coded.
uint64_t j2kOutputBound(const J2kOptions& options);

// Codes the rows upright and leaves the codestream's length in options.byteTarget; 0 after a failure.
//   ERR_J2K_BITS      the depth is not 8, 12, 16 or 24
//   ERR_J2K_OPTIONS   a side is below 1, the stride is shorter than a row, or `rows` is shorter than the picture
//   ERR_FILE_WRITE    the codestream does not fit `output`
//   ERR_NO_MEMORY
// Every `simd` level writes the same bytes, and so does every number of `threads` that code the picture (the caller's
// among them; below 1, as many as the processors that the process may use and the picture's size make worthwhile, up
// to 8). The others are started for the call and joined before it returns, or lent by `pool`, which a caller of many
// frames keeps so as not to start threads for each, as it may keep a `workspace`.
int32_t j2kCompressFrame(std::span<const uint8_t> rows, J2kRowOrder order, std::span<uint8_t> output,
                         J2kOptions& options, platform::SimdLevel simd = platform::bestSimdLevel(), int threads = 0,
                         platform::WorkerPool* pool = nullptr, J2kWorkspace* workspace = nullptr);

// The same for bottom-up rows whose sizes the caller vouches for. `output` holds j2kOutputBound bytes, or for lossy
// coding the byte target. With `topRows`, the picture's first `topRowCount` rows come from there, top-down.
// ERR_INVALID_PARAMETER for a null pointer that would be needed.
int32_t WINAPI j2kCompressBitmap(const uint8_t* sourceBits, uint8_t* output, J2kOptions* options,
                                 const uint8_t* topRows, int32_t topRowCount);

}  // namespace vexo
