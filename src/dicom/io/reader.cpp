// Loading tries each encoding that the flags allow and keeps the first that parses. Only headers are read.
#include <algorithm>
#include <array>
#include <optional>

#include "dicom/dataset/data_set.h"
#include "dicom/io/element_header.h"
#include "dicom/io/frame_layout.h"
#include "dicom/tables/vr_table.h"
#include "platform/bytes.h"

namespace vexo {
namespace {

constexpr uint16_t kLoadMode = DCM_STREAM_READ | DCM_STREAM_REDIRECTED | DCM_STREAM_AUTO_CLOSE;

// A sequence and its item are a level each.
constexpr uint32_t kMaxDepth = 128;
constexpr uint32_t kMaxOddLengths = 50;

constexpr uint32_t kMetaGroupLength = makeTag(DCM_META_GROUP, 0);

// A file that parses only in part still counts as an image when it has Pixel Data and this many elements.
constexpr uint32_t kMinImageElements = 11;

bool isCandidate(uint16_t encoding, uint32_t flags) {
  if (flags & DCM_DS_BIG_ENDIAN && !(flags & DCM_DS_LITTLE_ENDIAN)) return encoding == DCM_DS_EXPLICIT_BIG;
  if (flags & DCM_DS_LITTLE_ENDIAN && encoding == DCM_DS_EXPLICIT_BIG) return false;
  if (flags & DCM_DS_IMPLICIT_VR) return encoding == DCM_DS_IMPLICIT_LITTLE;
  return !(flags & DCM_DS_EXPLICIT_VR) || encoding != DCM_DS_IMPLICIT_LITTLE;
}

struct FileStart {
  uint16_t code = DCM_SUCCESS;
  bool hasMetaHeader = false;
  uint64_t firstElement = 0;
  // "DICM" after the preamble's place, which a value of a bare data set may hold there too: where the stream does not
  // load the way first taken, as a file where a meta group follows and as a bare data set where none does, it is read
  // the other way.
  bool eitherWay = false;
  uint64_t bareStart = 0;  // past a "DICM" that opens the stream
  std::array<uint8_t, DCM_PREAMBLE_BYTES + kFileMagic.size()> bytes{};

  void take(bool asFile) {
    hasMetaHeader = asFile;
    firstElement = asFile ? bytes.size() : bareStart;
  }
};

// Whether the bytes of a header, as many as there are, hold an explicit VR: two letters that name one, then a length
// that fits in what is left. In implicit VR they begin a length of at least 16,705 bytes.
bool holdsExplicitVr(const std::array<uint8_t, kLongHeaderBytes>& header, uint64_t remaining) {
  constexpr size_t kVrAt = 4, kShortLengthAt = 6, kReservedAt = 6, kLongLengthAt = 8;
  const uint16_t vr = loadBig<uint16_t>(&header[kVrAt]);
  if (!hasLongHeader(vr)) {
    return dicomVrTable().Find(vr) && kShortHeaderBytes + loadLittle<uint16_t>(&header[kShortLengthAt]) <= remaining;
  }
  const uint32_t length = loadLittle<uint32_t>(&header[kLongLengthAt]);
  return loadLittle<uint16_t>(&header[kReservedAt]) == 0 &&
         (length == DCM_UNDEFINED_LENGTH || kLongHeaderBytes + uint64_t{length} <= remaining);
}

// Whether the element after "DICM" is of group 0002, in little endian as the meta group always is.
bool opensMetaGroup(DicomStream& stream, uint64_t at) {
  std::array<uint8_t, sizeof(uint16_t)> group{};
  return stream.readAt(at, group.data(), static_cast<uint32_t>(group.size())) &&
         loadLittle<uint16_t>(group.data()) == DCM_META_GROUP;
}

FileStart readFileStart(DicomStream& stream, uint32_t flags) {
  FileStart start;
  const bool demanded = flags & DCM_DS_META_HEADER;
  if (!demanded && flags & DCM_DS_NO_META_HEADER) return start;
  const bool whole = stream.readAt(0, start.bytes.data(), static_cast<uint32_t>(start.bytes.size()));
  const auto hasMagicAt = [&](size_t at) { return std::equal(kFileMagic.begin(), kFileMagic.end(), &start.bytes[at]); };
  const bool magic = whole && hasMagicAt(DCM_PREAMBLE_BYTES);
  if (demanded) {
    if (magic) start.take(true);
    start.code = magic ? DCM_SUCCESS : whole ? DCM_NOT_DICOM : DCM_READ_FAILED;
    return start;
  }
  start.bareStart = hasMagicAt(0) ? kFileMagic.size() : 0;
  // No data set opens with a header of zeros, an element (0000,0000) of no value, so a preamble of zeros, as most files
  // have, and "DICM" make a file whatever follows them.
  const bool zeroPreamble = std::all_of(start.bytes.begin(), start.bytes.begin() + DCM_PREAMBLE_BYTES,
                                        [](uint8_t byte) { return byte == 0; });
  start.eitherWay = magic && !zeroPreamble;
  start.take(magic && (zeroPreamble || opensMetaGroup(stream, start.bytes.size())));
  return start;
}

}  // namespace

class CDicomDataSet::Parser {
 public:
  struct Level {
    DicomElement* parent;
    uint32_t parentTag;  // 0 at the top level
    bool kept;           // false inside an element that the tree refused
    Encoding encoding;
    uint32_t depth;
    bool delimited = false;  // of undefined length, so that only a delimiter ends it
    uint64_t begin = 0;      // where its first element starts
  };

