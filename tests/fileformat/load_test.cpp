/*
 * Checks that loading a picture through a test filter gives the same pixels as whole-bitmap
 * operations on that picture. A test serves a picture, chooses how the filter delivers its rows
 * and loads it, mostly through the Load fixture; shownPart and convertedValues then derive the
 * expected values by perspective change, crop and conversion. The fixture's callback, options and
 * delivery settings stay in force from one load to the next within a test, so the order of
 * assignments matters. Some tests replace a filter entry with a lambda to see what reaches the
 * filter, or to make it misbehave. The last ones compare resized loads with a streaming resize.
 */
#include "color/bitmaps/bit_depth.h"
#include "fileformat/load/resized.h"
#include "fileformat/test_filter.h"
#include "geometry/region/bitmap_region.h"
#include "geometry/resize/streaming.h"
#include "geometry/transform/crop.h"
#include "geometry/transform/perspective_change.h"
#include "geometry/transform/resize.h"
#include "kernel/base/memory.h"
#include "kernel/palette/dither.h"
#include "kernel/palette/wide_rgb.h"
#include "kernel/pixels/pixel.h"
#include "kernel/storage/lock.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;

// Left, top, right and bottom, the last two exclusive: 10 - 3 = 7 columns by 7 - 2 = 5 rows. The
// sides all differ, so a mix-up of two of them changes the result.
constexpr RECT kPart{3, 2, 10, 7};

// Fixture for loads that may be watched row by row. It passes itself as the callback's user data,
// so the static callback can reach the members of the running test.
struct Load : WithTestFilter {
  // Emptying the target first keeps the result of an earlier load from passing for that of this
  // one. A null part takes the entry point for whole files; otherwise the rectangle's edges become
  // the offset and size that the other entry point expects, so kPart goes in as 3, 2, 7, 5.
  int32_t loadPart(OwnedBitmap& target, const RECT* part, int32_t bits, uint32_t order, uint32_t flags = 0) {
    target = {};
    flags |= kAllocateAndStore;
    if (!part) return fmtLoadFile(file, target.get(), kDesc, bits, order, flags, callback, data(), &options, nullptr);
    return fmtLoadFileRect(file, target.get(), kDesc, part->left, part->top, part->right - part->left,
                           part->bottom - part->top, bits, order, flags, callback, data(), &options, nullptr);
  }

  UserData data() { return reinterpret_cast<UserData>(this); }

  // Records the flags of every call and fails at the row that the test chose. The default of -1
  // for stopsAtRow matches no real row, so by default nothing is stopped.
  static int32_t WINAPI watch(FileInfo*, BitmapDesc*, uint8_t*, uint32_t flags, int32_t row, int32_t, UserData self) {
    auto& test = *reinterpret_cast<Load*>(self);
    test.seenFlags.push_back(flags);
    return row == test.stopsAtRow ? kFilterFailure : SUCCESS;
  }

  // Returns the number of pages in the list and hands the load's own result out through code. The
  // count starts at 0, so a list call that writes nothing reads as no pages.
  int32_t listCount(int32_t& code) {
    BitmapList list = nullptr;
    uint32_t count = 0;
    code = fmtLoadFileToList(file, &list, 0, LOADORDER_BGR_OR_GRAY, nullptr, nullptr);
    imgGetBitmapListCount(list, &count);
    imgDestroyBitmapList(list);
    return count;
  }

  LoadOptions options;
  RowCallback callback = nullptr;
  std::vector<uint32_t> seenFlags;
  int32_t stopsAtRow = -1;
};

// The same picture by way of whole-bitmap operations: top-left, cropped, and converted.
OwnedBitmap shownPart(BitmapDesc& picture, const RECT* part) {
  OwnedBitmap shown;
  // The perspective has to change before the crop, because the part's coordinates refer to the
  // picture as it is shown and not to the order in which its rows are stored.
  EXPECT_EQ(geoConvertPerspective(shown.get(), &picture, kDesc, PERSP_TOP_LEFT), SUCCESS);
  if (part) geoCropBitmap(shown.get(), part->left, part->top, part->right - part->left, part->bottom - part->top);
  return shown;
}

