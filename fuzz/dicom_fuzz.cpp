// Loads any bytes as a data set, uses all that it holds, and saves it again.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <span>
#include <vector>

#include "dicom/dataset/data_set.h"
#include "dicom/io/frame_layout.h"
#include "dicom/pixels/image_info.h"
#include "dicom/tables/vr_table.h"
#include "kernel/bitmap/clone.h"
#include "kernel/bitmap/overlay_block.h"
#include "platform/file.h"

namespace vexo {
namespace {

constexpr uint32_t kFramesTried = 3;
constexpr int16_t kPointsTried = 3;
constexpr uint32_t kLargestFrame = 1 << 16;
constexpr uint32_t kLargestLut = 1 << 16;

void require(bool condition) {
  if (!condition) std::abort();
}

void useValue(CDicomDataSet& dataSet, DicomElement* element) {
  DicomDateRange dates;
  DicomTimeRange times;
  DicomDateTimeRange moments;
  dataSet.GetDateRange(element, 0, &dates);
  dataSet.GetTimeRange(element, 0, &times);
  dataSet.GetDateTimeRange(element, 1, &moments);
  float numbers[4];
  dataSet.GetAttributeValues(element, element->tag, numbers, 1, std::size(numbers), DCM_VALUE_FLOAT);

  const uint32_t count = dataSet.GetValueCount(element);
  std::vector<char> text(dataSet.ConvertValueToText(element, nullptr));
  if (text.empty()) return;
  require(dataSet.ConvertValueToText(element, text.data()) == text.size());
  dataSet.ConvertTextToValue(element, text.data(), count);
}

void useImage(CDicomDataSet& dataSet, DicomElement* pixelData) {
  DicomImageInfo info;
  dataSet.GetImageInfo(pixelData, &info, 0, TRUE);
  FreeImageInfo(&info);
  std::vector<uint8_t> frame(std::min(info.frameSize, kLargestFrame));
  for (uint32_t index = 0; index < kFramesTried; ++index) {
    auto size = static_cast<uint32_t>(frame.size());
    dataSet.ReadFrameBytes(pixelData, index, frame.data(), &size);
  }
  dataSet.AddNativeFrame(pixelData, frame, 1);
  dataSet.AddEncapsulatedFrame(pixelData, frame, 1);
  dataSet.DeleteFrame(pixelData, 0);
}

void useLuts(CDicomDataSet& dataSet) {
  static std::vector<uint16_t> words(kLargestLut);
  if (DicomModalityLut lut; dataSet.GetModalityLut(&lut, sizeof lut) == DCM_SUCCESS) {
    dataSet.GetModalityLutData(words.data(), kLargestLut);
    dataSet.SetModalityLut(&lut, words.data(), lut.descriptor.entries);
  }
  if (DicomPaletteLut lut; dataSet.GetPaletteLut(&lut, sizeof lut) == DCM_SUCCESS) {
    std::vector<uint16_t> exact(lut.descriptors[DCM_PALETTE_GREEN].entries);
    const auto count = static_cast<uint32_t>(exact.size());
    dataSet.GetPaletteLutData(exact.data(), count, DCM_PALETTE_GREEN);
    dataSet.SetPaletteLutData(exact.data(), count, DCM_PALETTE_GREEN);
  }
  if (DicomWindow window; dataSet.GetWindow(0, &window, sizeof window) == DCM_SUCCESS) dataSet.SetWindow(1, &window);
  if (DicomVoiLut lut; dataSet.GetVoiLut(0, &lut, sizeof lut) == DCM_SUCCESS) {
    uint16_t few[3];
    dataSet.GetVoiLutData(0, few, std::size(few));
    dataSet.SetVoiLut(0, &lut, few, std::size(few));
  }
}

void useOverlays(CDicomDataSet& dataSet) {
  uint32_t count = 0;
  dataSet.GetOverlayCount(&count);
  for (uint32_t index = 0; index < count; ++index) {
    OverlayAttributes attributes;
    uint32_t group = 0;
    BOOL complete = FALSE;
    char layer[4];
    dataSet.GetOverlayActivationLayer(index, layer, sizeof layer);
    if (dataSet.GetOverlayAttributes(index, &attributes, sizeof attributes, &group, &complete) != DCM_SUCCESS) continue;
    const uint32_t last = attributes.details.frameCount - 1;
    if (OwnedBitmap plane; dataSet.GetOverlayBitmap(index, plane.get(), sizeof *plane, last) == DCM_SUCCESS) {
      dataSet.SetOverlayBitmap(group / 2, plane.get(), 1);
    }
    dataSet.SetOverlayAttributes(group / 2, &attributes, 0);
  }
  dataSet.DeleteOverlay(0);
}

// Whatever size the attributes declare, a frame is decoded only when its bytes can code it. A JPEG stream codes at
// least a bit for each block of each component, or for each sample when lossless, so its pixels take at most about
// 2,700 bytes for each of its bytes (24-bit pixels, one component sampled four times across and another four times
// down), and a stream whose scan data ends before its last block fails with the read error.
void useBitmaps(CDicomDataSet& dataSet, uint32_t choice) {
  DicomElement* pixelData = dataSet.FindChildElement(nullptr, TAG_PIXEL_DATA);
  OwnedBitmap bitmap;
  const uint32_t flags = choice & (DCM_FRAME_OVERLAYS | DCM_FRAME_MODALITY_LUT | DCM_FRAME_VOI_LUT);
  if (dataSet.GetFrame(pixelData, bitmap.get(), sizeof *bitmap, 0, flags, nullptr, 0) != DCM_SUCCESS) return;
  dataSet.InsertFrame(pixelData, bitmap.get(), 1, DCM_COMPRESSION_NONE, DCM_PHOTOMETRIC_RGB, 0, 0, DCM_FRAME_OVERLAYS,
                      nullptr, 0);
  const uint32_t frames = dataSet.GetFrameCount(pixelData);
  if (frames > kFramesTried) return;
  dataSet.ChangeTransferSyntaxByIndex(choice / 8 % DCM_SYNTAX_J2K, FLT_QUALITY_FINEST, choice / 128 % 2 != 0);
  require(dataSet.GetFrameCount(pixelData) == frames);
}

// Whatever the links say, a walk ends, and meets the same records in both directions.
std::vector<DicomElement*> walkDirectory(CDicomDataSet& dataSet) {
  std::vector<DicomElement*> records;
  for (DicomElement* record = dataSet.GetFirstRecord(nullptr, FALSE); record;
       record = dataSet.GetNextRecord(record, FALSE)) {
    require(dataSet.GetPrevRecord(record, FALSE) == (records.empty() ? nullptr : records.back()));
    require(std::find(records.begin(), records.end(), record) == records.end());
    records.push_back(record);
  }
  require(dataSet.GetLastRecord(nullptr, FALSE) == (records.empty() ? nullptr : records.back()));
  return records;
}

void useDirectory(CDicomDataSet& dataSet, uint32_t choice) {
  const std::vector<DicomElement*> records = walkDirectory(dataSet);
  DicomElement* chosen = records.empty() ? nullptr : records[choice % records.size()];
  dataSet.FindNextRecordOfSameType(chosen, FALSE);
  dataSet.FindLastRecordOfType(chosen, "IMAGE", TRUE);
  if (DicomElement* added = chosen ? dataSet.InsertDirectoryRecord(chosen, "STUDY", FALSE) : nullptr) {
    require(dataSet.GetRecord(added->lastChild) == added);
  }
  dataSet.DeleteDirectoryRecord(chosen);
  dataSet.DeleteDirectoryRecord(dataSet.FindDirectoryElement(nullptr, TAG_ITEM));
  walkDirectory(dataSet);
}

// Each record goes back as it was read, with its pointers into the caches.
void useAnnotation(CDicomDataSet& dataSet, DicomElement* annotation) {
  float points[2 * kPointsTried] = {};
  DicomGraphicObject graphic{.pointCount = kPointsTried, .points = points};
  dataSet.GetGraphicObject(annotation, 0, &graphic, sizeof graphic);
  dataSet.AddGraphicObject(annotation, &graphic, TRUE);
  dataSet.SetGraphicObject(annotation, 0, &graphic);
  DicomTextObject text;
  dataSet.GetTextObject(annotation, 0, &text, sizeof text);
  dataSet.AddTextObject(annotation, &text, FALSE);
  std::swap(text.topLeft, text.anchor);
  dataSet.SetTextObject(annotation, 0, &text);
  dataSet.AddAnnotationImage(annotation, dataSet.GetAnnotationImage(annotation, 0));
  dataSet.DeleteReferencedImage(dataSet.GetAnnotationImage(annotation, 0));
  dataSet.IsSequenceEmpty(annotation->parent);
}

void usePresentationState(CDicomDataSet& dataSet) {
  DicomElement* annotation = dataSet.GetFirstGraphicAnnotation();
  if (!annotation) return;
  useAnnotation(dataSet, annotation);
  if (DicomPresentationInfo info; dataSet.GetPresentationInfo(&info, sizeof info) == DCM_SUCCESS) {
    dataSet.SetPresentationInfo(&info);
  }
  if (DicomGraphicLayer layer; dataSet.GetGraphicLayer(0, &layer, sizeof layer) == DCM_SUCCESS) {
    dataSet.SetGraphicLayer(0, &layer);
  }
  dataSet.AddReferencedImageDataSet(&dataSet, nullptr, 0);
  dataSet.AddGraphicAnnotation(0, dataSet.GetDefaultLayer());
  dataSet.ClearAnnotationImages();
  dataSet.DeleteAllGraphicLayers(TRUE);
}

std::vector<uint8_t> bytesOf(DicomStream& stream) {
  std::vector<uint8_t> bytes(stream.size());
  require(bytes.empty() || stream.readAt(0, bytes.data(), static_cast<uint32_t>(bytes.size())));
  return bytes;
}

constexpr uint32_t kEncodingBits = DCM_DS_ORDER_BITS | DCM_DS_VR_BITS;

// What the flags leave out of the encoding, a save takes from the data set's own. A compressed syntax is written in
// explicit VR little endian, also one that the frames show where the data set names none, and one that the library does
// not know in little endian with the VR that it was read in.
uint32_t encodingWritten(CDicomDataSet& dataSet, uint32_t flags) {
  uint16_t own = 0;
  dataSet.GetInfo(nullptr, &own);
  const DicomElement* named = dataSet.FindChildElement(nullptr, TAG_TRANSFER_SYNTAX_UID);
  const auto uid = readUid(named);
  const DicomElement* pixelData = dataSet.FindChildElement(nullptr, TAG_PIXEL_DATA);
  const bool fromFrames = (!named || !named->hasValue()) && pixelData && pixelData->hasUndefinedLength();
  const TransferSyntax syntax = transferSyntaxOf(uid ? uid->data() : "");
  if (!syntax.known) return DCM_DS_LITTLE_ENDIAN | (own & DCM_DS_VR_BITS);
  if (syntax.kind != DCM_COMPRESSION_NONE || fromFrames) return DCM_DS_EXPLICIT_LITTLE;
  return completedEncoding(flags, own) & kEncodingBits;
}

// Implicit VR reads every value with the VR that the dictionary gives it, so where the input gave an image attribute
// another one, the frames that a load of such a file shows follow the dictionary's.
bool givesImageAttributesOtherVrs(CDicomDataSet& dataSet) {
  constexpr uint16_t kImageGroup = groupOf(TAG_SAMPLES_PER_PIXEL);
  for (DicomElement* element = dataSet.GetFirstElement(nullptr, FALSE, TRUE); element;
       element = dataSet.GetNextElement(element, FALSE, TRUE)) {
    if (groupOf(element->tag) == kImageGroup && dataSet.GetElementVR(element, element->tag, FALSE) != element->vr) {
      return true;
    }
  }
  return false;
}

// Whether the bytes are a Part 10 file, whose meta group opens with its length.
bool opensWithMetaGroupLength(const std::vector<uint8_t>& bytes) {
  constexpr std::array<uint8_t, 8> kStart = {'D', 'I', 'C', 'M', 0x02, 0x00, 0x00, 0x00};
  return bytes.size() >= DCM_PREAMBLE_BYTES + kStart.size() &&
         std::equal(kStart.begin(), kStart.end(), bytes.begin() + DCM_PREAMBLE_BYTES);
}

// The stream must live as long as the data set that it was loaded into.
uint16_t loadFromMemory(CDicomDataSet& dataSet, DicomStream& stream, std::span<const uint8_t> bytes, uint32_t flags) {
  stream.Open(nullptr, DCM_STREAM_MEMORY | DCM_STREAM_AUTO_CLOSE);
  stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return dataSet.LoadStream(&stream, flags, FALSE);
}

// Loads what was saved, and saves it again.
std::vector<uint8_t> reloadAndSave(const std::vector<uint8_t>& saved, uint32_t flags) {
  DicomStream stream;
  CDicomDataSet reloaded;
  require(loadFromMemory(reloaded, stream, saved,
                         (flags & (DCM_DS_ORDER_BITS | DCM_DS_VR_BITS)) | DCM_DS_NO_META_HEADER) == DCM_SUCCESS);
  DicomStream again;
  again.Open(nullptr, DCM_STREAM_MEMORY);
  require(reloaded.SaveStream(&again, flags) == DCM_SUCCESS);
  std::vector<uint8_t> bytes = bytesOf(again);
  again.Close(TRUE);
  return bytes;
}

void saveInEachEncoding(CDicomDataSet& dataSet) {
  for (const uint32_t flags : {DCM_DS_IMPLICIT_LITTLE | 0, DCM_DS_EXPLICIT_LITTLE | DCM_SAVE_GROUP_LENGTHS,
                               DCM_DS_EXPLICIT_BIG | DCM_SAVE_DEFINED_LENGTHS}) {
    DicomStream saved;
    saved.Open(nullptr, DCM_STREAM_MEMORY);
    if (dataSet.SaveStream(&saved, flags | DCM_DS_NO_META_HEADER | DCM_SAVE_OMIT_GROUP_2) == DCM_SUCCESS) {
      const uint32_t written = (flags & ~kEncodingBits) | encodingWritten(dataSet, flags);
      require(saved.size() == dataSet.GetItemsLength(nullptr, written | DCM_SAVE_OMIT_GROUP_2));
      const uint32_t reloadFlags = written | DCM_DS_NO_META_HEADER | DCM_SAVE_OMIT_GROUP_2;
      // What is saved loads again, and from then on every save gives the same bytes. Input out of tag order can give
      // Pixel Data another VR in the first round, which draws it from the attributes read before it. Implicit VR is
      // left out, as there a value that the input gave a VR against the dictionary is read back with the dictionary's.
      if (written & DCM_DS_EXPLICIT_VR) {
        const std::vector<uint8_t> settled = reloadAndSave(bytesOf(saved), reloadFlags);
        require(reloadAndSave(settled, reloadFlags) == settled);
      }
    }
    saved.Close(TRUE);
  }
}

// What a file holds of each Pixel Data: how many frames, and the result and first bytes of each of the first frames. A
// Part 10 file leaves out the command group and the group before the meta group, and what lies within them.
struct PixelDataSeen {
  uint32_t frames = 0;
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> first;

