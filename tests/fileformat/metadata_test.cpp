/*
 * Checks the metadata side of the library: marker collections, the stores and option records that
 * each thread keeps, and the calls that pass tags, comments, stamps and markers on to a format's
 * filter. Markers are compared through short strings of codes, and option records as plain 32-bit
 * words against defaults written out by hand, so a wrong field offset or a forgotten field shows
 * up. For the filter calls a test plants its own entries and checks which filter answered and what
 * came back. Several tests depend on their order of calls, since a store keeps what an earlier
 * line put there.
 */
#include <bit>
#include <cstring>
#include <memory>
#include <thread>

#include "fileformat/metadata/file_metadata.h"
#include "fileformat/metadata/save_markers.h"
#include "fileformat/test_filter.h"
#include "platform/guard.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;
using Metadata = WithTestFilter;
using Markers = Owned<MarkerCollection*, fmtFreeMarkers>;

const uint8_t* bytesOf(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

// One marker without data for each letter, whose code it is.
Markers markersOf(std::string_view codes) {
  // The collection is created by the library and passes to the returned owner, which frees it.
  MarkerCollection* markers = nullptr;
  fmtCreateMarkers(&markers);
  for (const char code : codes) fmtInsertMarker(code, 0, nullptr, markers);
  return Markers(markers);
}

std::string codesOf(MarkerCollection* markers) {
  std::string codes;
  uint32_t size = 0;
  // Reads by index until the library reports that there is no such marker, so no count is needed
  // and an empty collection gives an empty string.
  for (uint32_t i = 0, code = 0; fmtGetMarker(markers, i, &code, &size, nullptr) == SUCCESS; ++i)
    codes += static_cast<char>(code);
  return codes;
}

TEST_F(Metadata, MarkersHaveTheirFileForm) {
  const Markers markers = markersOf("");
  // An index past the end, here 5 in an empty collection, appends the marker instead of failing.
  // The next call inserts in front of it.
  ASSERT_EQ(fmtInsertMarkerAt(markers.get(), 5, 0xD9, 0, nullptr), SUCCESS);
  ASSERT_EQ(fmtInsertMarkerAt(markers.get(), 0, 0xE1, 3, bytesOf("abc")), SUCCESS);
  // A marker is stored as 0xFF, its code and a length with the high byte first that counts its own
  // two bytes: three bytes of data give 3 + 2 = 5. The marker 0xD9 stands alone, without a length.
  EXPECT_THAT(Bytes(markers->data, markers->data + markers->size),
              ElementsAre(0xFF, 0xE1, 0, 5, 'a', 'b', 'c', 0xFF, 0xD9));
  Bytes data(65534);
  // The buffer is said to hold 2 bytes, one fewer than the first marker's data needs.
  uint32_t size = 2;
  EXPECT_EQ(fmtGetMarker(markers.get(), 0, nullptr, &size, data.data()), ERR_BUFFER_FULL);
  // The length field has 16 bits and counts itself, so 65533 bytes are the most that fit: 65533 +
  // 2 = 65535. One more byte is refused.
  EXPECT_EQ(fmtInsertMarker(0xFE, 65534, data.data(), markers.get()), ERR_MARKER_TOO_LONG);
  EXPECT_EQ(fmtInsertMarker(0xFE, 1, nullptr, markers.get()), ERR_INVALID_PARAMETER);
  EXPECT_EQ(fmtInsertMarker(0xFE, 65533, data.data(), markers.get()), SUCCESS);

  // Cuts the stored bytes off after 'b'. The length of 5 would reach one byte past the new end, so
  // counting lowers it to 4: its own two bytes, 'a' and 'b'.
  markers->size = 6;
  uint32_t count = 0;
  EXPECT_EQ(fmtCountMarkers(markers.get(), &count), SUCCESS);
  EXPECT_EQ(markers->data[3], 4) << "a length that reaches past the end is cut";
  // Three bytes end in the middle of the length field, so there is no length left to correct and
  // the collection is refused.
  markers->size = 3;
  EXPECT_EQ(fmtCountMarkers(markers.get(), &count), ERR_INVALID_PARAMETER);
}

// An enumeration rebuilds the collection from the callback's answers. The callback can also insert
// markers of its own, which land before the marker that it is looking at.
TEST_F(Metadata, AnEnumerationRebuildsByItsResults) {
  const MarkerCallback atB = [](uint32_t code, uint32_t, const uint8_t*, UserData result, InsertMarkerFunction insert,
                                MarkerCollection* rebuilt) WINAPI -> int32_t {
    // The inserted x shows whether the callback was still called for 'c': it is there after
    // MARKER_KEEP and MARKER_DROP, and absent after MARKER_KEEP_ALL, which takes the rest over
    // without asking.
    if (code == 'c') insert('x', 0, nullptr, rebuilt);
    return code == 'b' ? static_cast<int32_t>(result) : 1;
  };
  // Any other positive result drops the marker and all after it; one below 1 fails and changes nothing.
  const std::pair<int32_t, const char*> kCases[] = {{MARKER_KEEP, "abxc"},
                                                    {MARKER_DROP, "axc"},
                                                    {MARKER_KEEP_ALL, "abc"},
                                                    {MARKER_DROP_AND_KEEP_REST, "ac"},
                                                    {MARKER_DROP_ALL, "a"},
                                                    {3, "a"},
                                                    {8, "a"},
                                                    {0, "abc"},
                                                    {-9, "abc"}};
  for (const auto& [result, codes] : kCases) {
    const Markers markers = markersOf("abc");
    // Positive answers all come back as SUCCESS, the others unchanged, so -9 is returned as -9.
    EXPECT_EQ(fmtEnumMarkers(markers.get(), 0, atB, result), std::min(result, SUCCESS));
    EXPECT_EQ(codesOf(markers.get()), codes) << result;
  }
  // The steps build on each other: deleting the first two a's leaves "bcad", deleting index 1
  // leaves "bad", index 3 is then past the end, and z at index 1 gives "bzad".
  const Markers markers = markersOf("abacad");
  EXPECT_EQ(fmtDeleteMarkers(markers.get(), 'a', 2), SUCCESS);
  EXPECT_EQ(fmtDeleteMarkerAt(markers.get(), 1), SUCCESS);
  EXPECT_EQ(fmtDeleteMarkerAt(markers.get(), 3), ERR_MARKER_NOT_FOUND);
  EXPECT_EQ(fmtInsertMarkerAt(markers.get(), 1, 'z', 0, nullptr), SUCCESS);
  EXPECT_EQ(codesOf(markers.get()), "bzad");
}

TEST_F(Metadata, EachThreadHasItsOwnStoresAndOptions) {
  const uint32_t value = 0x01020304;
  // The highest valid slot, so that the next number up tests the bound.
  constexpr uint32_t kLastSlot = COMMENT_SLOTS - 1;
  EXPECT_EQ(fmtSetComment(kLastSlot, bytesOf("note"), 4), 4);
  EXPECT_EQ(fmtSetComment(kLastSlot + 1, bytesOf("note"), 4), ERR_INVALID_PARAMETER);
  // TIFF's field types, and the type that deletes a tag
  constexpr uint16_t kDelete = 0, kShort = 3, kLong = 4, kDouble = 12;
  // Three tags to start with. The next two calls replace the first and delete the second, which
  // shows that a tag is found by its number and not added twice.
  for (const uint16_t tag : {256, 257, 258}) fmtSetTag(tag, kShort, 1, &value);
  EXPECT_EQ(fmtSetTag(256, kLong, 1, &value), SUCCESS);
  EXPECT_EQ(fmtSetTag(257, kDelete, 0, nullptr), SUCCESS);
  // 2^29 doubles of 8 bytes make 2^32 bytes, a size that wraps to 0 in 32 bits.
  EXPECT_EQ(fmtSetTag(259, kDouble, 1 << 29, &value), ERR_INVALID_PARAMETER) << "4 GiB of values";
  // The temporary collection is freed at the end of this line, but its markers are read back
  // further down, so the store must hold a copy.
  EXPECT_EQ(fmtSetSaveMarkers(markersOf("ab").get(), 0), SUCCESS);
  J2kFileOptions j2k{.tileWidth = 63};
  EXPECT_EQ(fmtSetJ2kFileOptions(&j2k), ERR_J2K_TILE_SIZE);
  DpiOptions dpi{.value = 300};
  EXPECT_EQ(fmtSetDpiOptions(&dpi), SUCCESS);
  // The size is judged before the pointer, so a null record with a wrong size reports the size.
  EXPECT_EQ(fmtGetRenderOptions(nullptr, sizeof(RenderOptions) - 1), ERR_STRUCT_SIZE);

  // Reads all the stores of the thread that calls it. It writes to the shared dpi record, which is
  // sound because the other thread is joined before this one looks.
  const auto look = [&] {
    uint32_t read = 0;
    MarkerCollection* markers = nullptr;
    fmtGetTag(256, nullptr, nullptr, &read);
    fmtGetSaveMarkers(&markers, 0);
    fmtGetDpiOptions(&dpi, sizeof dpi);
    return std::tuple(fmtGetComment(kLastSlot, nullptr, 0), read, fmtGetTag(257, nullptr, nullptr, nullptr),
                      codesOf(Markers(markers).get()), dpi.value);
  };
  // A new thread finds no comment, no tags and no markers, and the default of 96, whatever this
  // thread has set.
  std::thread([&] { EXPECT_EQ(look(), std::tuple(0, 0u, 0, "", 96u)); }).join();
  // The tag's value comes back with all four bytes, so the long has replaced the short of the same
  // number.
  EXPECT_EQ(look(), std::tuple(4, value, 0, "ab", 300u));
}

template <class Record>
std::vector<uint32_t> wordsOf(const Record& record) {
  // Counts whole words only, so a record whose size is not a multiple of four would lose its last
  // bytes. SaveOptions, with 1646 bytes, is therefore compared as bytes.
  std::vector<uint32_t> words(sizeof(Record) / 4);
  std::memcpy(words.data(), &record, words.size() * 4);
  return words;
}

uint32_t floatWord(float value) { return std::bit_cast<uint32_t>(value); }

// The defaults word by word, written out apart from the records' own initialisers.
const std::vector<uint32_t> kLoadDefaults{44, 150, 150, 0, 0, 0, 1, 0, 0, 0, 0};
// The first word is the record's size in bytes, 96, which makes 24 words. Those after the seventh
// are zero from the resize.
const std::vector<uint32_t> kRenderDefaults = [] {
  std::vector<uint32_t> words{96, 1, 72, 72, 24, 4, 1};
  words.resize(24);
  return words;
}();
// One word for the size and six doubles of two words each: 1 + 12 = 13 words, or 52 bytes. The
// doubles start at byte 4, so the record has no padding before them.
const std::vector<uint32_t> kPageDefaults = [] {
  std::vector<uint32_t> words(13);
  words[0] = 52;
  const double margins[] = {1.0, 1.0, 1.25, 1.25, 8.27, 11.69};
  std::memcpy(&words[1], margins, sizeof margins);
  return words;
}();
// The 35 words match the size of 140 in the first one. The two floats are compared by their bits.
const std::vector<uint32_t> kJ2kDefaults{
    140, 1, 1, 1, floatWord(25.0f), 10240, 0, 0, 640, 480, 0, 0, 1, 1, 1, 1, 1, 1, 5, 0, 64, 64, 0, 2, 0, 8,
    0,   0, 0, 0, floatWord(0.5f),  0,     0, 0, 0};

TEST_F(Metadata, NewOptionRecordsHoldTheirDefaults) {
  LoadOptions load;
  // Filling the record with 0xAB first makes any byte that the call fails to set visible in the
  // comparison.
  std::memset(static_cast<void*>(&load), 0xAB, sizeof load);
  EXPECT_EQ(fmtInitLoadOptions(&load, 44), SUCCESS);
  EXPECT_EQ(wordsOf(load), kLoadDefaults);
  EXPECT_EQ(fmtInitLoadOptions(&load, 40), ERR_STRUCT_SIZE);
  EXPECT_EQ(fmtInitLoadOptions(nullptr, 44), ERR_INVALID_PARAMETER);

  auto save = std::make_unique<SaveOptions>();
  std::memset(static_cast<void*>(save.get()), 0xAB, sizeof *save);
  EXPECT_EQ(fmtInitSaveOptions(save.get(), 1644), ERR_STRUCT_SIZE);
  EXPECT_EQ(save->size, 0xABABABABu) << "a refused record is left alone";
  EXPECT_EQ(fmtInitSaveOptions(nullptr, 1646), ERR_INVALID_PARAMETER);
  ASSERT_EQ(fmtInitSaveOptions(save.get(), 1646), SUCCESS);
  // Starts as zeros, with just the size and one flag set, both low byte first: 1646 is 0x066E, so
  // the first bytes are 0x6E and 0x06, and 0x1000 puts 0x10 into the second byte of the word at
  // 12.
  Bytes saveDefaults(1646);
  saveDefaults[0] = 1646 & 0xFF;
  saveDefaults[1] = 1646 >> 8;
  saveDefaults[13] = 0x1000 >> 8;  // the flags word, at byte 12
  const auto* saveBytes = reinterpret_cast<const uint8_t*>(save.get());
  EXPECT_EQ(Bytes(saveBytes, saveBytes + 1646), saveDefaults);

  RenderOptions render;
  PageOptions page;
  J2kFileOptions j2k;
  std::memset(static_cast<void*>(&render), 0, sizeof render);
  std::memset(static_cast<void*>(&page), 0, sizeof page);
  std::memset(static_cast<void*>(&j2k), 0, sizeof j2k);
  // These three read what the thread has stored, so they show the defaults only while nothing on
  // this thread has set other options.
  EXPECT_EQ(fmtGetRenderOptions(&render, 96), SUCCESS);
  EXPECT_EQ(fmtGetPageOptions(&page, 52), SUCCESS);
  EXPECT_EQ(fmtGetJ2kFileOptions(&j2k, 140), SUCCESS);
  EXPECT_EQ(wordsOf(render), kRenderDefaults);
  EXPECT_EQ(wordsOf(page), kPageDefaults);
  EXPECT_EQ(wordsOf(j2k), kJ2kDefaults);
}

// Each record's getter and setter, and the words that a test changes in it.
template <class Record>
struct Accessors {
  int32_t(WINAPI* get)(Record*, uint32_t);
  int32_t(WINAPI* set)(const Record*);
  // A reference, so the vector has to outlive the check.
  const std::vector<uint32_t>& defaults;
  // Index of a word for which 3 is a valid value and not the default.
  size_t changedWord;
};

// Puts one kind of option record through its whole life: refused sizes, a refused record, a stored
// one, the view from another thread, and the return to the defaults.
template <class Record>
void checkAccessors(const Accessors<Record>& accessors) {
  SCOPED_TRACE(sizeof(Record));
  const uint32_t size = sizeof(Record);
  Record record;
  EXPECT_EQ(accessors.get(nullptr, size - 1), ERR_STRUCT_SIZE) << "the size is checked before the pointer";
  EXPECT_EQ(accessors.get(&record, size + 1), ERR_STRUCT_SIZE);
  EXPECT_EQ(accessors.get(nullptr, size), ERR_INVALID_PARAMETER);

  std::vector<uint32_t> changed = accessors.defaults;
  changed[accessors.changedWord] = 3;
  std::memcpy(static_cast<void*>(&record), changed.data(), size);
  // Everything else in the record is valid, so the refusal can come only from its size field,
  // which is checked apart from the size that a getter is passed.
  record.size = size - 4;
  EXPECT_EQ(accessors.set(&record), ERR_STRUCT_SIZE);
  ASSERT_EQ(accessors.get(&record, size), SUCCESS);
  EXPECT_EQ(wordsOf(record), accessors.defaults) << "a refused record is not stored";

  std::memcpy(static_cast<void*>(&record), changed.data(), size);
  EXPECT_EQ(accessors.set(&record), SUCCESS);
  // Cleared, so that the comparison cannot succeed on what was left in the record by the setter's
  // call.
  std::memset(static_cast<void*>(&record), 0, size);
  ASSERT_EQ(accessors.get(&record, size), SUCCESS);
  EXPECT_EQ(wordsOf(record), changed);
  std::thread([&] {
    Record other;
    accessors.get(&other, size);
    EXPECT_EQ(wordsOf(other), accessors.defaults) << "another thread has its own";
  }).join();

  EXPECT_EQ(accessors.set(nullptr), SUCCESS);
  ASSERT_EQ(accessors.get(&record, size), SUCCESS);
  EXPECT_EQ(wordsOf(record), accessors.defaults) << "null restores the defaults";
}

TEST_F(Metadata, EachOptionBlockOfTheThreadIsCheckedStoredAndRestored) {
  const std::vector<uint32_t> dpiDefaults{8, 96};
  // The last number is the word to change. In PageOptions it is word 12, the upper half of the
  // last double; this works because records are compared by their bits and not as numbers.
  checkAccessors(Accessors<RenderOptions>{fmtGetRenderOptions, fmtSetRenderOptions, kRenderDefaults, 5});
  checkAccessors(Accessors<PageOptions>{fmtGetPageOptions, fmtSetPageOptions, kPageDefaults, 12});
  checkAccessors(Accessors<DpiOptions>{fmtGetDpiOptions, fmtSetDpiOptions, dpiDefaults, 1});
  checkAccessors(Accessors<J2kFileOptions>{fmtGetJ2kFileOptions, fmtSetJ2kFileOptions, kJ2kDefaults, 19});

  J2kFileOptions j2k{.progressionOrder = 4};
  ASSERT_EQ(fmtSetJ2kFileOptions(&j2k), SUCCESS);
  // The size field is zero on purpose: the size that counts here is the one passed as an argument,
  // and the call fills in the field.
  J2kFileOptions defaults{.size = 0};
  EXPECT_EQ(fmtGetDefaultJ2kFileOptions(&defaults, 139), ERR_STRUCT_SIZE);
  EXPECT_EQ(fmtGetDefaultJ2kFileOptions(nullptr, 140), ERR_INVALID_PARAMETER);
  ASSERT_EQ(fmtGetDefaultJ2kFileOptions(&defaults, 140), SUCCESS);
  EXPECT_EQ(wordsOf(defaults), kJ2kDefaults) << "the built-in defaults, not the thread's";
  // Order 4 was accepted above and 5 is refused, so 4 is the upper limit. The refusal has to leave
  // the stored 4 alone.
  j2k.progressionOrder = 5;
  EXPECT_EQ(fmtSetJ2kFileOptions(&j2k), ERR_J2K_OPTIONS);
  ASSERT_EQ(fmtGetJ2kFileOptions(&defaults, 140), SUCCESS);
  EXPECT_EQ(defaults.progressionOrder, 4u) << "an invalid record is not stored";
}

// Plants one answer in eight entries and reads from each result which filter was asked, or that
// none was. Filter 2, for example, answers -102.
TEST_F(Metadata, EachOperationReachesTheFormatsThatHaveIt) {
  // Every entry answers with -100 less its filter's index.
  const FilterEntry answer = [](void*) WINAPI { return -static_cast<int32_t>(*indexOfCode(running())) - 100; };
  for (const auto entry : {&FilterRecord::fltGetTag, &FilterRecord::fltSetTag, &FilterRecord::fltComment,
                           &FilterRecord::fltSetComment, &FilterRecord::fltSizeComment, &FilterRecord::fltGetStamp,
                           &FilterRecord::fltSetStamp, &FilterRecord::fltGetComment}) {
    plant(entry, answer);
  }
  // Must come before the next line: with no tags stored, the call ends before it looks for a
  // filter.
  EXPECT_EQ(fmtWriteFileTags(file, nullptr), ERR_NO_TAGS);
  fmtSetTag(256, 1, 1, "x");
  // Each name stands for the answer of one filter, -100 less its index, so kPng means that filter
  // 8 was asked.
  constexpr int32_t kCmp = -101, kTif = -102, kPng = -108, kFpx = -124;
  constexpr int32_t kNo = ERR_UNSUPPORTED_FORMAT, kNoStamp = ERR_STAMP_UNSUPPORTED;
  // One row for each format, with the expected results in the order of the calls below. The PNG
  // row, for instance, says that only reading a comment reaches its own filter, while updating a
  // JPEG file goes to kCmp whatever the format.
  const std::pair<int32_t, std::array<int32_t, 8>> kCases[] = {
      {FMT_TIF_96, {kTif, kTif, kTif, kTif, kNo, kTif, kNoStamp, kCmp}},
      {FMT_TIF_155, {kTif, kNo, kTif, kNo, kNo, kNoStamp, kNoStamp, kCmp}},
      {FMT_JPEG_444_11, {kCmp, kCmp, kCmp, kCmp, kNo, kNoStamp, kCmp, kCmp}},
      {FMT_PNG, {kNo, kNo, kPng, kNo, kNo, kNoStamp, kNoStamp, kCmp}},
      {FMT_FPX, {kNo, kNo, kFpx, kFpx, kFpx, kFpx, kFpx, kCmp}}};
  for (const auto& [number, expected] : kCases) {
    format = number;
    BitmapDesc stamp;
    uint32_t size = 0;
    const std::array results{fmtReadMemoryTag("BM......", 256, nullptr, nullptr, nullptr, 8, nullptr),
                             fmtWriteFileTags(file, nullptr),
                             fmtReadFileComment(file, 0, nullptr, 0, nullptr),
                             fmtWriteFileComments(file, nullptr),
                             fmtGetFileCommentSize(file, 0, &size, nullptr),
                             fmtReadFileStamp(file, &stamp, kDesc, nullptr),
                             fmtWriteFileStamp(file, &stamp, nullptr),
                             fmtUpdateJpegFile(file, UPDATE_TAGS, nullptr)};
    EXPECT_EQ(results, expected) << number;
  }
}

TEST_F(Metadata, WhatAFilterFindsReachesTheCaller) {
  format = FMT_TIF_96;
  // A filter writes the type as a 32-bit word through the pointer that it is given, whatever the caller passed.
  on<&FilterRecord::fltGetTag, GetTagContext>([](GetTagContext& context) {
    *context.type = 0x70005;
    *context.count = context.tag;
    return SUCCESS;
  });
  // The result is the size of the data in bytes: the type comes out as 5, which has 8 bytes per
  // value in TIFF, and the count equals the tag number, so 3 * 8 = 24. The caller passes no
  // pointers, yet the filter writes through its own, so the library has to supply them.
  EXPECT_EQ(fmtReadFileTag(file, 3, nullptr, nullptr, nullptr, nullptr), 24);
  uint16_t type = 0;
  uint32_t count = 0;
  EXPECT_EQ(fmtReadFileTag(file, 2, &type, &count, nullptr, nullptr), 16);
  // Only the low 16 bits of the filter's 0x70005 reach the caller's type, and the word beyond it
  // must stay untouched.
  EXPECT_EQ(std::tuple(type, count), std::tuple(uint16_t{5}, 2u));

  on<&FilterRecord::fltGetStamp, GetStampContext>([](GetStampContext& context) {
    *context.stamp = blankBitmap(1, 1, 24).release();
    // The filter's stamp is in RGB order with red in its first byte. The caller gets it in BGR
    // order, so the 9 moves to the third byte; the fourth is row padding.
    context.stamp->colorOrder = PIXORDER_RGB;
    context.stamp->data[0] = 9;
    return SUCCESS;
  });
  OwnedBitmap stamp;
  ASSERT_EQ(fmtReadFileStamp(file, stamp.get(), kDesc, nullptr), SUCCESS);
  EXPECT_THAT(pixelsOf(*stamp), ElementsAre(0, 0, 9, 0));

  MarkerCollection* markers = nullptr;
  // Without an entry for markers the format counts as unsupported. The entry planted next uses the
  // caller's flags as the marker's code, which shows that they arrive.
  EXPECT_EQ(fmtLoadMarkers(file, &markers, 0), ERR_UNSUPPORTED_FORMAT);
  on<&FilterRecord::fltGetMarkers, GetMarkersContext>(
      [](GetMarkersContext& context) { return context.insert(context.flags, 0, nullptr, context.markers); });
  ASSERT_EQ(fmtLoadMarkers(file, &markers, 'm'), SUCCESS);
  EXPECT_EQ(codesOf(Markers(markers).get()), "m");

  format = FMT_FPX;
  on<&FilterRecord::fltGetComment, GetCommentContext>([](GetCommentContext& context) {
    // Lowers the size from 8 to 7 and points the second comment at the buffer, so the call has to
    // bring back both the new size and the pointer and length in the table.
    context.comments[1] = {context.buffer, --context.size};
    return SUCCESS;
  });
  on<&FilterRecord::fltSetComment, SetCommentContext>(
      [](SetCommentContext& context) { return static_cast<int32_t>(context.comments[1].length + context.index); });
  uint8_t buffer[8];
  uint8_t* data[2] = {};
  uint32_t lengths[2] = {};
  uint32_t size = sizeof buffer;
  // The table refers to the two arrays and does not contain them, so what the filter finds shows
  // up in data and lengths.
  CommentTable table{2, data, lengths};
  ASSERT_EQ(fmtReadFileCommentTable(file, 0, &table, buffer, &size, nullptr), SUCCESS);
  EXPECT_EQ(std::tuple(size, data[1]), std::tuple(7u, +buffer));
  // The table still holds the length of 7 from the read; with the index of 10 the filter's answer
  // is 17.
  EXPECT_EQ(fmtWriteFileCommentTable(file, 10, &table, nullptr), 17);
  table.count = -1;
  EXPECT_EQ(fmtWriteFileCommentTable(file, 10, &table, nullptr), ERR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace vexo::test