// Expected pixel values after a conversion, found along one of four paths: indices stay as they
// are, deep gray is shifted, a low depth is dithered, and a higher one goes through the general
// depth change. The bitmap comes by value because the last path converts it in place.
std::vector<uint64_t> convertedValues(OwnedBitmap bitmap, int32_t bits, uint32_t order, bool fixedPalette) {
  // Going from 4 to 8 bits keeps each index, as the larger depth has room for it. Going from 8 to
  // 4 does not, nor does any conversion to a fixed palette.
  const bool keepsIndices = bits <= 8 && bits >= bitmap->bitsPerPixel && !fixedPalette;
  std::vector<uint64_t> values = valuesOf(*bitmap);
  if (keepsIndices) return values;
  if (bits == 8 && isDeepGray(*bitmap) && !fixedPalette) {
    // Deep gray keeps its top eight bits: a 12-bit value of 0xABC is shifted by 4 and becomes
    // 0xAB, while a 16-bit one is shifted by 8.
    for (uint64_t& value : values) value >>= bitmap->bitsPerPixel - 8;
    return values;
  }
  TestBitmap result = blankBitmap(bitmap->width, bitmap->height, bits);
  if (bits <= 8) {
    // Dithering is a session on the source bitmap: start it, feed the rows from first to last,
    // then stop it. The number of colours follows from the depth, so 3 bits give 1 << 3 = 8.
    imgStartDitheringForColors(bitmap.get(), nullptr, 1 << bits);
    for (int32_t y = 0; y < bitmap->height; ++y) {
      imgDitherRow(bitmap.get(), bitmap->data + y * bitmap->bytesPerLine, result->data + y * result->bytesPerLine);
    }
    imgStopDithering(bitmap.get());
    return valuesOf(*result);
  }
  // The colour order counts only on this path; the paths for 8 bits and fewer return before it is
  // looked at.
  const uint32_t flags = order == PIXORDER_BGR ? DEPTH_BGR : 0;
  EXPECT_EQ(clrChangeBitDepth(bitmap.get(), bitmap.get(), kDesc, bits, flags, nullptr, nullptr, 0, nullptr, 0),
            SUCCESS);
  return valuesOf(*bitmap);
}

// Runs 7 source depths by 7 target depths, each in two variants and both whole and cropped: 196
// loads.
TEST_F(Load, EveryDepthAndOrderEqualsACropAndAConversion) {
  for (const int32_t from : {1, 4, 8, 12, 16, 24, 48}) {
    TestBitmap picture = noiseBitmap(37, 9, from);
    // A 16-bit picture could hold colour or gray; the order set here makes it gray, which leads
    // convertedValues to its shift when the target has 8 bits.
    if (from == 16) picture->colorOrder = PIXORDER_GRAY;
    serve(*picture);
    for (const int32_t bits : {1, 3, 4, 8, 24, 32, 48}) {
      for (const bool variant : {false, true}) {
        for (const RECT* part : {static_cast<const RECT*>(nullptr), &kPart}) {
          SCOPED_TRACE(testing::Message() << from << " to " << bits << " variant " << variant << " part " << !!part);
          const uint32_t order = variant ? PIXORDER_RGB : PIXORDER_BGR;
          // The variant changes three things together: RGB order, the fixed palette and batches of
          // four. Neither the 9 rows of the picture nor the 5 of the part divide by four, so a
          // batch is left incomplete.
          delivery.batch = variant ? 4 : 1;
          OwnedBitmap loaded;
          ASSERT_EQ(loadPart(loaded, part, bits, order, variant ? LOADFILE_FIXED_PALETTE : 0), SUCCESS);
          ASSERT_EQ(valuesOf(*loaded), convertedValues(shownPart(*picture, part), bits, order, variant));
        }
      }
    }
  }
}

