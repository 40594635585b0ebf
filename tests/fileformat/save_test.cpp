#include "fileformat/format_table.h"
#include "fileformat/save/streamed.h"
#include "fileformat/test_filter.h"
#include "geometry/region/fill.h"
#include "geometry/transform/perspective_change.h"
#include "kernel/base/memory.h"
#include "kernel/pixels/pixel.h"
#include "platform/global_memory.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;

constexpr int32_t kNoFormat = 7;  // a number between those of two formats

// The filter writes the rows that the services give it, and keeps what it was shown.
struct Save : WithTestFilter {
  Save() {
    on<&FilterRecord::fltSave, SaveContext>([this](SaveContext& context) { return save(context); });
  }

  // Plays a filter that asks for all rows in one go: begin sets up the target and buffer, get
  // fills them, and end takes them back. The bitmap and stamp are duplicated here because the test
  // looks at them after the save has returned.
  int32_t save(SaveContext& context) {
    filter = running();
    seen = context;
    shown = {};
    // Emptied first, so that a stamp from an earlier save can't be mistaken for one of this save.
    stamp = {};
    geoDuplicateBitmap(shown.get(), context.bitmap, kDesc);
    geoDuplicateBitmap(stamp.get(), context.stamp, kDesc);

    BitmapDesc* target = nullptr;
    uint8_t* rows = nullptr;
    SaveRowsWork* work = nullptr;
    // Begin gets the address of these flags and may change them, so rowFlags is read after the
    // rows are done and before end gets that address too.
    uint32_t flags = context.flags | filterFlags;
    const int32_t height = context.bitmap->height;
    int32_t code =
        context.rows.begin(context.bitmap, &target, context.bitsPerPixel, &flags, &rows, height, 0, 0, &work);
    if (code == SUCCESS) {
      code = context.rows.get(context.bitmap, target, rows, 0, height, flags, context.rowCallback, context.rowUserData,
                              work);
    }
    if (code == SUCCESS) {
      const FileHandle out = imgOpenFile(context.fileName, OPEN_WRITE | OPEN_CREATE | OPEN_TRUNCATE, PERMIT_WRITE);
      const int32_t written = imgWriteFile(out, rows, target->dataSize);
      // A short write counts as a failure, while a negative result is passed on as the error it
      // is.
      if (written != static_cast<int32_t>(target->dataSize)) code = written < 0 ? written : ERR_FILE_WRITE;
      imgCloseFile(out);
      // The palette belongs to the work data, so it has to be copied before end is given that
      // data.
      std::copy_n(work->targetPalette, palette.size(), palette.begin());
    }
    rowFlags = flags;
    // Runs after a failure too, which is why the three pointers start as null.
    context.rows.end(context.bitmap, &target, &flags, &rows, &work);
    return code;
  }

  Bytes saved() const { return dir.read("picture.file"); }

  // The smallest rectangle that holds all pixels of one colour.
  static std::array<int, 4> extentOf(const BitmapDesc& bitmap, uint32_t color) {
    // Right and bottom are exclusive: a single match at x 3, y 2 gives {3, 2, 4, 3}. With no match
    // the box stays inverted, its left and top at INT32_MAX and the others at 0.
    std::array<int, 4> box{INT32_MAX, INT32_MAX, 0, 0};
    for (int y = 0; y < bitmap.height; ++y) {
      for (int x = 0; x < bitmap.width; ++x) {
        if (imgGetPixelColor(&bitmap, y, x) != color) continue;
        box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
      }
    }
    return box;
  }

  uint32_t filterFlags = SAVE_ROWS_BGR;
  std::string filter;
  // A plain copy of the context. Its pointers serve only to be compared; pixels are read from
  // shown and stamp.
  SaveContext seen{};
  OwnedBitmap shown, stamp;
  uint32_t rowFlags = 0;
  std::array<RGBQUAD, 16> palette{};
};

// Supplies the rows of the bitmap that is the user data.
int32_t WINAPI supplyRow(BitmapDesc*, uint8_t* row, uint32_t y, uint32_t, UserData from) {
  // The user data must point to a bitmap that outlives the save. A whole stored line is copied, so
  // the row buffer must hold at least bytesPerLine of the source.
  const auto& source = *reinterpret_cast<BitmapDesc*>(from);
  std::copy_n(source.data + y * source.bytesPerLine, source.bytesPerLine, row);
  return SUCCESS;
}

