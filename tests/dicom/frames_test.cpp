/*
 * Tests how frames go into Pixel Data and come out again, native and encapsulated, and how image
 * attributes and palettes are read. Most tests build a data set or a file, change or save it, load
 * it again and compare frames as short strings, so that a wrong offset shows as wrong letters.
 * Expected bytes come from hand-made pieces or from pydicom and the DCMTK tools, which also check
 * saved files. Elements do not outlive a load or a clear, so Pixel Data is looked up or made again
 * after each.
 */
#include <gmock/gmock.h>

#include "dicom/lut/segmented_lut.h"
#include "dicom/pixels/image_info.h"
#include "dicom/tables/table.h"
#include "fixtures.h"
#include "kernel/descriptor/descriptor.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using namespace testing;
using namespace std::string_literals;

class Frames : public Test {
 protected:
  // A frame must fit in 64 bytes. The size goes in as the room in the buffer and comes back as the
  // frame's length, so it is set anew for each read.
  std::vector<std::string> frames() {
    std::vector<std::string> all;
    for (uint32_t index = 0; index < dataSet.GetFrameCount(pixelData); ++index) {
      char frame[64];
      uint32_t size = sizeof frame;
      EXPECT_EQ(dataSet.ReadFrameBytes(pixelData, index, frame, &size), DCM_SUCCESS);
      all.emplace_back(frame, size);
    }
    return all;
  }

  // The load replaces the elements, so pixelData is found again at the end. A failed ASSERT leaves
  // only this helper, not the test that called it. A second call writes over the file the data set
  // was loaded from.
  void saveAndLoad(uint32_t flags) {
    ASSERT_EQ(dataSet.SaveDS(dir.path("file").c_str(), flags), DCM_SUCCESS);
    ASSERT_EQ(dataSet.LoadDS(dir.path("file").c_str(), 0), DCM_SUCCESS);
    pixelData = dataSet.FindChildElement(nullptr, TAG_PIXEL_DATA);
  }

  uint16_t describe() {
    // Releases what the last description held before it is filled again. The first time, info is
    // still all zero from its initializer.
    FreeImageInfo(&info);
    return dataSet.GetImageInfo(pixelData, &info, 0, TRUE);
  }
  void TearDown() override { FreeImageInfo(&info); }

  // The order of these members matters: pixelData is made from dataSet, and dataSet is destroyed
  // before the directory it loads files from.
  const ScratchDir dir;
  CDicomDataSet dataSet;
  DicomElement* pixelData = addImage(dataSet, 3, 3);
  DicomImageInfo info{};
};

TEST_F(Frames, OfAnOddSizeLieBackToBack) {
  // A big-endian file swaps an OW value in pairs of bytes. With frames of 9 bytes, the last byte
  // of the first frame shares a pair with the first byte of the second, so the swap must ignore
  // frame borders.
  pixelData->vr = VR_OW;
  EXPECT_EQ(dataSet.AddNativeFrame(pixelData, bytesOf("abcdefghi")), DCM_SUCCESS);
  // A frame may come as 3 * 3 = 9 bytes or with each row filled up to four, 3 * 4 = 12. The fill
  // bytes are dropped; 10 bytes fit neither form.
  EXPECT_EQ(dataSet.AddNativeFrame(pixelData, bytesOf("123.456.789.")), DCM_SUCCESS);
  EXPECT_EQ(dataSet.AddNativeFrame(pixelData, bytesOf("ten bytes.")), DCM_BAD_PARAMETER);
  EXPECT_EQ(dataSet.AddNativeFrame(pixelData, bytesOf("ABCDEFGHI"), 0), DCM_SUCCESS);
  // Three frames take 27 bytes, and one pad byte makes the value even.
  EXPECT_EQ(storedText(dataSet, pixelData), "ABCDEFGHIabcdefghi123456789\0"s);

  saveAndLoad(DCM_DS_EXPLICIT_BIG);
  EXPECT_THAT(frames(), ElementsAre("ABCDEFGHI", "abcdefghi", "123456789"));
  // Writes 9 bytes as the frame at index 3, over the pad byte: 36 bytes in all. This call leaves
  // Number of Frames alone, so the count stays at 3 until the attribute is set by hand below.
  EXPECT_TRUE(dcmInsertRawFrame(&dataSet, pixelData, "jklmnopqr", 9, 3));
  EXPECT_EQ(storedText(dataSet, pixelData), "ABCDEFGHIabcdefghi123456789jklmnopqr");
  EXPECT_EQ(storedText(dataSet, TAG_NUMBER_OF_FRAMES), "3 ");
  EXPECT_EQ(dataSet.GetFrameCount(pixelData), 3u);
  put(dataSet, TAG_NUMBER_OF_FRAMES, VR_IS, "4 ");

  // Takes out "abcdefghi", so three frames are saved and loaded.
  dataSet.DeleteFrame(pixelData, 1);
  saveAndLoad(0);
  EXPECT_EQ(dataSet.DeleteFrames(pixelData, 0, 1), DCM_SUCCESS);
  EXPECT_EQ(storedText(dataSet, pixelData), "123456789jklmnopqr");
  EXPECT_EQ(storedText(dataSet, TAG_NUMBER_OF_FRAMES), "2 ");
  // Deleting every native frame removes the element itself, and pixelData must not be used after
  // this.
  EXPECT_EQ(dataSet.DeleteFrames(pixelData, 0, DCM_ALL), DCM_SUCCESS);
  EXPECT_THAT(tagsOf(dataSet), Not(Contains(TAG_PIXEL_DATA)));
}