TEST_F(Load, APartFromMemoryEqualsTheSamePartFromAFile) {
  TestBitmap picture = noiseBitmap(13, 9, 24);
  serve(*picture);
  // The size passed with these bytes is 8, which leaves out the terminating zero of the literal.
  // The pixels come from the served picture and not from here.
  const char kBytes[] = "BM......";
  OwnedBitmap loaded;
  FileInfo info;
  // The numbers are kPart written as offset and size, so the result can be compared with the crop
  // of kPart below.
  ASSERT_EQ(fmtLoadMemoryRect(kBytes, loaded.get(), kDesc, 3, 2, 7, 5, 0, PIXORDER_BGR, kAllocateAndStore, nullptr, 0,
                              8, nullptr, &info),
            SUCCESS);
  EXPECT_EQ(info.format, FMT_BMP);
  EXPECT_STREQ(info.name, "DUMMY");
  EXPECT_EQ(valuesOf(*loaded), valuesOf(*shownPart(*picture, &kPart)));
  loaded = {};

  // One argument is wrong in each row: no data, a size of zero, no target bitmap.
  const std::tuple<const void*, BitmapDesc*, uint32_t> kRefused[] = {
      {nullptr, loaded.get(), 8}, {kBytes, loaded.get(), 0}, {kBytes, nullptr, 8}};
  for (const auto& [data, bitmap, size] : kRefused) {
    EXPECT_EQ(fmtLoadMemoryRect(data, bitmap, kDesc, 3, 2, 7, 5, 0, PIXORDER_BGR, kAllocateAndStore, nullptr, 0, size,
                                nullptr, nullptr),
              ERR_INVALID_PARAMETER);
  }
  // Emptied so that the check below sees just the filters tried by the next call.
  trials.clear();
  // Column 3 plus a width of 11 ends at 14, one past the picture's 13 columns. The single entry in
  // trials shows that a part outside the image ends the search instead of sending the loader on to
  // another filter.
  EXPECT_EQ(fmtLoadMemoryRect(kBytes, loaded.get(), kDesc, 3, 2, 11, 5, 0, PIXORDER_BGR, kAllocateAndStore, nullptr, 0,
                              8, nullptr, nullptr),
            ERR_OUTSIDE_IMAGE);
  EXPECT_EQ(trials, "BMP ");
}

// Loads the same pictures in all eight perspectives and six ways of delivery, with and without the
// option to keep the perspective, and compares what is shown rather than how it is stored.
TEST_F(Load, EveryPerspectiveAndWayOfDeliveryShowsTheSamePicture) {
  const Delivery kWays[] = {{},
                            {.batch = 100},
                            {.bottomUp = true},
                            {.batch = 3, .crops = ROWS_CROPPED},
                            {.batch = 2, .crops = ROWS_COLUMNS_CROPPED},
                            {.batch = 2, .crops = ROWS_CROPPED | ROWS_COLUMNS_CROPPED}};
  for (const auto& [bits, runs] : {std::pair{1, true}, {1, false}, {12, false}, {24, false}}) {
    TestBitmap picture = noiseBitmap(13, 11, bits);
    serve(*picture);
    // One counter runs through all combinations: step % 8 picks the perspective, step / 8 % 2 the
    // keep option, step / 16 the way of delivery. Step 27, for example, means perspective 4, kept,
    // with batches of 100. There are 8 * 2 * 6 = 96 steps.
    for (uint32_t step = 0; step < 8 * 2 * std::size(kWays); ++step) {
      picture->viewPerspective = step % 8 + 1;
      options.flags = step / 8 % 2 ? LOADOPT_KEEP_PERSPECTIVE : 0;
      delivery = kWays[step / 16];
      // Set after the assignment above, which replaces the whole record and would clear it again.
      delivery.runs = runs;
      // The whole picture is loaded just for the first 16 steps, those with the plain delivery;
      // the other ways are tested with a part.
      const RECT* part = step < 16 ? nullptr : &kPart;
      SCOPED_TRACE(testing::Message() << bits << " bits, runs " << runs << ", step " << step);
      OwnedBitmap loaded;
      // Runs are asked for on every load, yet the result is expected to be compressed only when
      // the filter delivers runs, as the check of BMF_COMPRESSED below shows.
      ASSERT_EQ(loadPart(loaded, part, 0, LOADORDER_BGR_OR_GRAY, LOADFILE_RUNS), SUCCESS);
      // Without the option a picture is turned to top-left, except one that is bottom-left
      // already, which stays as it is.
      const bool kept = options.flags != 0 || picture->viewPerspective == PERSP_BOTTOM_LEFT;
      ASSERT_EQ(loaded->viewPerspective, kept ? picture->viewPerspective : uint32_t{PERSP_TOP_LEFT});
      ASSERT_EQ((loaded->flags & BMF_COMPRESSED) != 0, runs);
      // The loaded bitmap holds nothing but the part, so it is turned without a crop, while the
      // original is turned and cropped.
      ASSERT_EQ(valuesOf(*shownPart(*loaded, nullptr)), valuesOf(*shownPart(*picture, part)));
    }
  }
}

