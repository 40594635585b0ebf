// Files that writers got wrong or that were cut short, made by hand a few hundred bytes at a time.
#include <gmock/gmock.h>

#include <cstring>
#include <functional>
#include <set>

#include "fixtures.h"
#include "support/bitmaps.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using namespace testing;
using namespace std::string_literals;

constexpr char kJ2kStart[] = "\xFF\x4F\xFF\x51";
constexpr char kJ2kEnd[] = "\xFF\xD9";

// A codestream of the shape that a reader of its ends walks: SOC, a SIZ segment of one component, SOD, the data, EOC.
std::string j2kFrame(const std::string& data) {
  return kJ2kStart + "\x00\x29"s + std::string(39, 's') + "\xFF\x93"s + data + kJ2kEnd;
}

// A JPEG-LS stream (T.87) of a 4 by 4 picture of one component a scan: SOI, SOF55, each scan's SOS, which gives its
// NEAR, and its coded data, then EOI. Of one scan, the frame header ends 15 bytes in and the scan's header 25 bytes in.
constexpr size_t kJpegLsFrameHeaderEnd = 15;
std::string jpegLsFrame(const std::vector<std::pair<int, std::string>>& scans) {
  const auto components = static_cast<char>(std::max<size_t>(scans.size(), 1));
  std::string bytes = "\xFF\xD8\xFF\xF7"s + word((8u + 3 * components) << 8) + "\x08"s + word(0x0400) + word(0x0400);
  bytes += components;
  for (char component = 1; component <= components; ++component) bytes += component + "\x11\x00"s;
  char component = 1;
  for (const auto& [bound, coded] : scans) {
    bytes += "\xFF\xDA\x00\x08\x01"s + component++ + "\x00"s + static_cast<char>(bound) + "\x00\x00"s + coded;
  }
  return bytes + "\xFF\xD9";
}

// The data set of a file, without its preamble and meta header.
std::string withoutMetaHeader(const std::string& file) {
  uint32_t metaLength = 0;
  std::memcpy(&metaLength, &file[DCM_PREAMBLE_BYTES + 12], sizeof metaLength);
  return file.substr(DCM_PREAMBLE_BYTES + 16 + metaLength);
}

// An 8-bit gray image of 4 by 4 pixels in explicit VR little endian, or in implicit VR, of 12 elements up to Pixel Data
// with Number of Frames, and of 11 without.
std::string imageAttributes(std::optional<uint32_t> frames, bool explicitVr = true) {
  const auto element = [&](uint32_t tag, std::string_view vr, const std::string& value) {
    return explicitVr ? shortElement(tag, vr, value) : implicitElement(tag, value);
  };
  std::string bytes = element(TAG_SOP_CLASS_UID, "UI", "1.2.840.10008.5.1.4.1.1.7\0"s) +
                      element(TAG_SOP_INSTANCE_UID, "UI", "2.25.29\0"s) +
                      element(TAG_SAMPLES_PER_PIXEL, "US", word(1)) +
                      element(TAG_PHOTOMETRIC_INTERPRETATION, "CS", "MONOCHROME2 ");
  if (frames) {
    std::string count = std::to_string(*frames);
    bytes += element(TAG_NUMBER_OF_FRAMES, "IS", count.size() % 2 ? count + ' ' : count);
  }
  for (const auto& [tag, value] : {std::pair(TAG_ROWS, 4),
                                   {TAG_COLUMNS, 4},
                                   {TAG_BITS_ALLOCATED, 8},
                                   {TAG_BITS_STORED, 8},
                                   {TAG_HIGH_BIT, 7},
                                   {TAG_PIXEL_REPRESENTATION, 0}}) {
    bytes += element(tag, "US", word(value));
  }
  return bytes;
}

std::string quadWord(uint64_t value) { return longWord(static_cast<uint32_t>(value)) + longWord(value >> 32); }

// Each fragment as it is, with no pad byte.
std::string encapsulated(const std::vector<std::string>& fragments, const std::string& table = "") {
  std::string bytes = longHeader(TAG_PIXEL_DATA, "OB", -1) + implicitElement(TAG_ITEM, table);
  for (const std::string& fragment : fragments) bytes += implicitElement(TAG_ITEM, fragment);
  return bytes + implicitHeader(TAG_SEQUENCE_DELIMITER, 0);
}

// Where each item of the encapsulated Pixel Data of a whole file begins, and where each of its frames ends, given their
// lengths; and what a file holds that the end cut at a byte, or that is filled with zeros from there.
struct ItemLayout {
  std::vector<size_t> items;
  std::vector<size_t> frameEnds;
  std::vector<size_t> frameWritten;  // after the last byte of each frame that is not zero
  std::vector<size_t> lastItems;     // where the last item of each frame begins
  size_t pixelDataLength = 0;        // where the bytes of Pixel Data's length begin
  size_t firstFragment = 0;
  size_t fileEnd = 0;
  size_t fileWritten = 0;

  // How many frames are whole. Filled with zeros, those whose every byte that is not zero came before the cut are,
  // which the zeros of their pads complete.
  size_t wholeAt(size_t cut, bool zeros) const {
    const std::vector<size_t>& ends = zeros ? frameWritten : frameEnds;
    return std::count_if(ends.begin(), ends.end(), [&](size_t end) { return end <= cut; });
  }
  // Whether the file lacks some of the whole file, as zeros from the length of its last delimiter on do not.
  bool inPartAt(size_t cut, bool zeros) const { return cut < (zeros ? fileWritten : fileEnd); }
  // A frame of a file filled with zeros from the cut on, as its items hold it.
  std::string zeroedAt(const std::string& file, size_t frame, size_t cut) const {
    const std::string zeroed = file.substr(0, cut) + std::string(file.size() - std::min(cut, file.size()), '\0');
    std::string bytes;
    for (size_t item = frame == 0 ? firstFragment : frameEnds[frame - 1]; item < frameEnds[frame];) {
      uint32_t length = 0;
      std::memcpy(&length, &file[item + 4], sizeof length);
      bytes += zeroed.substr(item + 8, length);
      item += 8 + length;
    }
    return bytes;
  }
};

ItemLayout itemLayoutOf(const std::string& file, const std::vector<std::string>& frames) {
  const auto lengthAt = [&](size_t at) {
    uint32_t length = 0;
    std::memcpy(&length, &file[at + 4], sizeof length);
    return length;
  };
  ItemLayout layout{.fileEnd = file.size(), .fileWritten = file.find_last_not_of('\0') + 1};
  size_t at = file.find(longHeader(TAG_PIXEL_DATA, "OB", DCM_UNDEFINED_LENGTH)) + 12;
  layout.pixelDataLength = at - 4;
  at += 8 + lengthAt(at);
  layout.firstFragment = at;
  size_t inFrame = 0;
  while (file.compare(at, 4, implicitHeader(TAG_ITEM, 0), 0, 4) == 0) {
    layout.items.push_back(at);
    inFrame += lengthAt(at);
    at += 8 + lengthAt(at);
    if (layout.frameEnds.size() < frames.size() && inFrame == frames[layout.frameEnds.size()].size()) {
      layout.lastItems.push_back(layout.items.back());
      layout.frameEnds.push_back(at);
      layout.frameWritten.push_back(file.find_last_not_of('\0', at - 1) + 1);
      inFrame = 0;
    }
  }
  return layout;
}

// Whether an RLE frame holds the runs of its first segment, of that many bytes, as a run past them is cut to them.
bool holdsRleSegment(const std::string& frame, size_t bytes) {
  uint32_t at = 0;
  if (frame.size() < 64) return false;
  std::memcpy(&at, &frame[4], sizeof at);
  for (size_t made = 0; made < bytes;) {
    if (at >= frame.size()) return false;
    const auto control = static_cast<int8_t>(frame[at++]);
    if (control == -128) continue;
    const size_t run = control >= 0 ? size_t(control) + 1 : size_t(1 - control);
    const size_t taken = control >= 0 ? std::min(run, bytes - made) : 1;
    if (at + taken > frame.size()) return false;
    at += taken;
    made += std::min(run, bytes - made);
  }
  return true;
}

enum class Source { file, memory };

class DamagedFiles : public Test {
 protected:
  uint16_t load(const std::string& bytes, uint32_t flags = 0, Source from = Source::file) {
    if (from == Source::file) dir.writeText("in", bytes);
    const uint16_t code = from == Source::file ? dataSet.LoadDS(dir.path("in").c_str(), flags)
                                               : loadFromMemory(dataSet, memory, bytes, flags);
    pixelData = dataSet.FindChildElement(nullptr, TAG_PIXEL_DATA);
    return code;
  }

  uint16_t loadedFlags() {
    uint16_t flags = 0;
    dataSet.GetInfo(nullptr, &flags);
    return flags;
  }