TEST_F(Frames, EncapsulatedOnesKeepTheirOffsetTableRight) {
  dataSet.SetTransferSyntaxByKind(0, DCM_COMPRESSION_J2K);
  dataSet.AddEncapsulatedFrame(pixelData, bytesOf("odd"));
  dataSet.AddEncapsulatedFrame(pixelData, bytesOf("longer than a frame!"));
  // Until it is rebuilt, the offset table is an empty first item. The 3 bytes of "odd" are padded
  // to 4. Pixel Data keeps its undefined length although the flag asks for defined ones.
  EXPECT_THAT(savedText(dataSet, DCM_SAVE_DEFINED_LENGTHS),
              EndsWith(longHeader(TAG_PIXEL_DATA, "OB", -1) + implicitElement(TAG_ITEM, "") +
                       implicitElement(TAG_ITEM, "odd\0"s) + implicitElement(TAG_ITEM, "longer than a frame!") +
                       implicitHeader(TAG_SEQUENCE_DELIMITER, 0)));
  // The size is right for a native frame, but Pixel Data already holds fragments.
  EXPECT_EQ(dataSet.AddNativeFrame(pixelData, bytesOf("123456789")), DCM_BAD_PARAMETER);

  EXPECT_EQ(dataSet.RebuildOffsetTable(pixelData), DCM_SUCCESS);
  saveAndLoad(0);
  dataSet.AddEncapsulatedFrame(pixelData, bytesOf("ab"), 1);
  EXPECT_THAT(frames(), ElementsAre("odd\0"s, "ab", "longer than a frame!"));
  // An offset counts the 8-byte header of each item before the frame: 8 + 4 = 12 for "odd" with
  // its pad, then 12 + 8 + 2 = 22. A table that was filled is kept up to date by an insertion.
  EXPECT_EQ(storedText(dataSet, pixelData->firstChild), longWord(0) + longWord(12) + longWord(22));
  dataSet.DeleteFrames(pixelData, 0, 1);
  // The offsets move down with the deleted frame: "ab" now starts at 0 and the next at 8 + 2 = 10.
  EXPECT_EQ(storedText(dataSet, pixelData->firstChild), longWord(0) + longWord(10));
  EXPECT_EQ(storedText(dataSet, TAG_NUMBER_OF_FRAMES), "2 ");

  uint32_t bad = 0, good = 0;
  // FALSE means that no bad frame was found.
  EXPECT_FALSE(dataSet.CheckFrames(&bad, &good));
  // Empties the last fragment but keeps its item, so one of the two frames turns bad.
  dataSet.DeleteValueRange(pixelData->lastChild, 0, DCM_ALL);
  EXPECT_TRUE(dataSet.CheckFrames(&bad, &good));
  EXPECT_EQ(std::pair(bad, good), std::pair(1u, 1u));
  // The range reaches past the two frames that are left and stops at the end. Unlike native Pixel
  // Data, the element stays, and having no frames at all also makes the check answer TRUE.
  dataSet.DeleteFrames(pixelData, 0, 5);
  EXPECT_THAT(frames(), IsEmpty());
  dataSet.RebuildOffsetTable(pixelData);
  EXPECT_TRUE(dataSet.CheckFrames(&bad, &good));
}

TEST_F(Frames, ALoneItemIsAFrameAndAllPixelDataIsNumberedThrough) {
  // The first item is normally the offset table. With only one item there, it is taken as a frame
  // instead.
  put(dataSet, TAG_ITEM, VR_OB, "lone", pixelData);
  EXPECT_THAT(frames(), ElementsAre("lone"));
  dataSet.AddEncapsulatedFrame(pixelData, bytesOf("next"));
  EXPECT_THAT(frames(), ElementsAre("lone", "next"));

  DicomElement* icon = addItem(dataSet, put(dataSet, TAG_ICON_IMAGE_SEQUENCE, VR_SQ, ""));
  put(dataSet, TAG_ROWS, VR_US, word(2), icon);
  // The icon states only its rows; the columns and the other attributes come from the main image.
  // A frame is 2 * 3 = 6 bytes, so these 16 bytes hold "first." and "second", with "half" left
  // over.
  DicomElement* iconPixels = put(dataSet, TAG_PIXEL_DATA, VR_OB, "first.secondhalf", icon);
  EXPECT_EQ(dataSet.GetFrameCount(nullptr), 4u);
  // Null numbers the frames of the whole data set through, the icon's first: 0 and 1 are the
  // icon's, 2 is "lone" and 3 is "next". The range takes the icon's second frame and the main
  // image's first, and leaves the icon's left-over bytes.
  dataSet.DeleteFrames(nullptr, 1, 2);
  EXPECT_EQ(storedText(dataSet, iconPixels), "first.half");
  EXPECT_THAT(frames(), ElementsAre("next"));
}

TEST_F(Frames, AddingOneIsOneWriteAndAFailureChangesNothing) {
  // Loaded ahead of the faults, so that the failures counted below are those of adding a frame.
  dcmLoadTables();
  const Bytes frame = bytesOf("123.456.789.");
  // Both members share one signature, and the 12 bytes suit both: three filled rows as a native
  // frame, or simply a fragment. A call through a member pointer takes no default arguments, so
  // the index is given.
  for (const auto add : {&CDicomDataSet::AddNativeFrame, &CDicomDataSet::AddEncapsulatedFrame}) {
    for (const Fault fault : {Fault::fullDisk, Fault::allocation}) {
      dataSet.ClearDS();
      pixelData = addImage(dataSet, 3, 3);
      // The first frame is added to empty Pixel Data, the later ones behind others, and each case
      // has to hold.
      for (uint32_t count = 1; count <= 3; ++count) {
        const std::string before = savedText(dataSet);
        // Each failure must leave a data set that saves to the same bytes as before. The run ends
        // with a call that succeeds, so that each round adds exactly one frame.
        const int failures = failEachInTurn(
            fault, [&] { return (dataSet.*add)(pixelData, frame, DCM_APPEND); },
            [&](uint16_t code) {
              EXPECT_TRUE(code == DCM_WRITE_FAILED || (fault == Fault::allocation && code == DCM_NO_MEMORY));
              EXPECT_EQ(savedText(dataSet), before);
            });
        // One failure on a full disk means that the frame goes out in a single write. How many
        // allocations there are is left open.
        EXPECT_TRUE(fault == Fault::fullDisk ? failures == 1 : failures > 0);
        EXPECT_EQ(dataSet.GetFrameCount(pixelData), count);
        EXPECT_EQ(storedText(dataSet, TAG_NUMBER_OF_FRAMES), std::to_string(count) + ' ');
      }
    }
  }
}