TEST_F(Load, DeepGrayKeepsItsRangeAndLutAndReducesToARamp) {
  TestBitmap ramp = blankBitmap(16, 8, 16);
  ramp->colorOrder = PIXORDER_GRAY;
  // The highest bit in use is bit 3, so the 16-bit pixels carry values from 0 to 15. Each row of
  // 16 columns counts through them once.
  ramp->highBit = 3;
  std::vector<uint64_t> values(16 * 8);
  for (size_t i = 0; i < values.size(); ++i) values[i] = i % 16;
  setValues(*ramp, values);
  serve(*ramp);
  OwnedBitmap loaded;
  ASSERT_EQ(loadPart(loaded, nullptr, 4, PIXORDER_BGR), SUCCESS);
  // Row 0 holds the values 0 to 15 from left to right, so the column number is also the source
  // value: those below 8 must come out black, the others white.
  for (int x = 0; x < 16; ++x) EXPECT_EQ(imgGetPixelColor(loaded.get(), 0, x), x < 8 ? 0 : 0xFFFFFFu);
  ASSERT_EQ(loadPart(loaded, nullptr, 2, PIXORDER_BGR), SUCCESS);
  // From four significant bits to two, each value loses its lower two bits: 13 becomes 3, and 0 to
  // 3 become 0.
  for (uint64_t& value : values) value /= 4;
  EXPECT_EQ(valuesOf(*loaded), values);

  ramp->lut = static_cast<RGBQUAD*>(imgGlobalAllocLocked(16 * sizeof(RGBQUAD), TRUE));
  // The part starts at column 3, where the ramp's value is 3. The first loaded pixel therefore
  // looks up this entry, and its red of 200 must come back, which shows that the table was carried
  // over with the pixels.
  ramp->lut[3].rgbRed = 200;
  ramp->lutEntries = 16;
  ramp->flags |= BMF_LUT;
  ASSERT_EQ(loadPart(loaded, &kPart, 0, LOADORDER_RGB_OR_GRAY), SUCCESS);
  EXPECT_EQ(loaded->highBit, 3);
  EXPECT_EQ(imgGetPixelColor(loaded.get(), 0, 0), 200u);
}

