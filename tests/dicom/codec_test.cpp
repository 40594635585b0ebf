#include <gmock/gmock.h>

#include "bitmap_fixtures.h"
#include "dicom/codec/memory_file.h"
#include "dicom/codec/rle.h"
#include "platform/global_memory.h"

namespace vexo::test {
namespace {

using namespace testing;
using namespace std::string_literals;

using Codecs = ImageTest;

DicomCodecSave lastSave;

// A codec whose files are the padded rows and nothing else.
int32_t WINAPI saveRows(DicomCodecSave* save) {
  // The copy is shallow: tests read plain values in it, such as the options and the quality, since
  // its pointers may not outlive the save.
  lastSave = *save;
  const BitmapDesc& bitmap = *save->request.bitmap;
  Bytes rows(size_t{bitmap.bytesPerLine} * bitmap.height);
  const int32_t code = save->services.supplyRows(save, rows.data(), 0, bitmap.height);
  const FileHandle file = imgOpenFile(save->fileName, OPEN_WRITE | OPEN_TRUNCATE, 0);
  imgWriteFile(file, rows.data(), static_cast<uint32_t>(rows.size()));
  imgCloseFile(file);
  return code;
}

// Delivers the rows of the image that the file information describes, two at a time.
int32_t WINAPI loadRows(DicomCodecLoad* load) {
  // The height must be even. With 4 rows the passes start at 0 and 2, and the second carries
  // ROWS_LAST as 2 + 2 == 4; an odd height would never match.
  const int32_t height = load->info->height;
  int32_t code = load->services.prepareLoad(load->work, load->info, height, 0, 2);
  const FileHandle file = imgOpenFile(load->fileName, OPEN_READ, 0);
  const uint32_t bytes = 2 * load->work->source.bytesPerLine;
  for (int32_t y = 0; y < height && code == SUCCESS; y += 2) {
    if (imgReadFile(file, load->work->rows, bytes) != static_cast<int32_t>(bytes)) return ERR_FILE_READ;
    const uint32_t flags = (y == 0 ? ROWS_FIRST : 0) | (y + 2 == height ? ROWS_LAST : 0);
    code = load->storeRows(load->info, &load->work->source, load->work->rows, flags, y, 2, load->storeUserData);
  }
  load->services.finishLoad(load->work);
  return code;
}

constexpr DicomCodecEntries kRowCodec{loadRows, saveRows, TRUE};

TEST_F(Codecs, Jpeg2000GoesThroughItsSlots) {
  const Picture photo = photoPicture(5, 4, 3);
  // With no codec in the slot the insert is refused; the same call succeeds once the slot is
  // filled.
  EXPECT_EQ(insert(photo, DCM_COMPRESSION_J2K_LOSSLESS), DCM_NO_PIXEL_DATA);
  dataSet.CodecSlots().j2kCodec = &kRowCodec;
  ASSERT_EQ(insert(photo, DCM_COMPRESSION_J2K_LOSSLESS), DCM_SUCCESS);
  EXPECT_EQ(shown(TAG_PHOTOMETRIC_INTERPRETATION), "YBR_RCT");
  EXPECT_EQ(lastSave.j2kOptions.rateControl, J2K_CONTROL_LOSSLESS);
  // Saving into memory must leave the thread's file callbacks at their defaults, or later file
  // writes would go astray.
  EXPECT_EQ(threadSettings().fileCallbacks.writeCallback, &imgDefaultWrite);

  BitmapDesc out;
  // Reading a frame needs a slot of its own, so it fails although j2kCodec already has a load
  // entry.
  EXPECT_EQ(dataSet.GetFrame(nullptr, &out, sizeof out, 0, 0, nullptr, 0), DCM_READ_FAILED);
  dataSet.CodecSlots().j2kDecompressFrame = [](const void* stream, uint32_t size, BitmapDesc* bitmap) WINAPI {
    Bytes rows(static_cast<const uint8_t*>(stream), static_cast<const uint8_t*>(stream) + size);
    // Swaps the first and third byte of each pixel. A row is 5 pixels of 3 bytes plus one of
    // padding, 16 in all, so pixels start at 0, 3, 6, 9 and 12, and the step of 4 from 12 skips
    // the padding.
    for (size_t at = 0; at < rows.size(); at += at % 16 == 12 ? 4 : 3) std::swap(rows[at], rows[at + 2]);
    setPixels(*bitmap, rows);
    return SUCCESS;
  };
  EXPECT_TRUE(picture() == photo);

  // A quality of 999 is out of range and reaches the codec as 255.
  ASSERT_EQ(dataSet.ChangeTransferSyntax(UID_J2K, 999), DCM_SUCCESS);
  EXPECT_EQ(shown(TAG_PHOTOMETRIC_INTERPRETATION), "YBR_ICT");
  EXPECT_EQ(lastSave.j2kOptions.rateControl, J2K_CONTROL_QUALITY);
  EXPECT_EQ(lastSave.request.quality, 255);
}

TEST(CodecBridge, LoadsIntoANewBitmapAndFreesItOnFailure) {
  const Picture photo = photoPicture(3, 4, 1, 16);
  const Bytes file = toDibRows(photo, RowOrder::topDown);
  const auto size = static_cast<uint32_t>(file.size());
  FileInfo info{.width = 3, .height = 4, .bitsPerPixel = 16, .colorOrder = PIXORDER_GRAY, .xResolution = 300};
  OwnedBitmap bitmap;
  const DicomLoadRequest request{.bitmap = bitmap.get(), .info = &info};
  const auto load = [&](DicomCodec codec, const DicomCodecEntries* entries, uint32_t length) {
    return CDicomCodecBridge(toolkitModule(), codec, entries).Load(file.data(), length, &request);
  };
  EXPECT_EQ(load(DicomCodec::j2k, nullptr, size), ERR_J2K_CODEC_MISSING);
  EXPECT_EQ(load(DicomCodec::cmp, nullptr, size), ERR_CMP_CODEC_MISSING);
  EXPECT_EQ(load(DicomCodec::j2k, &DCM_NO_CODEC_ENTRIES, size), ERR_INVALID_PARAMETER);
  // One byte less makes the second read fall short, after the first two rows were already stored,
  // so the bitmap allocated by then has to be freed again. The next load uses the same request and
  // must start afresh.
  EXPECT_EQ(load(DicomCodec::j2k, &kRowCodec, size - 1), ERR_FILE_READ);
  EXPECT_FALSE(isAllocated(bitmap.get()));
  ASSERT_EQ(load(DicomCodec::j2k, &kRowCodec, size), SUCCESS);
  EXPECT_TRUE(pictureOf(*bitmap) == photo);
  EXPECT_TRUE(isDeepGray(*bitmap) && bitmap->xResolution == 300);
}

TEST(CodecBridge, ExpandsRowsOfRunsOneAtATime) {
  // Eight pixels of one bit fill one byte, and each row is padded to four, so the letters are the
  // pixels and the dots are padding.
  const Bytes file = bytesOf("a...b...c...d...");
  FileInfo info{.width = 8, .height = 4, .bitsPerPixel = 1};
  TestBitmap bitmap = blankBitmap(8, 4, 1, Store::runs);
  std::string log;
  const RowCallback hear = [](FileInfo*, BitmapDesc*, uint8_t* row, uint32_t flags, int32_t, int32_t,
                              UserData user) WINAPI {
    *reinterpret_cast<std::string*>(user) += static_cast<char>(*row) + std::to_string(flags);
    return SUCCESS;
  };
  const DicomLoadRequest request{bitmap.get(), sizeof *bitmap,       TRUE, hear, reinterpret_cast<UserData>(&log),
                                 &info,        DCM_CODEC_EXPAND_ROWS};
  EXPECT_EQ(CDicomCodecBridge(toolkitModule(), DicomCodec::cmp, &kRowCodec).Load(file.data(), 16, &request), SUCCESS);
  // The codec delivers two rows at a time, but the callback hears them singly: the first-row flag,
  // 4, stays with row a alone and the last-row flag, 8, with row d alone.
  EXPECT_EQ(log, "a4b0c0d8");
}

TEST(MemoryFile, GrowsInStepsOrAsItsOwnerAllows) {
  DicomMemoryFile file;
  file.openGlobal(nullptr);
  imgSeekFile(MEMORY_FILE_HANDLE, 32760, ORIGIN_BEGIN);
  // The write ends at 32760 + 10 = 32770, and the capacity goes beyond that to 65536. Closing
  // trims the block to the 32770 bytes in use.
  EXPECT_EQ(imgWriteFile(MEMORY_FILE_HANDLE, "0123456789", 10), 10);
  EXPECT_EQ(file.capacity, 65536u);
  imgCloseFile(MEMORY_FILE_HANDLE);
  HGLOBAL handle = nullptr;
  uint32_t size = 0;
  file.closeGlobal(&handle, &size, true);
  const platform::MovableBlock block(handle);
  EXPECT_EQ(size, 32770u);
  EXPECT_EQ(platform::movableSize(handle), 32770u);

  char fixed[4] = {}, larger[16] = {};
  DicomMemoryFile lent;
  lent.open(fixed, sizeof fixed);
  // A lent buffer cannot grow without a callback. The refused write must also leave the position
  // at 0, or the repeated one would not put "abcde" at the start of the larger buffer.
  EXPECT_EQ(imgWriteFile(MEMORY_FILE_HANDLE, "abcde", 5), ERR_BUFFER_FULL);
  lent.growUserData = reinterpret_cast<UserData>(larger);
  lent.growCallback = [](uint32_t needed, void** buffer, uint32_t* capacity, UserData user) WINAPI {
    *buffer = reinterpret_cast<void*>(user);
    *capacity = needed;
    return SUCCESS;
  };
  EXPECT_EQ(imgWriteFile(MEMORY_FILE_HANDLE, "abcde", 5), 5);
  lent.close();
  EXPECT_STREQ(larger, "abcde");
}

TEST(Rle, CodesHighBytesFirstInEvenSegmentsAndRowByRow) {
  const RleShape shape{3, 2, 1, 2};
  const Bytes pixels = bytesOf("aHbHcHdHdHeH");
  const std::string header = longWord(2) + longWord(64) + longWord(68) + std::string(52, '\0');
  // The high bytes, six H, come first as two runs of three, since no run crosses a row. 0xFE
  // repeats a byte 257 - 254 = 3 times, and 2 announces three literal bytes. The first segment
  // takes 4 bytes from 64, so the second starts at 68. The literal is split after 0xFF because the
  // d would else be read as a hex digit.
  const Bytes stream = bytesOf(header + "\xFEH\xFEH" + "\2abc\xFF" + "d\0e"s);
  Bytes out(maxRleSize(shape));
  out.resize(encodeRle(pixels, shape, out.data()));
  EXPECT_EQ(out, stream);
  Bytes two(maxRleSize({2, 1, 1, 1}));
  // A count byte and two literals make 3 bytes, padded to 4 after the 64 of the header.
  EXPECT_EQ(encodeRle(bytesOf("ab"), {2, 1, 1, 1}, two.data()), 68u);

  Bytes back(pixels.size());
  // The decoder skips 0x80 and cuts a run of 257 - 129 = 128 down to the six bytes that the
  // segment still needs.
  EXPECT_TRUE(decodeRle(bytesOf(header + "\x80\x80\x81H\2abc\xFF" + "d\0e"s), shape, back));
  EXPECT_EQ(back, pixels);
  EXPECT_FALSE(decodeRle(std::span(stream).first(stream.size() - 1), shape, back));
  // Byte 8 begins the second segment's offset; 200 lies past the end of the 76-byte stream.
  out[8] = 200;
  EXPECT_FALSE(decodeRle(out, shape, back));
}

TEST(J2kOptions, AreCheckedBeforeTheyAreKept) {
  using Change = void (*)(J2kFileOptions&);
  // The accepted case must stay last: until then the data set holds its defaults, which the loop
  // expects after each refusal.
  const std::pair<Change, int32_t> cases[] = {
      {[](J2kFileOptions& o) { o.size = sizeof o - 4; }, ERR_INVALID_PARAMETER},
      {[](J2kFileOptions& o) { o.codeBlockWidth = 128; }, ERR_J2K_OPTIONS},
      {[](J2kFileOptions& o) { o.codeBlockWidth = 48; }, ERR_J2K_OPTIONS},
      {[](J2kFileOptions& o) { o.tileXOffset = 1; }, ERR_J2K_OPTIONS},
      {[](J2kFileOptions& o) { o.imageYOffset = o.tileHeight + 1; }, ERR_J2K_OPTIONS},
      {[](J2kFileOptions& o) { o.stepExponent = 17; }, ERR_J2K_OPTIONS},
      {[](J2kFileOptions& o) { o.rateControl = J2K_CONTROL_QUALITY + 1; }, ERR_J2K_OPTIONS},
      {[](J2kFileOptions& o) { o.decompositionLevels = UINT32_MAX; }, ERR_J2K_TILE_SIZE},
      {[](J2kFileOptions& o) { o.tileWidth = 63; }, ERR_J2K_TILE_SIZE},
      {[](J2kFileOptions& o) { o.tileWidth = 64; }, SUCCESS}};
  CDicomDataSet dataSet;
  J2kFileOptions kept;
  for (const auto& [change, code] : cases) {
    J2kFileOptions options;
    change(options);
    EXPECT_EQ(fmtCheckJ2kFileOptions(&options), code);
    EXPECT_EQ(dataSet.SetJ2kOptions(&options), code == SUCCESS ? DCM_SUCCESS : DCM_BAD_PARAMETER);
    dataSet.GetJ2kOptions(&kept, sizeof kept);
    EXPECT_EQ(kept.compressionRatio, (code == SUCCESS ? J2kFileOptions{} : DCM_DEFAULT_J2K_OPTIONS).compressionRatio);
  }
  dataSet.SetJ2kOptions(nullptr);
  EXPECT_EQ(dataSet.GetJ2kOptions(&kept, 4), DCM_SUCCESS);
  // Only the 4 bytes of the size were written, so the 64 is still that of the last case in the
  // loop.
  EXPECT_TRUE(kept.size == 4 && kept.tileWidth == 64);
  EXPECT_EQ(dcmGetDefaultJ2kOptions(&kept, 0), ERR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace vexo::test