TEST_F(Frames, TheBitmapFormatFollowsThePhotometricInterpretation) {
  // The number of samples decides along with the name: YBR_FULL with one sample is shown as gray,
  // with three as 24-bit colour. A palette descriptor with 0 entries stands for 65,536, too many
  // for an 8-bit bitmap, so that row gives 24 bits.
  const struct {
    const char* name;
    uint16_t samples, bits, entries;
    uint32_t bitmapBits, gray, order;
  } cases[] = {
      {"", 1, 8, 256, 8, 1, PIXORDER_RGB},
      {"MONOCHROME2", 1, 12, 256, 16, 1, PIXORDER_GRAY},
      {"YBR_FULL", 3, 8, 256, 24, 0, PIXORDER_BGR},
      {"YBR_FULL", 1, 8, 256, 8, 1, PIXORDER_RGB},
      {"PALETTE COLOR", 1, 8, 256, 8, 0, PIXORDER_RGB},
      {"PALETTE COLOR", 1, 16, 0, 24, 0, PIXORDER_BGR},
  };
  // Nine bytes are too few for some of the rows, but a description needs only the attributes.
  dataSet.AddNativeFrame(pixelData, Bytes(9));
  for (const auto& row : cases) {
    dataSet.SetAttributeText(nullptr, TAG_PHOTOMETRIC_INTERPRETATION, row.name);
    setWord(dataSet, TAG_SAMPLES_PER_PIXEL, row.samples);
    setWord(dataSet, TAG_BITS_ALLOCATED, row.bits);
    setWord(dataSet, TAG_GREEN_PALETTE_DESCRIPTOR, row.entries);
    EXPECT_EQ(describe(), DCM_SUCCESS);
    EXPECT_EQ(std::tuple(info.bitmapBits, info.gray, info.colourOrder), std::tuple(row.bitmapBits, row.gray, row.order))
        << row.name;
  }
  // Vertical spacing comes first: 25.4 / 0.5 = 50.8 gives 51 dots per inch, and 25.4 / 0.25 =
  // 101.6 gives 102. The attributes of the last row in the table are still set and are checked
  // below as well.
  put(dataSet, TAG_PIXEL_SPACING, VR_DS, "0.5\\0.25");
  setWord(dataSet, TAG_PIXEL_REPRESENTATION, 1);
  // With signed pixels, 0xFC18 reads as 64,536 - 65,536 = -1,000.
  setWord(dataSet, TAG_SMALLEST_VALID_PIXEL_VALUE, 0xFC18);
  DicomFrameInfo frame;
  // Only frame 0 exists, so index 1 gives an error, yet the structure is filled from the
  // attributes all the same.
  EXPECT_EQ(dataSet.GetFrameInfo(pixelData, &frame, 1), DCM_NO_PIXEL_DATA);
  EXPECT_EQ(
      std::tuple(frame.yResolution, frame.xResolution, frame.smallestValue, frame.green.entries, frame.frameCount),
      std::tuple(51u, 102u, -1000, 65536u, 1u));
  EXPECT_STREQ(frame.photometricText, "PALETTE COLOR");
}

TEST_F(Frames, BadAttributesGiveAClearCode) {
  // Each case starts from a good 3 by 3 image. With 8 bits the highest bit is 7, so 8 is out of
  // range. 32,768 * 32,768 * 4 is 2^32 bytes, one more than a 32-bit size can hold. Four rows need
  // 12 bytes where 9 are stored, so the read itself fails.
  const struct {
    std::vector<std::pair<uint32_t, std::string>> changes;
    uint16_t code;
  } cases[] = {
      {{{TAG_ROWS, ""}}, DCM_BAD_IMAGE_ATTRIBUTES},
      {{{TAG_HIGH_BIT, word(8)}}, DCM_BAD_IMAGE_ATTRIBUTES},
      {{{TAG_ROWS, word(32768)}, {TAG_COLUMNS, word(32768)}, {TAG_SAMPLES_PER_PIXEL, word(4)}},
       DCM_BAD_IMAGE_ATTRIBUTES},
      {{{TAG_BITS_ALLOCATED, word(0)}}, DCM_NO_PIXEL_DATA},
      {{{TAG_PHOTOMETRIC_INTERPRETATION, "rgb"}}, DCM_BAD_PHOTOMETRIC},
      {{{TAG_ROWS, word(4)}}, DCM_WRITE_FAILED},
      {{{TAG_TRANSFER_SYNTAX_UID, UID_JPEG_LS}}, DCM_UNSUPPORTED_COMPRESSION},
  };
  for (const auto& row : cases) {
    dataSet.ClearDS();
    pixelData = addImage(dataSet, 3, 3);
    dataSet.AddNativeFrame(pixelData, Bytes(9));
    for (const auto& [tag, value] : row.changes) put(dataSet, tag, VR_NONE, value);
    // Room for 4 rows of 3, so that the case with too many rows fails for lack of stored bytes and
    // not for lack of room.
    uint8_t frame[12];
    uint32_t size = sizeof frame;
    EXPECT_EQ(dataSet.ReadFrameBytes(pixelData, 0, frame, &size), row.code) << &row - cases;
  }
}