TEST_F(Load, RefusesWhatDoesNotFit) {
  const TestBitmap picture = noiseBitmap(10, 8, 8);
  serve(*picture);
  OwnedBitmap loaded;
  // The picture is 10 by 8. The first two parts are one column too wide and one row too high, the
  // next two start before the edge, and the last two have a negative size: 4 - 5 = -1 and 2 - 7 =
  // -5.
  for (const RECT part : {RECT{0, 0, 11, 8}, {0, 0, 10, 9}, {-1, 0, 4, 4}, {0, -1, 4, 4}, {5, 0, 4, 4}, {0, 7, 4, 2}}) {
    EXPECT_EQ(loadPart(loaded, &part, 0, PIXORDER_BGR), ERR_OUTSIDE_IMAGE) << part.left << "," << part.top;
  }
  // The order and the depth have to agree: gray order is refused for 8 bits, and 12 bits are
  // refused in BGR order.
  EXPECT_EQ(loadPart(loaded, nullptr, 8, PIXORDER_GRAY), ERR_INVALID_PARAMETER);
  EXPECT_EQ(loadPart(loaded, nullptr, 12, PIXORDER_BGR), ERR_INVALID_PARAMETER);

  TestBitmap prepared = blankBitmap(10, 8, 8);
  const auto into = [&](BitmapDesc* target, int32_t bits, uint32_t flags) {
    return fmtLoadFile(file, target, kDesc, bits, PIXORDER_BGR, flags, nullptr, 0, nullptr, nullptr);
  };
  // A prepared bitmap has to have the depth that the load asks for. This one has 8 bits per pixel,
  // so 24 is refused and 8 accepted.
  EXPECT_EQ(into(prepared.get(), 24, LOADFILE_PREPARED | LOADFILE_STORE), ERR_INVALID_PARAMETER);
  EXPECT_EQ(into(prepared.get(), 8, LOADFILE_PREPARED | LOADFILE_STORE), SUCCESS);
  EXPECT_EQ(pixelsOf(*prepared), pixelsOf(*picture));
  EXPECT_LT(into(loaded.get(), 8, LOADFILE_STORE), 0) << "there is nowhere to store the rows";

  // Delivers one row numbered 8, although the picture's rows are 0 to 7. The row must be refused,
  // and the bitmap that was allocated before it must be freed.
  on<&FilterRecord::fltLoad, LoadContext>([](LoadContext& context) {
    uint8_t row[12] = {};
    return context.rowCallback(context.info, context.bitmap, row, 0, 8, 1, context.rowUserData);
  });
  EXPECT_EQ(into(loaded.get(), 8, kAllocateAndStore), ERR_OUTSIDE_IMAGE);
  EXPECT_FALSE(isAllocated(loaded.get()));
}

TEST_F(Load, TheCallerSeesEachRowOnceAndCanStop) {
  const TestBitmap picture = noiseBitmap(12, 9, 1);
  serve(*picture);
  callback = watch;
  // The filter hands over runs in batches of three, but the caller must still see nine calls, one
  // for each row, with the first and the last marked.
  delivery = {.batch = 3, .runs = true};
  OwnedBitmap loaded;
  ASSERT_EQ(loadPart(loaded, nullptr, 0, PIXORDER_BGR), SUCCESS);
  constexpr uint32_t kOnePass = ROWS_FIRST_PASS | ROWS_LAST_PASS;
  constexpr uint32_t kFirst = kOnePass | ROWS_FIRST;
  constexpr uint32_t kLast = kOnePass | ROWS_LAST;
  EXPECT_THAT(seenFlags,
              ElementsAre(kFirst, kOnePass, kOnePass, kOnePass, kOnePass, kOnePass, kOnePass, kOnePass, kLast));
  EXPECT_EQ(pixelsOf(*loaded), pixelsOf(*picture));

  seenFlags.clear();
  serve(*picture);
  delivery = {};
  ASSERT_EQ(loadPart(loaded, &kPart, 0, PIXORDER_BGR), SUCCESS);
  // Five calls for the five rows of the part: the first and last flags belong to the part's own
  // rows, not to those of the picture.
  EXPECT_THAT(seenFlags, ElementsAre(kFirst, kOnePass, kOnePass, kOnePass, kLast));
  // Seven rows reach the loader, two above the part and the five in it. The last two of the nine
  // are not delivered, as nothing below the part is needed.
  EXPECT_EQ(rowsDelivered, kPart.bottom);

  // The callback is still set, so its failure at row 2 must become the result of the load and
  // leave no bitmap behind.
  stopsAtRow = 2;
  EXPECT_EQ(loadPart(loaded, nullptr, 24, PIXORDER_BGR), kFilterFailure);
  EXPECT_FALSE(isAllocated(loaded.get()));

  // A call without rows reaches the caller as it is, and its answer the filter.
  std::vector<int32_t> answers;
  on<&FilterRecord::fltLoad, LoadContext>([&](LoadContext& context) {
    answers.push_back(context.rowCallback(context.info, context.bitmap, nullptr, ROWS_FIRST_PASS | ROWS_AS_RUNS, 7, 0,
                                          context.rowUserData));
    return SUCCESS;
  });
  // The filter's call carries row number 7. With a stop at 7 the callback answers with a failure,
  // with a stop at 2 it succeeds, and the filter must get both answers unchanged; without a
  // callback the answer is SUCCESS.
  for (const int32_t stop : {7, 2}) {
    seenFlags.clear();
    stopsAtRow = stop;
    loadPart(loaded, nullptr, 0, PIXORDER_BGR);
    EXPECT_THAT(seenFlags, ElementsAre(ROWS_FIRST_PASS | ROWS_AS_RUNS));
  }
  callback = nullptr;
  loadPart(loaded, nullptr, 0, PIXORDER_BGR);
  EXPECT_THAT(answers, ElementsAre(kFilterFailure, SUCCESS, SUCCESS));
}