TEST_F(Save, EachFormatGetsADepthThatItHas) {
  // Column i of each array below is the depth expected from source depth kFrom[i]. PCX, for
  // example, gets 4 bits from a 2-bit bitmap and 24 from a 16-bit one.
  constexpr int32_t kFrom[] = {1, 2, 8, 16, 32, 48};
  const std::pair<int32_t, std::array<int32_t, 6>> kCases[] = {
      {FMT_PCX, {1, 4, 8, 24, 24, 24}},       {FMT_GIF, {1, 2, 8, 8, 8, 8}},       {FMT_TIF, {1, 2, 8, 16, 32, 48}},
      {FMT_TGA, {8, 8, 8, 16, 32, 24}},       {FMT_CMP, {24, 24, 24, 24, 24, 24}}, {FMT_BMP, {1, 4, 8, 16, 32, 24}},
      {FMT_WMF, {8, 8, 8, 24, 24, 24}},       {FMT_16, {8, 8, 8, 8, 8, 8}},        {FMT_FAX_G4, {1, 1, 1, 1, 1, 1}},
      {FMT_WPG, {1, 4, 8, 8, 8, 8}},          {FMT_RAS, {1, 4, 8, 24, 32, 24}},    {FMT_PSD, {1, 8, 8, 24, 24, 24}},
      {FMT_BMP_84, {4, 4, 8, 8, 8, 8}},       {FMT_IFF, {1, 2, 8, 24, 24, 24}},    {FMT_CLP, {1, 2, 8, 16, 32, 24}},
      {FMT_TIF_85, {24, 24, 24, 24, 32, 48}}, {FMT_XWD_132, {1, 2, 8, 8, 8, 8}},   {FMT_SGI, {8, 8, 8, 24, 32, 24}},
      {FMT_TIF_174, {16, 16, 16, 16, 16, 16}}};
  for (size_t i = 0; i < std::size(kFrom); ++i) {
    TestBitmap bitmap = noiseBitmap(9, 4, kFrom[i]);
    // Kept to show that the conversions work on copies: the caller's pixels must be the same after
    // all the formats.
    const Bytes before = pixelsOf(*bitmap);
    for (const auto& [number, depths] : kCases) {
      SCOPED_TRACE(testing::Message() << "format " << number << " from " << kFrom[i]);
      ASSERT_EQ(fmtSaveBitmap(file, bitmap.get(), number, 0, 0, nullptr), SUCCESS);
      // The unary plus makes a value of the field, so that no reference to a member of the context
      // is bound.
      EXPECT_EQ(std::pair(+seen.bitsPerPixel, shown->bitsPerPixel), std::pair(depths[i], depths[i]));
      EXPECT_EQ(+seen.format, number == FMT_CMP ? FMT_CMP_20 : number);
      EXPECT_EQ(filter == "EPS", number == FMT_16);
    }
    EXPECT_EQ(pixelsOf(*bitmap), before);
  }
}

TEST_F(Save, APerspectiveIsTurnedUnlessTheFormatStoresIt) {
  TestBitmap bitmap = noiseBitmap(9, 4, 24);
  bitmap->viewPerspective = PERSP_RIGHT_TOP;
  OwnedBitmap upright;
  geoConvertPerspective(upright.get(), bitmap.get(), kDesc, PERSP_TOP_LEFT);
  // BMP gets turned pixels, equal to those of an explicit conversion to top left.
  ASSERT_EQ(fmtSaveFileEx(file, bitmap.get(), FMT_BMP, 0, 0, 1, 2, 3, nullptr), SUCCESS);
  EXPECT_EQ(pixelsOf(*shown), pixelsOf(*upright));
  EXPECT_EQ(+seen.furtherWords.values[2], 3u);
  ASSERT_EQ(fmtSaveFileWithWords(file, bitmap.get(), FMT_TIF, 0, 0, 2, nullptr, 1, 2, 3), SUCCESS);
  // For TIF the filter is given the caller's own bitmap, not a turned copy, so the addresses are
  // equal.
  EXPECT_EQ(+seen.bitmap, bitmap.get());
  // The first of the words 1, 2, 3 arrives at index 2 here, whereas fmtSaveFileEx above puts the
  // last one there.
  EXPECT_EQ(+seen.callerWords.values[2], 1u);
  ASSERT_EQ(fmtSaveBitmap(file, bitmap.get(), FMT_MAC, 0, 0, nullptr), SUCCESS);
  // The page size is fixed for this format: a bitmap of 9 by 4 still arrives as 576 by 720.
  EXPECT_EQ(std::pair(shown->width, shown->height), std::pair(576, 720));

  EXPECT_EQ(fmtSaveBitmap(file, bitmap.get(), kNoFormat, 0, 0, nullptr), ERR_UNSUPPORTED_FORMAT);
  bitmap->flags |= BMF_SIGNED;
  EXPECT_EQ(fmtSaveBitmap(file, bitmap.get(), FMT_TIF, 0, 0, nullptr), ERR_SIGNED_DATA);
}