TEST_F(Frames, PalettesLoadFromPlainAndSegmentedData) {
  dataSet.AddNativeFrame(pixelData, Bytes(9));
  for (uint32_t colour = 0; colour < 3; ++colour) {
    // The three descriptor tags follow one another. The words are the number of entries, the first
    // pixel value mapped, and the bits of an entry.
    put(dataSet, TAG_RED_PALETTE_DESCRIPTOR + colour, VR_US, word(3) + word(0) + word(16));
  }
  // Two words for three entries: the missing one reads as 0. Blue has a descriptor but no data,
  // which does not fail the call either.
  put(dataSet, TAG_GREEN_PALETTE_DATA, VR_OW, word(7) + word(8));
  // One literal value, 10, then a line of two steps that ends at 30, which gives 20 and 30.
  put(dataSet, TAG_SEGMENTED_RED_PALETTE_DATA, VR_OW, word(0) + word(1) + word(10) + word(1) + word(2) + word(30));
  ASSERT_EQ(describe(), DCM_SUCCESS);
  EXPECT_THAT(std::vector(info.red.data, info.red.data + 3), ElementsAre(10, 20, 30));
  EXPECT_THAT(std::vector(info.green.data, info.green.data + 3), ElementsAre(7, 8, 0));
  // The entry count is the same, but blue now says 8 bits where red and green say 16.
  put(dataSet, TAG_BLUE_PALETTE_DESCRIPTOR, VR_US, word(3) + word(0) + word(8));
  EXPECT_EQ(describe(), DCM_BAD_IMAGE_ATTRIBUTES);
}

TEST(SegmentedLut, ExpandsWithinItsBounds) {
  using Words = std::vector<uint16_t>;
  // Code 0 copies values, and code 1 draws a line from the last value: 20 to 100 in 4 steps gives
  // 40, 60, 80, 100. Steps are rounded, so 10 to 0 in 3 gives 7, 3, 0. Code 2 repeats earlier
  // segments from a byte offset: 6 is word 3, the line to 6, which now starts from 10 and gives 8,
  // 6. Output stops at the end of the table.
  const std::pair<Words, Words> good[] = {
      {{0, 2, 10, 20, 1, 4, 100}, {10, 20, 40, 60, 80, 100, 0}},
      {{0, 1, 10, 1, 3, 0}, {10, 7, 3, 0}},
      {{0, 1, 2, 1, 2, 6, 0, 1, 10, 2, 1, 6, 0}, {2, 4, 6, 10, 8, 6}},
      {{0, 1, 0, 1, 65535, 65535}, {0, 1, 2}},
  };
  for (const auto& [segments, expected] : good) {
    // Filled with 99, so that the 0 expected behind the last segment must have been written by the
    // expansion.
    Words table(expected.size(), 99);
    EXPECT_EQ(ExpandSegmentedLut(segments, table), DCM_SUCCESS);
    EXPECT_EQ(table, expected);
  }
  // In turn: fewer values than announced, a line with no value to start from, a line of no steps,
  // an unknown code, a repeat that points at itself, and an offset past the end of the data.
  for (const Words& segments :
       {Words{0, 3, 1}, {1, 2, 5}, {0, 1, 1, 1, 0, 5}, {3, 1, 1}, {2, 1, 0, 0}, {2, 1, 100, 0}}) {
    Words table(8);
    EXPECT_EQ(ExpandSegmentedLut(segments, table), DCM_BAD_LUT) << PrintToString(segments);
  }
}

// Each frame of these files lies in three fragments. The second fragment of the first frame opens as a frame does, so
// that only the tables tell where the frames begin; without one, the fragments that open as frames do tell it. A basic
// table that names fewer frames than there are is not trusted, nor one that points past one fragment a frame.
constexpr char kWriteFragmentedFrames[] = R"(
import pydicom, struct
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.encaps import encapsulate
start = bytes.fromhex('ff4fff51')
frames = [start + bytes(4) + start + bytes(range(12)), start + b'second frame' * 2 + b'..', start + b'the third' * 5 + b'.....']
plain = frames[1:] + [start + b'fourth frame' * 2 + b'..']
def write(name, frames, bot=False, eot=False, pixels=None):
  d = Dataset()
  d.SOPClassUID, d.SOPInstanceUID = '1.2.840.10008.5.1.4.1.1.7', '2.25.7'
  d.Rows = d.Columns = 4
  d.SamplesPerPixel, d.PhotometricInterpretation, d.BitsAllocated, d.BitsStored, d.HighBit = 1, 'MONOCHROME2', 8, 8, 7
  d.PixelRepresentation, d.NumberOfFrames = 0, 3
  d.PixelData = pixels or encapsulate(frames, fragments_per_frame=3, has_bot=bot)
  d['PixelData'].VR, d['PixelData'].is_undefined_length = 'OB', True
  if eot:
    sizes = [3 * 8 + len(frame) for frame in frames]
    d.add_new(0x7FE00001, 'OV', struct.pack('<3Q', 0, sizes[0], sizes[0] + sizes[1]))
    d.add_new(0x7FE00002, 'OV', struct.pack('<3Q', *map(len, frames)))
  d.file_meta = FileMetaDataset()
  d.file_meta.TransferSyntaxUID = '1.2.840.10008.1.2.4.90'
  d.is_little_endian, d.is_implicit_VR = True, False
  d.save_as(name, write_like_original=False)
