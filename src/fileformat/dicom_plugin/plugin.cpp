#include "fileformat/dicom_plugin/plugin.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dicom/base/uid.h"
#include "dicom/io/meta_header.h"
#include "dicom/tables/iod_table.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/bitmap/clone.h"
#include "kernel/descriptor/bit_range.h"
#include "kernel/descriptor/dimensions.h"
#include "kernel/pixels/rows.h"
#include "platform/clock.h"
#include "platform/guard.h"
#include "platform/text.h"

namespace vexo {
namespace {

struct Coding {
  uint32_t kind;
  int32_t grayFormat;
  int32_t colorFormat;
  const char* name;
};

// Of two rows with the same formats, the lossless one comes first.
constexpr Coding kCodings[] = {
    {DCM_COMPRESSION_NONE, FMT_DICOM_GRAY, FMT_DICOM_COLOR, "None"},
    {DCM_COMPRESSION_RLE, FMT_DICOM_RLE_GRAY, FMT_DICOM_RLE_COLOR, "Run Length"},
    {DCM_COMPRESSION_JPEG_LOSSLESS, FMT_DICOM_JPEG_GRAY, FMT_DICOM_JPEG_COLOR, "JPEG Lossless"},
    {DCM_COMPRESSION_JPEG, FMT_DICOM_JPEG_GRAY, FMT_DICOM_JPEG_COLOR, "JPEG Lossy"},
    {DCM_COMPRESSION_J2K_LOSSLESS, FMT_DICOM_J2K_GRAY, FMT_DICOM_J2K_COLOR, "JPEG 2000 (Lossless Only)"},
    {DCM_COMPRESSION_J2K, FMT_DICOM_J2K_GRAY, FMT_DICOM_J2K_COLOR, "JPEG 2000"},
};

// From DCM_TEXT_PATIENT_NAME on.
constexpr uint32_t kTextTags[] = {
    TAG_PATIENT_NAME,       TAG_PATIENT_ID,          TAG_PATIENT_BIRTH_DATE, TAG_PATIENT_SEX,
    TAG_STUDY_INSTANCE_UID, TAG_STUDY_DATE,          TAG_STUDY_TIME,         TAG_REFERRING_PHYSICIAN_NAME,
    TAG_MODALITY,           TAG_SERIES_INSTANCE_UID, TAG_SERIES_NUMBER,
};

template <class Request, class Work>
int32_t withDataSet(const Request* request, Work work) {
  if (!request) return ERR_INVALID_PARAMETER;
  imgCopyThreadSettings(request->settings);
  return guarded([&] { return work(*std::make_unique<CDicomDataSet>()); });
}

int32_t loadResult(uint16_t code, int32_t failure = ERR_FILE_NOT_LOADABLE) {
  if (code == DCM_SUCCESS) return SUCCESS;
  return code == DCM_NO_MEMORY ? ERR_NO_MEMORY : failure;
}

int32_t saveResult(uint16_t code) {
  switch (code) {
    case DCM_SUCCESS: return SUCCESS;
    case DCM_NO_MEMORY: return ERR_NO_MEMORY;
    case DCM_OPEN_FAILED: return ERR_FILE_OPEN;
    case DCM_READ_FAILED: return ERR_FILE_READ;
    case DCM_WRITE_FAILED: return ERR_FILE_WRITE;
    case DCM_SEEK_FAILED: return ERR_FILE_SEEK;
    case DCM_BAD_PARAMETER: return ERR_INVALID_PARAMETER;
    default: return ERR_UNSUPPORTED_FORMAT;
  }
}

// ---- Reading

struct Page {
  int32_t number;
  int32_t count;
  DicomElement* pixelData;  // null without frames
  uint32_t frame;           // within that element
};

Page findPage(CDicomDataSet& dataSet, int32_t asked) {
  const auto count = static_cast<int32_t>(std::min<uint32_t>(dataSet.GetFrameCount(nullptr), INT32_MAX));
  if (count == 0) return {};
  Page page{std::clamp(asked, 1, count), count};
  page.frame = page.number - 1;
  page.pixelData = dataSet.FindPixelDataOfFrame(&page.frame);
  return page;
}

uint32_t colorOrderOf(uint32_t bits) {
  if (bits == 16) return PIXORDER_GRAY;
  return bits == 24 ? PIXORDER_BGR : PIXORDER_RGB;
}

void describe(FileInfo& info, const DicomFrameInfo& frame, const Page& page) {
  const Coding* coding = std::ranges::find(kCodings, frame.compression, &Coding::kind);
  const bool known = coding != std::end(kCodings);
  if (known) info.format = frame.gray ? coding->grayFormat : coding->colorFormat;
  copyText(info.compression, known ? coding->name : "Unknown");
  info.width = static_cast<int32_t>(frame.columns);
  info.height = static_cast<int32_t>(frame.rows);
  info.bitsPerPixel = static_cast<int32_t>(frame.bitmapBits);
  info.imageSize = imgCalcImageSize(frame.columns, frame.rows, frame.bitmapBits);
  info.viewPerspective = PERSP_TOP_LEFT;
  info.colorOrder = colorOrderOf(frame.bitmapBits);
  info.page = page.number;
  info.pageCount = page.count;
  info.xResolution = static_cast<int32_t>(frame.xResolution);
  info.yResolution = static_cast<int32_t>(frame.yResolution);
}

int32_t deliver(const BitmapDesc& frame, const PluginLoadRequest& request) {
  BitmapDesc& description = *request.description;
  const auto resolution = std::pair(description.xResolution, description.yResolution);
  imgFreeBitmap(&description);
  clrFreeLut(&description);
  int32_t code = geoCloneBitmapDesc(&description, &frame, sizeof description, frame.width, frame.height,
                                    frame.bitsPerPixel, CLONE_PARTS);
  if (code == SUCCESS) code = clrCopyBitRange(&description, &frame);
  if (code != SUCCESS) return code;
  description.flags |= frame.flags & BMF_SIGNED;
  // The file's information has the last word, as it knows the caller's default.
  if (resolution.first != 0) std::tie(description.xResolution, description.yResolution) = resolution;

  const StorageLock lock(frame);
  std::vector<uint8_t> row(frame.bytesPerLine);
  for (int32_t y = 0; y < frame.height && code == SUCCESS; ++y) {
    const uint32_t ends = (y == 0 ? ROWS_FIRST : 0) | (y == frame.height - 1 ? ROWS_LAST : 0);
    code = getWholeRow(frame, row.data(), y);
    if (code != SUCCESS) break;
    code = request.callback(request.info, &description, row.data(), ROWS_FIRST_PASS | ROWS_LAST_PASS | ends, y, 1,
                            request.userData);
  }
  return code;
}

// As it is encoded, without its padding.
std::string textOf(CDicomDataSet& dataSet, uint32_t tag) {
  constexpr uint32_t kLongest = 1024;
  DicomElement* element = dataSet.FindChildElement(nullptr, tag);
  if (!element || !element->hasValue()) return {};
  std::string text(std::min(element->length, kLongest), '\0');
  if (!dataSet.ReadValue(element, text.data(), 0, static_cast<uint32_t>(text.size()))) return {};
  text.erase(text.find_last_not_of(std::string_view(" \0", 2)) + 1);
  return tag == TAG_SERIES_NUMBER && !text.empty() ? std::to_string(std::strtol(text.c_str(), nullptr, 10)) : text;
}

// ---- Saving

const Coding* codingFor(int32_t format, int32_t quality) {
  const Coding* found = nullptr;
  for (const Coding& coding : kCodings) {
    if ((coding.grayFormat == format || coding.colorFormat == format) && (!found || quality != 0)) found = &coding;
  }
  return found;
}

// A long root leaves no room for a suffix.
std::string uidUnder(const DicomUid& base, const char* suffix) {
  const std::string uid = std::string(base.data()) + suffix;
  return uid.size() < base.size() ? uid : dcmCreateUid().data();
}

std::string formatted(const std::tm& time, const char* format) {
  std::array<char, 32> text{};
  return {text.data(), std::strftime(text.data(), text.size(), format, &time)};
}

bool writeAttributes(CDicomDataSet& dataSet, const PluginSaveTexts& texts) {
  AttributeWriter attributes(dataSet);
  const auto set = [&](uint32_t tag, std::string_view given, std::string_view otherwise = {}) {
    const std::string_view text = given.empty() ? otherwise : given;
    attributes.check((text.empty() ? attributes.setEmpty(tag) : dataSet.SetAttributeText(nullptr, tag, text)) !=
                     nullptr);
  };
  const DicomUid base = dcmCreateUid();
  const std::tm now = platform::localTime();
  set(TAG_PATIENT_NAME, texts.patientName, "John^Doe");
  set(TAG_PATIENT_ID, texts.patientId, "123-45-6789");
  set(TAG_PATIENT_BIRTH_DATE, texts.birthDate, "19970112");
  set(TAG_PATIENT_SEX, texts.sex, "M");
  set(TAG_STUDY_INSTANCE_UID, texts.studyUid, uidUnder(base, ".1"));
  set(TAG_STUDY_ID, "1");
  set(TAG_STUDY_DATE, texts.studyDate, formatted(now, "%Y%m%d"));
  set(TAG_STUDY_TIME, texts.studyTime, formatted(now, "%H%M%S.0"));
  set(TAG_REFERRING_PHYSICIAN_NAME, texts.referringPhysician, "Reffering^Doe");
  set(TAG_ACCESSION_NUMBER, texts.accessionNumber);
  set(TAG_MODALITY, texts.modality, "OT");
  set(TAG_SERIES_INSTANCE_UID, uidUnder(base, ".1.1"));
  set(TAG_SERIES_NUMBER, texts.seriesNumber, "1");
  set(TAG_MANUFACTURER, "VEXO Technologies, Inc.");
  set(TAG_CONVERSION_TYPE, "DV");
  set(TAG_INSTANCE_NUMBER, "1");
  set(TAG_SOP_CLASS_UID, UID_SECONDARY_CAPTURE_IMAGE_STORAGE);
  set(TAG_SOP_INSTANCE_UID, uidUnder(base, ".1.1.1"));
  // The class requires these two, but not their values.
  set(TAG_PATIENT_ORIENTATION, "");
  set(TAG_LATERALITY, "");
  completeMetaHeader(attributes);
  return attributes.succeeded();
}

// The compressed syntaxes but RLE have no palettes.
uint32_t photometricFor(const BitmapDesc& bitmap, const Coding& coding, int32_t format) {
  if (format == coding.grayFormat || isDeepGray(bitmap)) return DCM_PHOTOMETRIC_MONOCHROME2;
  const bool keepsPalette = coding.kind == DCM_COMPRESSION_NONE || coding.kind == DCM_COMPRESSION_RLE;
  return isPaletted(bitmap) && keepsPalette ? DCM_PHOTOMETRIC_PALETTE_COLOR : DCM_PHOTOMETRIC_RGB;
}

}  // namespace

BOOL WINAPI dcmPluginIsEmf(FileHandle file) {
  constexpr size_t kSignatureOffset = 40;
  std::array<char, 100> header{};
  imgSeekFile(file, 0, ORIGIN_BEGIN);
  return imgReadFile(file, header.data(), sizeof header) == std::ssize(header) &&
         std::string_view(&header[kSignatureOffset], 4) == " EMF";
}

int32_t WINAPI dcmPluginGetInfo(const PluginInfoRequest* request) {
  DicomStream stream;
  return withDataSet(request, [&](CDicomDataSet& dataSet) {
    if (dcmPluginIsEmf(request->file)) return ERR_INVALID_FORMAT;
    stream.Attach(request->file, DCM_STREAM_REDIRECTED);
    if (!stream.seekTo(0)) return ERR_FILE_NOT_LOADABLE;
    if (const int32_t code = loadResult(dataSet.LoadStream(&stream, 0, TRUE)); code != SUCCESS) return code;
    const Page page = findPage(dataSet, request->page);
    if (!page.pixelData) return ERR_INVALID_FORMAT;
    DicomFrameInfo frame{};
    const int32_t code = loadResult(dataSet.GetFrameInfo(page.pixelData, &frame, page.frame), ERR_INVALID_FORMAT);
    if (code == SUCCESS) describe(*request->info, frame, page);
    return code;
  });
}

int32_t WINAPI dcmPluginLoad(const PluginLoadRequest* request) {
  return withDataSet(request, [&](CDicomDataSet& dataSet) {
    if (const int32_t code = loadResult(dataSet.LoadDS(request->fileName, 0)); code != SUCCESS) return code;
    const Page page = findPage(dataSet, request->page);
    if (!page.pixelData) return ERR_INVALID_FORMAT;
    OwnedBitmap frame;
    const uint16_t got = dataSet.GetFrame(page.pixelData, frame.get(), sizeof(BitmapDesc), page.frame, 0, nullptr, 0);
    return got == DCM_SUCCESS ? deliver(*frame, *request) : loadResult(got, ERR_INVALID_FORMAT);
  });
}

int32_t WINAPI dcmPluginGetAttribute(const PluginAttributeRequest* request) {
  return withDataSet(request, [&](CDicomDataSet& dataSet) {
    if (const int32_t code = loadResult(dataSet.LoadDS(request->fileName, 0)); code != SUCCESS) return code;
    const uint32_t position = request->index - DCM_TEXT_PATIENT_NAME;
    if (position >= std::size(kTextTags) || (request->buffer && request->size == 0)) return 0;
    std::string text = textOf(dataSet, kTextTags[position]);
    if (request->buffer) {
      text.resize(std::min<size_t>(text.size(), request->size - 1));
      copyText({request->buffer, text.size() + 1}, text);
    }
    return static_cast<int32_t>(text.size());
  });
}

int32_t WINAPI dcmPluginSave(const PluginSaveRequest* request) {
  return withDataSet(request, [&](CDicomDataSet& dataSet) {
    if (const int32_t code = checkAllocated(request->bitmap); code != SUCCESS) return code;
    const Coding* coding = codingFor(request->format, request->quality);
    if (!coding) return ERR_UNSUPPORTED_FORMAT;
    if (!dataSet.InitDS(DCM_CLASS_UNKNOWN, DCM_DS_EXPLICIT_LITTLE) || !writeAttributes(dataSet, request->texts)) {
      return ERR_NO_MEMORY;
    }
    const uint32_t photometric = photometricFor(*request->bitmap, *coding, request->format);
    uint16_t code = dataSet.InsertFrame(nullptr, request->bitmap, 0, coding->kind, photometric, 0,
                                        std::max(request->quality, 0), 0, nullptr, 0);
    if (code == DCM_SUCCESS) code = dataSet.SaveDS(request->fileName, DCM_DS_META_HEADER | DCM_SAVE_GROUP_LENGTHS);
    return saveResult(code);
  });
}

}  // namespace vexo
