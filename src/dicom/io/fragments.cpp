// A compressed frame may span several fragments of encapsulated Pixel Data (DICOM Part 5 section A.4). Loading joins
// the fragments of each frame into one item, so that everything done with frames afterwards finds one item a frame, and
// a save writes each frame whole behind an offset table that points at it.
#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "dicom/dataset/data_set.h"
#include "dicom/dataset/image_records.h"
#include "dicom/io/element_header.h"
#include "dicom/io/frame_layout.h"
#include "dicom/tables/transfer_syntax.h"
#include "platform/bytes.h"
#include "platform/guard.h"

namespace vexo {
namespace {

// The items after the offset table, and where each lay in the file, counted from the tag of the first.
struct Fragments {
  std::vector<DicomElement*> items;
  std::vector<uint64_t> positions;
};

Fragments fragmentsOf(const DicomElement& pixelData) {
  Fragments fragments;
  uint64_t position = 0;
  for (DicomElement* item = pixelData.firstChild->next; item; item = item->next) {
    fragments.items.push_back(item);
    fragments.positions.push_back(position);
    position += kShortHeaderBytes + uint64_t{item->length};
  }
  return fragments;
}

bool holdsFragments(const DicomElement& pixelData) {
  if (!pixelData.hasUndefinedLength() || pixelData.childCount < 2) return false;
  for (const DicomElement* item = pixelData.firstChild; item; item = item->next) {
    if (!item->isItem() || item->hasUndefinedLength()) return false;
  }
  return true;
}

// The offsets that a table holds, or none when it cannot name a frame for each fragment at most.
template <class Offset>
std::vector<uint64_t> offsetsIn(const DicomElement* table, size_t fragments) {
  if (!table || !table->hasValue() || table->length % sizeof(Offset) != 0) return {};
  if (table->length / sizeof(Offset) > fragments) return {};
  std::vector<uint8_t> bytes(table->length);
  if (!ValueReader(*table).read(bytes.data(), table->length)) return {};
  std::vector<uint64_t> offsets;
  for (size_t at = 0; at < bytes.size(); at += sizeof(Offset)) offsets.push_back(loadLittle<Offset>(&bytes[at]));
  return offsets;
}

// The fragments that the offsets point at, when every offset points at one, they rise, and the first is the first.
std::vector<size_t> startsAtOffsets(const std::vector<uint64_t>& offsets, const Fragments& fragments) {
  std::vector<size_t> starts;
  size_t fragment = 0;
  for (const uint64_t offset : offsets) {
    while (fragment < fragments.positions.size() && fragments.positions[fragment] < offset) ++fragment;
    if (fragment == fragments.positions.size() || fragments.positions[fragment] != offset) return {};
    if (!starts.empty() && starts.back() == fragment) return {};
    starts.push_back(fragment);
  }
  return !starts.empty() && starts.front() == 0 ? starts : std::vector<size_t>{};
}

// Each fragment that opens as a frame does starts one, and the first always does.
std::vector<size_t> startsAtMarkers(FrameOpening start, const Fragments& fragments) {
  std::vector<size_t> starts{0};
  std::array<uint8_t, kLongestFrameOpening> opening{};
  for (size_t fragment = 1; fragment < fragments.items.size(); ++fragment) {
    const DicomElement& item = *fragments.items[fragment];
    if (item.length < start.bytes) continue;
    if (!ValueReader(item).read(opening.data(), start.bytes)) return {};
    if (start.opens({opening.data(), start.bytes})) starts.push_back(fragment);
  }
  return starts;
}

}  // namespace

// The offset tables come first, as they say where the frames are. Without them, only fragments beyond the number of
// frames show that a frame spans several, and then the codec's start marker tells where each frame begins. Where no
// marker does, the fragments of a single frame are joined, and those of several stay as they are.
uint16_t CDicomDataSet::joinFrameFragments(DicomElement& pixelData, uint32_t kind) {
  if (!holdsFragments(pixelData)) return DCM_SUCCESS;
  const Fragments fragments = fragmentsOf(pixelData);
  const size_t count = fragments.items.size();
  DicomElement* extended = FindChildElement(pixelData.parent, TAG_EXTENDED_OFFSET_TABLE);
  const std::vector<size_t> tabled = startsAtOffsets(offsetsIn<uint32_t>(pixelData.firstChild, count), fragments);
  std::vector<size_t> starts =
      tabled.empty() ? startsAtOffsets(offsetsIn<uint64_t>(extended, count), fragments) : tabled;
  const std::optional<uint32_t> stated = statedFrameCount(*this, pixelData);
  const uint32_t frames = stated.value_or(1);
  // A table that names fewer frames than the data set holds has lost some of them.
  if (starts.size() < frames) starts.clear();
  if (starts.empty() && count > frames) {
    const FrameOpening start = frameOpeningOf(kind);
    if (start.opens) {
      starts = startsAtMarkers(start, fragments);
    } else if (stated == 1u) {
      starts = {0};  // the fragments of a single frame are all its own (DICOM Part 5 section A.4)
    }
  }
  if (starts.empty() && stated && count > *stated) {
    // Which fragments begin the frames is not known, so no table can place them. An empty one is always right.
    if (pixelData.firstChild->hasValue()) DeleteValueRange(pixelData.firstChild, 0, DCM_ALL);
    return DCM_SUCCESS;
  }
  if (starts.empty() || starts.size() == count) {
    // Each fragment is a frame, and a basic table that says otherwise is made to point at them.
    const bool odd = std::any_of(fragments.items.begin(), fragments.items.end(),
                                 [](const DicomElement* item) { return item->length % 2 != 0; });
    if ((tabled.size() != count || odd) && pixelData.firstChild->hasValue()) pointTableAtItems(pixelData);
    return DCM_SUCCESS;
  }

  const auto endOf = [&](size_t frame) { return frame + 1 < starts.size() ? starts[frame + 1] : count; };
  std::vector<uint64_t> frameLengths(starts.size());
  for (size_t frame = 0; frame < starts.size(); ++frame) {
    for (size_t fragment = starts[frame]; fragment < endOf(frame); ++fragment) {
      frameLengths[frame] += fragments.items[fragment]->length;
    }
    // A frame too long for one item leaves the element as the file holds it, with the tables that place its frames.
    if (frameLengths[frame] > DCM_MAX_VALUE_LENGTH) return DCM_SUCCESS;
  }

  for (size_t frame = 0; frame < starts.size(); ++frame) {
    DicomElement& item = *fragments.items[starts[frame]];
    size_t segments = 0;
    for (size_t fragment = starts[frame]; fragment < endOf(frame); ++fragment) {
      segments += fragments.items[fragment]->value.segments.size();
    }
    if (!item.value.segments.reserve(segments)) return DCM_NO_MEMORY;
    for (size_t fragment = starts[frame] + 1; fragment < endOf(frame); ++fragment) {
      for (const ValueSegment& segment : fragments.items[fragment]->value.segments) {
        item.value.segments.insert(item.value.segments.size(), segment);
      }
      unlinkElement(fragments.items[fragment]);
    }
    item.length = static_cast<uint32_t>(frameLengths[frame]);
  }
  // The extended table pointed at fragments that are no longer there, and the basic one now holds the frames.
  if (extended) unlinkElement(extended);
  if (DicomElement* lengths = FindChildElement(pixelData.parent, TAG_EXTENDED_OFFSET_TABLE_LENGTHS)) {
    unlinkElement(lengths);
  }
  pointTableAtItems(pixelData);
  return DCM_SUCCESS;
}

// The items are padded first, as the load pads them later, so that the table points where a save puts them.
void CDicomDataSet::pointTableAtItems(DicomElement& pixelData) {
  for (DicomElement* item = pixelData.firstChild; item; item = item->next) {
    if (item->length % 2 == 0) continue;
    ++item->length;
    item->value.padded = true;
  }
  if (fillOffsetTable(&pixelData) != DCM_SUCCESS) DeleteValueRange(pixelData.firstChild, 0, DCM_ALL);
}

// Of native frames that the end of the file cut short, the whole ones are kept: the rest is no frame, and padded to an
// even length it could pass for one in the file that a save writes.
void CDicomDataSet::keepWholeFrames(DicomElement& pixelData) {
  const auto& segments = pixelData.value.segments;
  if (pixelData.hasUndefinedLength() || segments.size() != 1) return;
  const ValueSegment& segment = segments[0];
  if (segment.stream != source_ || segment.offset + segment.length != source_->size()) return;
  DicomImageInfo info{};
  if (readGeometry(&pixelData, info) != DCM_SUCCESS || info.frameSize == 0) return;
  const uint32_t length = pixelData.unpaddedLength();
  const uint32_t whole = length / info.frameSize * info.frameSize;
  if (whole > 0 && whole < length) DeleteValueRange(&pixelData, whole, length - whole);
}

uint16_t CDicomDataSet::joinFrameFragments() {
  uint32_t kind = DCM_COMPRESSION_NONE;
  GetTransferSyntaxInfo(nullptr, &kind);
  return guarded(DCM_NO_MEMORY, [&] {
    for (DicomElement* pixelData = FindFirstElement(nullptr, TAG_PIXEL_DATA, FALSE); pixelData;
         pixelData = FindNextElement(pixelData, FALSE)) {
      if (kind == DCM_COMPRESSION_NONE && flags_ & DCM_DS_READ_IN_PART) keepWholeFrames(*pixelData);
      if (const uint16_t code = joinFrameFragments(*pixelData, kind); code != DCM_SUCCESS) return code;
    }
    return DCM_SUCCESS;
  });
}

}  // namespace vexo