write('basic', frames, bot=True)
write('extended', frames, eot=True)
write('markers', plain)
tabled = encapsulate(plain, fragments_per_frame=3, has_bot=True)
write('short', plain, pixels=struct.pack('<HHI', 0xFFFE, 0xE000, 8) + tabled[8:16] + tabled[20:])
whole = encapsulate(plain, has_bot=False)
write('wrong', plain, pixels=struct.pack('<HHI3I', 0xFFFE, 0xE000, 12, 0, 6, 4) + whole[8:])
for name, frames in ('basic', frames), ('extended', frames), ('markers', plain), ('short', plain), ('wrong', plain):
  open(name + '.frames', 'wb').write(b'|'.join(frames))
)";

TEST(FragmentedFrames, ComeWholeFromTheOffsetTablesOrTheStartMarkers) {
  const ScratchDir dir;
  dir.runPython(kWriteFragmentedFrames);
  CDicomDataSet dataSet;
  // Joins the frames with "|", the same form in which the script writes each expected ".frames"
  // file.
  const auto framesOf = [&](const char* name, uint32_t flags = 0) {
    EXPECT_EQ(dataSet.LoadDS(dir.path(name).c_str(), flags), DCM_SUCCESS);
    DicomElement* pixelData = dataSet.FindChildElement(nullptr, TAG_PIXEL_DATA);
    std::string frames;
    for (uint32_t frame = 0; frame < dataSet.GetFrameCount(pixelData); ++frame) {
      // The longest frame the script makes has 4 + 45 + 5 = 54 bytes.
      std::string bytes(64, '\0');
      auto size = static_cast<uint32_t>(bytes.size());
      EXPECT_EQ(dataSet.ReadFrameBytes(pixelData, frame, bytes.data(), &size), DCM_SUCCESS);
      frames += (frame > 0 ? "|" : "") + bytes.substr(0, size);
    }
    return frames;
  };
  for (const char* name : {"basic", "extended", "markers", "short", "wrong"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(framesOf(name), dir.readText(name + ".frames"s));
    // Saved, each frame is one fragment, and the basic table points at it.
    ASSERT_EQ(dataSet.SaveDS(dir.path("out").c_str(), 0), DCM_SUCCESS);
    // Reading the offsets also moves the stream past the table, so the fragments must be taken
    // after it. For "basic", with frames of 24, 30 and 54 bytes, the offsets are 0, 8 + 24 = 32
    // and 32 + 8 + 30 = 70. The extended table must be gone, since its offsets were those of the
    // old fragments.
    EXPECT_EQ(dir.runPython("import pydicom\n"
                            "from pydicom.encaps import get_frame_offsets, generate_pixel_data_fragment\n"
                            "from pydicom.filebase import DicomBytesIO\n"
                            "d = pydicom.dcmread('out')\n"
                            "data = DicomBytesIO(d.PixelData)\n"
                            "data.is_little_endian = True\n"
                            "offsets = get_frame_offsets(data)[1]\n"
                            "frames = list(generate_pixel_data_fragment(data))\n"
                            "print(b'|'.join(frames) == open('" +
                            std::string(name) +
                            ".frames', 'rb').read(),\n"
                            "      offsets == [sum(8 + len(f) for f in frames[:n]) for n in range(3)],\n"
                            "      'ExtendedOffsetTable' in d, d.NumberOfFrames)"),
              "True True False 3\n");
    EXPECT_EQ(framesOf("out"), dir.readText(name + ".frames"s));
  }

  // The same search for start marks, now with the values held in memory.
  EXPECT_EQ(framesOf("markers", DCM_LOAD_INTO_MEMORY), dir.readText("markers.frames"));

  // One fragment a frame is what a save writes, and such a file saves again as it was.
  ASSERT_EQ(dataSet.LoadDS(dir.path("out").c_str(), 0), DCM_SUCCESS);
  // At this point "out" is the save of "wrong", the last name in the loop.
  ASSERT_EQ(dataSet.SaveDS(dir.path("again").c_str(), 0), DCM_SUCCESS);
  EXPECT_EQ(dir.read("again"), dir.read("out"));
}

// A file of one row of 8-bit gray pixels, in explicit VR little endian, and what it gives as frames.
class CountedFrames : public Test {
 protected:
  // The elements are written in rising tag order, which is why Number of Frames comes before Rows.
  // With one row of 8-bit pixels, a frame has as many bytes as there are columns. Text values are
  // not padded here, so callers give "2 " with its space.
  static std::string file(const char* syntax, uint16_t columns, std::optional<std::string> numberOfFrames,
                          const std::string& pixelData) {
    std::string bytes = fileStart(syntax) + shortElement(TAG_SAMPLES_PER_PIXEL, "US", word(1)) +
                        shortElement(TAG_PHOTOMETRIC_INTERPRETATION, "CS", "MONOCHROME2 ");
    if (numberOfFrames) bytes += shortElement(TAG_NUMBER_OF_FRAMES, "IS", *numberOfFrames);
    for (const auto& [tag, value] : {std::pair{TAG_ROWS, 1},
                                     {TAG_COLUMNS, columns},
                                     {TAG_BITS_ALLOCATED, 8},
                                     {TAG_BITS_STORED, 8},
                                     {TAG_HIGH_BIT, 7},
                                     {TAG_PIXEL_REPRESENTATION, 0}}) {
      bytes += shortElement(tag, "US", word(value));
    }
    return bytes + pixelData;
  }
  // The declared length is given apart from the value, so that a test can announce more bytes than
  // the file has.
  static std::string native(const std::string& value, uint32_t declared) {
    return longHeader(TAG_PIXEL_DATA, "OB", declared) + value;
  }
  // An empty offset table, one item for each fragment, and the delimiter. Nothing is padded, so
  // fragments should be of even length.
  static std::string encapsulated(const std::vector<std::string>& fragments) {
    std::string bytes = longHeader(TAG_PIXEL_DATA, "OB", DCM_UNDEFINED_LENGTH) + implicitHeader(TAG_ITEM, 0);
    for (const std::string& fragment : fragments) bytes += implicitElement(TAG_ITEM, fragment);
    return bytes + implicitHeader(TAG_SEQUENCE_DELIMITER, 0);
  }

  void load(const std::string& name) {
    ASSERT_EQ(dataSet.LoadDS(dir.path(name).c_str(), 0), DCM_SUCCESS);
    pixelData = dataSet.FindChildElement(nullptr, TAG_PIXEL_DATA);
  }
  void saveAndLoad() {
    ASSERT_EQ(dataSet.SaveDS(dir.path("out").c_str(), 0), DCM_SUCCESS);
    load("out");
  }

  // The frames joined by "|", or the code of the first that cannot be read.
  std::string frames() {
    std::string all;
    for (uint32_t frame = 0; frame < dataSet.GetFrameCount(pixelData); ++frame) {
      std::string bytes(16, '\0');
      auto size = static_cast<uint32_t>(bytes.size());
      // A success code is zero, so any other value ends the loop and becomes part of the text.
      if (const uint16_t code = dataSet.ReadFrameBytes(pixelData, frame, bytes.data(), &size)) {
        return all + "code " + std::to_string(code);
      }
      all += (frame > 0 ? "|" : "") + bytes.substr(0, size);
    }
    return all;
  }

  const ScratchDir dir;
  CDicomDataSet dataSet;
  DicomElement* pixelData = nullptr;
};

// Number of Frames gives the count, and the bytes can only make it smaller: a frame is never made up, and never read
// past the value. The bytes beyond the frames stay, through a save and a new frame.
TEST_F(CountedFrames, NativeOnesAreAsManyAsNumberOfFramesSaysAndTheBytesHold) {
  // Frames are 4 bytes long. Ten bytes hold two whole ones, even where four are stated, and a
  // stated 0 counts as no statement at all. With 2 bytes there is not one whole frame; the count
  // is still at least one, and reading it gives an error.
  const struct {
    std::optional<std::string> stated;
    std::string value, frames;
  } cases[] = {
      {"2 ", "abcdefghijkl", "abcd|efgh"},
      {"3 ", "abcdefghijklmn", "abcd|efgh|ijkl"},
      {"4 ", "abcdefghij", "abcd|efgh"},
      {std::nullopt, "abcdefghij", "abcd|efgh"},
      {"0 ", "abcdefghijkl", "abcd|efgh|ijkl"},
      {"1 ", "abcdefghijkl", "abcd"},
      {"3 ", "ab", "code " + std::to_string(DCM_WRITE_FAILED)},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.value + " " + row.stated.value_or("none"));
    dir.writeText("in", file(UID_EXPLICIT_LITTLE_ENDIAN, 4, row.stated, native(row.value, row.value.size())));
    load("in");
    EXPECT_EQ(frames(), row.frames);
    saveAndLoad();
    EXPECT_EQ(frames(), row.frames);
    // The bytes behind the last frame, such as "mn" in the second case, must come through the
    // save.
    EXPECT_EQ(storedText(dataSet, pixelData), row.value);
  }

  // The pad byte that a save gives a value of odd length would complete a rest one byte short of a frame, so only the
  // whole frames are kept, unless Number of Frames leaves the rest out anyway.
  for (const auto& [stated, stored] :
       {std::pair{std::optional<std::string>{}, "abcdefgh"s}, {"2 "s, "abcdefghijk\0"s}}) {
    // Eleven bytes are two frames and "ijk". One pad byte would make a third frame of the rest
    // when the bytes decide the count, so the rest goes. With 2 stated the count cannot change,
    // and the rest stays with its pad.
    SCOPED_TRACE(stored);
    dir.writeText("in", file(UID_EXPLICIT_LITTLE_ENDIAN, 4, stated, native("abcdefghijk", 11)));
    load("in");
    EXPECT_EQ(frames(), "abcd|efgh");
    saveAndLoad();
    EXPECT_EQ(frames(), "abcd|efgh");
    EXPECT_EQ(storedText(dataSet, pixelData), stored);
  }

  dir.writeText("in", file(UID_EXPLICIT_LITTLE_ENDIAN, 4, "2 ", native("abcdefghijkl", 12)));
  load("in");
  // The new frame goes behind the two counted ones, at offset 8, and not behind the left-over
  // "ijkl".
  ASSERT_EQ(dataSet.AddNativeFrame(pixelData, bytesOf("new.")), DCM_SUCCESS);
  EXPECT_EQ(frames(), "abcd|efgh|new.");
  EXPECT_EQ(dataSet.DeleteFrames(pixelData, 0, 1), DCM_SUCCESS);
  EXPECT_EQ(storedText(dataSet, pixelData), "efghnew.ijkl");
  EXPECT_EQ(storedText(dataSet, TAG_NUMBER_OF_FRAMES), "2 ");
}