  Parser(CDicomDataSet& dataSet, DicomStream& stream, uint32_t flags)
      : dataSet_(dataSet), stream_(stream), flags_(flags) {}

  uint16_t readLevel(const Level& level, uint32_t length) {
    if (level.depth > kMaxDepth) return DCM_NOT_DICOM;
    const uint64_t end = length == DCM_UNDEFINED_LENGTH ? UINT64_MAX : stream_.Tell() + length;
    while (stream_.Tell() < end) {
      const uint64_t start = stream_.Tell();
      const uint64_t left = stream_.remaining();
      if (const uint16_t code = level.depth > 0 ? DCM_SUCCESS : checkVrOfDataSet(level.encoding)) return code;
      ElementHeader header{};
      uint16_t code = ReadElementHeader(stream_, header, level.encoding, metaGroupOpen(level, start));
      if (code == DCM_END_OF_DATA && level.delimited) return endedWithin(level);
      if (code == DCM_END_OF_DATA) return level.depth > 0 ? DCM_SUCCESS : endOfDataSet(level.encoding);
      if (code == DCM_READ_FAILED && left < kLongHeaderBytes) return endedWithin(level);
      if (code == DCM_SUCCESS && level.depth == 0) code = noteMetaGroup(header);
      if (code != DCM_SUCCESS) return code;
      if (level.parentTag == TAG_PIXEL_DATA && header.tag != TAG_ITEM && header.tag != TAG_SEQUENCE_DELIMITER) {
        // Zeros where the next item belongs are bytes that were never written, as a recording that a crash cut short
        // holds: the file ends there, and so it does where they follow the first bytes of an item's tag.
        if (header.tag == 0 || beginsItemTag(start, level.encoding)) noteEnd(level, true);
        return DCM_END_OF_DATA;
      }
      if (isDelimiter(header.tag)) break;
      code = readElement(level, header, start);
      if (code != DCM_SUCCESS) return code;
    }
    return DCM_SUCCESS;
  }

  // Whether the parse stopped for the end of the stream, in the middle of an element.
  bool endedEarly() const { return endedEarly_; }
  // Whether it stopped before the delimiter of an element of undefined length.
  bool stoppedUndelimited() const { return openLevels_ > 0; }
  // Where the end of the stream cut encapsulated Pixel Data, if it did.
  const FragmentsCut& cut() const { return cut_; }

 private:
  // The end of the stream came between the elements of the level, or within the header of one.
  void noteEnd(const Level& level, bool zeros = false) {
    endedEarly_ = true;
    if (level.parentTag == TAG_PIXEL_DATA) cut_ = {.pixelData = level.parent, .endsInZeros = zeros};
  }
  uint16_t endedWithin(const Level& level) {
    noteEnd(level);
    return DCM_READ_FAILED;
  }

