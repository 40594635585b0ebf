// The colour kernels on 16-bit lanes, once for both vector levels. A level includes this after vector_dct_inl.h.
#pragma once

// A term's weight as a whole number and a signed fraction of 65536.
struct SplitWeight {
  int whole, fraction;
};

// Of the two fractions nearest to the weight, finds the one with which every value gives the term exactly. The build
// fails if neither does.
constexpr SplitWeight split(ColourTerm term) {
  // Division truncates toward zero, so a negative weight first loses kOne - 1 to come out rounded
  // down. The exact weight then lies between `below` and `below + 1`.
  const int64_t below = (term.millionths * 65536 - (term.millionths < 0 ? ColourTerm::kOne - 1 : 0)) / ColourTerm::kOne;
  for (const int64_t weight : {below, below + 1}) {
    bool exact = true;
    for (int value = -term.limit; value < term.limit; ++value) {
      const int64_t floored = (value * weight >> 16) + term.offset;
      // A negative result gains one, just as term() corrects it on the lanes: with no offset,
      // -76.3 floors to -77 and becomes -76.
      exact = exact && floored + (floored < 0 ? 1 : 0) == term(value);
    }
    // The fraction must fit a signed 16-bit lane, so the whole part is rounded to the nearest: a
    // weight of 50000 splits into 1 and -15536.
    if (exact) return {static_cast<int>((weight + 32768) >> 16), static_cast<int16_t>(weight)};
  }
  __builtin_unreachable();
}

template <ColourTerm kTerm>
VEXO_KERNEL Lanes term(Lanes value) {
  // A whole weight leaves nothing to round, so one multiplication is enough and kTerm.offset takes
  // no part.
  if constexpr (kTerm.millionths % ColourTerm::kOne == 0) {
    return value * splat(kTerm.millionths / ColourTerm::kOne);
  } else {
    constexpr SplitWeight kWeight = split(kTerm);
    // The two products add up to value * weight >> 16, because the whole part has no bits to round
    // away. With a weight of 50000 and a value of -100 they are -100 and 23, which gives -77
    // before the offset.
    const Lanes floored =
        value * splat(kWeight.whole) + multiplyHigh(value, splat(kWeight.fraction)) + splat(kTerm.offset);
    // Lanes are unsigned here, so the shift yields 1 for a negative value and 0 otherwise, which
    // is the correction that split() has tested.
    return floored + (floored >> 15);
  }
}

// The result is in 128ths of a level about the middle, and its seven low bits are zero.
VEXO_KERNEL Lanes toSample(Lanes level) { return (level - splat(kMidLevel)) << 7; }

struct Ycc {
  Lanes y, cb, cr;
};

// A reader gives the pixels' luma and their shares of the chroma samples that 2^kShift pixels make.
template <uint32_t kBytes>
struct BgrReader {
  template <int kShift>
  static VEXO_KERNEL Ycc read(const uint8_t* row, uint32_t x) {
    const Bgr levels = kBytes == 3 ? loadBgr(row + kBytes * x) : loadBgrx(row + kBytes * x);
    const Lanes blue = levels.blue - splat(kMidLevel), green = levels.green - splat(kMidLevel);
    const Lanes red = levels.red - splat(kMidLevel);
    // The sums are stored without a further shift, so the weights must already hold the scale that
    // toSample() gives. Chroma is divided before it is added up: four samples of 16256 would
    // overflow a signed lane, while four shares of 4064 add up to 16256 again.
    return {term<kBlueTerms.y>(blue) + term<kGreenTerms.y>(green) + term<kRedTerms.y>(red),
            shiftDown(term<kBlueTerms.cb>(blue), kShift) + shiftDown(term<kGreenTerms.cb>(green), kShift) +
                shiftDown(term<kRedTerms.cb>(red), kShift),
            shiftDown(term<kBlueTerms.cr>(blue), kShift) + shiftDown(term<kGreenTerms.cr>(green), kShift) +
                shiftDown(term<kRedTerms.cr>(red), kShift)};
  }
};

// Studio levels to full ones, as the plain kernels look them up.
template <StudioLevels kLevels, int kGain>
VEXO_KERNEL Lanes toFullLevel(Lanes level) {
  const Lanes above = level - splat(kLevels.origin);
  // Only the excess over a factor of one is multiplied, since 255 / 219 itself is too large for a
  // signed fraction of 32768. Luma 235 lies 219 above its origin, gains 36 and becomes 255.
  return clamp(above + multiplyFraction(above, splat(kGain)) + splat(kLevels.target), splat(0),
               splat(StudioLevels::kFullSpan));
}

