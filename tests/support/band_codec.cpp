/*
 * Stores bands as plain rows behind a small header, in place of real compression. The save
 * function checks its arguments against the format expected for the depth and writes the row count
 * before the rows; the load function checks that count and the exact size before it copies. Both
 * share the bandCodec counters and failure switches with the tests.
 */
#include "support/band_codec.h"

#include <cstring>

#include "platform/result.h"
#include "platform/row_layout.h"
#include "platform/windows_types.h"

namespace vexo::test {
namespace {

constexpr uint32_t kHeaderBytes = BandCodec::kHeaderBytes;

struct BandFormat {
  int32_t format;
  int32_t quality;
};

// What banded storage asks for: Group 4 fax at one bit a pixel, CMP at its preset quality at any other depth.
constexpr BandFormat kFaxGroup4{68, 0};
constexpr BandFormat kCmpAtPresetQuality{20, -1};

BandFormat formatFor(uint32_t bits) { return bits == 1 ? kFaxGroup4 : kCmpAtPresetQuality; }

}  // namespace

BandCodec bandCodec;

extern "C" int32_t WINAPI testSaveBand(const void* rows, BITMAPINFOHEADER* header, uint8_t* output, uint32_t* size,
                                       int32_t quality, uint32_t, int32_t format, const void*, uint32_t) {
  // Counted before any check, so refused and failing calls count too.
  ++bandCodec.saves;
  const uint32_t bits = header->biBitCount;
  const auto topDown = imageLayout(header->biWidth, -header->biHeight, bits);
  const BandFormat expected = formatFor(bits);
  if (!topDown || format != expected.format || quality != expected.quality) return ERR_INVALID_PARAMETER;
  // On entry *size is the room in output, and on success it becomes the bytes written. A failure
  // leaves it unchanged.
  if (bandCodec.failsSaves || *size < kHeaderBytes + topDown->size) return ERR_FILE_WRITE;
  // A top-down DIB has a negative biHeight, so the stored count is positive.
  storeLittle<int32_t>(output, -header->biHeight);
  std::memcpy(output + kHeaderBytes, rows, topDown->size);
  *size = kHeaderBytes + topDown->size;
  return SUCCESS;
}

extern "C" int32_t WINAPI testLoadBand(const uint8_t* source, uint32_t size, void* rows, int32_t format, uint32_t width,
                                       int32_t height, uint32_t bits, void*, uint32_t) {
  ++bandCodec.loads;
  if (bandCodec.failsLoads || format != formatFor(bits).format) return ERR_INVALID_FORMAT;
  // Three rows of 33 one-bit pixels, for example, must be 4 + 8 * 3 = 28 bytes.
  if (loadLittle<int32_t>(source) != height || size != kHeaderBytes + paddedRowBytes(width, bits) * height) {
    return ERR_BAD_DIMENSIONS;
  }
  std::memcpy(rows, source + kHeaderBytes, size - kHeaderBytes);
  return SUCCESS;
}

}  // namespace vexo::test