  uint16_t readElement(const Level& level, ElementHeader header, uint64_t start) {
    if (header.tag == TAG_PIXEL_DATA) {
      const std::optional<bool> cutLength = lengthEndsInZeros(start, header, level.encoding);
      if (!cutLength) return DCM_SEEK_FAILED;
      if (*cutLength) header.length = DCM_UNDEFINED_LENGTH;
    }
    const bool undefinedLength = header.length == DCM_UNDEFINED_LENGTH;
    const bool isFragment = level.parentTag == TAG_PIXEL_DATA && header.tag == TAG_ITEM;
    // An odd length tells a file that is not DICOM, except in the fragments of a frame, which some writers leave
    // unpadded and which are known to be DICOM by then.
    if (!undefinedLength && header.length % 2 != 0 && !isFragment) {
      if (!(flags_ & DCM_DS_META_HEADER) || ++dataSet_.oddLengths_ > kMaxOddLengths) return DCM_NOT_DICOM;
    }
    const bool pastTheEnd = !undefinedLength && header.length > stream_.remaining();
    // The offset table comes before the frames, so one that reaches past the end of the file cannot be it: its length
    // is damaged. Where an item follows its header, the table is taken as empty.
    if (pastTheEnd && isFragment && start == level.begin) {
      if (!opensItem(level.encoding)) return DCM_NOT_DICOM;
      header.length = 0;
    } else if (pastTheEnd) {
      endedEarly_ = true;
      if (isFragment) cut_ = {level.parent, true, stream_.Tell(), stream_.remaining()};
      // Of a recording that was cut short, the native frames that are there can still be had.
      if (header.tag != TAG_PIXEL_DATA) return DCM_READ_FAILED;
      header.length = static_cast<uint32_t>(stream_.remaining());
    }
    const bool cutShort = pastTheEnd && header.tag == TAG_PIXEL_DATA;

    const uint64_t valueStart = stream_.Tell();
    const uint16_t vr = resolveVr(level, header);
    const bool isContainer = vr == VR_SQ || undefinedLength ||
                             (header.tag == TAG_ITEM && level.parentTag != 0 && level.parentTag != TAG_PIXEL_DATA);
    DicomElement* element = nullptr;
    if (keeps(level, header.tag)) {
      element = dataSet_.linkElement(level.parent, header.tag, vr, isContainer, DCM_APPEND);
      if (!element) return DCM_NO_MEMORY;
      if (element->isItem() && start <= UINT32_MAX) element->directoryKey = static_cast<uint32_t>(start);
    }
    if (isContainer) {
      // DICOM Part 5 has the items of a UN sequence in implicit VR little endian, whatever the file's encoding.
      const bool opaque = header.vr == VR_UN && vr == VR_SQ;
      const Encoding inner = (opaque ? Encoding::ofFlags(DCM_DS_IMPLICIT_LITTLE) : level.encoding).withinItems();
      if (stream_.Tell() != valueStart && !stream_.seekTo(valueStart)) return DCM_SEEK_FAILED;
      openLevels_ += undefinedLength ? 1 : 0;
      const uint16_t code =
          readLevel({element, header.tag, element != nullptr, inner, level.depth + 1, undefinedLength, valueStart},
                    header.length);
      if (code == DCM_SUCCESS) openLevels_ -= undefinedLength ? 1 : 0;
      return code;
    }
    if (const uint16_t code = element ? attachValue(*element, header, valueStart, level) : DCM_SUCCESS) return code;
    if (!stream_.seekTo(valueStart + header.length)) return DCM_SEEK_FAILED;
    return cutShort ? DCM_READ_FAILED : DCM_SUCCESS;
  }

  // The meta group stands only at the start of the top level: no item holds one, and it ends at the first element of a
  // later group, or where its length says. In big endian, where the bytes after it could open group 0200, the length
  // is taken at its word, also where it falls short of the group.
  bool metaGroupOpen(const Level& level, uint64_t at) const {
    return level.depth == 0 && !pastMetaGroup_ && at < metaGroupEnd_;
  }

  // Follows the end of the meta group as the top level's headers come. The stream stays where it is.
  uint16_t noteMetaGroup(const ElementHeader& header) {
    pastMetaGroup_ = pastMetaGroup_ || groupOf(header.tag) > DCM_META_GROUP;
    if (header.tag != kMetaGroupLength || header.length != sizeof(uint32_t) || metaGroupEnd_ != UINT64_MAX) {
      return DCM_SUCCESS;
    }
    const uint64_t valueStart = stream_.Tell();
    std::array<uint8_t, sizeof(uint32_t)> length{};
    if (stream_.readAt(valueStart, length.data(), static_cast<uint32_t>(length.size()))) {
      metaGroupEnd_ = valueStart + length.size() + loadLittle<uint32_t>(length.data());
    }
    return stream_.seekTo(valueStart) ? DCM_SUCCESS : DCM_SEEK_FAILED;
  }