// A recording cut short: Pixel Data says 2,560 bytes and 11 are there. What is left of the fourth frame goes, so that
// the pad byte of a save makes no fourth frame of it, also where Number of Frames says nothing and the bytes count.
TEST_F(CountedFrames, ARecordingCutShortKeepsItsCountThroughASave) {
  for (const std::string stated : {"3 ", "0 "}) {
    SCOPED_TRACE(stated);
    // Frames are 3 bytes long, so 11 bytes are three frames and "jk". Kept and padded, the value
    // would have 12 bytes, which is four frames.
    dir.writeText("in", file(UID_EXPLICIT_LITTLE_ENDIAN, 3, stated, native("abcdefghijk", 2560)));
    load("in");
    EXPECT_EQ(frames(), "abc|def|ghi");
    saveAndLoad();
    EXPECT_EQ(frames(), "abc|def|ghi");
    // Nine bytes are left and one pad byte follows. A stated 0 is saved as it was and not replaced
    // by the count.
    EXPECT_EQ(dir.runPython("import pydicom\n"
                            "d = pydicom.dcmread('out')\n"
                            "print(d.NumberOfFrames, d.PixelData)"),
              stated.substr(0, 1) + " b'abcdefghi\\x00'\n");
  }
}

// Where a mark opens each frame, the frames are the first items and those beyond stay behind them. Without one,
// fragments beyond Number of Frames cannot be told apart: no frame is read from them, nor put among them, and they are
// saved as they are behind an empty table. Those of a single frame are its own.
TEST_F(CountedFrames, EncapsulatedOnesAreTheFirstItemsWhereAMarkOpensEach) {
  // The mark that opens each frame here. Three fragments carry it while two frames are stated, so
  // the third is left over.
  const std::string soc = "\xFF\x4F\xFF\x51";
  dir.writeText("in", file(UID_J2K, 4, "2 ", encapsulated({soc + "1.", soc + "2.", soc + "3."})));
  load("in");
  EXPECT_EQ(frames(), soc + "1.|" + soc + "2.");
  ASSERT_EQ(dataSet.AddEncapsulatedFrame(pixelData, bytesOf(soc + "new.")), DCM_SUCCESS);
  saveAndLoad();
  EXPECT_EQ(frames(), soc + "1.|" + soc + "2.|" + soc + "new.");
  // The offset table and four fragments: the two old frames, the new one, and the left-over item
  // behind them.
  EXPECT_EQ(pixelData->childCount, 5u);

  constexpr char kVideo[] = "1.2.840.10008.1.2.4.100";
  const std::vector<std::string> fragments = {"ab", "cd", "ef"};
  // Three fragments for two stated frames, with no mark to show where the second begins.
  dir.writeText("in", file(kVideo, 4, "2 ", encapsulated(fragments)));
  load("in");
  EXPECT_EQ(dataSet.GetFrameCount(pixelData), 2u);
  // The count still follows Number of Frames, but no frame can be read, and the check below calls
  // both of them bad.
  EXPECT_EQ(frames(), "code " + std::to_string(DCM_NO_PIXEL_DATA));
  EXPECT_EQ(dataSet.AddEncapsulatedFrame(pixelData, bytesOf("new.")), DCM_NO_PIXEL_DATA);
  uint32_t bad = 0, good = 0;
  EXPECT_TRUE(dataSet.CheckFrames(&bad, &good));
  EXPECT_EQ(std::pair(bad, good), std::pair(2u, 0u));
  saveAndLoad();
  EXPECT_EQ(dataSet.GetFrameCount(pixelData), 2u);
  // Byte for byte the Pixel Data that was put in, with its empty table.
  EXPECT_THAT(dir.readText("out"), EndsWith(encapsulated(fragments)));

  // With a single frame there is nothing to divide, so all fragments are joined.
  dir.writeText("in", file(kVideo, 4, "1 ", encapsulated(fragments)));
  load("in");
  EXPECT_EQ(frames(), "abcdef");
  // With no count stated, each fragment is taken as a frame.
  dir.writeText("in", file(kVideo, 4, std::nullopt, encapsulated(fragments)));
  load("in");
  EXPECT_EQ(frames(), "ab|cd|ef");
}