TEST_F(Save, RowsFromACallbackAreConvertedOnTheWay) {
  // Sixteen gray values from 0 to 0xFFF in steps of 0x111. With bit 11 as the highest they span
  // the whole 12-bit range, and pixel 5, 0x555, comes to 0x55 in 8 bits.
  TestBitmap ramp = blankBitmap(16, 1, 16);
  ramp->colorOrder = PIXORDER_GRAY;
  ramp->highBit = 11;
  std::vector<uint64_t> values;
  values.reserve(16);
  for (int x = 0; x < 16; ++x) values.push_back(x * 0x111);
  setValues(*ramp, values);
  const auto saveAs = [&](int32_t number, int32_t bits) {
    const auto from = reinterpret_cast<UserData>(ramp.get());
    // EXPECT and not ASSERT, because a fatal assertion can't return from a lambda that yields a
    // value.
    EXPECT_EQ(fmtSaveFile(file, ramp.get(), number, bits, 0, 0, supplyRow, from, nullptr), SUCCESS);
    return saved();
  };
  const Bytes nibbles = saveAs(FMT_BMP, 4);
  EXPECT_EQ(rowFlags, SAVE_ROWS_BGR | SAVE_ROWS_DITHERED | SAVE_FIXED_PALETTE);
  // Even pixels are in the high nibble, odd ones in the low. The colour is looked up in the
  // palette, so the order of its entries doesn't matter. x / 8 is an integer division: the first
  // eight pixels must be black, with green 0, and the other eight 255.
  for (int x = 0; x < 16; ++x) EXPECT_EQ(palette[nibbles[x / 2] >> (x % 2 ? 0 : 4) & 15].rgbGreen, x / 8 * 255);
  EXPECT_EQ(ramp->ditherContext, nullptr);
  EXPECT_EQ(saveAs(FMT_JPEG_444, 8)[5], 0x55);
  EXPECT_EQ(saveAs(FMT_BMP, 24)[3 * 5], 0x55);
  // The last pixel, 0xFFF, becomes 0xFFFF when stretched to 16 bits. Unstretched, its high byte
  // would be 0x0F.
  EXPECT_EQ(saveAs(FMT_TIF_174, 16).back(), 0xFF) << "a partial range is stretched";
  filterFlags = SAVE_ROWS_KEEP_RANGE;
  EXPECT_EQ(saveAs(FMT_TIF_174, 16), pixelsOf(*ramp));
}

TEST_F(Save, AFaxPageHoldsThePictureAtItsTrueSize) {
  for (const uint32_t perspective : {PERSP_TOP_LEFT, PERSP_BOTTOM_LEFT}) {
    TestBitmap black = blankBitmap(100, 100, 24);
    black->viewPerspective = perspective;
    ASSERT_EQ(fmtSaveBitmap(file, black.get(), FMT_WFX, 0, 0, nullptr), SUCCESS);
    EXPECT_EQ(std::tuple(shown->width, shown->height, shown->xResolution), std::tuple(1728, 256, 204));
    // The picture is centred across the page, (1728 - 136) / 2 = 796, and lies at one end of it.
    // From the bottom left the stored rows run the other way, so it begins at 256 - 130 = 126.
    const int top = perspective == PERSP_TOP_LEFT ? 0 : 126;
    EXPECT_THAT(extentOf(*shown, 0), ElementsAre(796, top, 796 + 136, top + 130));
  }
}