  // A transfer syntax that the library does not know leaves the VR to the data set's first element.
  uint16_t checkVrOfDataSet(Encoding encoding) {
    if (!probesVr_) return DCM_SUCCESS;
    const uint64_t start = stream_.Tell();
    const auto present = static_cast<uint32_t>(std::min<uint64_t>(stream_.remaining(), kLongHeaderBytes));
    std::array<uint8_t, kLongHeaderBytes> header{};
    if (present < kShortHeaderBytes) return DCM_SUCCESS;
    if (!stream_.Read(header.data(), present) || !stream_.seekTo(start)) return DCM_READ_FAILED;
    if (loadLittle<uint16_t>(header.data()) == DCM_META_GROUP) return DCM_SUCCESS;
    probesVr_ = false;
    return holdsExplicitVr(header, stream_.remaining()) == encoding.explicitVr ? DCM_SUCCESS : DCM_NOT_DICOM;
  }

  // A meta group alone is taken for explicit VR, the form of the standard's later syntaxes.
  uint16_t endOfDataSet(Encoding encoding) const {
    return probesVr_ && !encoding.explicitVr ? DCM_NOT_DICOM : DCM_SUCCESS;
  }

  bool keeps(const Level& level, uint32_t tag) const {
    return level.kept && !isFraming(tag) && (tag == TAG_ITEM || !dataSet_.FindChildElement(level.parent, tag));
  }

  // It may read other values, and so move the stream.
  uint16_t resolveVr(const Level& level, const ElementHeader& header) {
    uint16_t vr = header.vr;
    if (vr == VR_UNDETERMINED || header.tag == TAG_ITEM || header.tag == TAG_PIXEL_DATA) {
      DicomElement* sibling = dataSet_.tree_.lastUnder(level.parent);
      vr = dataSet_.vrInContext(sibling ? sibling : level.parent, header.tag, !sibling);
    }
    return vr == VR_UN && header.length == DCM_UNDEFINED_LENGTH ? VR_SQ : vr;
  }

  uint16_t attachValue(DicomElement& element, const ElementHeader& header, uint64_t start, const Level& level) {
    if (header.length == 0) return DCM_SUCCESS;
    if (!element.value.segments.reserve(1)) return DCM_NO_MEMORY;
    element.value.segments.insert(0, {&stream_, start, header.length});
    element.length = header.length;
    // Pixel Data of 8 bits becomes OB even where the file holds it as words.
    if (!level.encoding.forTag(header.tag).littleEndian) {
      element.value.swapUnit = std::max(vrSwapUnit(element.vr), vrSwapUnit(header.vr));
    } else if (bigEndianPixelData_ && element.tag == TAG_PIXEL_DATA && element.vr == VR_OW) {
      element.value.swapUnit = vrSwapUnit(VR_OW);
    }

    if (isDirectoryOffset(element.tag) && element.length >= sizeof element.directoryKey) {
      if (!ValueReader(element).read(&element.directoryKey, sizeof element.directoryKey)) return DCM_READ_FAILED;
    }
    if (element.tag == TAG_TRANSFER_SYNTAX_UID && !element.parent) {
      const auto uid = readUid(&element);
      if (!uid) return DCM_READ_FAILED;
      // The rest of the stream is compressed as a whole, which no encoding tried here can parse.
      if (std::string_view(uid->data()) == UID_DEFLATED_EXPLICIT_LITTLE_ENDIAN) return DCM_UNSUPPORTED_COMPRESSION;
      const TransferSyntax syntax = transferSyntaxOf(uid->data());
      const uint32_t attempt = flags_ & (DCM_DS_ORDER_BITS | DCM_DS_VR_BITS);
      const bool fits = syntax.known ? syntax.flags == attempt : (attempt & DCM_DS_LITTLE_ENDIAN) != 0;
      if (!fits) return DCM_NOT_DICOM;
      probesVr_ = !syntax.known;
      if (syntax.known) namedKind_ = syntax.kind;
      bigEndianPixelData_ = syntax.bigEndianPixelData;
    }
    return DCM_SUCCESS;
  }

  // Whether the header at that place is zeros after one to three bytes that begin the tag of an item or of the
  // sequence's end. It reads as a tag of neither.
  bool beginsItemTag(uint64_t at, Encoding encoding) {
    std::array<uint8_t, kShortHeaderBytes> bytes{};
    if (!stream_.readAt(at, bytes.data(), kShortHeaderBytes)) return false;
    size_t written = bytes.size();
    while (written > 0 && bytes[written - 1] == 0) --written;
    constexpr size_t kTagBytes = 4;
    if (written == 0 || written >= kTagBytes) return false;
    return std::ranges::any_of(std::array{TAG_ITEM, TAG_SEQUENCE_DELIMITER}, [&](uint32_t tag) {
      const auto encoded = encodeHeader({tag, VR_UNDETERMINED, 0}, encoding);
      return std::equal(bytes.begin(), bytes.begin() + written, encoded.begin());
    });
  }