// Each RLE frame of this file lies in four fragments, and its offset table is empty: each frame's segment header says
// where it begins. The file whose frames are a fragment each is the same coder's, and the decoder an independent one.
TEST_F(CountedFrames, RleFramesInSeveralFragmentsComeWholeFromTheirHeaders) {
  writeNativeNoise(dir);
  // The first command limits fragments to 1 KiB and leaves the offset table empty. Noise hardly
  // shrinks under RLE, so the 3,072 pixels of a frame and its 64-byte header do not fit in three
  // fragments.
  dir.run("dcmcrle +fs 1 -ot native fragments && dcmcrle native whole");
  const auto encoded = [&](const char* name) {
    load(name);
    std::vector<std::string> frames;
    for (uint32_t frame = 0; frame < dataSet.GetFrameCount(pixelData); ++frame) {
      // Well above an encoded frame, which RLE makes only a little longer than 3,072 bytes at
      // worst.
      std::string bytes(8192, '\0');
      auto size = static_cast<uint32_t>(bytes.size());
      EXPECT_EQ(dataSet.ReadFrameBytes(pixelData, frame, bytes.data(), &size), DCM_SUCCESS);
      frames.push_back(bytes.substr(0, size));
    }
    return frames;
  };
  const std::vector<std::string> whole = encoded("whole");
  ASSERT_THAT(whole, SizeIs(3));
  EXPECT_EQ(encoded("fragments"), whole);
  // The data set still holds "fragments", which was loaded last, so this saves the frames that had
  // to be put together.
  ASSERT_EQ(dataSet.SaveDS(dir.path("out").c_str(), 0), DCM_SUCCESS);
  EXPECT_EQ(dir.runPython("import subprocess, pydicom\n"
                          "subprocess.run(['dcmdrle', 'out', 'back'], check=True)\n"
                          "print(pydicom.dcmread('out').NumberOfFrames,\n"
                          "      pydicom.dcmread('back').PixelData == pydicom.dcmread('native').PixelData)"),
            "3 True\n");
}

