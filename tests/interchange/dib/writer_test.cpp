/*
 * Tests the conversion of bitmaps to DIB blocks. Pixels are judged by Pillow, which opens each
 * block as a BMP file, so an error shared by this program's reader and writer cannot hide. The
 * other tests compare the header with bytes built by hand and follow the ownership of blocks and
 * bitmaps through reuse, refusal and failed allocations.
 */
#include "interchange/dib/writer.h"

#include <gmock/gmock.h>

#include "interchange/dib/reader.h"
#include "interchange/fixtures.h"
#include "platform/bytes.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

// Takes over the block and frees it once its bytes are copied, so the handle is dead afterwards.
Bytes taken(HGLOBAL block) { return bytesOf(platform::MovableBlock(block).get()); }

Bytes asBmpFile(const Bytes& dib) {
  const auto header = loadLittle<BITMAPINFOHEADER>(dib.data());
  // A BMP file header has 14 bytes, which is no whole number of words. It is built as 16 with the
  // letters in bytes 2 and 3, and the first two are cut off below.
  Bytes file = wordBytes(
      {'B' << 16 | 'M' << 24, static_cast<uint32_t>(14 + dib.size()), 0, 14 + header.biSize + 4 * header.biClrUsed});
  file.insert(file.end(), dib.begin(), dib.end());
  return {file.begin() + 2, file.end()};
}

TEST(DibWriter, AnIndependentReaderSeesWhatTheBitmapShows) {
  constexpr int kBitmapsPerDepth = 6;
  struct Written {
    Grid colors;
    int bits;
  };
  const ScratchDir dir;
  std::vector<Written> expected;
  for (int n = 0; n < std::ssize(kAllDepths) * kBitmapsPerDepth; ++n) {
    const int bits = kAllDepths[n / kBitmapsPerDepth];
    TestBitmap bitmap = noiseBitmap(13, 6, bits, kPlainStores[n % std::size(kPlainStores)], n);
    // As 3 and 8 have no common factor, eight bitmaps in a row get eight different perspectives,
    // from 1 to 8.
    bitmap->viewPerspective = 1 + n * 3 % 8;
    if (bits > 12) bitmap->colorOrder = n % 6 == 5 && bits == 16 ? PIXORDER_GRAY : n % 2 ? PIXORDER_RGB : PIXORDER_BGR;
    const Grid colors = shownColors(*bitmap);
    // The consuming call has to come second, because it leaves the bitmap without pixels.
    for (const bool consuming : {false, true}) {
      const Bytes dib =
          taken(consuming ? imgConvertToDIB(bitmap.get(), n % 3) : imgConvertToDIBHeader(bitmap.get(), n % 3));
      ASSERT_FALSE(dib.empty()) << n;
      EXPECT_EQ(isAllocated(bitmap.get()), !consuming);
      dir.write(std::to_string(expected.size()) + ".bmp", asBmpFile(dib));
      expected.push_back({colors, bits});
    }
  }
  dir.runPython("from PIL import Image\nfor n in range(" + std::to_string(expected.size()) +
                "): open(f'{n}.rgb', 'wb').write(Image.open(f'{n}.bmp').convert('RGB').tobytes())\n");
  for (size_t n = 0; n < expected.size(); ++n) {
    const Bytes seen = dir.read(std::to_string(n) + ".rgb");
    const Written& written = expected[n];
    ASSERT_EQ(seen.size(), written.colors.values.size() * 3);
    const int rounding = written.bits > 8 ? 1 : 0;
    for (size_t i = 0; i < seen.size(); ++i) {
      // Shown colors have red in the lowest byte, which matches the byte order of the RGB output.
      ASSERT_NEAR(seen[i], written.colors.values[i / 3] >> i % 3 * 8 & 0xFF, rounding) << n;
    }
  }
}

TEST(DibWriter, StatesTheHeaderTheResolutionAndTheColorsInUse) {
  TestBitmap bitmap = blankBitmap(3, 2, 3);
  bitmap->xResolution = bitmap->yResolution = 96;
  // An unknown kind of header falls back to the one of 40 bytes.
  EXPECT_EQ(loadLittle<uint32_t>(taken(imgConvertToDIBHeader(bitmap.get(), 7)).data()), 40u);
  Bytes dib = taken(imgConvertToDIB(bitmap.get(), DIB_HEADER_V5));
  // Three bits are written as four: 8 table entries of 4 bytes, and two rows of 12 bits, each
  // padded to 4 bytes.
  ASSERT_EQ(dib.size(), 124u + 8 * 4 + 8);
  dib.resize(124);
  EXPECT_EQ(dib, dibBytes({3, 2, 4, BI_RGB, 8, 8, 124}, {Bytes(16), wordBytes({0x73524742}), Bytes(64)}));
}

TEST(DibWriter, ReusesItsOwnBlockAsTheHeaderGrowsOrShrinksButNeverTheCallers) {
  const Bytes pixels = noiseBytes(48), v4 = dibBytes({4, 4, 24, BI_RGB, 48, 0, 108}, {Bytes(68), pixels});
  for (const uint32_t kind : {DIB_HEADER_INFO, DIB_HEADER_V4, DIB_HEADER_V5}) {
    OwnedBitmap owner, borrower;
    const auto lent = blockOf(v4);
    HGLOBAL given = blockOf(v4).release();
    ASSERT_EQ(imgConvertFromDIB(owner.get(), kDescSize, given), SUCCESS);
    ASSERT_EQ(imgConvertFromDIBPointer(borrower.get(), kDescSize, lent.get()), SUCCESS);
    HGLOBAL reused = imgConvertToDIB(owner.get(), kind);
    // Whether the 108 bytes of header become 40 or 124, the same handle has to come back, with the
    // pixels moved to fit.
    EXPECT_EQ(reused, given);
    const Bytes dib = taken(reused);
    EXPECT_EQ(Bytes(dib.end() - 48, dib.end()), pixels);
    EXPECT_EQ(taken(imgConvertToDIB(borrower.get(), kind)), dib);
    EXPECT_EQ(bytesOf(lent.get()), v4);
  }
}

TEST(DibWriter, KeepsTheBitmapWhenItRefusesOrFails) {
  TestBitmap bitmap = noiseBitmap(5, 4, 12, Store::disk);
  bitmap->flags |= BMF_SIGNED;
  EXPECT_EQ(imgConvertToDIB(bitmap.get(), 0), nullptr);
  bitmap->flags &= ~BMF_SIGNED;
  const Grid colors = shownColors(*bitmap);
  const auto check = [&](const platform::MovableBlock& block) {
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(shownColors(*bitmap), colors);
  };
  // More than one failure is demanded, so that the bitmap is also seen to survive a failure past
  // the first allocation.
  EXPECT_GT(failEachInTurn(
                Fault::allocation, [&] { return platform::MovableBlock(imgConvertToDIB(bitmap.get(), 0)); }, check),
            1);
}

}  // namespace
}  // namespace vexo::test