// The picture has 4 rows, so three pages make 12. Ending after 9 rows leaves page 3 with one row,
// and that page must not appear in the list. The load counts as a success once at least one page
// is complete.
TEST_F(Load, AListKeepsThePagesBeforeAFailure) {
  const TestBitmap picture = noiseBitmap(5, 4, 8);
  pages = 3;
  // The filter fails: never, within page 3, just after the last row of page 2, and at once.
  for (const auto& [rows, count] : {std::pair{INT32_MAX, 3}, {9, 2}, {8, 2}, {0, 0}}) {
    serve(*picture);
    delivery.endsAfter = rows;
    int32_t code = 0;
    EXPECT_EQ(listCount(code), count);
    EXPECT_EQ(code, count > 0 ? SUCCESS : kFilterFailure);
  }
}

TEST_F(Load, TheFilterGetsTheCallersWordsAndPostScriptTriesTwoFilters) {
  const TestBitmap picture = noiseBitmap(5, 4, 8);
  serve(*picture);
  format = FMT_16;
  std::string calls;
  on<&FilterRecord::fltLoad, LoadContext>([&](LoadContext& context) {
    // The caller's words arrive in one of two forms: a record with an extra word, or a plain list.
    // From the list the third word is noted, here the 3 passed last to fmtLoadFileEx.
    const LoadCallerWords words = context.callerWords;
    calls += running() + std::to_string(words.record ? words.record[0] + words.extra : words.words[2]) + " ";
    // The failure of the first filter is what sends the loader on to the second, so each load
    // leaves two entries in calls.
    return running() == "EPS" ? SUCCESS : kFilterFailure;
  });
  OwnedBitmap first, second;
  EXPECT_EQ(fmtLoadFileEx(file, first.get(), kDesc, 0, PIXORDER_BGR, 0, nullptr, 0, nullptr, nullptr, 1, 2, 3),
            SUCCESS);
  EXPECT_EQ(fmtLoadFileWithRecord(file, second.get(), kDesc, 0, PIXORDER_BGR, 100, nullptr, nullptr), SUCCESS);
  // The filter adds the extra word, 100, to the first of the empty record that stands for a missing one: its size, 22.
  EXPECT_EQ(calls, "PDF3 EPS3 PDF122 EPS122 ");
}

