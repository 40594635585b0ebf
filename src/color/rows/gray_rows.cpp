/*
 * Converts rows of deep gray through one shared routine. Each exported function only fixes the two
 * depths in a PixelWalk and hands it to stretchGray, which checks the arguments, picks the LUT or
 * the plain formula, and lets the walk apply it to every sample.
 */
#include "color/rows/gray_rows.h"

#include "color/rows/levels.h"
#include "color/rows/pixel_walk.h"

namespace vexo {
namespace {

void stretchGray(const color::PixelWalk& walk, const RGBQUAD* lut, uint32_t mask, uint32_t shift) {
  using color::Sample;
  // Past this line the mask can serve as a divisor, and the shift is smaller than the sample's
  // width.
  if (!walk.source || !walk.destination || mask == 0 || shift >= walk.from.bits) return;
  const uint32_t full = color::fullScale(walk.to.bits);
  if (lut) {
    // With shift 4 and mask 0xFFF, sample 0xABCD reads entry 0xABC. A gray of 128 there becomes
    // 128 at 8 bits, 2055 at 12 and 32896 at 16.
    walk.apply<Sample, Sample>([=](Sample s) { return grayOf(lut[s >> shift & mask]) * full / UINT8_MAX; });
  } else {
    // With mask 1023 and a 12-bit destination, 512 becomes 512 * 4095 / 1023 = 2049, rounded down.
    walk.apply<Sample, Sample>([=](Sample s) { return color::stretched(s >> shift & mask, mask, full); });
  }
}

}  // namespace

void WINAPI clrGray12To8Row(uint32_t width, const RGBQUAD* lut, const uint8_t* source, uint8_t* destination,
                            uint32_t mask, uint32_t shift) {
  stretchGray({source, {12}, destination, {8}, width}, lut, mask, shift);
}

void WINAPI clrGray12To12Row(uint32_t width, const RGBQUAD* lut, const uint8_t* source, uint8_t* destination,
                             uint32_t mask, uint32_t shift) {
  stretchGray({source, {12}, destination, {12}, width}, lut, mask, shift);
}

void WINAPI clrGray12To16Row(uint32_t width, const RGBQUAD* lut, const uint8_t* source, uint8_t* destination,
                             uint32_t mask, uint32_t shift) {
  stretchGray({source, {12}, destination, {16}, width}, lut, mask, shift);
}

void WINAPI clrGray16To8Row(uint32_t width, const RGBQUAD* lut, const uint8_t* source, uint8_t* destination,
                            uint32_t mask, uint32_t shift) {
  stretchGray({source, {16}, destination, {8}, width}, lut, mask, shift);
}

void WINAPI clrGray16To12Row(uint32_t width, const RGBQUAD* lut, const uint8_t* source, uint8_t* destination,
                             uint32_t mask, uint32_t shift) {
  stretchGray({source, {16}, destination, {12}, width}, lut, mask, shift);
}

void WINAPI clrGray16To16Row(uint32_t width, const RGBQUAD* lut, const uint8_t* source, uint8_t* destination,
                             uint32_t mask, uint32_t shift) {
  stretchGray({source, {16}, destination, {16}, width}, lut, mask, shift);
}

}  // namespace vexo
