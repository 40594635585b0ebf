// The entry points through which a data set codes and decodes frames. A caller may replace or empty any of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dicom/base/allocator.h"
#include "dicom/codec/codec_bridge.h"
#include "jpeg/buffer_codec.h"

namespace vexo {

class CDicomDataSet;
struct DicomImageInfo;

// The samples of one frame on their way from a decoder into a bitmap.
struct DicomFrameSamples {
  DicomArray<uint8_t> bytes;
  uint32_t photometric = 0;  // which a codec may have changed from the image's
  uint32_t channels = 1;
  uint32_t sampleBytes = 1;  // 1, or 2 for little-endian words
  bool blueFirst = false;
  size_t rowStep = 0, pixelStep = 0, channelStep = 0;  // in bytes
};

// These give DCM_ codes. Native and RLE frames have a reader here; the other kinds go through their codecs' slots.
struct DicomFrameDecoders {
  uint16_t (*attachOverlays)(CDicomDataSet& dataSet, BitmapDesc& bitmap, uint32_t frame);
  uint16_t (*applyLuts)(CDicomDataSet& dataSet, const DicomImageInfo& info, BitmapDesc& bitmap, uint32_t flags);
  uint16_t (*readNative)(const DicomImageInfo& info, DicomFrameSamples& samples);
  uint16_t (*readRle)(const DicomImageInfo& info, DicomFrameSamples& samples);
  uint16_t (*makeBitmap)(const DicomImageInfo& info, const DicomFrameSamples& samples, BitmapDesc& bitmap);
};

// The signedness that a palette conversion is told
inline constexpr uint32_t DCM_LUT_UNSIGNED = 1;
inline constexpr uint32_t DCM_LUT_SIGNED = 2;

// A codec module that is there, and has no entry points.
inline constexpr DicomCodecEntries DCM_NO_CODEC_ENTRIES{};

// The function pointers that are not decoders give toolkit codes.
struct DicomCodecSlots {
  // The JPEG codec and the frame decoders are the library's own. The rest stays empty unless the module exports it.
  // It is defined with the bitmap operations, above every folder whose decoder it names.
  DicomCodecSlots();

  decltype(&fltLoadBufferCMP) loadBufferCmp = fltLoadBufferCMP;
  decltype(&fltSaveBufferCMP) saveBufferCmp = fltSaveBufferCMP;

  // The encoder, behind the codec bridge. The record must live as long as it is named here.
  const DicomCodecEntries* j2kCodec = &DCM_NO_CODEC_ENTRIES;
  // Fills an allocated top-left bitmap of the frame's size: gray of 8 or 16 bits, or BGR.
  int32_t(WINAPI* j2kDecompressFrame)(const void* codestream, uint32_t size, BitmapDesc* bitmap) = nullptr;

  DicomFrameDecoders decoders;

  // The part of a LUT that is worth keeping as a VOI LUT, and the window that a ramp stands for.
  int32_t(WINAPI* paletteConversion)(const RGBQUAD* lut, uint32_t entries, uint32_t signedness, int32_t* firstMapped,
                                     uint32_t* count) = nullptr;
  int32_t(WINAPI* monochromeConversion)(const RGBQUAD* lut, uint32_t entries, double* center, double* width) = nullptr;
};

}  // namespace vexo