  bool operator==(const PixelDataSeen&) const = default;
};

// Where nothing but the length counts native frames of one byte, the pad byte of an odd number of them is one more in a
// file, which cannot say otherwise without Number of Frames.
bool padMakesAFrame(CDicomDataSet& dataSet, DicomElement& pixelData, uint32_t frames) {
  if (pixelData.hasUndefinedLength() || !pixelData.value.padded || frames != pixelData.unpaddedLength()) return false;
  DicomImageInfo info;
  dataSet.GetImageInfo(&pixelData, &info, DCM_NO_FRAME, FALSE);
  const std::optional<uint32_t> stated = statedFrameCount(dataSet, pixelData);
  return info.compression == DCM_COMPRESSION_NONE && info.frameSize == 1 && (!stated || *stated > frames);
}

std::vector<PixelDataSeen> pixelDataInFile(CDicomDataSet& dataSet, bool partTen) {
  std::vector<PixelDataSeen> seen;
  for (DicomElement* pixelData = dataSet.FindFirstElement(nullptr, TAG_PIXEL_DATA, FALSE); pixelData;
       pixelData = dataSet.FindNextElement(pixelData, FALSE)) {
    bool left = false;
    for (const DicomElement* element = pixelData; element; element = element->parent) {
      left |= partTen && groupOf(element->tag) < DCM_META_GROUP;
    }
    if (left) continue;
    PixelDataSeen& pixels = seen.emplace_back(PixelDataSeen{dataSet.GetFrameCount(pixelData)});
    for (uint32_t index = 0; index < std::min(pixels.frames, kFramesTried); ++index) {
      std::vector<uint8_t> frame(kLargestFrame);
      auto size = static_cast<uint32_t>(frame.size());
      const uint16_t code = dataSet.ReadFrameBytes(pixelData, index, frame.data(), &size);
      frame.resize(code == DCM_SUCCESS ? size : 0);
      pixels.first.emplace_back(code, std::move(frame));
    }
    if (padMakesAFrame(dataSet, *pixelData, pixels.frames) && ++pixels.frames <= kFramesTried) {
      pixels.first.emplace_back(DCM_SUCCESS, std::vector<uint8_t>{vrPadByte(pixelData->vr)});
    }
  }
  return seen;
}

// Where SaveDS writes: in memory, where the system has a file system there, so that flushing costs nothing.
class ScratchFile {
 public:
  ScratchFile() {
    const Path memory{"/dev/shm"};
    const bool inMemory = platform::isDirectory(memory.data());
    name_ = platform::createUniqueFile(inMemory ? memory.data() : platform::systemTempDirectory().data(), "FUZ");
    require(name_.has_value());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  ~ScratchFile() { platform::deleteFile(name()); }

  const char* name() const { return name_->data(); }

  std::vector<uint8_t> bytes() const {
    DicomStream file;
    require(file.Open(name(), DCM_STREAM_READ | DCM_STREAM_AUTO_CLOSE) == TRUE);
    return bytesOf(file);
  }

 private:
  std::optional<Path> name_;
};

// A load of what a save wrote holds the frames that the data set held, each of the same bytes, where the file keeps
// what the data set says of them.
void requireFramesOf(CDicomDataSet& dataSet, CDicomDataSet& reloaded, uint16_t loadCode, bool sameAttributes) {
  require(loadCode == DCM_SUCCESS);
  if (!sameAttributes) return;
  uint16_t loaded = 0;
  reloaded.GetInfo(nullptr, &loaded);
  const bool partTen = loaded & DCM_DS_META_HEADER;
  require(pixelDataInFile(reloaded, false) == pixelDataInFile(dataSet, partTen));
}

// SaveStream into memory and SaveDS into a file write the same bytes, or both fail, and they load again from memory and
// from the file alike, with the frames that the data set holds.
void saveAndLoadAgain(CDicomDataSet& dataSet, uint32_t flags) {
  static const ScratchFile file;
  DicomStream saved;
  saved.Open(nullptr, DCM_STREAM_MEMORY);
  const bool written = dataSet.SaveStream(&saved, flags) == DCM_SUCCESS;
  const std::vector<uint8_t> bytes = bytesOf(saved);
  saved.Close(TRUE);
  require((dataSet.SaveDS(file.name(), flags) == DCM_SUCCESS) == written);
  if (!written) return;
  require(file.bytes() == bytes);
  const uint32_t encoding = encodingWritten(dataSet, flags);
  const bool partTen = opensWithMetaGroupLength(bytes);

  // A bare data set does not name its encoding, and its bytes may parse in another one too.
  const uint32_t loadFlags = partTen ? 0 : encoding | DCM_DS_NO_META_HEADER;
  const bool sameAttributes = !(encoding & DCM_DS_IMPLICIT_VR) || !givesImageAttributesOtherVrs(dataSet);
  DicomStream stream;
  CDicomDataSet fromMemory;
  requireFramesOf(dataSet, fromMemory, loadFromMemory(fromMemory, stream, bytes, loadFlags), sameAttributes);
  CDicomDataSet fromFile;
  requireFramesOf(dataSet, fromFile, fromFile.LoadDS(file.name(), loadFlags), sameAttributes);
}

void exercise(std::span<const uint8_t> input) {
  DicomStream stream;
  CDicomDataSet dataSet;
  if (loadFromMemory(dataSet, stream, input, 0) != DCM_SUCCESS) return;
  dataSet.FixOddLengthValues();
  dataSet.ValidateDS(nullptr, 0);
  dataSet.CheckFrames(nullptr, nullptr);
  for (const uint32_t encoding : {0, +DCM_DS_IMPLICIT_LITTLE, +DCM_DS_EXPLICIT_BIG}) {
    saveAndLoadAgain(dataSet, encoding);
  }
  saveInEachEncoding(dataSet);

  CDicomDataSet copy;
  require(copy.CopyDS(nullptr, &dataSet, nullptr) == DCM_SUCCESS);
  const uint32_t choice = std::accumulate(input.begin(), input.end(), 0u);
  useBitmaps(copy, choice);
  useLuts(copy);
  useOverlays(copy);
  usePresentationState(copy);
  useDirectory(dataSet, choice);
  if (DicomElement* pixelData = dataSet.FindLastElement(nullptr, TAG_PIXEL_DATA, FALSE)) useImage(dataSet, pixelData);
  for (DicomElement* element = dataSet.GetFirstElement(nullptr, FALSE, TRUE); element;
       element = dataSet.GetNextElement(element, FALSE, TRUE)) {
    useValue(dataSet, element);
  }
  saveAndLoadAgain(dataSet, DCM_DS_META_HEADER | DCM_SAVE_GROUP_LENGTHS);
}

}  // namespace
}  // namespace vexo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexo::exercise({data, size});
  return 0;
}
