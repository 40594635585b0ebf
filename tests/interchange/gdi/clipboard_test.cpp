/*
 * Sends pictures through the real Windows clipboard and compares what comes back. The fixture owns
 * a hidden window and the last pasted bitmap. copy and paste call the functions under test, while
 * put and get reach the clipboard directly, to plant an item or to read the raw bytes. Two tests
 * swap an imported clipboard function for a stub and must put the real one back before they end.
 * The last test needs no clipboard and checks the size worked out for a metafile picture.
 */
#include "interchange/gdi/clipboard.h"

#include <gmock/gmock.h>

#include "geometry/region/startup.h"
#include "geometry/region_grids.h"
#include "interchange/fixtures.h"
#include "interchange/gdi/handles.h"
#include "interchange/gdi/metafile.h"
#include "support/import_patch.h"

namespace vexo::test {
namespace {

constexpr uint32_t kEverything = CLIP_EMPTY | CLIP_DIB | CLIP_DDB | CLIP_PALETTE | CLIP_REGION;

class Clipboard : public testing::Test {
 protected:
  Clipboard() { imgInstallRegionHooks(); }
  ~Clipboard() override { DestroyWindow(window_); }

  // EmptyClipboard makes window_ the owner, which SetClipboardData needs. Once an item is accepted
  // it belongs to the system, so callers pass handles they have released. A null item just leaves
  // the clipboard empty.
  void put(UINT format, HANDLE item) const {
    ASSERT_TRUE(OpenClipboard(window_));
    EmptyClipboard();
    EXPECT_TRUE(!item || SetClipboardData(format, item));
    CloseClipboard();
  }

  Bytes get(UINT format) const {
    EXPECT_TRUE(OpenClipboard(window_));
    // The handle stays the clipboard's property, so its bytes are copied out before the clipboard
    // is closed.
    Bytes bytes = bytesOf(GetClipboardData(format));
    CloseClipboard();
    return bytes;
  }

  int32_t copy(TestBitmap& bitmap, uint32_t flags) const { return dspCopyToClipboard(window_, bitmap.get(), flags); }
  BOOL paste() { return dspPasteFromClipboard(window_, (pasted_ = {}).get(), kDescSize); }

