// How the frames of Pixel Data lie: how many Number of Frames says, how many the items hold, and for encapsulated
// frames the mark that opens each and the one that ends it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace vexo {

class CDicomDataSet;
struct DicomElement;
struct RleShape;

// Number of Frames at the level of the Pixel Data element, where it names at least one frame. Without it, or at 0, the
// element's own bytes or items are all there is to count.
std::optional<uint32_t> statedFrameCount(CDicomDataSet& dataSet, DicomElement& pixelData);

// The items after the offset table. A lone item that is not an empty table is a frame.
uint32_t encapsulatedFrameCount(const DicomElement& pixelData);

// The frames among those items, as Number of Frames counts them. Nothing when there are more items than frames and the
// kind has no mark that tells the items that begin frames from those in between.
std::optional<uint32_t> encapsulatedFramesOf(uint32_t items, std::optional<uint32_t> stated, uint32_t kind);

// Whether a frame's first bytes are those that its codec's streams open with: SOI for the JPEG family; SOC, then SIZ,
// for JPEG 2000; for RLE the first two words of the segment header (DICOM Part 5 section G.5), a count of 1 to 15 and
// the offset of the first segment right after the header, as some writers get the rest of it wrong.
inline constexpr std::array<uint8_t, 2> kJpegStart = {0xFF, 0xD8};
inline constexpr std::array<uint8_t, 4> kJ2kStart = {0xFF, 0x4F, 0xFF, 0x51};
inline constexpr uint32_t kRleOpeningBytes = 2 * sizeof(uint32_t);
inline constexpr uint32_t kLongestFrameOpening = kJ2kStart.size() > kRleOpeningBytes ? kJ2kStart.size()
                                                                                     : kRleOpeningBytes;
bool opensJpegFrame(std::span<const uint8_t> opening);
bool opensJ2kFrame(std::span<const uint8_t> opening);
bool opensRleFrame(std::span<const uint8_t> opening);

// How every frame of a compression kind opens: that many bytes, the test of them, and the test of fewer, whether they
// agree with an opening as far as they go. No tests for
// the kinds whose frames open with nothing that tells them from the fragments in between.
struct FrameOpening {
  uint32_t bytes = 0;
  bool (*opens)(std::span<const uint8_t>) = nullptr;
  bool (*begins)(std::span<const uint8_t>) = nullptr;
};
FrameOpening frameOpeningOf(uint32_t kind);

// Whether every frame of a compression kind opens with a mark that tells where it begins among the fragments.
bool framesOpenWithMarker(uint32_t kind);

// Whether a frame ends as its codec's streams do: JPEG with EOI and JPEG 2000 with EOC, after the header and in its
// last fragment, which begins at that offset, or across its start; RLE with every segment that its header lists
// beginning within the frame, and decoding to the image's shape where that is given. A frame of another kind, or whose
// bytes show no RLE header, ends as it may. Nothing where memory cannot be had to decode it.
std::optional<bool> endsAsFramesOfKindDo(const DicomElement& frame, uint32_t kind, uint32_t lastFragment,
                                         const RleShape* shape);

// Removes the Extended Offset Table and its lengths beside Pixel Data, both together, for where they no longer name its
// frames as they are: a save writes them as they stand.
void dropExtendedTable(CDicomDataSet& dataSet, const DicomElement& pixelData);

// How many of a value's bytes were written: those up to the last that is not zero, as a file reads the bytes that it
// never had as zeros. `read(offset, buffer, length)` reads the value. A value that cannot be read is taken as written.
template <class Read>
uint64_t writtenBytes(uint64_t length, Read read) {
  std::array<uint8_t, 4096> chunk{};
  for (uint64_t end = length; end > 0;) {
    const auto bytes = static_cast<uint32_t>(std::min<uint64_t>(end, chunk.size()));
    end -= bytes;
    if (!read(end, chunk.data(), bytes)) return length;
    for (uint32_t at = bytes; at > 0; --at) {
      if (chunk[at - 1] != 0) return end + at;
    }
  }
  return 0;
}

// Where the end of the file cut encapsulated Pixel Data as it was read: after its last whole fragment, or within a
// fragment whose value begins at `valueStart` in the source, of which `valueBytes` are there. Zeros where the next item
// belongs also end a file, one that was never written to its end.
struct FragmentsCut {
  DicomElement* pixelData = nullptr;  // null where the end of the file cut none
  bool withinFragment = false;
  uint64_t valueStart = 0;
  uint64_t valueBytes = 0;
  bool endsInZeros = false;
};

}  // namespace vexo