TEST_F(Load, TheFilterSeesWhereTheFileCameFromOnEveryPage) {
  const TestBitmap picture = noiseBitmap(5, 4, 8);
  serve(*picture);
  pages = 2;
  constexpr uint32_t kSourceFlags = INFOCTX_MEMORY_FILE | INFOCTX_SOURCE_A | INFOCTX_SOURCE_B | INFOCTX_SOURCE_FILE;
  std::vector<uint32_t> seen;
  // Stands in for the filter's info entry, so it has to fill in the picture's measures itself. A
  // request for a page beyond the last, such as 3 of 2, is answered with page 2, and the number in
  // the answer shows that there is no such page.
  on<&FilterRecord::fltInfo, InfoFilterContext>([&](InfoFilterContext& context) {
    FileInfo& found = *context.info;
    found.format = FMT_BMP;
    found.width = picture->width;
    found.height = picture->height;
    found.bitsPerPixel = picture->bitsPerPixel;
    found.page = std::clamp(context.options.page, 1, pages);
    // Other context flags are masked out, so the comparison concerns the source alone.
    seen.push_back(context.context->flags & kSourceFlags);
    return SUCCESS;
  });
  // The kind of source in the load flags, and the context flag that a filter sees for it.
  const std::pair<uint32_t, uint32_t> kKinds[] = {{0, INFOCTX_SOURCE_FILE},
                                                  {LOADFILE_SOURCE_A, INFOCTX_SOURCE_A},
                                                  {LOADFILE_SOURCE_MEMORY, INFOCTX_MEMORY_FILE},
                                                  {LOADFILE_SOURCE_B, INFOCTX_SOURCE_B}};
  // With all pages the callback takes over each page with its last row.
  static std::vector<OwnedBitmap> taken;
  const RowCallback takeOver = [](FileInfo*, BitmapDesc* page, uint8_t*, uint32_t flags, int32_t, int32_t, UserData)
                                   WINAPI {
                                     // Both flags are needed: a picture sent in several passes
                                     // would have a last row in each of them.
                                     if ((flags & ROWS_LAST_PASS) && (flags & ROWS_LAST)) {
                                       imgUnlockBitmap(page);
                                       taken.emplace_back();
                                       *taken.back() = *page;
                                     }
                                     return SUCCESS;
                                   };
  for (const auto& [kind, flag] : kKinds) {
    for (const bool allPages : {false, true}) {
      SCOPED_TRACE(testing::Message() << kind << (allPages ? " all pages" : ""));
      seen.clear();
      // A plain descriptor and not an OwnedBitmap, which would free the last page a second time.
      BitmapDesc loaded;  // its last page is among those taken
      EXPECT_EQ(
          fmtLoadFile(file, &loaded, kDesc, 0, PIXORDER_BGR,
                      kAllocateAndStore | kind | (allPages ? LOADFILE_ALL_PAGES : 0), takeOver, 0, nullptr, nullptr),
          SUCCESS);
      // For two pages the filter is asked three times, and the flag has to be the same each time,
      // not just on the first page.
      EXPECT_EQ(seen, std::vector<uint32_t>(allPages ? 3 : 1, flag));
      EXPECT_EQ(taken.size(), allPages ? 2u : 1u);
      taken.clear();
    }
  }
}

TEST_F(Load, AFailedAllocationLeavesNothing) {
  TestBitmap picture = noiseBitmap(13, 11, 8);
  picture->viewPerspective = PERSP_RIGHT_TOP;
  serve(*picture);
  // Worked out before allocations begin to fail, so the expected values do not depend on the
  // faults.
  const auto expected = convertedValues(shownPart(*picture, &kPart), 4, PIXORDER_BGR, false);
  OwnedBitmap loaded;
  loadPart(loaded, &kPart, 4, PIXORDER_BGR);
  // Room for 4096 characters in advance, so that noting a filter's name does not itself need
  // memory while allocations are made to fail.
  trials.reserve(1 << 12);
  // Each failed allocation may end in one of two ways: the load succeeds with the right values, or
  // it reports an error and leaves no bitmap.
  failEachInTurn(
      Fault::allocation, [&] { return loadPart(loaded, &kPart, 4, PIXORDER_BGR); },
      [&](int32_t code) { EXPECT_TRUE(code == SUCCESS ? valuesOf(*loaded) == expected : !isAllocated(loaded.get())); });
}