// Frames of 128 MiB: native Pixel Data holds 31 of them, since a 32nd would make its length 4 GiB, and encapsulated
// Pixel Data holds 33.
TEST(HugeFrames, GoBeyondFourGibibytesWhereTheFormatAllows) {
  // A frame is 8,192 * 16,384 = 2^27 bytes. 32 of them make 2^32, one more than the 32-bit length
  // of native Pixel Data can state.
  constexpr uint32_t kNativeFrames = 31, kFrames = 33;
  const ScratchDir dir;
  CDicomDataSet dataSet(dir.path().c_str());
  Bytes frame(128 << 20);
  DicomElement* pixelData = addImage(dataSet, 8192, 16384);
  for (uint32_t index = 0; index < kNativeFrames; ++index) {
    ASSERT_EQ(dataSet.AddNativeFrame(pixelData, frame), DCM_SUCCESS);
  }
  EXPECT_EQ(dataSet.AddNativeFrame(pixelData, frame), DCM_WRITE_FAILED);
  EXPECT_EQ(dataSet.GetFrameCount(pixelData), kNativeFrames);

  dataSet.ClearDS();
  pixelData = addImage(dataSet, 8192, 16384);
  dataSet.SetTransferSyntaxByKind(0, DCM_COMPRESSION_RLE);
  for (uint8_t index = 0; index < kFrames; ++index) {
    // The index marks the first byte, so that one byte is enough to tell the frames apart later.
    frame[0] = index;
    ASSERT_EQ(dataSet.AddEncapsulatedFrame(pixelData, frame), DCM_SUCCESS);
  }
  // The last frame would start at 32 * (2^27 + 8), past what a 32-bit offset can say. The rebuild
  // succeeds all the same and leaves the table empty.
  EXPECT_EQ(dataSet.RebuildOffsetTable(pixelData), DCM_SUCCESS);
  EXPECT_EQ(pixelData->firstChild->length, 0u);
  ASSERT_EQ(dataSet.SaveDS(dir.path("out").c_str(), DCM_SAVE_GROUP_LENGTHS), DCM_SUCCESS);
  // Group 7FE0 is too long for a 32-bit group length and goes without one, while group 0028 has
  // its own. The 34 items are the offset table and 33 frames.
  EXPECT_THAT(dir.run("dcmdump -q -M out"),
              AllOf(HasSubstr("(0028,0000)"), Not(HasSubstr("(7fe0,0000)")), HasSubstr("PixelSequence #=34")));

  ASSERT_EQ(dataSet.LoadDS(dir.path("out").c_str(), 0), DCM_SUCCESS);
  for (uint32_t index = 0; index < kFrames; ++index) {
    // Room for one byte only, so the code is not looked at. The buffer still holds the mark of the
    // frame read before, or 32 at the start, so a read that copies nothing fails the comparison.
    uint32_t size = 1;
    dataSet.ReadFrameBytes(dataSet.FindChildElement(nullptr, TAG_PIXEL_DATA), index, frame.data(), &size);
    EXPECT_EQ(frame[0], index);
  }
}

// The second frame lies in two fragments of 2 GiB each, more than one item can hold. The file stays as it is, with the
// basic table that places both frames. The fragments are holes in the file, so that it costs no disk.
TEST(HugeFrames, TooLongForOneItemLeaveTheFragmentsAsTheyAre) {
  const ScratchDir dir;
  // The data set is saved without Pixel Data, and its header and items are then appended by hand,
  // as it is the last element. The two long pieces are skipped over with a seek, and only the
  // delimiter after them is written.
  dir.runPython(R"(
import struct
from pydicom.dataset import Dataset, FileMetaDataset
d = Dataset()
d.SOPClassUID, d.SOPInstanceUID = '1.2.840.10008.5.1.4.1.1.7', '2.25.8'
d.Rows = d.Columns = 4
d.SamplesPerPixel, d.PhotometricInterpretation, d.BitsAllocated, d.BitsStored, d.HighBit = 1, 'MONOCHROME2', 8, 8, 7
d.PixelRepresentation, d.NumberOfFrames = 0, 2
d.file_meta = FileMetaDataset()
d.file_meta.TransferSyntaxUID = '1.2.840.10008.1.2.4.50'
d.is_little_endian, d.is_implicit_VR = True, False
d.save_as('huge', write_like_original=False)
first, piece = bytes.fromhex('ffd8') + b'first.', 1 << 31
with open('huge', 'r+b') as f:
  f.seek(0, 2)
  f.write(struct.pack('<HH2sHI', 0x7FE0, 0x0010, b'OB', 0, 0xFFFFFFFF) + struct.pack('<HHI2I', 0xFFFE, 0xE000, 8, 0, 16))
  f.write(struct.pack('<HHI', 0xFFFE, 0xE000, len(first)) + first)
  for _ in range(2):
    f.write(struct.pack('<HHI', 0xFFFE, 0xE000, piece))
    f.seek(piece, 1)
  f.write(struct.pack('<HHI', 0xFFFE, 0xE0DD, 0))
)");
  CDicomDataSet dataSet(dir.path().c_str());
  ASSERT_EQ(dataSet.LoadDS(dir.path("huge").c_str(), 0), DCM_SUCCESS);
  DicomElement* pixelData = dataSet.FindChildElement(nullptr, TAG_PIXEL_DATA);
  // The first item takes 8 bytes of header and 8 of frame, so the second frame begins at 16.
  EXPECT_EQ(storedText(dataSet, pixelData->firstChild), longWord(0) + longWord(16));
  std::string frame(8, '\0');
  uint32_t size = 8;
  ASSERT_EQ(dataSet.ReadFrameBytes(pixelData, 0, frame.data(), &size), DCM_SUCCESS);
  // Two literals, because a hexadecimal escape runs on as long as it can: the "f" of "first" would
  // be read as a further digit of \xD8.
  EXPECT_EQ(frame,
            "\xFF\xD8"
            "first.");
}

}  // namespace
}  // namespace vexo::test