  // Whether a defined length of Pixel Data is an undefined one of which only the first one to three bytes of FF were
  // written, as zeros from there to the end of the file show. So it is taken under a syntax that says encapsulated,
  // which no native value has; and where none is named, unless the value ends with the file, as a native one of that
  // odd length may. The stream stays where it is; nothing where it cannot be put back.
  std::optional<bool> lengthEndsInZeros(uint64_t start, const ElementHeader& header, Encoding encoding) {
    if (header.length == DCM_UNDEFINED_LENGTH || namedKind_ == DCM_COMPRESSION_NONE) return false;
    if (!namedKind_ && header.length == stream_.remaining()) return false;
    const uint32_t headerBytes = GetHeaderSize(header, encoding);
    if (encoding.explicitVr && headerBytes != kLongHeaderBytes) return false;
    constexpr uint32_t kLengthBytes = sizeof header.length;
    const uint64_t valueStart = stream_.Tell();
    const uint64_t lengthStart = start + headerBytes - kLengthBytes;
    std::array<uint8_t, kLengthBytes> length{};
    const bool read = stream_.readAt(lengthStart, length.data(), kLengthBytes);
    const auto written =
        static_cast<uint32_t>(std::ranges::find_if(length, [](uint8_t byte) { return byte != 0xFF; }) - length.begin());
    const bool zeros = read && written > 0 && written < kLengthBytes && zerosToTheEnd(lengthStart + written);
    return stream_.seekTo(valueStart) ? std::optional(zeros) : std::nullopt;
  }

  // Whether every byte from there to the end of the stream is zero. It moves the stream.
  bool zerosToTheEnd(uint64_t from) {
    const auto read = [&](uint64_t at, uint8_t* bytes, uint32_t count) {
      return stream_.readAt(from + at, bytes, count);
    };
    return from >= stream_.size() || writtenBytes(stream_.size() - from, read) == 0;
  }

  // Whether the next header, which the stream stands before, is that of an item or of the sequence's end.
  bool opensItem(Encoding encoding) {
    const uint64_t at = stream_.Tell();
    ElementHeader next{};
    const bool found = ReadElementHeader(stream_, next, encoding, false) == DCM_SUCCESS &&
                       (next.tag == TAG_ITEM || next.tag == TAG_SEQUENCE_DELIMITER);
    return stream_.seekTo(at) && found;
  }

