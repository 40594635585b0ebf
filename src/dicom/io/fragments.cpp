// A compressed frame may span several fragments of encapsulated Pixel Data (DICOM Part 5 section A.4). Loading joins
// the fragments of each frame into one item, so that everything done with frames afterwards finds one item a frame, and
// a save writes each frame whole behind an offset table that points at it. Of Pixel Data that the end of the file cut,
// a frame is kept only where all its fragments are there.
#include <algorithm>
#include <array>
#include <numeric>
#include <optional>
#include <span>
#include <vector>

#include "dicom/codec/rle.h"
#include "dicom/dataset/data_set.h"
#include "dicom/dataset/frame_count_update.h"
#include "dicom/dataset/image_records.h"
#include "dicom/io/element_header.h"
#include "dicom/io/frame_layout.h"
#include "dicom/io/frame_syntax.h"
#include "dicom/tables/transfer_syntax.h"
#include "platform/bytes.h"
#include "platform/guard.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

// The items after the offset table, and where each lay in the file, counted from the tag of the first.
struct Fragments {
  std::vector<DicomElement*> items;
  std::vector<uint64_t> positions;
  uint64_t end = 0;  // where an item after the last would lie
};

Fragments fragmentsOf(const DicomElement& pixelData) {
  Fragments fragments;
  for (DicomElement* item = pixelData.firstChild->next; item; item = item->next) {
    fragments.items.push_back(item);
    fragments.positions.push_back(fragments.end);
    fragments.end += kShortHeaderBytes + uint64_t{item->length};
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

// The offsets that a table holds, or none when it names more frames than the most there can be.
template <class Offset>
std::vector<uint64_t> offsetsIn(const DicomElement* table, size_t most) {
  if (!table || !table->hasValue() || table->length % sizeof(Offset) != 0) return {};
  if (table->length / sizeof(Offset) > most) return {};
  std::vector<uint8_t> bytes(table->length);
  if (!ValueReader(*table).read(bytes.data(), table->length)) return {};
  std::vector<uint64_t> offsets;
  for (size_t at = 0; at < bytes.size(); at += sizeof(Offset)) offsets.push_back(loadLittle<Offset>(&bytes[at]));
  return offsets;
}

// Whether an Extended Offset Table and its lengths place the items after the basic table, a frame each, where a save
// writes them, padded to an even length: each offset at its item, each length its item's or one less, for the pad.
bool extendedTablePlacesItems(const DicomElement& pixelData, const DicomElement* table, const DicomElement* lengths) {
  if (!holdsFragments(pixelData)) return false;
  const size_t items = pixelData.childCount - 1;
  const std::vector<uint64_t> offsets = offsetsIn<uint64_t>(table, items);
  const std::vector<uint64_t> frameLengths = offsetsIn<uint64_t>(lengths, items);
  if (offsets.size() != items || frameLengths.size() != items) return false;
  uint64_t position = 0;
  size_t index = 0;
  for (const DicomElement* item = pixelData.firstChild->next; item; item = item->next, ++index) {
    const uint64_t padded = item->paddedLength();
    if (offsets[index] != position || frameLengths[index] > padded || frameLengths[index] + 1 < padded) return false;
    position += kShortHeaderBytes + padded;
  }
  return true;
}

// A save writes the extended table as it is, so it stays only where it places the frames that a save writes, not where
// fragments were joined, padded or lost to the end of the file.
void keepOnlyAPlacingExtendedTable(CDicomDataSet& dataSet, const DicomElement& pixelData) {
  DicomElement* table = dataSet.FindChildElement(pixelData.parent, TAG_EXTENDED_OFFSET_TABLE);
  DicomElement* lengths = dataSet.FindChildElement(pixelData.parent, TAG_EXTENDED_OFFSET_TABLE_LENGTHS);
  if ((table || lengths) && !extendedTablePlacesItems(pixelData, table, lengths)) dropExtendedTable(dataSet, pixelData);
}

// Whether an item holds offsets, the first of them 0, as a Basic Offset Table does. No frame opens with four zeros.
bool opensTable(const DicomElement& item) {
  uint32_t first = UINT32_MAX;
  return item.isItem() && item.hasValue() && item.length % sizeof(uint32_t) == 0 &&
         ValueReader(item).read(&first, sizeof first) && first == 0;
}

// Where the frames that a table names begin among the fragments, and how many it names. In a file cut short, it also
// says where the first frame that the end of the file took begins.
struct TabledStarts {
  std::vector<size_t> starts;
  size_t named = 0;
  std::optional<uint64_t> next;
};

// Every offset points at a fragment, they rise, and the first is the first, or the table tells nothing. In a file cut
// short, the offsets at or past the end of what was read are those of the frames that the end took.
TabledStarts startsAtOffsets(const std::vector<uint64_t>& offsets, const Fragments& fragments, bool cutShort) {
  TabledStarts table{.named = offsets.size()};
  size_t fragment = 0;
  for (size_t index = 0; index < offsets.size(); ++index) {
    const uint64_t offset = offsets[index];
    if (index > 0 && offset <= offsets[index - 1]) return {};
    if (cutShort && offset >= fragments.end) {
      if (!table.next) table.next = offset;
      continue;
    }
    while (fragment < fragments.positions.size() && fragments.positions[fragment] < offset) ++fragment;
    if (fragment == fragments.positions.size() || fragments.positions[fragment] != offset) return {};
    table.starts.push_back(fragment);
  }
  return !table.starts.empty() && table.starts.front() == 0 ? table : TabledStarts{};
}

template <class Offset>
TabledStarts tabledStarts(const DicomElement* table, const Fragments& fragments, bool cutShort) {
  // A table may name more frames than there are fragments where the end of the file took some.
  const size_t most = cutShort ? SIZE_MAX : fragments.items.size();
  return startsAtOffsets(offsetsIn<Offset>(table, most), fragments, cutShort);
}

// Whether an item opens as a frame does; one too short for the opening does not. Nothing where it cannot be read.
std::optional<bool> opensFrame(const DicomElement& item, FrameOpening start) {
  std::array<uint8_t, kLongestFrameOpening> opening{};
  if (item.length < start.bytes) return false;
  if (!ValueReader(item).read(opening.data(), start.bytes)) return std::nullopt;
  return start.opens({opening.data(), start.bytes});
}

// Each fragment that opens as a frame does starts one, and the first always does.
std::vector<size_t> startsAtMarkers(FrameOpening start, const Fragments& fragments) {
  std::vector<size_t> starts{0};
  for (size_t fragment = 1; fragment < fragments.items.size(); ++fragment) {
    const std::optional<bool> opens = opensFrame(*fragments.items[fragment], start);
    if (!opens) return {};
    if (*opens) starts.push_back(fragment);
  }
  return starts;
}

// What told the frames apart.
enum class Grouping { eachFragment, table, markers, oneFrame };

// The fragment that begins each frame, none where that is not known. From a table of a file cut short, also where the
// frame after the last that was read begins.
struct FrameStarts {
  std::vector<size_t> starts;
  Grouping grouping = Grouping::eachFragment;
  std::optional<uint64_t> next;
};

// The offset tables come first, as they say where the frames are. Without them, only fragments beyond the number of
// frames show that a frame spans several, and then the codec's start marker tells where each frame begins; so it does
// in a file cut short whose first fragment opens as a frame. Where no marker does, the fragments of several frames
// stay as they are.
FrameStarts frameStartsOf(const Fragments& fragments, const TabledStarts& table, std::optional<uint32_t> stated,
                          FrameOpening opening, bool cutShort) {
  const size_t count = fragments.items.size();
  // The fragments of a single frame are all its own (DICOM Part 5 section A.4), whatever they open with.
  if (stated == 1u) return {{0}, Grouping::oneFrame};
  // A table that names fewer frames than the data set holds has lost some of them.
  const uint32_t frames = stated.value_or(1);
  if (!table.starts.empty() && table.named >= frames) return {table.starts, Grouping::table, table.next};
  if (opening.opens && (count > frames || (cutShort && opensFrame(*fragments.items[0], opening).value_or(false)))) {
    if (std::vector<size_t> starts = startsAtMarkers(opening, fragments); !starts.empty()) {
      return {std::move(starts), Grouping::markers};
    }
  }
  if (stated && count > *stated) return {};
  std::vector<size_t> each(count);
  std::iota(each.begin(), each.end(), size_t{0});
  return {std::move(each), Grouping::eachFragment};
}

// What a fragment holds that ends in zeros with fewer bytes before them than a frame's opening: nothing, the first
// bytes of an opening, or others. One that holds more, or does not end in zeros, is not short; of a kind whose frames
// open with nothing that tells them, only an empty one is.
enum class ShortFragment { notShort, zeros, opening, other };

ShortFragment shortFragmentOf(const DicomElement& item, FrameOpening opening) {
  uint8_t last = 0;
  if (item.length == 0) return ShortFragment::zeros;
  if (opening.bytes == 0 || !ValueReader(item, item.length - 1).read(&last, 1) || last != 0) {
    return ShortFragment::notShort;
  }
  const auto read = [&](uint64_t at, uint8_t* bytes, uint32_t count) {
    return ValueReader(item, static_cast<uint32_t>(at)).read(bytes, count);
  };
  const uint64_t written = writtenBytes(item.length, read);
  std::array<uint8_t, kLongestFrameOpening> bytes{};
  if (written == 0) return ShortFragment::zeros;
  if (written >= opening.bytes || !read(0, bytes.data(), static_cast<uint32_t>(written))) {
    return ShortFragment::notShort;
  }
  return opening.begins({bytes.data(), static_cast<size_t>(written)}) ? ShortFragment::opening : ShortFragment::other;
}

// The fragments, where the frames begin among them, and what the basic table says of it.
struct GroupedFragments {
  Fragments fragments;
  TabledStarts basic;
  FrameStarts frames;
};

GroupedFragments groupFragments(CDicomDataSet& dataSet, DicomElement& pixelData, FrameOpening opening, bool cutShort) {
  GroupedFragments grouped{.fragments = fragmentsOf(pixelData)};
  grouped.basic = tabledStarts<uint32_t>(pixelData.firstChild, grouped.fragments, cutShort);
  const DicomElement* extended = dataSet.FindChildElement(pixelData.parent, TAG_EXTENDED_OFFSET_TABLE);
  const TabledStarts table =
      grouped.basic.starts.empty() ? tabledStarts<uint64_t>(extended, grouped.fragments, cutShort) : grouped.basic;
  grouped.frames = frameStartsOf(grouped.fragments, table, statedFrameCount(dataSet, pixelData), opening, cutShort);
  return grouped;
}

// Whether a table or the fragment that the end of the file cut shows that the last frame lacks fragments: a table that
// places the frame after it past what was read, or a cut fragment that does not open a frame of its own where a table,
// the marker or Number of Frames 1 tells the frames apart. A cut fragment of which too little was written to tell
// shows nothing.
bool lastFrameIsCut(const FrameStarts& starts, const Fragments& fragments, const FragmentsCut& cut,
                    FrameOpening opening, DicomStream& source) {
  if (starts.next) return *starts.next != fragments.end;
  if (!cut.withinFragment) return false;
  switch (starts.grouping) {
    case Grouping::eachFragment: return false;
    case Grouping::table:
    case Grouping::oneFrame: return true;
    case Grouping::markers: break;
  }
  const auto read = [&](uint64_t at, uint8_t* bytes, uint32_t count) {
    return source.readAt(cut.valueStart + at, bytes, count);
  };
  std::array<uint8_t, kLongestFrameOpening> bytes{};
  if (writtenBytes(cut.valueBytes, read) < opening.bytes || !read(0, bytes.data(), opening.bytes)) return false;
  return !opening.opens({bytes.data(), opening.bytes});
}

// Whether every frame fits in one item, as they must to be joined.
bool framesFitInItems(const std::vector<size_t>& starts, const Fragments& fragments) {
  for (size_t frame = 0; frame < starts.size(); ++frame) {
    const size_t end = frame + 1 < starts.size() ? starts[frame + 1] : fragments.items.size();
    uint64_t length = 0;
    for (size_t fragment = starts[frame]; fragment < end; ++fragment) length += fragments.items[fragment]->length;
    if (length > DCM_MAX_VALUE_LENGTH) return false;
  }
  return true;
}

// Appends the fragments from `first` up to `end` to an item, which then reads as the frame that they make with it, and
// says where the last of them begins within it. They fit in one item. Nothing where memory cannot be had.
std::optional<uint32_t> appendFragments(DicomElement& frame, const Fragments& fragments, size_t first, size_t end) {
  size_t segments = frame.value.segments.size();
  for (size_t fragment = first; fragment < end; ++fragment) {
    segments += fragments.items[fragment]->value.segments.size();
  }
  if (!frame.value.segments.reserve(segments)) return std::nullopt;
  uint32_t lastFragment = 0;
  for (size_t fragment = first; fragment < end; ++fragment) {
    lastFragment = frame.length;
    for (const ValueSegment& segment : fragments.items[fragment]->value.segments) {
      frame.value.segments.insert(frame.value.segments.size(), segment);
    }
    frame.length += fragments.items[fragment]->length;
  }
  return lastFragment;
}

// Of fragments that the marker tells the frames apart in, the zeros at the end and an opening before them were never
// written where the frame before them ends without them. Where it does not, the opening is the end of that frame, as
// the first of the zeros may be, and the zeros after the frame's end were never written; where the frame ends with
// none of them, they are all left to the test of its end. `endsAsFrame(frame, lastFragment)` tells whether a frame
// ends. Nothing where memory cannot be had to tell.
template <class EndsAsFrame>
std::optional<size_t> writtenAfterMarkers(const GroupedFragments& grouped, FrameOpening opening,
                                          EndsAsFrame endsAsFrame) {
  const Fragments& fragments = grouped.fragments;
  const std::vector<size_t>& starts = grouped.frames.starts;
  const size_t count = fragments.items.size();
  size_t zeros = count;
  while (zeros > 0 && shortFragmentOf(*fragments.items[zeros - 1], opening) == ShortFragment::zeros) --zeros;
  const bool opens = zeros > 0 && shortFragmentOf(*fragments.items[zeros - 1], opening) == ShortFragment::opening;
  const auto frameEndsBefore = [&](size_t end) -> std::optional<bool> {
    if (end == 0) return true;
    const size_t first = *std::prev(std::ranges::upper_bound(starts, end - 1));
    uint64_t length = 0;
    for (size_t fragment = first; fragment < end; ++fragment) length += fragments.items[fragment]->length;
    if (length > DCM_MAX_VALUE_LENGTH) return false;
    DicomElement frame{.tag = TAG_ITEM, .vr = VR_OB};
    const std::optional<uint32_t> lastFragment = appendFragments(frame, fragments, first, end);
    return lastFragment ? endsAsFrame(frame, *lastFragment) : std::nullopt;
  };
  const std::array<std::pair<bool, size_t>, 3> ends{
      {{opens, zeros - 1}, {zeros < count, zeros}, {zeros + 1 < count, zeros + 1}}};
  for (const auto& [possible, end] : ends) {
    if (!possible) continue;
    const std::optional<bool> frameEnds = frameEndsBefore(end);
    if (!frameEnds) return std::nullopt;
    if (*frameEnds) return end;
  }
  return count;
}

}  // namespace

uint16_t CDicomDataSet::joinFrameFragments(DicomElement& pixelData, uint32_t kind, const FragmentsCut& cut) {
  const bool cutShort = cut.pixelData == &pixelData;
  const FrameOpening opening = frameOpeningOf(kind);
  FragmentsCut ending = cut;
  // Fragments that the file never had but for their headers, or but for the first bytes of a frame, are not there, and
  // the end of the file came within the first of them.
  if (cutShort && cut.endsInZeros && holdsFragments(pixelData)) {
    const std::optional<size_t> written = writtenFragments(pixelData, kind);
    if (!written) return DCM_NO_MEMORY;
    while (pixelData.childCount - 1 > *written) {
      unlinkElement(pixelData.lastChild);
      ending = {.pixelData = &pixelData, .withinFragment = true};
    }
  }
  // Where the end of the file came before the first fragment, a table that names frames would pass for one.
  if (cutShort && pixelData.childCount == 1 && opensTable(*pixelData.firstChild)) {
    DeleteValueRange(pixelData.firstChild, 0, DCM_ALL);
  }
  if (!holdsFragments(pixelData)) {
    keepOnlyAPlacingExtendedTable(*this, pixelData);
    return DCM_SUCCESS;
  }
  const GroupedFragments grouped = groupFragments(*this, pixelData, opening, cutShort);
  const Fragments& fragments = grouped.fragments;
  const TabledStarts& basic = grouped.basic;
  const FrameStarts& frames = grouped.frames;
  const std::vector<size_t>& starts = frames.starts;
  const size_t count = fragments.items.size();
  if (starts.empty()) {
    // Which fragments begin the frames is not known, so no table can place them. An empty one is always right.
    if (pixelData.firstChild->hasValue()) DeleteValueRange(pixelData.firstChild, 0, DCM_ALL);
    keepOnlyAPlacingExtendedTable(*this, pixelData);
    return DCM_SUCCESS;
  }
  const bool lastIsCut = cutShort && lastFrameIsCut(frames, fragments, ending, opening, *source_);
  uint32_t lastFragment = 0;  // where the last frame's last fragment begins within it
  for (size_t fragment = starts.back(); fragment + 1 < count; ++fragment) {
    lastFragment += fragments.items[fragment]->length;
  }

  const bool joins = starts.size() < count;
  // A frame too long for one item leaves the element as the file holds it, with the tables that place its frames.
  if (joins && !framesFitInItems(starts, fragments)) return DCM_SUCCESS;
  for (size_t frame = 0; joins && frame < starts.size(); ++frame) {
    const size_t end = frame + 1 < starts.size() ? starts[frame + 1] : count;
    if (!appendFragments(*fragments.items[starts[frame]], fragments, starts[frame] + 1, end)) return DCM_NO_MEMORY;
    for (size_t fragment = starts[frame] + 1; fragment < end; ++fragment) unlinkElement(fragments.items[fragment]);
  }

  DicomElement* lastItem = fragments.items[starts.back()];
  // A frame that memory cannot be had to decode is taken as it is.
  const bool drops =
      cutShort && (lastIsCut || !endsAsItsCodecDoes(pixelData, *lastItem, kind, lastFragment).value_or(true));
  if (drops) unlinkElement(lastItem);
  // The basic table is made to point at the frames, also where only the extended one told them apart.
  const bool groupedByExtended = FindChildElement(pixelData.parent, TAG_EXTENDED_OFFSET_TABLE) && (joins || cutShort) &&
                                 frames.grouping == Grouping::table && basic.starts.empty();
  const size_t kept = starts.size() - (drops ? 1 : 0);
  bool odd = false;
  for (const DicomElement* item = pixelData.firstChild->next; item; item = item->next) odd |= item->length % 2 != 0;
  if (joins || groupedByExtended || ((basic.named != kept || odd) && pixelData.firstChild->hasValue())) {
    pointTableAtItems(pixelData);
  }
  keepOnlyAPlacingExtendedTable(*this, pixelData);
  return DCM_SUCCESS;
}

// Of the fragments before the zeros that end a file that was never written to its end, how many were written. A short
// one, with fewer bytes before the zeros that end it than an opening, is a frame that was never written but for its
// header and those bytes where it opens a frame: where a table or Number of Frames 1 places a frame there, where every
// fragment is a frame, or where the marker tells the frames apart and it agrees with an opening or is zeros after a
// frame that ends as its codec does without it; where nothing tells them apart, where it agrees with an opening or is
// zeros. A later fragment of a frame may be as short as that, and is left to the test of the frame's end. Nothing
// where memory cannot be had to tell.
std::optional<size_t> CDicomDataSet::writtenFragments(DicomElement& pixelData, uint32_t kind) {
  const FrameOpening opening = frameOpeningOf(kind);
  const GroupedFragments grouped = groupFragments(*this, pixelData, opening, true);
  const std::vector<DicomElement*>& items = grouped.fragments.items;
  const std::vector<size_t>& starts = grouped.frames.starts;
  const auto isShort = [&](size_t fragment, bool opens) {
    const ShortFragment what = shortFragmentOf(*items[fragment], opening);
    return opens ? what != ShortFragment::notShort : what == ShortFragment::zeros || what == ShortFragment::opening;
  };
  size_t written = items.size();
  switch (grouped.frames.grouping) {
    case Grouping::table:
    case Grouping::oneFrame:
      while (written > 0 && std::ranges::binary_search(starts, written - 1) && isShort(written - 1, true)) --written;
      return written;
    case Grouping::eachFragment:
      if (starts.empty()) break;  // nothing tells the frames apart but the bytes
      while (written > 0 && isShort(written - 1, true)) --written;
      return written;
    case Grouping::markers: {
      const auto endsAsFrame = [&](const DicomElement& frame, uint32_t lastFragment) {
        return endsAsItsCodecDoes(pixelData, frame, kind, lastFragment);
      };
      return writtenAfterMarkers(grouped, opening, endsAsFrame);
    }
  }
  while (written > 0 && isShort(written - 1, false)) --written;
  return written;
}

// An RLE frame is decoded to the image's shape, where the attributes give one.
std::optional<bool> CDicomDataSet::endsAsItsCodecDoes(DicomElement& pixelData, const DicomElement& frame, uint32_t kind,
                                                      uint32_t lastFragment) {
  DicomImageInfo info{};
  if (kind != DCM_COMPRESSION_RLE || readGeometry(&pixelData, info) != DCM_SUCCESS || info.frameSize == 0) {
    return endsAsFramesOfKindDo(frame, kind, lastFragment, nullptr);
  }
  const RleShape shape{info.columns, info.rows, info.samplesPerPixel, ceilDivide(info.bitsAllocated, 8u)};
  return endsAsFramesOfKindDo(frame, kind, lastFragment, &shape);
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

// Of native frames, the whole ones are kept where the rest could pass for a frame in the file that a save writes,
// padded to an even length: where the end of the file cut the value, and where the pad byte would complete the rest,
// unless Number of Frames leaves that frame out anyway.
void CDicomDataSet::keepWholeFrames(DicomElement& pixelData, bool cut) {
  const auto& segments = pixelData.value.segments;
  if (pixelData.hasUndefinedLength() || segments.size() != 1) return;
  DicomImageInfo info{};
  if (readGeometry(&pixelData, info) != DCM_SUCCESS || info.frameSize == 0) return;
  const uint32_t length = pixelData.unpaddedLength();
  const uint32_t whole = length / info.frameSize * info.frameSize;
  if (whole == 0 || whole == length) return;
  const bool padCompletes = length % 2 != 0 && length - whole == info.frameSize - 1 &&
                            statedFrameCount(*this, pixelData).value_or(UINT32_MAX) > length / info.frameSize;
  if (cut || padCompletes) DeleteValueRange(&pixelData, whole, length - whole);
}

// A load in part took a native value that reaches the end of the file as far as it goes, or none at the top level, as
// where the zeros that end the file began within the header of Pixel Data.
bool CDicomDataSet::endsCutShort(const DicomElement& pixelData) {
  const auto& segments = pixelData.value.segments;
  if (!(flags_ & DCM_DS_READ_IN_PART)) return false;
  if (!pixelData.hasValue()) return !pixelData.parent;
  if (segments.size() != 1) return false;
  const ValueSegment& segment = segments[0];
  return segment.stream == source_ && segment.offset + segment.length == source_->size();
}

// Of frames that the end of the file cut, Number of Frames says how many were kept, as the data set counts them, so
// that it and its save say what they hold: the whole ones, and of native frames the one that the end cut where none is.
uint16_t CDicomDataSet::countKeptFrames(DicomElement& pixelData, uint32_t kind) {
  const std::optional<uint32_t> stated = statedFrameCount(*this, pixelData);
  if (!stated) return DCM_SUCCESS;
  std::optional<uint32_t> kept;
  DicomImageInfo info{};
  if (pixelData.hasUndefinedLength()) {
    kept = encapsulatedFramesOf(encapsulatedFrameCount(pixelData), stated, kind);
  } else if (!pixelData.hasValue()) {
    kept = 0;
  } else if (kind == DCM_COMPRESSION_NONE && readGeometry(&pixelData, info) == DCM_SUCCESS && info.frameSize > 0) {
    kept = std::max(pixelData.unpaddedLength() / info.frameSize, 1u);
  }
  if (!kept || *kept >= *stated) return DCM_SUCCESS;
  FrameCountUpdate update(*this, pixelData.parent, *kept);
  if (!update.ready()) return DCM_NO_MEMORY;
  update.commit();
  return DCM_SUCCESS;
}

// A data set that names no transfer syntax has its frames told apart as those of the syntax that a save takes from the
// first of them, so that the file that it saves holds the same frames.
uint16_t CDicomDataSet::joinFrameFragments(const FragmentsCut& cut) {
  uint32_t named = DCM_COMPRESSION_NONE;
  const bool namesSyntax = GetTransferSyntaxInfo(nullptr, &named);
  return guarded(DCM_NO_MEMORY, [&] {
    const DicomElement* topLevel = FindChildElement(nullptr, TAG_PIXEL_DATA);
    const char* shown = !namesSyntax && topLevel ? syntaxOfFrames(*topLevel, nullptr) : nullptr;
    const uint32_t kind = shown ? transferSyntaxOf(shown).kind : named;
    for (DicomElement* pixelData = FindFirstElement(nullptr, TAG_PIXEL_DATA, FALSE); pixelData;
         pixelData = FindNextElement(pixelData, FALSE)) {
      const bool encapsulated = pixelData->hasUndefinedLength();
      const bool cutShort = encapsulated ? cut.pixelData == pixelData : endsCutShort(*pixelData);
      if (named == DCM_COMPRESSION_NONE) keepWholeFrames(*pixelData, cutShort);
      if (const uint16_t code = joinFrameFragments(*pixelData, kind, cut); code != DCM_SUCCESS) return code;
      const uint32_t framesOf = encapsulated ? kind : named;
      if (const uint16_t code = cutShort ? countKeptFrames(*pixelData, framesOf) : DCM_SUCCESS) return code;
    }
    // Where the end of the file cut the first frame within its first fragment, the bytes of it that are there show it.
    const bool firstIsCut = topLevel && cut.pixelData == topLevel && cut.withinFragment;
    if (!namesSyntax && !shown && firstIsCut && encapsulatedFrameCount(*topLevel) == 0) {
      shown = syntaxOfCutFrame(*source_, cut.valueStart, cut.valueBytes);
    }
    // Encapsulated Pixel Data that the end of the file left no frame and no syntax is no compressed data that a save
    // could name, and it is kept as the empty value that it holds.
    if (!namesSyntax && !shown && topLevel && cut.pixelData == topLevel && encapsulatedFrameCount(*topLevel) == 0) {
      DicomElement& empty = *cut.pixelData;
      while (empty.lastChild) unlinkElement(empty.lastChild);
      empty.length = 0;
    }
    syntaxShownAtLoad_ = shown;
    return DCM_SUCCESS;
  });
}

}  // namespace vexo
