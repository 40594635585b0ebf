#include "dicom/bitmaps/frame_readers.h"

#include <algorithm>

#include "dicom/codec/jpeg_frame_header.h"
#include "dicom/codec/rle.h"
#include "dicom/dataset/data_set.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/bitmap/clone.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

constexpr uint32_t kPackedBits = 12;
constexpr uint32_t kWideBits = 32;
constexpr int32_t kColourBits = 24;

uint32_t storedSampleBytes(const DicomImageInfo& info) { return ceilDivide(info.bitsAllocated, 8); }

bool hasReadableSamples(const DicomImageInfo& info) {
  return info.frameSize > 0 && (storedSampleBytes(info) <= sizeof(uint16_t) || info.bitsAllocated == kWideBits);
}

void layOut(const DicomImageInfo& info, bool planar, DicomFrameSamples& samples) {
  samples.photometric = info.photometric;
  samples.channels = info.samplesPerPixel;
  samples.sampleBytes = info.bitsAllocated > 8 ? sizeof(uint16_t) : 1;
  samples.pixelStep = size_t{samples.sampleBytes} * (planar ? 1 : samples.channels);
  samples.rowStep = samples.pixelStep * info.columns;
  samples.channelStep = planar ? samples.rowStep * info.rows : samples.sampleBytes;
}

// The rows of a bitmap of the depth given, for a codec to fill.
uint16_t layOutAsBitmap(const DicomImageInfo& info, int32_t bits, DicomFrameSamples& samples) {
  const auto layout = imageLayout(info.columns, info.rows, bits);
  if (!layout || !samples.bytes.resize(layout->size)) return DCM_NO_MEMORY;
  const bool colour = bits == kColourBits;
  samples.photometric = colour ? DCM_PHOTOMETRIC_RGB : info.photometric;
  samples.channels = colour ? 3 : 1;
  samples.sampleBytes = bits == 16 ? sizeof(uint16_t) : 1;
  samples.blueFirst = colour;
  samples.rowStep = layout->stride;
  samples.pixelStep = bits / 8;
  samples.channelStep = 1;
  return DCM_SUCCESS;
}

int32_t codedDepth(const DicomImageInfo& info) {
  if (info.samplesPerPixel > 1) return kColourBits;
  return info.bitsAllocated > 8 ? 16 : 8;
}

uint16_t readStream(const DicomImageInfo& info, DicomArray<uint8_t>& stream) {
  const DicomElement& element = *info.frameElement;
  if (!stream.resize(element.length)) return DCM_NO_MEMORY;
  return ValueReader(element).read(stream.data(), element.length) ? DCM_SUCCESS : DCM_READ_FAILED;
}

// In place, from the last sample back. Each row starts on a byte.
void unpackToWords(uint8_t* bytes, size_t rowSamples, size_t rows) {
  const auto rowBytes = static_cast<size_t>(packedBytes(rowSamples, kPackedBits));
  for (size_t y = rows; y-- > 0;) {
    for (size_t x = rowSamples; x-- > 0;) {
      setSample(bytes, y * rowSamples + x, 16, getSample(bytes + y * rowBytes, x, kPackedBits));
    }
  }
}

void scaleToWords(const DicomImageInfo& info, std::span<uint8_t> bytes) {
  const size_t count = bytes.size() / sizeof(uint32_t);
  const auto valueAt = [&](size_t index) -> int64_t {
    const auto value = loadLittle<uint32_t>(&bytes[index * sizeof(uint32_t)]);
    return info.pixelRepresentation != 0 ? int64_t{static_cast<int32_t>(value)} : value;
  };
  int64_t smallest = info.smallestValue, largest = info.largestValue;
  if (!info.hasSmallest || !info.hasLargest) {
    smallest = largest = valueAt(0);
    for (size_t index = 1; index < count; ++index) {
      smallest = std::min(smallest, valueAt(index));
      largest = std::max(largest, valueAt(index));
    }
  }
  const auto scaled = [&](int64_t value) -> int64_t {
    if (value >= largest) return UINT16_MAX;
    return value <= smallest ? 0 : (value - smallest) * UINT16_MAX / (largest - smallest);
  };
  for (size_t index = 0; index < count; ++index) {
    setSample(bytes.data(), index, 16, static_cast<uint32_t>(scaled(valueAt(index))));
  }
}

// An interlaced frame, as video cards deliver it, is two pictures of half the height, one a field, in one stream.
bool holdsBothFields(const DicomImageInfo& info, const JpegFrameHeader& first, std::span<const uint8_t> stream) {
  if (first.field != kFirstField || first.lines != (info.rows + 1) / 2) return false;
  const auto second = readJpegFrameHeader(afterFirstPicture(stream));
  // The second field of an odd number of rows may be coded with as many as the first.
  return second && (second->lines == info.rows / 2 || second->lines == first.lines) &&
         second->samplesPerLine == first.samplesPerLine && second->components == first.components &&
         second->precision == first.precision;
}

// The codec would fill a buffer of the image's size with whatever the stream holds, and take a stream of half the
// height, or one that names a field, for one field of a frame, so the stream must describe the very picture that the
// attributes do, or both of its fields, and be long enough to code it before the buffer is had. An 8-bit gray image
// may hold a colour stream, which is then decoded as colour, and the lossless process gives words of samples of any
// precision.
uint16_t checkJpegFrame(const DicomImageInfo& info, std::span<const uint8_t> stream) {
  constexpr uint8_t kLosslessProcess = 0xC3;
  const auto header = readJpegFrameHeader(stream);
  if (!header) return DCM_READ_FAILED;
  const bool wide = info.bitsAllocated > 8;
  const bool sameComponents =
      header->components == info.samplesPerPixel || (header->components == 3 && info.samplesPerPixel == 1 && !wide);
  const bool samePrecision = header->precision <= info.bitsAllocated &&
                             ((header->precision > 8) == wide || header->process == kLosslessProcess);
  const bool wholeFrame = header->field == kWholeFrame && header->lines == info.rows;
  const bool sameSize =
      header->samplesPerLine == info.columns && (wholeFrame || holdsBothFields(info, *header, stream));
  if (!sameComponents || !samePrecision || !sameSize) return DCM_BAD_IMAGE_ATTRIBUTES;
  return stream.size() < fewestJpegBytes(*header, info.columns, info.rows) ? DCM_READ_FAILED : DCM_SUCCESS;
}

}  // namespace