  CDicomDataSet& dataSet_;
  DicomStream& stream_;
  uint32_t flags_;
  bool probesVr_ = false;
  bool bigEndianPixelData_ = false;
  bool pastMetaGroup_ = false;
  uint64_t metaGroupEnd_ = UINT64_MAX;  // where the meta group's length says that it ends, once read
  std::optional<uint32_t> namedKind_;   // the compression of the transfer syntax named, where the library knows it
  bool endedEarly_ = false;
  uint32_t openLevels_ = 0;  // elements of undefined length whose delimiter has not come yet
  FragmentsCut cut_;
};

uint16_t CDicomDataSet::ReadElements(DicomStream* stream, DicomElement* parent, uint32_t attemptFlags,
                                     uint32_t* length) {
  if (!stream || !length || !admits(parent) || (parent && !parent->hasUndefinedLength())) return DCM_BAD_PARAMETER;
  if (frozen_) return DCM_OPERATION_FAILED;
  const uint64_t start = stream->Tell();
  const Encoding encoding = Encoding::ofFlags(attemptFlags);
  const Parser::Level level{parent, parent ? parent->tag : 0, true, parent ? encoding.withinItems() : encoding,
                            parent ? tree_.GetDepth(parent) + 1 : 0};
  const uint16_t code = Parser(*this, *stream, attemptFlags).readLevel(level, *length);
  *length = static_cast<uint32_t>(std::min<uint64_t>(stream->Tell() - start, DCM_UNDEFINED_LENGTH));
  return code;
}

// A parse that stopped early is an image all the same when it holds enough of one, unless it stopped within an element
// of undefined length for any reason but the end of the file: the elements that it holds are then not the file's.
uint16_t CDicomDataSet::parseAnyEncoding(uint32_t flags, uint16_t metaBit, uint64_t start, bool imagesOnly,
                                         FragmentsCut& cut) {
  for (const uint16_t encoding : {DCM_DS_IMPLICIT_LITTLE, DCM_DS_EXPLICIT_LITTLE, DCM_DS_EXPLICIT_BIG}) {
    if (!isCandidate(encoding, flags)) continue;
    ResetDS(FALSE);
    flags_ = encoding | metaBit | (flags & DCM_LOAD_INTO_MEMORY);
    if (!source_->seekTo(start)) return DCM_SEEK_FAILED;
    Parser parser(*this, *source_, flags_);
    const uint16_t code = parser.readLevel({nullptr, 0, true, Encoding::ofFlags(flags_), 0}, DCM_UNDEFINED_LENGTH);
    if (code == DCM_NO_MEMORY || code == DCM_UNSUPPORTED_COMPRESSION || (code == DCM_SUCCESS && !imagesOnly)) {
      return code;
    }
    if (code != DCM_SUCCESS && parser.stoppedUndelimited() && !parser.endedEarly()) continue;
    if (FindChildElement(nullptr, TAG_PIXEL_DATA) && tree_.Count(nullptr, false) >= kMinImageElements) {
      if (code != DCM_SUCCESS) {
        flags_ |= DCM_DS_READ_IN_PART;
        cut = parser.cut();
      }
      return DCM_SUCCESS;
    }
  }
  return DCM_NOT_DICOM;
}

uint16_t CDicomDataSet::LoadStream(DicomStream* stream, uint32_t flags, BOOL imagesOnly) {
  if (!stream) return DCM_BAD_PARAMETER;
  if (frozen_) return DCM_OPERATION_FAILED;
  ResetDS(stream != source_);
  source_ = stream;

  FileStart start = readFileStart(*stream, flags);
  const auto parse = [&](FragmentsCut& cut) {
    const uint16_t metaBit = start.hasMetaHeader ? DCM_DS_META_HEADER : DCM_DS_NO_META_HEADER;
    return parseAnyEncoding(flags, metaBit, start.firstElement, imagesOnly, cut);
  };
  uint16_t code = start.code;
  FragmentsCut cut;
  if (code == DCM_SUCCESS) code = parse(cut);
  if (code != DCM_SUCCESS && code != DCM_NO_MEMORY && start.eitherWay) {
    start.take(!start.hasMetaHeader);
    code = parse(cut);
  }
  if (code == DCM_SUCCESS) {
    ResolveMrdrReferences();
    code = joinFrameFragments(cut);
  }
  if (code == DCM_SUCCESS && flags & DCM_LOAD_INTO_MEMORY) code = DetachSource();
  if (code == DCM_SUCCESS) code = FixOddLengthValues();
  if (code != DCM_SUCCESS) {
    ResetDS(TRUE);
  } else if (start.hasMetaHeader) {
    SetPreamble(start.bytes.data(), DCM_PREAMBLE_BYTES);
  }
  SetKeepPixelModule((flags & DCM_DS_KEEP_PIXEL_MODULE) != 0);
  return code;
}

uint16_t CDicomDataSet::LoadDS(const char* fileName, uint32_t flags) {
  if (frozen_) return DCM_OPERATION_FAILED;
  ResetDS(TRUE);
  if (!fileStream_.Open(fileName, kLoadMode)) return DCM_OPEN_FAILED;
  return LoadStream(&fileStream_, flags, FALSE);
}

uint16_t CDicomDataSet::FixOddLengthValues() {
  for (DicomElement* element = tree_.firstUnder(nullptr); element; element = tree_.GetNext(element, false)) {
    if (!element->hasValue() || element->length % 2 == 0) continue;
    ++element->length;
    element->value.padded = true;
  }
  oddLengths_ = 0;
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::DetachSource() {
  for (DicomElement* element = tree_.firstUnder(nullptr); element; element = tree_.GetNext(element, false)) {
    const auto& segments = element->value.segments;
    const auto inSource = [&](const ValueSegment& segment) { return segment.stream == source_; };
    if (std::none_of(segments.begin(), segments.end(), inSource)) continue;
    if (const uint16_t code = valueStore_.copy(*element, *element); code != DCM_SUCCESS) return code;
  }
  source_->Close(FALSE);
  source_ = &fileStream_;
  return DCM_SUCCESS;
}

}  // namespace vexo