TEST_F(Load, ResizedEqualsALoadAndAStreamingResize) {
  TestBitmap picture = noiseBitmap(40, 30, 24);
  // The region covers the left half and the top fifth of the picture, so after scaling the first
  // shown row is inside it and the middle row is not.
  const RECT region{0, 0, 20, 6};
  rgnSetRectRegion(picture.get(), nullptr, &region, RGNMODE_SET);
  serve(*picture);
  for (const Delivery way : {Delivery{}, {.batch = 7}, {.bottomUp = true}}) {
    for (const int32_t width : {20, 60}) {
      delivery = way;
      OwnedBitmap source, resized, wide;
      // The expected resize reads its source in the order in which the filter delivers the rows,
      // hence bottom-left for a bottom-up delivery.
      ASSERT_EQ(
          geoConvertPerspective(source.get(), picture.get(), kDesc, way.bottomUp ? PERSP_BOTTOM_LEFT : PERSP_TOP_LEFT),
          SUCCESS);
      // The height passed to the loads is 0, so it follows from the picture's 40 to 30: width 20
      // gives 15 rows and width 60 gives 45.
      TestBitmap expected = blankBitmap(width, width * 3 / 4, 24);
      ResizeContext* resize = nullptr;
      geoStartResize(source.get(), width, 0, 24, nullptr, 0, RESIZE_OUT_BGR | RESIZE_CUBIC, nullptr, 0, &resize);
      for (int32_t y = 0; y < expected->height; ++y) {
        geoGetResizedRow(resize, expected->data + y * expected->bytesPerLine, y, 0, expected->bytesPerLine);
      }
      geoStopResize(resize);

      ASSERT_EQ(fmtLoadFileResized(file, resized.get(), kDesc, width, 0, 0, SIZE_CUBIC, PIXORDER_BGR, nullptr, nullptr),
                SUCCESS);
      EXPECT_EQ(pixelsOf(*resized), pixelsOf(*expected));
      EXPECT_EQ(resized->viewPerspective, source->viewPerspective);
      // In a bottom-up result the top of the picture is the last stored row, so that is where the
      // region must be.
      EXPECT_TRUE(rgnContainsPoint(resized.get(), way.bottomUp ? resized->height - 1 : 0, 0));
      EXPECT_FALSE(rgnContainsPoint(resized.get(), resized->height / 2, 0));

      ASSERT_EQ(
          fmtLoadFileResized(file, wide.get(), kDesc, width, 0, 0, SIZE_CUBIC, PIXORDER_WIDE_RGB, nullptr, nullptr),
          SUCCESS);
      // Converts the expected pixels in place, which is why the BGR comparison has to come first.
      // It treats the rows as one run of pixels; this works because 20 and 60 pixels of three
      // bytes make 60 and 180 bytes, which need no padding to a multiple of four.
      clrBgrToWideRgb8(expected->data, width * expected->height);
      EXPECT_EQ(pixelsOf(*wide), pixelsOf(*expected));
    }
  }
}

TEST_F(Load, ResizedReportsAFilterThatFailsOrStopsEarly) {
  const TestBitmap picture = noiseBitmap(40, 30, 8);
  // As with a plain load, a caller that gets an error has nothing to free.
  const auto resize = [&](int32_t width, uint32_t order = PIXORDER_BGR) {
    OwnedBitmap target;
    serve(*picture);
    const int32_t code = fmtLoadFileResized(file, target.get(), kDesc, width, 0, 0, 0, order, nullptr, nullptr);
    EXPECT_EQ(isAllocated(target.get()), code == SUCCESS) << code;
    return code;
  };
  EXPECT_EQ(resize(0), ERR_INVALID_PARAMETER);
  EXPECT_EQ(resize(10, PIXORDER_GRAY), ERR_INVALID_PARAMETER);
  for (const int32_t rows : {0, 11, 30}) {
    // Replacing the whole record also resets endsWith, which the previous round set to SUCCESS.
    delivery = {.endsAfter = rows};
    EXPECT_EQ(resize(10), kFilterFailure);
    delivery.endsWith = SUCCESS;
    // A filter that claims success after 0 or 11 of the 30 rows must not pass for a complete load.
    // After all 30 it does, while a failure reported at that point still counts, as the check
    // before this one shows.
    EXPECT_EQ(resize(10), rows < 30 ? ERR_FILE_READ : SUCCESS);
  }
  // Batches and bottom-up delivery each work alone in the test above; together they are refused.
  delivery = {.batch = 4, .bottomUp = true};
  EXPECT_EQ(resize(10), ERR_UNSUPPORTED_FORMAT);
  knownTo = "";
  EXPECT_EQ(resize(10), ERR_INVALID_FORMAT);
}

}  // namespace
}  // namespace vexo::test