template <bool kLumaFirst>
struct YuvReader {
  template <int kShift>
  static VEXO_KERNEL Ycc read(const uint8_t* row, uint32_t x) {
    // Each 16-bit word is one pixel: its low byte comes first in memory, and the words hold Cb and
    // Cr by turns beside their luma.
    const Lanes words = load(row + 2 * x), first = words & 0xFF, second = words >> 8;
    const Lanes luma = toFullLevel<kStudioLuma, kLumaLaneGain>(kLumaFirst ? first : second);
    const Lanes chroma = toFullLevel<kStudioChroma, kChromaLaneGain>(kLumaFirst ? second : first);
    // The shift loses nothing, because toSample() leaves more zero bits at the bottom than kShift
    // takes away. Each wide lane then holds Cb in its low half and Cr in its high half.
    const auto pairs = WideLanes(shiftDown(toSample(chroma), kShift));
    // Both pixels of a pair get the pair's one Cb and one Cr, so the callers can treat them like
    // pixels with chroma of their own.
    return {toSample(luma), Lanes((pairs & 0xFFFF) | pairs << 16), Lanes(pairs >> 16 | (pairs & 0xFFFF0000))};
  }
};

VEXO_KERNEL_ENTRY void jpgEncodeGray(const uint8_t* const* rows, uint32_t pixels, Planes& planes) {
  for (uint32_t y = 0; y < kBlockSide; ++y) {
    // Whole vectors are read and written, so a row of the planes needs room up to the next
    // multiple of kLanes.
    for (uint32_t x = 0; x < pixels; x += kLanes) store(&planes.samples[0][y][x], toSample(loadBytes(rows[y] + x)));
  }
}

template <class Reader>
VEXO_KERNEL_ENTRY void jpgEncode444(const uint8_t* const* rows, uint32_t pixels, Planes& planes) {
  for (uint32_t y = 0; y < kBlockSide; ++y) {
    const uint8_t* row = rows[y];
    for (uint32_t x = 0; x < pixels; x += kLanes) {
      // A shift of zero keeps the chroma whole, as each pixel has its own sample here.
      const Ycc ycc = Reader::template read<0>(row, x);
      store(&planes.samples[0][y][x], ycc.y);
      store(&planes.samples[1][y][x], ycc.cb);
      store(&planes.samples[2][y][x], ycc.cr);
    }
  }
}

// 4:2:2 when a chroma sample covers one row, 4:2:0 when it covers two.
template <class Reader, uint32_t kDown>
VEXO_KERNEL_ENTRY void jpgEncodeSubsampled(const uint8_t* const* rows, uint32_t pixels, Planes& planes) {
  for (uint32_t v = 0; v < kBlockSide; ++v) {
    // Two vectors of luma make one vector of chroma, which is why chroma is stored at half the
    // horizontal offset.
    for (uint32_t left = 0; left < pixels; left += 2 * kLanes) {
      Lanes cb[2]{}, cr[2]{};
      VEXO_UNROLL for (uint32_t i = 0; i < 2 * kDown; ++i) {
        // Goes left, right, then down a row: with kDown = 2 and v = 3, the rows are 6, 6, 7, 7.
        // The caller must therefore supply kBlockSide * kDown rows.
        const uint32_t x = left + i % 2 * kLanes, y = v * kDown + i / 2;
        // kDown also serves as the shift. That holds for 1 and 2 alone, where 2 * kDown pixels
        // equal 2^kDown.
        const Ycc ycc = Reader::template read<kDown>(rows[y], x);
        store(&planes.samples[0][y][x], ycc.y);
        cb[i % 2] += ycc.cb;
        cr[i % 2] += ycc.cr;
      }
      // The rows are already summed lane by lane, so adding horizontal neighbours completes each
      // chroma sample.
      store(&planes.samples[1][v][left / 2], sumPairs(cb[0], cb[1]));
      store(&planes.samples[2][v][left / 2], sumPairs(cr[0], cr[1]));
    }
  }
}

template <class Reader>
void chooseFor(uint32_t colourMode, EncodeKernels& kernels) {
  // Any other mode leaves `convert` as the caller set it.
  if (colourMode == JPG_MODE_444) kernels.convert = jpgEncode444<Reader>;
  if (colourMode == JPG_MODE_422) kernels.convert = jpgEncodeSubsampled<Reader, 1>;
  if (colourMode == JPG_MODE_420) kernels.convert = jpgEncodeSubsampled<Reader, 2>;
}