  std::vector<std::string> frames() {
    std::vector<std::string> all;
    for (uint32_t index = 0; index < dataSet.GetFrameCount(pixelData); ++index) {
      std::string frame(1 << 14, '\0');
      auto size = static_cast<uint32_t>(frame.size());
      const uint16_t code = dataSet.ReadFrameBytes(pixelData, index, frame.data(), &size);
      if (code == DCM_UNSUPPORTED_COMPRESSION) {  // JPEG-LS frames, which their items hold as they are
        DicomImageInfo info{};
        EXPECT_EQ(dataSet.GetImageInfo(pixelData, &info, index, FALSE), DCM_SUCCESS);
        all.push_back(storedText(dataSet, info.frameElement));
        continue;
      }
      EXPECT_EQ(code, DCM_SUCCESS);
      all.push_back(frame.substr(0, size));
    }
    return all;
  }

  // As the data set holds it, without the pad.
  std::string numberOfFrames() {
    const std::string text = storedText(dataSet, TAG_NUMBER_OF_FRAMES);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // The pixels of every frame, as decoded.
  std::vector<Bytes> decodedFrames() {
    std::vector<Bytes> all;
    for (uint32_t index = 0; index < dataSet.GetFrameCount(pixelData); ++index) {
      OwnedBitmap bitmap;
      EXPECT_EQ(dataSet.GetFrame(nullptr, bitmap.get(), sizeof *bitmap, index, 0, nullptr, 0), DCM_SUCCESS);
      all.push_back(pixelsOf(*bitmap));
    }
    return all;
  }

  // Loads a file that the end cut at a byte, or that is filled with zeros from there, and expects the frames of the
  // whole file that are whole in it, in the load and in its save, and Number of Frames to count them. Of RLE frames of
  // segments of that many bytes, zeros that complete the runs of the one that the end cut, all of whose item headers
  // are there, make it a frame.
  void expectWholeFramesAt(const std::string& file, const ItemLayout& layout, const std::vector<std::string>& whole,
                           size_t cut, bool zeros, size_t rleSegmentBytes = 0) {
    SCOPED_TRACE(std::to_string(static_cast<ptrdiff_t>(cut) - static_cast<ptrdiff_t>(layout.firstFragment)) +
                 (zeros ? " and zeros" : ""));
    const size_t kept = layout.wholeAt(cut, zeros);
    std::vector<std::string> expected(whole.begin(), whole.begin() + kept);
    if (rleSegmentBytes > 0 && zeros && kept < whole.size()) {
      const std::string completed = layout.zeroedAt(file, kept, cut);
      const bool allThere = file.find_last_not_of('\0', layout.lastItems[kept] + 7) < cut;
      if (allThere && holdsRleSegment(completed, rleSegmentBytes)) expected.push_back(completed);
    }
    for (const Source from : {Source::file, Source::memory}) {
      SCOPED_TRACE(from == Source::file ? "from a file" : "from memory");
      ASSERT_EQ(load(file.substr(0, cut) + (zeros ? std::string(file.size() - cut + 64, '\0') : ""), 0, from),
                DCM_SUCCESS);
      EXPECT_EQ(loadedFlags() & DCM_DS_READ_IN_PART, layout.inPartAt(cut, zeros) ? DCM_DS_READ_IN_PART : 0);
      EXPECT_EQ(frames(), expected);
      EXPECT_EQ(numberOfFrames(), std::to_string(expected.size()));
      saveAndLoad(from);
      EXPECT_EQ(frames(), expected);
      EXPECT_EQ(numberOfFrames(), std::to_string(expected.size()));
      expectNoTableMisplacesItems();
    }
  }

  // A save's Extended Offset Table, where it has one, gives the offset of every item after the basic table as it lies
  // in the file, and its lengths the length of each, or one less, for a pad byte.
  void expectNoTableMisplacesItems() {
    DicomElement* table = dataSet.FindChildElement(nullptr, TAG_EXTENDED_OFFSET_TABLE);
    DicomElement* lengths = dataSet.FindChildElement(nullptr, TAG_EXTENDED_OFFSET_TABLE_LENGTHS);
    if (!table && !lengths) return;
    ASSERT_TRUE(table && lengths && fragmentCount() > 0);
    std::string offsets;
    std::vector<uint64_t> itemLengths;
    uint64_t position = 0;
    for (const DicomElement* item = pixelData->firstChild->next; item; item = item->next) {
      offsets += quadWord(position);
      itemLengths.push_back(item->length);
      position += 8 + item->length;
    }
    EXPECT_EQ(storedText(dataSet, table), offsets);
    const std::string stated = storedText(dataSet, lengths);
    ASSERT_EQ(stated.size(), itemLengths.size() * 8);
    for (size_t index = 0; index < itemLengths.size(); ++index) {
      uint64_t length = 0;
      std::memcpy(&length, &stated[index * 8], sizeof length);
      EXPECT_THAT(itemLengths[index] - length, AnyOf(0u, 1u));
    }
  }

  // Those after the offset table, whatever frames they make.
  size_t fragmentCount() const { return pixelData && pixelData->childCount > 0 ? pixelData->childCount - 1 : 0; }

  // Through a file, or through memory alone.
  void saveAndLoad(Source through = Source::file) {
    if (through == Source::file) {
      ASSERT_EQ(dataSet.SaveDS(dir.path("out").c_str(), 0), DCM_SUCCESS);
      ASSERT_EQ(load(dir.readText("out")), DCM_SUCCESS);
      return;
    }
    const std::string saved = savedText(dataSet);
    ASSERT_FALSE(saved.empty());
    ASSERT_EQ(load(saved, 0, Source::memory), DCM_SUCCESS);
  }

  const ScratchDir dir;
  DicomStream memory;  // the source of a load from memory; it outlives the data set
  CDicomDataSet dataSet;
  DicomElement* pixelData = nullptr;
};

// A writer that does not pad its fragments, with an offset table that is right for them as they are. Every fragment is
// read, with or without a meta header, and a save pads them and points the table at them.
TEST_F(DamagedFiles, OddFragmentsAreAllRead) {
  std::vector<std::string> fragments, padded;
  std::string table;
  uint32_t offset = 0;
  for (int index = 1; index <= 90; ++index) {
    fragments.push_back(kJ2kStart + std::string(index % 3 == 0 ? 6 : 7, static_cast<char>(index)));
    padded.push_back(fragments.back() + (index % 3 == 0 ? "" : "\0"s));
    table += longWord(offset);
    offset += 8 + static_cast<uint32_t>(fragments.back().size());
  }
  const std::string dataSetBytes = imageAttributes(90) + encapsulated(fragments, table);
  for (const std::string& file : {fileStart(UID_J2K) + dataSetBytes, dataSetBytes}) {
    ASSERT_EQ(load(file), DCM_SUCCESS);
    EXPECT_EQ(frames(), padded);
    EXPECT_EQ(loadedFlags() & DCM_DS_READ_IN_PART, 0);
  }
  ASSERT_EQ(load(fileStart(UID_J2K) + dataSetBytes), DCM_SUCCESS);
  saveAndLoad();
  EXPECT_EQ(frames(), padded);
  EXPECT_EQ(dir.runPython(R"(
import pydicom
from pydicom.encaps import generate_pixel_data_frame
d = pydicom.dcmread('out')
frames = list(generate_pixel_data_frame(d.PixelData, int(d.NumberOfFrames)))
print(d.NumberOfFrames, len(frames), all(len(f) % 2 == 0 and f.startswith(b'\xff\x4f\xff\x51') for f in frames))
)"),
            "90 90 True\n");
}

// A parse that stops in Pixel Data, or in any other element of undefined length, does not pass for the whole file.
// Only one that the end of the file stopped is taken, as a file cut short, with the frames that are whole.
TEST_F(DamagedFiles, AParseThatStopsWithinPixelDataIsNoWholeFile) {
  const std::string start = fileStart(UID_J2K) + imageAttributes(3);
  const std::vector<std::string> fragments{j2kFrame("first."), j2kFrame("second"), j2kFrame("third.")};
  const std::string whole = start + encapsulated(fragments);
  const std::string delimiter = implicitHeader(TAG_SEQUENCE_DELIMITER, 0);
  const std::string withoutDelimiter = whole.substr(0, whole.size() - delimiter.size());

  const struct {
    std::string bytes;
    uint16_t code;
    size_t frames;
    uint16_t inPart;
  } cases[] = {
      {whole, DCM_SUCCESS, 3, 0},
      {withoutDelimiter, DCM_SUCCESS, 3, DCM_DS_READ_IN_PART},
      {withoutDelimiter.substr(0, withoutDelimiter.size() - 3), DCM_SUCCESS, 2, DCM_DS_READ_IN_PART},
      {withoutDelimiter.substr(0, withoutDelimiter.size() - 14), DCM_SUCCESS, 2, DCM_DS_READ_IN_PART},
      // Zeros where the delimiter belongs, as the end of a file that was never written.
      {withoutDelimiter + std::string(16, '\0'), DCM_SUCCESS, 3, DCM_DS_READ_IN_PART},
      // Something other than an item, with frames after it.
      {withoutDelimiter + shortElement(TAG_PATIENT_NAME, "PN", "Name") + implicitElement(TAG_ITEM, "more") + delimiter,
       DCM_NOT_DICOM, 0, 0},
      // A fragment whose length reaches into the header of the next.
      {start + longHeader(TAG_PIXEL_DATA, "OB", -1) + implicitHeader(TAG_ITEM, 0) + implicitHeader(TAG_ITEM, 10) +
           kJ2kStart + "ab" + implicitElement(TAG_ITEM, fragments[1]) + delimiter,
       DCM_NOT_DICOM, 0, 0},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(&row - cases);
    EXPECT_EQ(load(row.bytes), row.code);
    EXPECT_EQ(fragmentCount(), row.frames);
    EXPECT_EQ(loadedFlags() & DCM_DS_READ_IN_PART, row.inPart);
  }

  // Without Pixel Data, a file cut within a sequence is no data set at all.
  const std::string sequence = longHeader(TAG_REFERENCED_IMAGE_SEQUENCE, "SQ", -1) + implicitHeader(TAG_ITEM, -1) +
                               shortElement(TAG_PATIENT_NAME, "PN", "Name") + implicitHeader(TAG_ITEM_DELIMITER, 0);
  EXPECT_EQ(load(fileStart(UID_EXPLICIT_LITTLE_ENDIAN) + sequence + delimiter), DCM_SUCCESS);
  EXPECT_EQ(load(fileStart(UID_EXPLICIT_LITTLE_ENDIAN) + sequence), DCM_NOT_DICOM);
}

// Zeros that begin within the length of encapsulated Pixel Data, after one to three of its bytes of FF, end it as zeros
// within an item's tag do: the load is in part, Pixel Data holds no frame, Number of Frames says so, and a save loads
// again and is read by an independent reader. From its first byte they leave it empty, and where they end the file
// within the header of an element after it, as here, the load is in part with no frame all the same. So it is in
// explicit VR under a syntax that says encapsulated, and in a bare data set in implicit VR that names none, whose save
// holds the empty value. The native value that the length gives stays one under a syntax that says native, where bytes
// that are not zero follow, and where it ends the file.
TEST_F(DamagedFiles, ZerosWithinTheLengthOfPixelDataLeaveItNoFrame) {
  const std::string items = encapsulated({j2kFrame("first."), j2kFrame("second"), j2kFrame("third.")}).substr(12);
  const auto zerosWithinLength = [&](const std::string& start, const std::string& header, size_t written) {
    const std::string file = start + header + items;
    const size_t cut = start.size() + header.size() - 4 + written;
    return file.substr(0, cut) + std::string(file.size() - cut + 64, '\0');
  };
  const std::string explicitHeader = longHeader(TAG_PIXEL_DATA, "OB", -1);
  for (size_t written = 0; written < 4; ++written) {
    SCOPED_TRACE(written);
    const std::string files[] = {
        zerosWithinLength(fileStart(UID_J2K) + imageAttributes(3), explicitHeader, written),
        zerosWithinLength(imageAttributes(3, false), implicitHeader(TAG_PIXEL_DATA, -1), written)};
    for (const std::string& file : files) {
      ASSERT_EQ(load(file), DCM_SUCCESS);
      EXPECT_EQ(loadedFlags() & DCM_DS_READ_IN_PART, DCM_DS_READ_IN_PART);
      EXPECT_EQ(dataSet.GetFrameCount(nullptr), 0u);
      EXPECT_EQ(numberOfFrames(), "0");
      saveAndLoad();
      EXPECT_EQ(dataSet.GetFrameCount(nullptr), 0u);
      EXPECT_EQ(numberOfFrames(), "0");
      dir.writeText("out" + std::to_string(&file - files), dir.readText("out"));
    }
    ASSERT_EQ(
        load(zerosWithinLength(fileStart(UID_EXPLICIT_LITTLE_ENDIAN) + imageAttributes(3), explicitHeader, written)),
        DCM_SUCCESS);
    EXPECT_FALSE(pixelData->hasUndefinedLength());
  }
  // Encapsulated where the syntax says so, and as the empty value that it holds where it names none.
  EXPECT_EQ(dir.runPython(R"(
import pydicom
from pydicom.encaps import get_frame_offsets, generate_pixel_data_fragment
from pydicom.filebase import DicomBytesIO
for name in ('out0', 'out1'):
    d = pydicom.dcmread(name)
    shown = len(d.PixelData or b'')
    if d['PixelData'].is_undefined_length:
        data = DicomBytesIO(d.PixelData)
        data.is_little_endian = True
        get_frame_offsets(data)
        shown = len(list(generate_pixel_data_fragment(data)))
    print(d.file_meta.TransferSyntaxUID, d.NumberOfFrames, shown)
)"),
            "1.2.840.10008.1.2.4.91 0 0\n1.2.840.10008.1.2 0 0\n");

  const std::string meta = std::string(DCM_PREAMBLE_BYTES, '\0') + "DICM" +
                           shortElement(TAG_MEDIA_STORAGE_SOP_INSTANCE_UID, "UI", "2.25.29\0"s);
  const struct {
    std::string file;
    uint32_t length;
  } natives[] = {
      {fileStart(UID_J2K) + imageAttributes(1) + longHeader(TAG_PIXEL_DATA, "OB", 0xFF) + std::string(0xFF, 'x'),
       0x100},
      {meta + imageAttributes(1) + longHeader(TAG_PIXEL_DATA, "OB", 0xFFFF) + std::string(0xFFFF, '\0'), 0x10000},
  };
  for (const auto& row : natives) {
    SCOPED_TRACE(&row - natives);
    ASSERT_EQ(load(row.file), DCM_SUCCESS);
    EXPECT_EQ(loadedFlags() & DCM_DS_READ_IN_PART, 0);
    EXPECT_EQ(pixelData->length, row.length);
  }
}

// Five frames of a kind, each in three fragments of which only the first opens as a frame does, and the last holds the
// frame's last one to four bytes. Each ends as the kind's streams do, all but the first in the zero of a pad: JPEG and
// JPEG-LS with EOI, JPEG 2000 with EOC, RLE with the one segment of the 4 by 4 image, a literal run of 12 or 13 pixels
// and a run of the rest. The runs of the last four frames are of 5 but in the third, of zeros, so that their last
// fragments of two bytes read as the opening of an RLE frame and as zeros alike. The first fragment of a JPEG-LS frame
// holds its headers, which show its syntax where the data set names none.
std::vector<std::string> framesEndingInShortFragments(std::string_view uid, std::vector<std::string>& fragments) {
  const bool rle = uid == UID_RLE_LOSSLESS, jpegLs = uid == UID_JPEG_LS_LOSSLESS;
  const size_t firstFragment = rle ? 30 : jpegLs ? 27 : 8;
  std::vector<std::string> frames;
  for (const size_t last : {1, 2, 2, 3, 4}) {
    const auto pixel = static_cast<char>('a' + frames.size());
    const std::string pad = last > 1 ? "\0"s : "";
    if (rle) {
      std::string frame = longWord(1) + longWord(64) + std::string(56, '\0');
      const char run = frames.size() == 2 ? '\0' : '\x05';
      frame += last > 1 ? "\x0B"s + std::string(12, pixel) + "\xFD"s + run + pad
                        : "\x0C"s + std::string(13, pixel) + "\xFE"s + pixel;
      frames.push_back(frame);
    } else if (uid == UID_J2K) {
      frames.push_back(j2kFrame(std::string(19 - pad.size(), pixel)) + pad);
    } else if (jpegLs) {
      frames.push_back(jpegLsFrame({{0, std::string(13 - pad.size(), pixel)}}) + pad);
    } else {
      frames.push_back("\xFF\xD8"s + std::string(20 - pad.size(), pixel) + kJ2kEnd + pad);
    }
    const std::string& frame = frames.back();
    fragments.push_back(frame.substr(0, firstFragment));
    fragments.push_back(frame.substr(firstFragment, frame.size() - firstFragment - last));
    fragments.push_back(frame.substr(frame.size() - last));
  }
  return frames;
}

// A frame counts only where all its fragments are there. Cut at every byte after the offset table, each file loads in
// part with the frames whose fragments all came before the cut, whether a table or the marker that opens a frame tells
// the frames apart, and whether the cut fell within a fragment, within the header of an item or between two. Filled
// with zeros from there instead, as a file that was never written to its end holds them, it keeps the frames whose
// every byte that is not zero came before, and an RLE frame that the zeros complete decodes, and counts; so it does
// from within Pixel Data's length, or its offset table, on. Number of Frames then says how many there are, a save
// loads with the same frames, and an extended table that a save keeps places them.
TEST_F(DamagedFiles, AFrameThatTheEndOfTheFileCutIsNoFrame) {
  enum class Table { none, basic, extended };
  // JPEG-LS frames also in a data set that names no syntax, cut where the first frame shows its frame header.
  const std::pair<std::string_view, bool> kinds[] = {{UID_JPEG_BASELINE, true},
                                                     {UID_J2K, true},
                                                     {UID_RLE_LOSSLESS, true},
                                                     {UID_JPEG_LS_LOSSLESS, true},
                                                     {UID_JPEG_LS_LOSSLESS, false}};
  for (const auto& [uid, named] : kinds) {
    std::vector<std::string> fragments;
    const std::vector<std::string> coded = framesEndingInShortFragments(uid, fragments);
    std::string offsets, extendedOffsets, lengths;
    uint64_t offset = 0;
    for (size_t index = 0; index < fragments.size(); ++index) {
      if (index % 3 == 0) {
        offsets += longWord(static_cast<uint32_t>(offset));
        extendedOffsets += quadWord(offset);
        lengths += quadWord(coded[index / 3].size());
      }
      offset += 8 + fragments[index].size();
    }
    for (const Table table : {Table::none, Table::basic, Table::extended}) {
      SCOPED_TRACE(std::string(uid) + (named ? "" : " unnamed") + " table " + std::to_string(static_cast<int>(table)));
      std::string start = (named ? fileStart(std::string(uid)) : "") + imageAttributes(5);
      if (table == Table::extended) {
        start += longHeader(TAG_EXTENDED_OFFSET_TABLE, "OV", 40) + extendedOffsets;
        start += longHeader(TAG_EXTENDED_OFFSET_TABLE_LENGTHS, "OV", 40) + lengths;
      }
      const std::string file = start + encapsulated(fragments, table == Table::basic ? offsets : "");
      const ItemLayout layout = itemLayoutOf(file, coded);
      const size_t first = named ? layout.pixelDataLength + 1 : layout.firstFragment + 8 + kJpegLsFrameHeaderEnd;
      for (size_t cut = first; cut <= file.size(); ++cut) {
        for (const bool zeros : {false, true}) {
          if ((zeros && cut == file.size()) || (!zeros && cut < layout.firstFragment)) continue;
          expectWholeFramesAt(file, layout, coded, cut, zeros, uid == UID_RLE_LOSSLESS ? 16 : 0);
          if (HasFailure()) return;
        }
      }
    }
  }

  // With Number of Frames 1, every fragment is the frame's, and a short one after the first was written.
  std::vector<std::string> pieces;
  const std::vector<std::string> rle = framesEndingInShortFragments(UID_RLE_LOSSLESS, pieces);
  pieces.resize(3);
  const std::string one = fileStart(UID_RLE_LOSSLESS) + imageAttributes(1) + encapsulated(pieces);
  const ItemLayout layout = itemLayoutOf(one, {rle[0]});
  for (size_t cut = layout.firstFragment; cut < one.size(); ++cut) {
    for (const bool zeros : {false, true}) {
      expectWholeFramesAt(one, layout, {rle[0]}, cut, zeros, 16);
      if (HasFailure()) return;
    }
  }

  // Bytes after EOI, as some devices leave them, and a last fragment shorter than the opening of a frame that ends in
  // the zero of a pad do not make the frame that the end of the file follows a cut one, nor does the FFD9 in a marker
  // segment of its header make a whole one of a frame whose scan was cut.
  const std::string start = fileStart(UID_JPEG_BASELINE) + imageAttributes(2);
  const std::vector<std::string> trailed{"\xFF\xD8one.\xFF\xD9\xFF\xFF"s, "\xFF\xD8two.\xFF\xD9\xFF\xFF"s};
  const std::vector<std::string> split{"\xFF\xD8one..\xFF"s, "\xD9\x00"s, "\xFF\xD8two..\xFF"s, "\xD9\x00"s};
  for (const auto& [fragments, expected] :
       {std::pair{trailed, trailed}, {split, std::vector{split[0] + split[1], split[2] + split[3]}}}) {
    const std::string file = start + encapsulated(fragments);
    ASSERT_EQ(load(file.substr(0, file.size() - 8)), DCM_SUCCESS);
    EXPECT_EQ(frames(), expected);
  }
  const std::string header = "\xFF\xD8\xFF\xFE\x00\x06x\xFF\xD9y\xFF\xDA\x00\x02"s;
  const std::string commented = encapsulated({header + "scan", "one.\xFF\xD9", header + "scan", "two.\xFF\xD9"});
  const size_t secondScan = commented.find("two.") - 8;
  ASSERT_EQ(load(start + commented.substr(0, secondScan)), DCM_SUCCESS);
  EXPECT_THAT(frames(), ElementsAre(header + "scan" + "one.\xFF\xD9"));
}

// Memory that cannot be had fails the load of a file that zeros end rather than lose a whole frame, as the last of an
// RLE frame's fragments that reads as an opening or as zeros would be without the frame's runs decoded.
TEST_F(DamagedFiles, ALoadThatMemoryFailsLosesNoWholeFrame) {
  std::vector<std::string> fragments;
  const std::vector<std::string> coded = framesEndingInShortFragments(UID_RLE_LOSSLESS, fragments);
  const std::string file = fileStart(UID_RLE_LOSSLESS) + imageAttributes(5) + encapsulated(fragments);
  const ItemLayout layout = itemLayoutOf(file, coded);
  for (const size_t frame : {1, 2}) {
    SCOPED_TRACE(frame);
    dir.writeText("in", file.substr(0, layout.frameEnds[frame]) + std::string(64, '\0'));
    const std::vector<std::string> expected(coded.begin(), coded.begin() + frame + 1);
    const std::string path = dir.path("in");
    const auto loadIn = [&] { return dataSet.LoadDS(path.c_str(), 0); };
    EXPECT_GT(failEachInTurn(Fault::allocation, loadIn,
                             [&](uint16_t code) {
                               pixelData = dataSet.FindChildElement(nullptr, TAG_PIXEL_DATA);
                               EXPECT_EQ(code == DCM_SUCCESS ? frames() : expected, expected);
                               EXPECT_TRUE(code == DCM_SUCCESS || code == DCM_NO_MEMORY);
                             }),
              0);
  }
}

// Other writers' files whose frames span fragments of a kibibyte, with an offset table and without, cut near the start
// of every item and at a stride between, or filled with zeros from there, and from within Pixel Data's length: each
// loads in part with the frames whose fragments all came before the cut, or whose bytes that are not zero did, as the
// whole file holds them, but for an RLE frame that the zeros complete, and a save of it loads again with those frames.
// So does a JPEG-LS file without its meta header, wherever the first frame shows its frame header.
TEST_F(DamagedFiles, OtherWritersFilesCutShortKeepTheirWholeFrames) {
  writeNativeNoise(dir);
  dir.run("dcmcjpeg +e1 +fs 1 native tabled && dcmcjpeg +e1 +fs 1 -ot native untabled && dcmcrle +fs 1 -ot native rle");
  dir.run("dcmcjpls +fs 1 -ot native jpegls");
  dir.writeText("bare jpegls", withoutMetaHeader(dir.readText("jpegls")));
  for (const char* name : {"tabled", "untabled", "rle", "jpegls", "bare jpegls"}) {
    SCOPED_TRACE(name);
    const bool bare = name == "bare jpegls"s;
    const std::string file = dir.readText(name);
    ASSERT_EQ(load(file), DCM_SUCCESS);
    const std::vector<std::string> whole = frames();
    ASSERT_THAT(whole, SizeIs(3));
    const ItemLayout layout = itemLayoutOf(file, whole);
    ASSERT_THAT(layout.frameEnds, SizeIs(3));
    ASSERT_GT(layout.items.size(), 6u);
    std::set<size_t> cuts;
    for (const size_t item : layout.items) {
      for (size_t cut = item - 9; cut <= item + 9; ++cut) cuts.insert(cut);
    }
    for (size_t cut = layout.firstFragment; cut < file.size(); cut += 61) cuts.insert(cut);
    for (size_t cut = file.size() - 9; cut < file.size(); ++cut) cuts.insert(cut);
    for (size_t cut = layout.pixelDataLength + 1; cut < layout.firstFragment; ++cut) cuts.insert(cut);
    for (const size_t cut : cuts) {
      if (cut <= layout.pixelDataLength || (bare && cut < layout.firstFragment + 8 + kJpegLsFrameHeaderEnd)) continue;
      for (const bool zeros : {false, true}) {
        if (!zeros && cut < layout.firstFragment) continue;
        expectWholeFramesAt(file, layout, whole, cut, zeros, name == "rle"s ? 48 * 64 : 0);
        if (HasFailure()) return;
      }
    }
  }
}

// Where the end of the file took frames, Number of Frames says how many were kept, native and encapsulated alike, and
// an independent reader takes the pixels of a save. Where it took none, Number of Frames stays as the file has it.
TEST_F(DamagedFiles, ACutFileSaysHowManyFramesItHolds) {
  std::vector<std::string> fragments;
  framesEndingInShortFragments(UID_RLE_LOSSLESS, fragments);
  const std::string rle = fileStart(UID_RLE_LOSSLESS) + imageAttributes(6) + encapsulated(fragments);
  const std::string threeFrames = std::string(16, 'a') + std::string(16, 'b') + std::string(16, 'c');
  const std::string start = fileStart(UID_EXPLICIT_LITTLE_ENDIAN) + imageAttributes(5);
  const std::string native = start + longHeader(TAG_PIXEL_DATA, "OB", 80) + threeFrames + "partial";
  const std::string whole = start + longHeader(TAG_PIXEL_DATA, "OB", 48) + threeFrames;
  const struct {
    std::string file;
    const char* stated;
  } cases[] = {{rle.substr(0, rle.size() - 8), "5"}, {native, "3"}, {rle, "6"}, {whole, "5"}};
  for (const auto& row : cases) {
    SCOPED_TRACE(&row - cases);
    ASSERT_EQ(load(row.file), DCM_SUCCESS);
    EXPECT_EQ(numberOfFrames(), row.stated);
    saveAndLoad();
    EXPECT_EQ(numberOfFrames(), row.stated);
    if (&row - cases < 2) dir.writeText("out" + std::to_string(&row - cases), dir.readText("out"));
  }
  EXPECT_EQ(dir.runPython("import pydicom\n"
                          "for name in ('out0', 'out1'):\n"
                          "    d = pydicom.dcmread(name)\n"
                          "    print(d.NumberOfFrames, d.pixel_array.shape, d.pixel_array[-1, 0, 0])"),
            "5 (5, 4, 4) 101\n3 (3, 4, 4) 99\n");

  // So it is where the end of the file cuts native frames at any byte; within the first, that frame cut short is the
  // one that the data set holds.
  const size_t value = start.size() + 12;
  for (size_t cut = value + 1; cut < native.size(); ++cut) {
    SCOPED_TRACE(cut - value);
    std::vector<std::string> expected;
    expected.reserve((cut - value) / 16);
    for (size_t frame = 0; frame < (cut - value) / 16; ++frame) expected.push_back(threeFrames.substr(frame * 16, 16));
    ASSERT_EQ(load(native.substr(0, cut)), DCM_SUCCESS);
    if (expected.empty()) {
      EXPECT_EQ(dataSet.GetFrameCount(nullptr), 1u);
      EXPECT_EQ(numberOfFrames(), "1");
      continue;
    }
    EXPECT_EQ(numberOfFrames(), std::to_string(expected.size()));
    EXPECT_EQ(frames(), expected);
    saveAndLoad();
    EXPECT_EQ(frames(), expected);
    EXPECT_EQ(numberOfFrames(), std::to_string(expected.size()));
  }
}

// Where only an Extended Offset Table tells the frames of a cut file apart, a save writes a Basic Offset Table that
// does, so that the same frames load again: here one that names more frames than Number of Frames, over JPEG 2000
// frames under a JPEG syntax, whose start marker tells none of them apart.
TEST_F(DamagedFiles, ASaveHoldsTheFramesThatAnExtendedTableToldApart) {
  std::vector<std::string> fragments;
  std::string offsets, lengths;
  uint64_t offset = 0;
  for (const char pixel : {'a', 'b', 'c', 'd', 'e', 'f'}) {
    fragments.push_back(j2kFrame(std::string(7, pixel)));
    offsets += quadWord(offset);
    lengths += quadWord(fragments.back().size());
    offset += 8 + fragments.back().size();
  }
  fragments.pop_back();
  const std::string file = fileStart(UID_JPEG_BASELINE) + imageAttributes(3) +
                           longHeader(TAG_EXTENDED_OFFSET_TABLE, "OV", 48) + offsets +
                           longHeader(TAG_EXTENDED_OFFSET_TABLE_LENGTHS, "OV", 48) + lengths + encapsulated(fragments);
  ASSERT_EQ(load(file.substr(0, file.size() - 8)), DCM_SUCCESS);
  const std::vector<std::string> expected(fragments.begin(), fragments.begin() + 3);
  EXPECT_EQ(frames(), expected);
  saveAndLoad();
  EXPECT_EQ(frames(), expected);
}

// An Extended Offset Table is saved only where it places the frames that the save writes, with their lengths beside,
// as an independent reader finds; elsewhere the save goes without both. Over JPEG 2000 frames of one fragment each: the
// file as it is; with frames of odd length, which a save pads; cut within its first frame; after a frame is deleted;
// and after one is added.
TEST_F(DamagedFiles, AnExtendedTableIsSavedOnlyWhereItPlacesTheFramesWritten) {
  const auto fileOf = [](size_t data) {
    std::vector<std::string> frames;
    std::string offsets, lengths;
    uint64_t offset = 0;
    for (const char pixel : {'a', 'b', 'c'}) {
      frames.push_back(j2kFrame(std::string(data, pixel)));
      offsets += quadWord(offset);
      lengths += quadWord(frames.back().size());
      offset += 8 + frames.back().size();
    }
    return fileStart(UID_J2K) + imageAttributes(3) + longHeader(TAG_EXTENDED_OFFSET_TABLE, "OV", 24) + offsets +
           longHeader(TAG_EXTENDED_OFFSET_TABLE_LENGTHS, "OV", 24) + lengths + encapsulated(frames);
  };
  const std::string even = fileOf(7);
  const std::string added = j2kFrame("added.!");
  const size_t firstFragment = itemLayoutOf(even, {}).firstFragment;
  const struct {
    const char* name;
    std::string file;
    std::function<void()> edit;
    size_t frames;
  } cases[] = {
      {"whole", even, [] {}, 3},
      {"odd", fileOf(6), [] {}, 3},
      {"cut", even.substr(0, firstFragment + 20), [] {}, 0},
      {"deleted", even, [&] { EXPECT_EQ(dataSet.DeleteFrame(pixelData, 0), DCM_SUCCESS); }, 2},
      {"added", even,
       [&] {
         EXPECT_EQ(
             dataSet.AddEncapsulatedFrame(pixelData, {reinterpret_cast<const uint8_t*>(added.data()), added.size()}),
             DCM_SUCCESS);
       },
       4},
  };
  std::string names;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(load(row.file), DCM_SUCCESS);
    row.edit();
    EXPECT_EQ(dataSet.GetFrameCount(nullptr), row.frames);
    const std::vector<std::string> before = frames();
    ASSERT_EQ(dataSet.SaveDS(dir.path(row.name).c_str(), 0), DCM_SUCCESS);
    ASSERT_EQ(load(dir.readText(row.name)), DCM_SUCCESS);
    EXPECT_EQ(frames(), before);
    names += "'"s + row.name + "', ";
  }
  // Each save's frames and whether its extended table, if any, places them.
  EXPECT_EQ(dir.runPython(R"(
import pydicom, struct
from pydicom.encaps import get_frame_offsets, generate_pixel_data_fragment
from pydicom.filebase import DicomBytesIO
for name in ()" + names + R"():
    d = pydicom.dcmread(name)
    data = DicomBytesIO(d.PixelData)
    data.is_little_endian = True
    get_frame_offsets(data)
    fragments = list(generate_pixel_data_fragment(data))
    tables = ('ExtendedOffsetTable' in d, 'ExtendedOffsetTableLengths' in d)
    shown = 'none' if tables == (False, False) else 'misplaced'
    if tables == (True, True):
        offsets = struct.unpack('<%dQ' % (len(d.ExtendedOffsetTable) // 8), d.ExtendedOffsetTable)
        lengths = struct.unpack('<%dQ' % (len(d.ExtendedOffsetTableLengths) // 8), d.ExtendedOffsetTableLengths)
        places = list(offsets) == [sum(8 + len(f) for f in fragments[:n]) for n in range(len(fragments))]
        if places and len(lengths) == len(fragments) and all(len(f) - l in (0, 1) for f, l in zip(fragments, lengths)):
            shown = 'places'
    print(name, d.NumberOfFrames, len(fragments), shown)
)"),
            "whole 3 3 places\nodd 3 3 none\ncut 0 0 none\ndeleted 2 2 none\nadded 4 4 none\n");
}

// Number of Frames 1 makes every fragment the one frame, even one that opens as an RLE frame does: here the second
// fragment's runs begin with a count of 1 and the offset 64. An independent decoder reads the frame of the save.
TEST_F(DamagedFiles, NumberOfFramesOneMakesEveryFragmentTheFrame) {
  const std::string header = longWord(1) + longWord(64) + std::string(56, '\0');
  // Literal runs of 11 pixels, then of 2, 1, 1 and 1, and a run that does nothing.
  const std::vector<std::string> fragments{header + "\x0A" + "ABCDEFGHIJK",
                                           "\x01\x00\x00\x00\x40\x00\x00\x00\x4C\x80"s};
  ASSERT_EQ(load(fileStart(UID_RLE_LOSSLESS) + imageAttributes(1) + encapsulated(fragments)), DCM_SUCCESS);
  EXPECT_THAT(frames(), ElementsAre(fragments[0] + fragments[1]));
  saveAndLoad();
  EXPECT_THAT(frames(), ElementsAre(fragments[0] + fragments[1]));
  EXPECT_EQ(dir.runPython("import pydicom\n"
                          "d = pydicom.dcmread('out')\n"
                          "print(d.pixel_array.tobytes())"),
            "b'ABCDEFGHIJK\\x00\\x00@\\x00L'\n");
}

// A data set that names no transfer syntax has its fragments grouped at load as the syntax that a save takes from its
// first frame does, so that the saved file holds the frames that the data set did. With Number of Frames 2 over four
// fragments, the count was right already, and the frames can now be read.
TEST_F(DamagedFiles, AFileThatNamesNoSyntaxCountsItsFramesAsItsSaveWill) {
  const std::string lossless =
      "\xFF\xD8\xFF\xC3"s + word(0x0B00) + "\x08"s + word(0x0400) + word(0x0400) + "\x01\x01\x11\x00"s;
  const std::string rle = longWord(1) + longWord(64) + std::string(56, '\0');
  const struct {
    std::optional<uint32_t> stated;
    std::vector<std::string> fragments;
    std::vector<std::string> expected;
  } cases[] = {
      {std::nullopt, {lossless, "scans\xFF\xD9"}, {lossless + "scans\xFF\xD9"}},
      {std::nullopt, {rle, "\x0F" + std::string(16, 'p') + "\x80"}, {rle + "\x0F" + std::string(16, 'p') + "\x80"}},
      {2,
       {lossless, "one..\xFF\xD9", lossless, "two..\xFF\xD9"},
       {lossless + "one..\xFF\xD9", lossless + "two..\xFF\xD9"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(&row - cases);
    ASSERT_EQ(load(imageAttributes(row.stated) + encapsulated(row.fragments)), DCM_SUCCESS);
    ASSERT_EQ(dataSet.FindChildElement(nullptr, TAG_TRANSFER_SYNTAX_UID), nullptr);
    EXPECT_EQ(frames(), row.expected);
    saveAndLoad();
    EXPECT_NE(dataSet.FindChildElement(nullptr, TAG_TRANSFER_SYNTAX_UID), nullptr);
    EXPECT_EQ(frames(), row.expected);
  }

  // Where the end of the file cut its one frame, the save names the syntax that the frame showed.
  const std::string whole = imageAttributes(1) + encapsulated({lossless, "scans\xFF\xD9"});
  ASSERT_EQ(load(whole.substr(0, whole.size() - 11)), DCM_SUCCESS);
  EXPECT_THAT(frames(), IsEmpty());
  saveAndLoad();
  EXPECT_THAT(frames(), IsEmpty());
  EXPECT_THAT(dir.run("dcmdump -q -Un +P 0002,0010 out"), HasSubstr("["s + UID_JPEG_LOSSLESS + "]"));

  // Where it cut the file before any of the frame's bytes, so that nothing shows a syntax, Pixel Data holds the empty
  // value that it is, which a save can name a syntax for.
  ASSERT_EQ(load(whole.substr(0, itemLayoutOf(whole, {}).firstFragment + 4)), DCM_SUCCESS);
  EXPECT_THAT(frames(), IsEmpty());
  saveAndLoad();
  EXPECT_THAT(frames(), IsEmpty());
  EXPECT_THAT(dir.run("dcmdump -q -Un +P 0002,0010 out"), HasSubstr("["s + UID_EXPLICIT_LITTLE_ENDIAN + "]"));
}

// A data set that names no syntax has its frames decoded by the one that its save names: here another writer's lossless
// JPEG frames without their meta header. Where the end of the file cut its first frame within its first fragment, its
// save names that syntax all the same.
TEST_F(DamagedFiles, AFileThatNamesNoSyntaxDecodesItsFramesByTheSyntaxOfTheirBytes) {
  writeNativeNoise(dir);
  dir.run("dcmcjpeg +e1 native lossless");
  ASSERT_EQ(load(dir.readText("native")), DCM_SUCCESS);
  const std::vector<Bytes> pixels = decodedFrames();
  ASSERT_THAT(pixels, SizeIs(3));
  const std::string bare = withoutMetaHeader(dir.readText("lossless"));
  ASSERT_EQ(load(bare), DCM_SUCCESS);
  ASSERT_EQ(dataSet.FindChildElement(nullptr, TAG_TRANSFER_SYNTAX_UID), nullptr);
  EXPECT_EQ(decodedFrames(), pixels);

  const size_t firstFragment = itemLayoutOf(bare, {}).firstFragment;
  ASSERT_EQ(load(bare.substr(0, firstFragment + 8 + 100)), DCM_SUCCESS);
  EXPECT_THAT(frames(), IsEmpty());
  saveAndLoad();
  EXPECT_THAT(dir.run("dcmdump -q -Un +P 0002,0010 out"), HasSubstr("["s + UID_JPEG_LOSSLESS + "]"));
}

// A data set that names no syntax and holds JPEG-LS frames is saved as lossless JPEG-LS where NEAR is 0 in every scan
// of every frame, which only a stream that reaches its EOI shows, and as near-lossless JPEG-LS otherwise, which holds
// lossless streams too. Its frames are not decoded, as under a syntax that names JPEG-LS, and an independent
// reader takes the save with the frames that the data set counts.
TEST_F(DamagedFiles, AFileThatNamesNoSyntaxSavesJpegLsFramesAsLosslessOnlyWhereEveryScanIs) {
  // Bytes that the coder stuffed after 0xFF, and a restart marker.
  const std::string stuffed = "a\xFF\x7F"s + "b\xFF\xD3"s + "c\xFF\x00"s;
  // A segment between scans whose bytes read as a scan of NEAR 5, to a reader that does not pass segments by length.
  const std::string comment = "\xFF\xFE\x00\x0C\xFF\xDA\x00\x08\x01\x01\x00\x05\x00\x00"s;
  std::string longData;
  for (int pair = 0; pair < 3000; ++pair) longData += "\xFF\x7F"s;
  const std::string application = "\xFF\xE1\x13\x8A"s + std::string(5000, 'x');
  const std::string lossless = jpegLsFrame({{0, "coded"}});
  const std::string second = jpegLsFrame({{0, "second"}});
  const struct {
    std::string frame;
    const char* uid;
    std::string second;
  } cases[] = {
      {lossless, UID_JPEG_LS_LOSSLESS},
      {jpegLsFrame({{2, "coded"}}), UID_JPEG_LS},
      {jpegLsFrame({{0, stuffed + comment}, {0, stuffed}}), UID_JPEG_LS_LOSSLESS},
      {jpegLsFrame({{0, stuffed + comment}, {1, stuffed}}), UID_JPEG_LS},
      {jpegLsFrame({{0, longData}, {0, longData}, {0, "x"}}), UID_JPEG_LS_LOSSLESS},
      {jpegLsFrame({{0, longData}, {0, longData}, {3, "x"}}), UID_JPEG_LS},
      {lossless.substr(0, 2) + application + lossless.substr(2), UID_JPEG_LS_LOSSLESS},
      // A stream without its EOI, and one without a scan.
      {lossless.substr(0, lossless.size() - 2), UID_JPEG_LS},
      {jpegLsFrame({}), UID_JPEG_LS},
      // A second frame of NEAR 2 after a lossless first.
      {lossless, UID_JPEG_LS, jpegLsFrame({{2, "second"}})},
  };
  const auto padded = [](const std::string& frame) { return frame.size() % 2 ? frame + '\0' : frame; };
  for (const std::string& start : {fileStart(UID_JPEG_LS_LOSSLESS), ""s}) {
    for (const auto& row : cases) {
      const std::string index = std::to_string(&row - cases);
      SCOPED_TRACE((start.empty() ? "unnamed " : "named ") + index);
      const std::string& after = row.second.empty() ? second : row.second;
      const std::vector<std::string> expected{padded(row.frame), padded(after)};
      ASSERT_EQ(load(start + imageAttributes(2) + encapsulated({row.frame, after})), DCM_SUCCESS);
      EXPECT_EQ(frames(), expected);
      OwnedBitmap bitmap;
      EXPECT_EQ(dataSet.GetFrame(nullptr, bitmap.get(), sizeof *bitmap, 0, 0, nullptr, 0), DCM_UNSUPPORTED_COMPRESSION);
      if (!start.empty()) continue;
      saveAndLoad();
      EXPECT_EQ(storedText(dataSet, TAG_TRANSFER_SYNTAX_UID), row.uid);
      EXPECT_EQ(frames(), expected);
      dir.writeText("out" + index, dir.readText("out"));
    }
  }
  EXPECT_EQ(dir.runPython(R"(
import os, pydicom
from pydicom.encaps import generate_pixel_data_frame
index = 0
while os.path.exists('out%d' % index):
    d = pydicom.dcmread('out%d' % index)
    frames = list(generate_pixel_data_frame(d.PixelData, int(d.NumberOfFrames)))
    print(d.file_meta.TransferSyntaxUID[-2:], d.NumberOfFrames, len(frames), end=' ')
    index += 1
)"),
            "80 2 2 81 2 2 80 2 2 81 2 2 80 2 2 81 2 2 80 2 2 81 2 2 81 2 2 81 2 2 ");
}

// Another writer's JPEG-LS frames of three scans each, one a component, lossless and near-lossless, in fragments of a
// kibibyte: without their meta header they are saved under the syntax that the writer named, with the same frames.
TEST_F(DamagedFiles, OtherWritersJpegLsFramesWithoutTheirMetaHeaderSaveUnderTheWritersSyntax) {
  dir.runPython(R"(
import random
from pydicom.dataset import Dataset, FileMetaDataset
random.seed(31)
d = Dataset()
d.SOPClassUID, d.SOPInstanceUID = '1.2.840.10008.5.1.4.1.1.7', '2.25.31'
d.Rows, d.Columns, d.NumberOfFrames = 48, 64, 3
d.SamplesPerPixel, d.PhotometricInterpretation, d.PlanarConfiguration = 3, 'RGB', 0
d.BitsAllocated, d.BitsStored, d.HighBit, d.PixelRepresentation = 8, 8, 7, 0
d.PixelData = bytes(random.randrange(256) for _ in range(3 * 3 * 48 * 64))
d.file_meta = FileMetaDataset()
d.file_meta.TransferSyntaxUID = '1.2.840.10008.1.2.1'
d.is_little_endian, d.is_implicit_VR = True, False
d.save_as('colour', write_like_original=False)
)");
  dir.run("dcmcjpls +in +fs 1 colour lossless && dcmcjpls +in +en +md 3 +fs 1 colour near");
  for (const auto& [name, uid] : {std::pair{"lossless", UID_JPEG_LS_LOSSLESS}, {"near", UID_JPEG_LS}}) {
    SCOPED_TRACE(name);
    const std::string file = dir.readText(name);
    ASSERT_EQ(load(file), DCM_SUCCESS);
    ASSERT_EQ(storedText(dataSet, TAG_TRANSFER_SYNTAX_UID), uid);
    const std::vector<std::string> whole = frames();
    ASSERT_THAT(whole, SizeIs(3));
    ASSERT_GT(itemLayoutOf(file, whole).items.size(), 6u);
    ASSERT_EQ(load(withoutMetaHeader(file)), DCM_SUCCESS);
    EXPECT_EQ(frames(), whole);
    saveAndLoad();
    EXPECT_EQ(storedText(dataSet, TAG_TRANSFER_SYNTAX_UID), uid);
    EXPECT_EQ(frames(), whole);
  }
}

// An offset table whose length reaches past the end of the file, before the fragments of three frames: where an item
// follows its header, the table was empty, and the fragments are the frames. Otherwise the file is damaged.
TEST_F(DamagedFiles, AnOffsetTableOfImpossibleLengthLosesNoFrame) {
  std::vector<std::string> fragments, expected;
  for (const std::string frame : {"one", "two", "six"}) {
    for (int part = 0; part < 3; ++part) {
      fragments.push_back(std::string(part == 0 ? kJ2kStart : "").append(frame).append("..").append(frame));
    }
    expected.push_back(fragments[fragments.size() - 3] + fragments[fragments.size() - 2] + fragments.back());
  }
  const std::string start = fileStart(UID_J2K) + imageAttributes(3);
  const std::string sound = encapsulated(fragments);
  const std::string emptyTable = implicitHeader(TAG_ITEM, 0);
  const size_t at = sound.find(emptyTable);
  ASSERT_EQ(load(start + sound.substr(0, at) + implicitHeader(TAG_ITEM, 0xFFFFFFFC) + sound.substr(at + 8)),
            DCM_SUCCESS);
  EXPECT_EQ(frames(), expected);
  saveAndLoad();
  EXPECT_EQ(frames(), expected);
  dir.writeText("expected", expected[0] + "|" + expected[1] + "|" + expected[2]);
  EXPECT_EQ(dir.runPython(R"(
import pydicom
from pydicom.encaps import generate_pixel_data_frame
d = pydicom.dcmread('out')
print(b'|'.join(generate_pixel_data_frame(d.PixelData, 3)) == open('expected', 'rb').read())
)"),
            "True\n");

  EXPECT_EQ(
      load(start + sound.substr(0, at) + implicitHeader(TAG_ITEM, 0xFFFFFFFC) + longWord(0) + sound.substr(at + 8)),
      DCM_NOT_DICOM);
}

// Encapsulated Pixel Data that has lost all its items, the offset table too, is written with an empty table.
TEST_F(DamagedFiles, EncapsulatedPixelDataIsNeverSavedWithoutItsTable) {
  dataSet.SetTransferSyntaxByKind(0, DCM_COMPRESSION_J2K);
  addImage(dataSet, 4, 4);
  const std::string end =
      longHeader(TAG_PIXEL_DATA, "OB", -1) + implicitHeader(TAG_ITEM, 0) + implicitHeader(TAG_SEQUENCE_DELIMITER, 0);
  for (const uint32_t options : {0, DCM_SAVE_DEFINED_LENGTHS | DCM_SAVE_GROUP_LENGTHS}) {
    const std::string saved = savedText(dataSet, DCM_DS_NO_META_HEADER | DCM_SAVE_OMIT_GROUP_2 | options);
    EXPECT_THAT(saved, EndsWith(end));
    EXPECT_EQ(saved.size(), dataSet.GetItemsLength(nullptr, DCM_DS_EXPLICIT_LITTLE | DCM_SAVE_OMIT_GROUP_2 | options));
  }
  saveAndLoad();
  EXPECT_EQ(dataSet.GetFrameCount(pixelData), 0u);
  EXPECT_THAT(dir.run("dcmdump -q out"),
              AllOf(HasSubstr("OB (PixelSequence #=1)"), HasSubstr("(fffe,e000) pi (no value available)")));
}

// A file whose table names more frames than Number of Frames says keeps them as items of their own. Where a deleted
// frame leaves Number of Frames 1 beside two of them, a load of a save would take both for the one frame, so the save
// fails and writes nothing; with Number of Frames 2, or one item, it loads again with the same frames.
TEST_F(DamagedFiles, ASaveOfOneFrameBesideOtherItemsFails) {
  const std::vector<std::string> coded{j2kFrame("first"), j2kFrame("secnd"), j2kFrame("third")};
  std::string offsets;
  for (size_t index = 0, offset = 0; index < coded.size(); offset += 8 + coded[index++].size()) {
    offsets += longWord(static_cast<uint32_t>(offset));
  }
  const std::string file = fileStart(UID_J2K) + imageAttributes(2) + encapsulated(coded, offsets);
  ASSERT_EQ(load(file), DCM_SUCCESS);
  ASSERT_EQ(frames(), std::vector(coded.begin(), coded.begin() + 2));
  saveAndLoad();
  EXPECT_EQ(frames(), std::vector(coded.begin(), coded.begin() + 2));
  ASSERT_EQ(dataSet.DeleteFrame(pixelData, 0), DCM_SUCCESS);
  ASSERT_EQ(frames(), std::vector{coded[1]});
  std::remove(dir.path("out").c_str());
  EXPECT_EQ(dataSet.SaveDS(dir.path("out").c_str(), 0), DCM_BAD_PARAMETER);
  EXPECT_THAT(dir.list(), Not(Contains("out")));
  ASSERT_EQ(dataSet.DeleteFrame(pixelData, 0), DCM_SUCCESS);
  saveAndLoad();
  EXPECT_EQ(frames(), std::vector{coded[2]});
}

// A data set that names no transfer syntax is saved in the one that its first frame shows, and one whose syntax
// contradicts its Pixel Data is not saved at all.
TEST_F(DamagedFiles, TheSyntaxOfASaveAgreesWithItsPixelData) {
  const std::string jpeg = "\xFF\xD8\xFF\xE0"s + word(0x0500) + "abc" + "\xFF"s;
  const std::string frameHeader = word(0x0B00) + "\x08"s + word(0x0400) + word(0x0400) + "\x01\x01\x11\x00"s;
  std::string rle =
      longWord(2) + longWord(64) + longWord(70) + std::string(52, '\0') + "\x02\x01\x02\x03\x02\x01\x02\x03"s;
  const std::string second = jpegLsFrame({{0, "second"}});
  const struct {
    std::string frame;
    const char* uid;
    std::string second;
  } cases[] = {
      {kJ2kStart + "\0\x29"s + std::string(10, '\0'), UID_J2K},
      {jpeg + "\xC0"s + frameHeader, UID_JPEG_BASELINE},
      {jpeg + "\xC1"s + frameHeader, UID_JPEG_EXTENDED},
      {jpeg + "\xC3"s + frameHeader, UID_JPEG_LOSSLESS},
      {rle, UID_RLE_LOSSLESS},
      {jpeg + "\xF7"s + frameHeader, UID_JPEG_LS},
      {rle.replace(4, 1, "\x40\x01"), nullptr},
      {"no frame of any kind", nullptr},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(&row - cases);
    ASSERT_EQ(load(imageAttributes(1) + encapsulated({row.frame})), DCM_SUCCESS);
    ASSERT_EQ(dataSet.FindChildElement(nullptr, TAG_TRANSFER_SYNTAX_UID), nullptr);
    std::remove(dir.path("out").c_str());
    if (!row.uid) {
      EXPECT_EQ(dataSet.SaveDS(dir.path("out").c_str(), 0), DCM_UNSUPPORTED_COMPRESSION);
      EXPECT_THAT(dir.list(), Not(Contains("out")));
      // A file that is to name no syntax has its data set in the encoding that encapsulated Pixel Data needs.
      EXPECT_THAT(savedText(dataSet, DCM_DS_NO_META_HEADER | DCM_SAVE_OMIT_GROUP_2 | DCM_DS_IMPLICIT_LITTLE),
                  StartsWith(imageAttributes(1)));
      continue;
    }
    ASSERT_EQ(dataSet.SaveDS(dir.path("out").c_str(), DCM_DS_IMPLICIT_LITTLE), DCM_SUCCESS);
    EXPECT_EQ(dataSet.FindChildElement(nullptr, TAG_TRANSFER_SYNTAX_UID), nullptr);
    EXPECT_THAT(dir.run("dcmdump -q -Un +P 0002,0010 +P 7fe0,0010 out"),
                AllOf(HasSubstr("[" + std::string(row.uid) + "]"), HasSubstr("OB (PixelSequence #=2)")));
    ASSERT_EQ(load(dir.readText("out")), DCM_SUCCESS);
    EXPECT_THAT(frames(), ElementsAre(row.frame));
  }

  // A native syntax over encapsulated Pixel Data, and a compressed one over native Pixel Data.
  ASSERT_EQ(load(fileStart(UID_EXPLICIT_LITTLE_ENDIAN) + imageAttributes(1) + encapsulated({cases[0].frame})),
            DCM_SUCCESS);
  EXPECT_EQ(dataSet.SaveDS(dir.path("out").c_str(), 0), DCM_BAD_PARAMETER);
  ASSERT_EQ(load(fileStart(UID_J2K) + imageAttributes(1) + longHeader(TAG_PIXEL_DATA, "OB", 16) + std::string(16, 'x')),
            DCM_SUCCESS);
  EXPECT_EQ(dataSet.SaveDS(dir.path("out").c_str(), 0), DCM_BAD_PARAMETER);
  dataSet.DeleteValueRange(pixelData, 0, DCM_ALL);
  EXPECT_EQ(dataSet.SaveDS(dir.path("out").c_str(), 0), DCM_SUCCESS);
}

// Readers take a VR that they do not know for the start of an implicit-VR length, so a save gives such a value UN.
// Under a syntax that leaves the VR to the data set's first element, the file would no longer load.
TEST_F(DamagedFiles, AValueOfAnUnknownVrIsSavedAsUn) {
  constexpr uint32_t kPrivate = 0x00331001;
  ASSERT_EQ(load(fileStart("1.2.826.0.1.3680043.2.1143.8") + shortElement(0x00400001, "AE", "AE") +
                 shortElement(kPrivate, "TT", "ab")),
            DCM_SUCCESS);
  EXPECT_THAT(savedText(dataSet, DCM_DS_NO_META_HEADER | DCM_SAVE_OMIT_GROUP_2),
              StartsWith(longHeader(kPrivate, "UN", 2) + "ab"));
  saveAndLoad();
  EXPECT_EQ(storedText(dataSet, kPrivate), "ab");
}

// A file read in part in big endian, whose transfer syntax came after the element where the parse stopped, in the byte
// order of the rest. The reader takes a syntax that the library does not know for little endian, and so a save writes
// it: a maker's own UID stays, and the file loads again with the same frames. A UID that is no UID is not written, and
// a save that would write it fails and writes nothing.
TEST_F(DamagedFiles, ASaveUnderASyntaxThatTheLibraryDoesNotKnowLoadsAgain) {
  std::string image = bigElement(TAG_SOP_CLASS_UID, "UI", "1.2.840.10008.5.1.4.1.1.7\0"s) +
                      bigElement(TAG_SAMPLES_PER_PIXEL, "US", bigWord(1)) +
                      bigElement(TAG_PHOTOMETRIC_INTERPRETATION, "CS", "MONOCHROME2 ") +
                      bigElement(TAG_NUMBER_OF_FRAMES, "IS", "1 ");
  for (const auto& [tag, value] : {std::pair(TAG_ROWS, 2),
                                   {TAG_COLUMNS, 4},
                                   {TAG_BITS_ALLOCATED, 16},
                                   {TAG_BITS_STORED, 16},
                                   {TAG_HIGH_BIT, 15},
                                   {TAG_PIXEL_REPRESENTATION, 0}}) {
    image += bigElement(tag, "US", bigWord(value));
  }
  image += bigWord(0x7FE0) + bigWord(0x0010) + "OW\0\0\0\0\0\x10"s + "0123456789abcdef";
  const std::vector<std::string> expected{"1032547698badcfe"};

  for (const auto& [uid, isUid] : {std::pair("1.2.826.0.1.3680043.2.1143.8"s, true), {"1.2\x01\x02\x03"s, false}}) {
    SCOPED_TRACE(uid);
    ASSERT_EQ(load(image + bigElement(TAG_TRANSFER_SYNTAX_UID, "UI", uid)), DCM_SUCCESS);
    ASSERT_EQ(loadedFlags(), DCM_DS_READ_IN_PART | DCM_DS_NO_META_HEADER | DCM_DS_EXPLICIT_BIG);
    ASSERT_EQ(frames(), expected);
    std::remove(dir.path("out").c_str());
    if (!isUid) {
      EXPECT_EQ(dataSet.SaveDS(dir.path("out").c_str(), 0), DCM_BAD_PARAMETER);
      EXPECT_THAT(dir.list(), Not(Contains("out")));
      ASSERT_EQ(load(savedText(dataSet, DCM_DS_NO_META_HEADER | DCM_SAVE_OMIT_GROUP_2)), DCM_SUCCESS);
      EXPECT_EQ(frames(), expected);
      continue;
    }
    saveAndLoad();
    EXPECT_EQ(loadedFlags(), DCM_DS_META_HEADER | DCM_DS_EXPLICIT_LITTLE);
    EXPECT_EQ(shownText(dataSet, dataSet.FindChildElement(nullptr, TAG_TRANSFER_SYNTAX_UID)), uid);
    EXPECT_EQ(frames(), expected);
  }
}

// A file whose "DICM" is damaged is read from its start, the preamble as a command element before the meta group. Such
// a data set is no command set, and a save writes the file whole again, with the frames that it had.
TEST_F(DamagedFiles, AFileReadWithItsPreambleSavesAsAFile) {
  const std::string preamble = shortElement(TAG_AFFECTED_SOP_CLASS_UID, "UI", std::string(120, '\0') + "DICX");
  ASSERT_EQ(preamble.size(), DCM_PREAMBLE_BYTES + 4);
  const std::vector<std::string> fragments{kJ2kStart + "first."s, kJ2kStart + "second"s};
  for (const std::string& image :
       {fileStart(UID_EXPLICIT_LITTLE_ENDIAN).substr(132) + imageAttributes(2) + longHeader(TAG_PIXEL_DATA, "OB", 32) +
            std::string(16, 'a') + std::string(16, 'b'),
        fileStart(UID_J2K).substr(132) + imageAttributes(2) + encapsulated(fragments)}) {
    ASSERT_EQ(load(preamble + image), DCM_SUCCESS);
    EXPECT_EQ(loadedFlags() & DCM_DS_META_BITS, DCM_DS_NO_META_HEADER);
    EXPECT_EQ(tagsOf(dataSet).front(), TAG_AFFECTED_SOP_CLASS_UID);
    const std::vector<std::string> before = frames();
    EXPECT_THAT(before, SizeIs(2));
    saveAndLoad();
    EXPECT_EQ(loadedFlags() & DCM_DS_META_BITS, DCM_DS_META_HEADER);
    EXPECT_EQ(frames(), before);
    EXPECT_THAT(dir.run("dcmdump -q out 2>&1"), AllOf(HasSubstr("(7fe0,0010)"), Not(HasSubstr("(0000,"))));
  }
}

}  // namespace
}  // namespace vexo::test