uint16_t readNativeFrame(const DicomImageInfo& info, DicomFrameSamples& samples) {
  if (!hasReadableSamples(info)) return DCM_BAD_IMAGE_ATTRIBUTES;
  const size_t rowSamples = size_t{info.columns} * info.samplesPerPixel;
  const bool packed = info.bitsAllocated == kPackedBits;
  const auto length = packed ? static_cast<uint32_t>(packedBytes(rowSamples, kPackedBits) * info.rows) : info.frameSize;
  if (uint64_t{info.frameOffset} + length > info.frameElement->length) return DCM_WRITE_FAILED;
  if (!samples.bytes.resize(info.frameSize)) return DCM_NO_MEMORY;
  if (!ValueReader(*info.frameElement, info.frameOffset).read(samples.bytes.data(), length)) return DCM_WRITE_FAILED;
  if (packed) unpackToWords(samples.bytes.data(), rowSamples, info.rows);
  if (info.bitsAllocated == kWideBits) scaleToWords(info, samples.bytes);
  layOut(info, info.planarConfiguration != 0, samples);
  return DCM_SUCCESS;
}

// The segments hold one sample each, whatever Planar Configuration says.
uint16_t readRleFrame(const DicomImageInfo& info, DicomFrameSamples& samples) {
  if (!hasReadableSamples(info)) return DCM_BAD_IMAGE_ATTRIBUTES;
  if (info.frameSize > uint64_t{info.frameElement->length} * kMaxRleExpansion) return DCM_READ_FAILED;
  DicomArray<uint8_t> stream;
  if (const uint16_t code = readStream(info, stream)) return code;
  if (!samples.bytes.resize(info.frameSize)) return DCM_NO_MEMORY;
  const RleShape shape{info.columns, info.rows, info.samplesPerPixel, storedSampleBytes(info)};
  if (!decodeRle(stream, shape, samples.bytes)) return DCM_READ_FAILED;
  if (info.bitsAllocated == kWideBits) scaleToWords(info, samples.bytes);
  layOut(info, false, samples);
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::DecodeCmpFrame(const DicomImageInfo& info, DicomFrameSamples& samples) const {
  if (!codecSlots_.loadBufferCmp) return DCM_DECODER_MISSING;
  DicomArray<uint8_t> stream;
  if (const uint16_t code = readStream(info, stream)) return code;
  if (const uint16_t code = checkJpegFrame(info, stream)) return code;
  // A stream that names no colour space holds what the attributes say. Data that ends early is a damaged frame.
  const uint32_t flags =
      FLT_LOAD_WHOLE_SCANS | (info.photometric == DCM_PHOTOMETRIC_RGB ? FLT_LOAD_RGB_UNLESS_TOLD : 0);
  const auto decode = [&](int32_t bits) {
    if (layOutAsBitmap(info, bits, samples) != DCM_SUCCESS) return ERR_NO_MEMORY;
    return codecSlots_.loadBufferCmp(stream.data(), static_cast<uint32_t>(stream.size()), samples.bytes.data(),
                                     FLT_FORMAT_DETECT, static_cast<int32_t>(info.columns),
                                     static_cast<int32_t>(info.rows), bits, nullptr, flags);
  };
  int32_t result = decode(codedDepth(info));
  if (result == ERR_INVALID_BITS && codedDepth(info) == 8) result = decode(kColourBits);
  if (result != SUCCESS) return result == ERR_NO_MEMORY ? DCM_NO_MEMORY : DCM_READ_FAILED;
  // The lossless process hands the components back as they were given to it.
  if (info.compression == DCM_COMPRESSION_JPEG_LOSSLESS && info.photometric == DCM_PHOTOMETRIC_YBR_FULL) {
    samples.photometric = info.photometric;
  }
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::DecodeJ2kFrame(const DicomImageInfo& info, DicomFrameSamples& samples) const {
  if (!codecSlots_.j2kDecompressFrame) return DCM_READ_FAILED;
  DicomArray<uint8_t> stream;
  if (const uint16_t code = readStream(info, stream)) return code;
  const int32_t bits = codedDepth(info);
  if (const uint16_t code = layOutAsBitmap(info, bits, samples)) return code;
  OwnedBitmap view;
  if (imgCreateBitmap(view.get(), sizeof *view, MEM_USER, static_cast<int32_t>(info.columns),
                      static_cast<int32_t>(info.rows), bits == 8 ? 0 : bits, bits == 16 ? PIXORDER_GRAY : PIXORDER_BGR,
                      nullptr, PERSP_TOP_LEFT, samples.bytes.data(),
                      static_cast<uint32_t>(samples.bytes.size())) != SUCCESS) {
    return DCM_NO_MEMORY;
  }
  const int32_t result =
      codecSlots_.j2kDecompressFrame(stream.data(), static_cast<uint32_t>(stream.size()), view.get());
  return result == SUCCESS ? DCM_SUCCESS : DCM_READ_FAILED;
}

}  // namespace vexo