void chooseKernels(const JpegCodecState& state, EncodeKernels& kernels) {
  const uint32_t mode = state.colourMode;
  // The transform is replaced in every case, but `convert` only where one of the conditions below
  // finds a kernel for the input.
  kernels.transform = mode == JPG_MODE_GRAY12 ? jpgForwardDct<kQuantiserShift12> : jpgForwardDct<kQuantiserShift8>;
  if (state.colourFormat == JPG_FORMAT_YUY2) chooseFor<YuvReader<true>>(mode, kernels);
  if (state.colourFormat == JPG_FORMAT_UYVY) chooseFor<YuvReader<false>>(mode, kernels);
  if (state.pixelLayout == PixelLayout::bgr) chooseFor<BgrReader<3>>(mode, kernels);
  if (state.pixelLayout == PixelLayout::bgrx) chooseFor<BgrReader<4>>(mode, kernels);
  if (state.pixelLayout == PixelLayout::byte && state.componentCount == 1) kernels.convert = jpgEncodeGray;
}

// These two are in 64ths of a level.
VEXO_KERNEL Lanes loadLuma(const int16_t* samples) { return shiftDown(load(samples), 2) + splat(kMidLuma); }

VEXO_KERNEL Bgr loadChroma(const Planes& planes, uint32_t v, uint32_t u) {
  // Luma's shift by 2 gives 64ths, so this one by 6 leaves quarter levels, from -512 to 511. The
  // terms' weights bring them up to 64ths.
  const Lanes cb = shiftDown(load(&planes.samples[1][v][u]), 6), cr = shiftDown(load(&planes.samples[2][v][u]), 6);
  return {term<kBlueFromCb>(cb), term<kGreenFromCb>(cb) + term<kGreenFromCr>(cr), term<kRedFromCr>(cr)};
}

VEXO_KERNEL void storePixels(uint8_t* out, Lanes luma, const Bgr& chroma) {
  // Luma and chroma are added at the finer scale and brought down once, so no channel is rounded
  // down to levels twice.
  storeBgr(out, {shiftDown(luma + chroma.blue, kChannelShift), shiftDown(luma + chroma.green, kChannelShift),
                 shiftDown(luma + chroma.red, kChannelShift)});
}

VEXO_KERNEL_ENTRY void jpgDecodeGray(const JpegCodecState& /*state*/, const Planes& planes, uint32_t y, uint32_t pixels,
                                     uint8_t* out) {
  for (uint32_t x = 0; x < pixels; x += kLanes) {
    // Adding kHalfLevel first makes the shift round to the nearest level instead of down.
    storeBytes(out + x, shiftDown(loadLuma(&planes.samples[0][y][x]) + splat(kHalfLevel), kChannelShift));
  }
}

VEXO_KERNEL_ENTRY void jpgDecode444(const JpegCodecState& /*state*/, const Planes& planes, uint32_t y, uint32_t pixels,
                                    uint8_t* out) {
  for (uint32_t x = 0; x < pixels; x += kLanes) {
    storePixels(out + 3 * x, loadLuma(&planes.samples[0][y][x]), loadChroma(planes, y, x));
  }
}

template <uint32_t kDown>
VEXO_KERNEL_ENTRY void jpgDecodeSubsampled(const JpegCodecState& /*state*/, const Planes& planes, uint32_t y,
                                           uint32_t pixels, uint8_t* out) {
  for (uint32_t x = 0; x < pixels; x += 2 * kLanes) {
    // Rows that share chroma read the same line of it: with kDown = 2, rows 6 and 7 both use row
    // 3. The colour terms are worked out before the lanes are doubled, so one set of
    // multiplications serves 2 * kLanes pixels.
    const Bgr chroma = loadChroma(planes, y / kDown, x / 2);
    const int16_t* luma = &planes.samples[0][y][x];
    storePixels(out + 3 * x, loadLuma(luma), {doubleLow(chroma.blue), doubleLow(chroma.green), doubleLow(chroma.red)});
    storePixels(out + 3 * (x + kLanes), loadLuma(luma + kLanes),
                {doubleHigh(chroma.blue), doubleHigh(chroma.green), doubleHigh(chroma.red)});
  }
}

void chooseKernels(const JpegCodecState& state, DecodeKernels& kernels) {
  kernels.transform = jpgInverseDct;
  if (kernels.pixel == DecodedPixel::gray8) kernels.convert = jpgDecodeGray;
  // The gray kernel is chosen before this return and so applies with the flag as well, while the
  // colour kernels below do not.
  if (state.has(JPGF_CMP_TRANSFORM)) return;
  if (state.colourMode == JPG_MODE_444) kernels.convert = jpgDecode444;
  if (state.colourMode == JPG_MODE_422) kernels.convert = jpgDecodeSubsampled<1>;
  if (state.colourMode == JPG_MODE_420) kernels.convert = jpgDecodeSubsampled<2>;
}