TEST_F(Save, AStampIsFittedIntoItsBox) {
  TestBitmap white = blankBitmap(300, 400, 24);
  geoFillBitmap(white.get(), 0xFFFFFF);
  const auto saveWith = [&](int32_t number, int32_t side, int32_t bits) {
    const SaveOptions options{.flags = SAVEOPT_STAMP, .stampWidth = side, .stampHeight = side, .stampBits = bits};
    return fmtSaveBitmap(file, white.get(), number, 0, 0, &options);
  };
  for (const int32_t bits : {8, 24}) {
    ASSERT_EQ(saveWith(FMT_JPEG_444, 100, bits), SUCCESS);
    EXPECT_EQ(std::tuple(stamp->width, stamp->height, stamp->bitsPerPixel), std::tuple(100, 100, bits));
    // 300 by 400 shrinks to 75 by 100 in a box of 100. The 25 columns left over are split, 12
    // before and 13 after, and are not white.
    EXPECT_THAT(extentOf(*stamp, 0xFFFFFF), ElementsAre(12, 0, 87, 100));
  }
  ASSERT_EQ(saveWith(FMT_JPEG_422_98, 0, 0), SUCCESS);
  // With no size given the picture comes out 90 wide and 120 high, with 35 columns before it,
  // which fits a centred place in a box of 160 by 120.
  EXPECT_THAT(extentOf(*stamp, 0xFFFFFF), ElementsAre(35, 0, 125, 120));
  EXPECT_EQ(saveWith(FMT_JPEG_444, 100, 16), ERR_INVALID_STAMP);
  EXPECT_EQ(saveWith(FMT_JPEG_444, 200, 24), ERR_INVALID_STAMP);
  EXPECT_EQ(saveWith(FMT_FLC, 10, 24), ERR_INVALID_STAMP);
  // A format may also pass over the stamp: this save succeeds and the filter is shown none,
  // whereas FLC above refuses the same options.
  EXPECT_EQ(saveWith(FMT_BMP, 10, 24), SUCCESS);
  EXPECT_FALSE(isAllocated(stamp.get()));
}

TEST_F(Save, AListNumbersItsPages) {
  BitmapList list = nullptr;
  imgCreateBitmapList(&list);
  EXPECT_EQ(fmtSaveBitmapList(file, list, FMT_TIF, 0, 0, nullptr), ERR_NOT_ALLOCATED);
  for (int i = 0; i < 3; ++i) {
    // release ends the test's ownership of the pixels and page goes out of scope on each turn, so
    // after the insertion only the list leads to them.
    const BitmapDesc page = noiseBitmap(4, 4, 8).release();
    imgInsertBitmapListItem(list, LIST_END, &page);
  }
  std::vector<int32_t> numbers;
  // Replaces the fixture's handler, so nothing is written here; only the page numbers are noted.
  on<&FilterRecord::fltSave, SaveContext>([&](SaveContext& context) {
    if (!context.saveState->data) context.saveState->data = imgGlobalAlloc(8);
    numbers.push_back(+context.options.page);
    return SUCCESS;
  });
  for (const SaveOptions& options : {SaveOptions{.flags = SAVEOPT_REPLACE_PAGE, .page = 1}, SaveOptions{.page = 1}}) {
    EXPECT_EQ(fmtSaveBitmapList(file, list, FMT_TIF, 0, 0, &options), SUCCESS);
  }
  // The first three numbers come from the save that replaces pages and counts up from 1. Without
  // that flag the number goes to 2 after the first page and stays there.
  EXPECT_THAT(numbers, ElementsAre(1, 2, 3, 1, 2, 2));
  imgDestroyBitmapList(list);
}

TEST_F(Save, IntoAFileTakesThatFilesDepth) {
  const TestBitmap existing = blankBitmap(4, 4, 24);
  TestBitmap bitmap = noiseBitmap(4, 4, 8);
  serve(*existing);
  EXPECT_EQ(fmtSaveIntoFile(file, bitmap.get(), 5, 6, nullptr, 0, nullptr), ERR_UNSUPPORTED_FORMAT);
  // The file's format, as fltInfo reports it, decides which filter saves, even though the file was
  // recognised by the one for BMP. The depth of 24 comes from the existing picture, not from the
  // 8-bit bitmap.
  format = FMT_FPX_82;
  ASSERT_EQ(fmtSaveIntoFile(file, bitmap.get(), 5, 6, nullptr, 0, nullptr), SUCCESS);
  EXPECT_EQ(std::tuple(filter, shown->bitsPerPixel, +seen.mode, +seen.modeWords[1]),
            std::tuple("FPX", 24, uint32_t{SAVE_MODE_INTO_FILE}, 6u));
}

