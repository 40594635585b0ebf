// Loads any bytes as a data set, uses all that it holds, and saves it again.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "dicom/dataset/data_set.h"

namespace vexo {
namespace {

constexpr uint32_t kFramesTried = 3;
constexpr uint32_t kLargestFrame = 1 << 16;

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

void saveInEachEncoding(CDicomDataSet& dataSet) {
  for (const uint32_t flags : {DCM_DS_IMPLICIT_LITTLE | 0, DCM_DS_EXPLICIT_LITTLE | DCM_SAVE_GROUP_LENGTHS,
                               DCM_DS_EXPLICIT_BIG | DCM_SAVE_DEFINED_LENGTHS}) {
    DicomStream saved;
    saved.Open(nullptr, DCM_STREAM_MEMORY);
    if (dataSet.SaveStream(&saved, flags | DCM_DS_NO_META_HEADER | DCM_SAVE_OMIT_GROUP_2) == DCM_SUCCESS) {
      uint32_t kind = DCM_COMPRESSION_NONE;
      dataSet.GetTransferSyntaxInfo(nullptr, &kind);
      const uint32_t written = (kind == DCM_COMPRESSION_NONE ? flags : flags & ~DCM_DS_ORDER_BITS & ~DCM_DS_VR_BITS) |
                               (kind == DCM_COMPRESSION_NONE ? 0 : DCM_DS_EXPLICIT_LITTLE);
      require(saved.size() == dataSet.GetItemsLength(nullptr, written | DCM_SAVE_OMIT_GROUP_2));
    }
    saved.Close(TRUE);
  }
}

void exercise(std::span<const uint8_t> input) {
  DicomStream stream;
  stream.Open(nullptr, DCM_STREAM_MEMORY | DCM_STREAM_AUTO_CLOSE);
  stream.Write(input.data(), static_cast<uint32_t>(input.size()));
  CDicomDataSet dataSet;
  if (dataSet.LoadStream(&stream, 0, FALSE) != DCM_SUCCESS) return;
  dataSet.FixOddLengthValues();
  dataSet.ValidateDS(nullptr, 0);
  dataSet.CheckFrames(nullptr, nullptr);
  saveInEachEncoding(dataSet);

  CDicomDataSet copy;
  require(copy.CopyDS(nullptr, &dataSet, nullptr) == DCM_SUCCESS);
  if (DicomElement* pixelData = dataSet.FindLastElement(nullptr, TAG_PIXEL_DATA, FALSE)) useImage(dataSet, pixelData);
  for (DicomElement* element = dataSet.GetFirstElement(nullptr, FALSE, TRUE); element;
       element = dataSet.GetNextElement(element, FALSE, TRUE)) {
    useValue(dataSet, element);
  }
  DicomStream saved;
  saved.Open(nullptr, DCM_STREAM_MEMORY | DCM_STREAM_AUTO_CLOSE);
  dataSet.SaveStream(&saved, DCM_DS_META_HEADER | DCM_SAVE_GROUP_LENGTHS);
}

}  // namespace
}  // namespace vexo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexo::exercise({data, size});
  return 0;
}
