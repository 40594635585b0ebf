// Changing a whole multi-frame image to RLE and back, beside dcmcrle and dcmdrle.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "dicom/dataset/data_set.h"
#include "dicom/tables/iod_table.h"
#include "dicom/tables/transfer_syntax.h"
#include "peers.h"
#include "report.h"
#include "support/pictures.h"
#include "support/scratch_dir.h"

namespace vexo::bench {
namespace {

constexpr uint32_t kFrames = 20;
constexpr int kRuns = 5;

void require(bool condition) {
  if (!condition) std::abort();
}

// The cast keeps the low 16 bits, so a value must not exceed 65535.
void setWord(CDicomDataSet& dataSet, uint32_t tag, uint32_t value) {
  const auto word = static_cast<uint16_t>(value);
  require(dataSet.SetAttributeValues(nullptr, tag, &word, 1, DCM_VALUE_WORD));
}

// Frames of one picture each, shifted so that no two are alike.
void writeImage(const std::string& path, const test::Picture& picture) {
  CDicomDataSet dataSet;
  dataSet.InitDS(DCM_CLASS_US_MULTI_FRAME_IMAGE, 0);
  // Samples deeper than 8 bits take two bytes each. A 12-bit picture has 16 bits allocated, 12
  // stored and 11 as its high bit.
  const uint32_t bits = picture.bits > 8 ? 16 : 8;
  setWord(dataSet, TAG_ROWS, picture.height);
  setWord(dataSet, TAG_COLUMNS, picture.width);
  setWord(dataSet, TAG_SAMPLES_PER_PIXEL, picture.channels);
  setWord(dataSet, TAG_BITS_ALLOCATED, bits);
  setWord(dataSet, TAG_BITS_STORED, picture.bits);
  setWord(dataSet, TAG_HIGH_BIT, picture.bits - 1);
  setWord(dataSet, TAG_PIXEL_REPRESENTATION, 0);
  // Zero says that the samples lie pixel by pixel, R G B R G B, which is the order the loop below
  // writes. The attribute has a meaning only with several samples to a pixel.
  if (picture.channels == 3) setWord(dataSet, TAG_PLANAR_CONFIGURATION, 0);
  require(
      dataSet.SetAttributeText(nullptr, TAG_PHOTOMETRIC_INTERPRETATION, picture.channels == 3 ? "RGB" : "MONOCHROME2"));
  require(dataSet.SetTransferSyntaxByKind(DCM_DS_DEFAULT, DCM_COMPRESSION_NONE));
  DicomElement* pixelData = dataSet.FindOrInsertElement(nullptr, TAG_PIXEL_DATA);
  test::Bytes frame;
  for (uint32_t index = 0; index < kFrames; ++index) {
    frame.clear();
    // The shift is a whole number of pixels, so each channel stays in its place: frame 2 of an RGB
    // picture starts at sample 6. The modulo below brings the skipped samples back at the end,
    // which keeps the frame's length.
    const size_t shift = index * picture.channels;
    for (size_t at = 0; at < picture.samples.size(); ++at) {
      const uint16_t sample = picture.samples[(at + shift) % picture.samples.size()];
      frame.push_back(static_cast<uint8_t>(sample));
      // The low byte goes first, so 0x0ABC is stored as BC 0A.
      if (bits == 16) frame.push_back(static_cast<uint8_t>(sample >> 8));
    }
    require(dataSet.AddNativeFrame(pixelData, frame, DCM_APPEND) == DCM_SUCCESS);
  }
  require(dataSet.SaveDS(path.c_str(), 0) == DCM_SUCCESS);
}

// Each run starts from the file, which the loading is not counted in.
double timeChange(const std::string& from, const char* uid, const std::string& to) {
  double best = std::numeric_limits<double>::infinity();
  for (int run = 0; run < kRuns; ++run) {
    CDicomDataSet dataSet;
    require(dataSet.LoadDS(from.c_str(), 0) == DCM_SUCCESS);
    // The data set is loaded anew for each run, because after one change it already has the target
    // syntax and a second would not do the same work. bestSeconds therefore gets a single run, and
    // the minimum is kept here.
    best = std::min(best, bestSeconds([&] { require(dataSet.ChangeTransferSyntax(uid, 0) == DCM_SUCCESS); }, 1));
    // The result is the same each time, so one save is enough for the sizes and leaves the timing
    // alone.
    if (run == 0) require(dataSet.SaveDS(to.c_str(), 0) == DCM_SUCCESS);
  }
  return best;
}

void benchRle(const test::Picture& picture, const char* name) {
  const test::ScratchDir dir;
  writeImage(dir.path("native.dcm"), picture);
  const double encoding = timeChange(dir.path("native.dcm"), UID_RLE_LOSSLESS, dir.path("ours.dcm"));
  // The sizes have to be read in the print that follows, since the decoding peer later writes over
  // peer.dcm.
  const double peerEncoding = timeDicomPeer(dir, "dcmcrle", "native.dcm", "peer.dcm", kRuns);
  print({format("encode RLE, %s", name), encoding, "dcmcrle", peerEncoding,
         format("%zu KB against %zu", dir.read("ours.dcm").size() / 1000, dir.read("peer.dcm").size() / 1000)});
  // Both decoders start from this file of dcmcrle's, so that neither gains from how our encoder
  // lays out its runs. It has a name of its own because peer.dcm becomes the decoder's output.
  dir.run("dcmcrle native.dcm theirs.dcm");
  const double decoding = timeChange(dir.path("theirs.dcm"), UID_EXPLICIT_LITTLE_ENDIAN, dir.path("back.dcm"));
  print({format("decode RLE, %s", name), decoding, "dcmdrle",
         timeDicomPeer(dir, "dcmdrle", "theirs.dcm", "peer.dcm", kRuns)});
}

}  // namespace
}  // namespace vexo::bench

int main() {
  using namespace vexo::bench;
  // Has to come before the first data set is made in writeImage.
  vexo::dcmSetMemoryMode(vexo::DCM_MEMORY_GLOBAL);
  printHeading(format("Frames, %u of each picture", kFrames));
  benchRle(vexo::test::photoPicture(640, 480, 3), "640x480 RGB");
  benchRle(vexo::test::photoPicture(800, 600, 1), "800x600 8-bit gray");
  benchRle(vexo::test::photoPicture(512, 512, 1, 12), "512x512 12-bit gray");
}