TEST_F(Save, AStreamedSaveKeepsItsContext) {
  std::string calls;
  const auto note = [&](SaveDataContext& context) {
    // The counter lives in the context, so it rises only if all three calls get the same one.
    // Start gives 1 + 0, data 2 + 10, and stop 3 + 10, as the size of the last data is still
    // there.
    calls += running() + std::to_string(++context.filterWords[0] + context.size) + " ";
    return SUCCESS;
  };
  on<&FilterRecord::fltStartSaveData, SaveDataContext>(note);
  on<&FilterRecord::fltSaveData, SaveDataContext>(note);
  on<&FilterRecord::fltStopSaveData, SaveDataContext>(note);
  SaveDataContext* run = nullptr;
  EXPECT_EQ(fmtStartSaveData(&run, file, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr), ERR_UNSUPPORTED_FORMAT);
  ASSERT_EQ(fmtStartSaveData(&run, file, 50005, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr), SUCCESS);
  EXPECT_EQ(fmtSaveData(run, "0123456789", 10), SUCCESS);
  EXPECT_EQ(fmtStopSaveData(run), SUCCESS);
  EXPECT_EQ(calls, "GIF1 GIF12 GIF13 ");
}

TEST_F(Save, MemoryGetsWhatAFileWould) {
  TestBitmap bitmap = noiseBitmap(200, 60, 24);
  ASSERT_EQ(fmtSaveBitmap(file, bitmap.get(), FMT_BMP, 0, 0, nullptr), SUCCESS);
  ASSERT_EQ(saved(), pixelsOf(*bitmap));

  HGLOBAL block = nullptr;
  // Starts at 1 so that the failing call has to set it to 0 itself.
  uint32_t size = 1;
  EXPECT_EQ(fmtSaveToGlobal(&block, bitmap.get(), kNoFormat, 0, 0, &size, nullptr), ERR_UNSUPPORTED_FORMAT);
  EXPECT_TRUE(!block && size == 0);
  ASSERT_EQ(fmtSaveToGlobal(&block, bitmap.get(), FMT_BMP, 0, 0, &size, nullptr), SUCCESS);
  const platform::MovableBlock owner(block);
  const auto* data = static_cast<uint8_t*>(platform::lockMovable(block));
  EXPECT_EQ(Bytes(data, data + size), saved());

  // Far too small for 60 lines of 600 bytes, so the save fails without a callback and has to grow
  // the buffer with one.
  Bytes buffer(100);
  EXPECT_EQ(fmtSaveToBuffer(buffer.data(), 100, &size, bitmap.get(), FMT_BMP, 0, 0, nullptr, 0, nullptr),
            ERR_BUFFER_FULL);
  const GrowCallback grow = [](uint32_t needed, void** base, uint32_t* capacity, UserData user) WINAPI {
    auto& bytes = *reinterpret_cast<Bytes*>(user);
    // Resizing can move the bytes, so the new base is handed back with the capacity. The size is
    // exactly what was asked for, as the comparison with the file below covers the length too.
    bytes.resize(*capacity = needed);
    *base = bytes.data();
    return SUCCESS;
  };
  const auto user = reinterpret_cast<UserData>(&buffer);
  ASSERT_EQ(
      fmtSaveFileToBuffer(buffer.data(), 100, &size, bitmap.get(), FMT_BMP, 0, 0, 2, nullptr, grow, user, nullptr),
      SUCCESS);
  EXPECT_EQ(buffer, saved());

  // The fixture sees to it that the thread has its callbacks back.
  MemoryFile memory;
  HGLOBAL empty = nullptr;
  fmtOpenGlobalMemoryFile(&memory, &empty);
  fmtCloseMemoryFile(&memory, &empty, nullptr, SUCCESS);
}

TEST_F(Save, AFailedAllocationIsReported) {
  TestBitmap bitmap = noiseBitmap(20, 10, 24);
  // A turned picture and a stamp together make the save go through more steps that allocate.
  bitmap->viewPerspective = PERSP_RIGHT_TOP;
  const SaveOptions options{.flags = SAVEOPT_STAMP, .stampWidth = 8, .stampHeight = 8, .stampBits = 8};
  const auto run = [&] { return fmtSaveBitmap(file, bitmap.get(), FMT_JPEG_444, 0, 0, &options); };
  ASSERT_EQ(run(), SUCCESS);
  const Bytes expected = saved();
  // A failed allocation may be reported or survived, but a save that claims success must have
  // written the same bytes as the undisturbed run.
  failEachInTurn(Fault::allocation, run, [&](int32_t code) { EXPECT_TRUE(code < 0 || saved() == expected) << code; });
}

}  // namespace
}  // namespace vexo::test