  HWND window_ = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
  OwnedBitmap pasted_;
};

TEST_F(Clipboard, CarriesThePictureAndItsRegionFromEveryPerspective) {
  for (const uint32_t perspective : kAllPerspectives) {
    TestBitmap bitmap = noiseBitmap(13, 9, perspective % 2 ? 8 : 24);
    ASSERT_EQ(setGrid(*bitmap, randomGrid(13, 9, perspective)), SUCCESS);
    bitmap->viewPerspective = perspective;
    // Perspectives divisible by 3 go without CLIP_DIB, so the picture has to survive as a device
    // bitmap; 3 does so with 8 bits and a palette, 6 with 24 bits.
    ASSERT_EQ(copy(bitmap, perspective % 3 ? kEverything : kEverything & ~CLIP_DIB), SUCCESS);
    EXPECT_EQ(IsClipboardFormatAvailable(CF_PALETTE) != 0, bitmap->bitsPerPixel == 8);
    EXPECT_TRUE(dspIsClipboardReady());
    ASSERT_TRUE(paste());
    EXPECT_EQ(shownColors(*pasted_), shownColors(*bitmap)) << perspective;
    EXPECT_EQ(shownRegion(*pasted_), shownRegion(*bitmap)) << perspective;
  }
}

TEST_F(Clipboard, OtherProgramsFindAPlainDibAndNoRegionThatIsNotThere) {
  TestBitmap bitmap = blankBitmap(1, 2, 24);
  setValues(*bitmap, {0x010203, 0x040506});
  bitmap->xResolution = bitmap->yResolution = 96;
  ASSERT_EQ(copy(bitmap, CLIP_EMPTY | CLIP_DIB | CLIP_REGION), SUCCESS);
  // A row of one 24-bit pixel takes 3 bytes padded to 4, so two rows make the image size of 8.
  // Rows run bottom-up, which puts the second value first. The resolution of 96 set above matches
  // the header that dibBytes writes.
  EXPECT_EQ(get(CF_DIB), dibBytes({1, 2, 24, BI_RGB, 8}, {wordBytes({0x040506, 0x010203})}));
  EXPECT_FALSE(IsClipboardFormatAvailable(RegisterClipboardFormatA("VEXOSUITE 8.0 Region")));
}

// Left to itself Windows offers a DIB of every device bitmap.
BOOL WINAPI offersOnlyDdb(UINT format) { return format == CF_BITMAP; }

TEST_F(Clipboard, PastesADeviceBitmapWhereNoDibIsOffered) {
  TestBitmap bitmap = noiseBitmap(5, 4, 8);
  ASSERT_EQ(copy(bitmap, CLIP_EMPTY | CLIP_DDB | CLIP_PALETTE), SUCCESS);
  const auto real = patchImport(nullptr, "IsClipboardFormatAvailable", &offersOnlyDdb);
  ASSERT_NE(real, nullptr);
  // The result is kept and checked only after the real function is back, because a failing ASSERT
  // leaves the test at once.
  const BOOL pasted = paste();
  patchImport(nullptr, "IsClipboardFormatAvailable", real);
  ASSERT_TRUE(pasted);
  EXPECT_EQ(shownColors(*pasted_), shownColors(*bitmap));
}

TEST_F(Clipboard, PlaysMetafilesOnWhite) {
  HDC recorder = CreateMetaFileA(nullptr);
  PatBlt(recorder, 0, 0, 320, 160, BLACKNESS);
  // Negative extents give only a ratio, here 2:1, which becomes 640 by 320. The black 320 by 160
  // block then covers the top left quarter.
  const METAFILEPICT picture{MM_ISOTROPIC, -200, -100, CloseMetaFile(recorder)};
  const auto* bytes = reinterpret_cast<const uint8_t*>(&picture);
  // This format takes a global block holding the METAFILEPICT, not the metafile handle itself.
  put(CF_METAFILEPICT, blockOf({bytes, bytes + sizeof picture}).release());
  ASSERT_TRUE(paste());
  EXPECT_TRUE(shownPixels(*pasted_) ==
              makeGrid(640, 320, [](int x, int y) { return x < 320 && y < 160 ? 0 : 0xFFFFFF; }));

  recorder = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  PatBlt(recorder, 10, 10, 20, 10, BLACKNESS);
  PatBlt(recorder, 30, 20, 20, 10, BLACKNESS);
  put(CF_ENHMETAFILE, CloseEnhMetaFile(recorder));
  ASSERT_TRUE(paste());
  // The two blocks span x 10 to 50 and y 10 to 30, so the picture is about 40 by 20 and its origin
  // is the first block's corner. The frame is rounded, hence the tolerance of 1.
  const Grid shown = shownPixels(*pasted_);
  EXPECT_NEAR(shown.width, 40, 1);
  EXPECT_NEAR(shown.height, 20, 1);
  EXPECT_THAT((std::array{shown.at(5, 5), shown.at(35, 5), shown.at(35, 15)}), testing::ElementsAre(0, 0xFFFFFF, 0));
}

TEST_F(Clipboard, PastesNothingFromAnEmptyOrDamagedOneAndClosesIt) {
  put(CF_DIB, nullptr);
  EXPECT_FALSE(dspIsClipboardReady());
  EXPECT_FALSE(paste());
  // A row of 100 pixels takes 300 bytes, so 100 rows need 30000 and this block is 1000 short.
  put(CF_DIB, blockOf(dibBytes({100, 100, 24}, {Bytes(29000)})).release());
  EXPECT_FALSE(paste());
  EXPECT_FALSE(isAllocated(pasted_.get()));
  EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
}

HANDLE refusedItem = nullptr;

HANDLE WINAPI refuseItem(UINT, HANDLE item) {
  refusedItem = item;
  // Null means refusal, which leaves the item with the caller, who then has to delete it.
  return nullptr;
}

TEST_F(Clipboard, ReportsAndDeletesAnItemThatIsNotTaken) {
  TestBitmap bitmap = noiseBitmap(5, 4, 8);
  const auto real = patchImport(nullptr, "SetClipboardData", &refuseItem);
  for (const uint32_t flags : {CLIP_PALETTE, CLIP_DDB}) {
    EXPECT_EQ(copy(bitmap, flags), ERR_NO_MEMORY);
    EXPECT_NE(refusedItem, nullptr);
    EXPECT_EQ(GetObjectType(refusedItem), 0u);
  }
  patchImport(nullptr, "SetClipboardData", real);
  EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
}

TEST(PictureSize, FollowsTheMappingMode) {
  // Each metric or English row holds one inch by two in its own unit, such as 254 tenths of a
  // millimetre. MM_TEXT drops the sign. Zero extents stand for 640 by 480 hundredths of a
  // millimetre, 24 by 18 pixels at 96 dots per inch. An unknown mode gives 640 by 480 pixels.
  const int inch = GetDeviceCaps(interchange::WindowDc().get(), LOGPIXELSX);
  const std::array<int, 5> cases[] = {{MM_TEXT, -30, 20, 30, 20},
                                      {MM_LOMETRIC, 254, -508, inch, 2 * inch},
                                      {MM_HIMETRIC, 2540, 5080, inch, 2 * inch},
                                      {MM_LOENGLISH, 100, 200, inch, 2 * inch},
                                      {MM_HIENGLISH, 1000, 2000, inch, 2 * inch},
                                      {MM_TWIPS, 1440, 2880, inch, 2 * inch},
                                      {MM_ISOTROPIC, 2540, 5080, inch, 2 * inch},
                                      {MM_ANISOTROPIC, 0, 0, MulDiv(640, inch, 2540), MulDiv(480, inch, 2540)},
                                      {99, 1, 1, 640, 480}};
  for (const auto& [mode, x, y, width, height] : cases) {
    METAFILEPICT picture{mode, x, y, nullptr};
    std::array<int32_t, 2> size{};
    dspGetPictureSize(&size[0], &size[1], &picture);
    EXPECT_THAT(size, testing::ElementsAre(width, height)) << mode;
    // A zero extent is replaced in the caller's structure too; others stay as they were.
    EXPECT_EQ(picture.xExt, x != 0 ? x : 640);
  }
}

}  // namespace
}  // namespace vexo::test
