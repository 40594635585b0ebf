/*
 * Turns YUV video frames into rows of blue, green and red bytes. A format is looked up by the
 * header's compression value, says whether it accepts the frame and how many bytes that takes, and
 * then decodes any row by itself. Decoding checks no bounds, so acceptance and the frame's length
 * must be settled first. Packed formats are driven by tables of byte places, planar ones by plane
 * order and chroma step.
 */
#include "interchange/dib/yuv.h"

#include <algorithm>

namespace vexo::interchange {
namespace {

using Range = YuvFormat::Range;
using Planes = YuvFormat::Planes;

// 16 is a multiple of each group size (2, 4, 8) and each chroma step (2, 4) in the tables below,
// so no row ends in a partial group.
constexpr int32_t kWidthMultiple = 16;
constexpr uint32_t kDecodedBits = 24;
constexpr uint32_t kDecodedBytes = kDecodedBits / 8;
constexpr uint8_t kNeutralChroma = 128;
constexpr int32_t kStudioBlack = 16;
constexpr int32_t kOne = 1000;  // the coefficients are in thousandths

constexpr YuvPacking kYuyv{2, 4, {0, 2}, {1, 1}, {3, 3}};
constexpr YuvPacking kUyvy{2, 4, {1, 3}, {0, 0}, {2, 2}};
constexpr YuvPacking kYvyu{2, 4, {0, 2}, {3, 3}, {1, 1}};
constexpr YuvPacking kY211{4, 4, {0, 0, 2, 2}, {1, 1, 1, 1}, {3, 3, 3, 3}};
// Eight pixels share 12 bytes: pixel 5 takes its luma from byte 9, u from byte 4 and v from byte
// 6.
constexpr YuvPacking kY411{8, 12, {1, 3, 5, 7, 8, 9, 10, 11}, {0, 0, 0, 0, 4, 4, 4, 4}, {2, 2, 2, 2, 6, 6, 6, 6}};

constexpr YuvFormat planar(uint32_t name, uint32_t bits, Range range, Planes planes, uint32_t chromaStep) {
  return {.fourCC = name, .bitCount = bits, .range = range, .planes = planes, .chromaStep = chromaStep};
}

constexpr YuvFormat kFormats[] = {
    planar(fourCC("YVU9"), 9, Range::studio, Planes::vFirst, 4),
    planar(fourCC("IF09"), 9, Range::studio, Planes::vFirst, 4),
    planar(fourCC("I420"), 12, Range::studio, Planes::uFirst, 2),
    planar(fourCC("IYUV"), 12, Range::studio, Planes::uFirst, 2),
    planar(fourCC("YV12"), 12, Range::full, Planes::vFirst, 2),
    // YUY2 is UYVY in another byte order, and capture devices deliver both with BT.601 studio levels.
    {.fourCC = fourCC("YUY2"), .bitCount = 16, .range = Range::studio, .packing = &kYuyv, .mayBeTopDown = true},
    {.fourCC = fourCC("cyuv"), .bitCount = 16, .range = Range::studio, .packing = &kUyvy, .mayBeTopDown = true},
    {fourCC("UYVY"), 16, Range::studio, &kUyvy},
    {fourCC("Y42T"), 16, Range::studio, &kUyvy},
    {fourCC("YVYU"), 16, Range::studio, &kYvyu},
    {fourCC("Y41P"), 12, Range::full, &kY411},
    {fourCC("Y41T"), 12, Range::full, &kY411},
    {fourCC("Y211"), 8, Range::full, &kY211},
};

uint8_t clamped(int32_t level) { return static_cast<uint8_t>(std::clamp(level, 0, UINT8_MAX)); }

// ITU-R BT.601.
void storePixel(uint8_t* out, Range range, int32_t y, int32_t u, int32_t v) {
  u -= kNeutralChroma;
  v -= kNeutralChroma;
  if (range == Range::studio) {
    // With neutral chroma, luma 16 gives 0 and 235 gives 1164 * 219 / 1000 = 254, as the division
    // drops the fraction. Levels outside that range may leave 0 to 255, so the results are
    // clamped.
    const int32_t luma = 1164 * (y - kStudioBlack);
    out[0] = clamped((luma + 2018 * u) / kOne);
    out[1] = clamped((luma - 391 * u - 813 * v) / kOne);
    out[2] = clamped((luma + 1596 * v) / kOne);
  } else {
    out[0] = clamped(y + (1772 * u + kOne / 2) / kOne);
    out[1] = clamped(y + (-344 * u - 714 * v + kOne / 2) / kOne);
    out[2] = clamped(y + (1402 * v + kOne / 2) / kOne);
  }
}

// The cast comes before the product, so that large frames are counted in 64 bits.
uint64_t pixelCount(const Dib& dib) { return static_cast<uint64_t>(dib.width) * dib.height; }

uint64_t chromaPlaneBytes(const YuvFormat& format, const Dib& dib) {
  // The plane need not be whole rows: 16 by 6 pixels with a step of 4 give 96 / 4 / 4 = 6 bytes,
  // one row of 4 and a rest.
  return pixelCount(dib) / format.chromaStep / format.chromaStep;
}

void decodePackedRow(const YuvFormat& format, const Dib& dib, const uint8_t* frame, uint32_t row, uint8_t* out) {
  const YuvPacking& packing = *format.packing;
  const size_t groups = dib.width / packing.pixels;
  // Rows follow one another without padding. For YUY2 640 pixels wide, 320 groups of 4 bytes make
  // row 2 start at byte 2560.
  const uint8_t* group = frame + groups * packing.bytes * row;
  for (size_t done = 0; done < groups; ++done, group += packing.bytes) {
    for (uint32_t i = 0; i < packing.pixels; ++i, out += kDecodedBytes) {
      storePixel(out, format.range, group[packing.y[i]], group[packing.u[i]], group[packing.v[i]]);
    }
  }
}

// Rows past the last whole row of chroma share that one, and a frame too low to have any is gray.
void decodePlanarRow(const YuvFormat& format, const Dib& dib, const uint8_t* frame, uint32_t row, uint8_t* out) {
  const size_t width = dib.width;
  const uint32_t step = format.chromaStep;
  const uint32_t chromaRows = dib.height / step;
  const uint8_t* luma = frame + width * row;
  // With 6 rows and a step of 4 there is one chroma row, and rows 4 and 5 are held to it. The max
  // keeps the unsigned subtraction from wrapping when there is none.
  const uint8_t* u = frame + pixelCount(dib) + width / step * std::min(row / step, std::max(chromaRows, 1u) - 1);
  const uint8_t* v = u + chromaPlaneBytes(format, dib);
  // Up to here u and v merely mean the first and second plane.
  if (format.planes == Planes::vFirst) std::swap(u, v);
  for (size_t sample = 0; sample < width / step; ++sample) {
    // In a frame lower than one step the planes are shorter than a row, and reading them could
    // pass the frame's end.
    const uint8_t blue = chromaRows > 0 ? u[sample] : kNeutralChroma;
    const uint8_t red = chromaRows > 0 ? v[sample] : kNeutralChroma;
    for (uint32_t i = 0; i < step; ++i, out += kDecodedBytes) storePixel(out, format.range, *luma++, blue, red);
  }
}

}  // namespace

bool YuvFormat::accepts(const Dib& dib) const {
  return dib.width % kWidthMultiple == 0 && (dib.bitCount == bitCount || dib.bitCount == kDecodedBits);
}

uint64_t YuvFormat::frameBytes(const Dib& dib) const {
  if (packing) return pixelCount(dib) / packing->pixels * packing->bytes;
  return pixelCount(dib) + 2 * chromaPlaneBytes(*this, dib);
}

void YuvFormat::decodeRow(const Dib& dib, const uint8_t* frame, uint32_t row, uint8_t* out) const {
  (packing ? decodePackedRow : decodePlanarRow)(*this, dib, frame, row, out);
}

// The result points into a constant table, so it stays valid and nobody frees it.
const YuvFormat* findYuvFormat(uint32_t compression) {
  const auto* found = std::ranges::find(kFormats, compression, &YuvFormat::fourCC);
  return found != std::end(kFormats) ? found : nullptr;
}

}  // namespace vexo::interchange
