/*
 * Turns test pictures into bitmaps and back, by way of top-down DIB rows, and moves them through
 * the one data set that ImageTest holds. Inserting returns the library's code, so that a test can
 * expect a refusal, while decoding, saving and loading go through require and throw. decodedBy
 * saves the data set as "in", lets a command write "out", and cuts the frames from the end of that
 * file, so the data set itself stays as it was.
 */
#include "bitmap_fixtures.h"

#include <stdexcept>

#include "dicom/io/meta_header.h"
#include "kernel/palette/palette.h"

namespace vexo::test {
namespace {

void require(uint16_t code) {
  if (code != DCM_SUCCESS) throw std::runtime_error("DICOM result " + std::to_string(code));
}

}  // namespace

TestBitmap bitmapOf(const Picture& picture) {
  TestBitmap bitmap = blankBitmap(picture.width, picture.height, picture.channels * picture.bits);
  if (bitmap->bitsPerPixel == 16) bitmap->colorOrder = PIXORDER_GRAY;
  // The palette is a gray ramp: index 200 shows as level 200, so a sample serves as its own index.
  for (uint32_t index = 0; index < bitmap->colors; ++index) {
    const auto level = static_cast<uint8_t>(index);
    bitmap->palette[index] = {level, level, level, 0};
  }
  setPixels(*bitmap, toDibRows(picture, RowOrder::topDown));
  return bitmap;
}

Picture pictureOf(const BitmapDesc& bitmap) {
  const int channels = bitmap.bitsPerPixel == 24 ? 3 : 1;
  return fromDibRows(pixelsOf(bitmap), bitmap.width, bitmap.height, channels, bitmap.bitsPerPixel / channels,
                     RowOrder::topDown);
}

OwnedList listOf(const std::vector<Picture>& pictures) {
  BitmapList list = nullptr;
  imgCreateBitmapList(&list);
  for (const Picture& picture : pictures) {
    // release keeps the temporary from freeing the pixels that the list is to own.
    const BitmapDesc bitmap = bitmapOf(picture).release();
    imgInsertBitmapListItem(list, LIST_END, &bitmap);
  }
  return OwnedList(list);
}

void ImageTest::startOver() {
  dataSet.ClearDS();
  AttributeWriter attributes(dataSet);
  completeMetaHeader(attributes);
}

uint16_t ImageTest::insert(const Picture& picture, uint32_t kind, uint32_t flags) {
  return insert(*bitmapOf(picture), kind, picture.channels == 1 ? DCM_PHOTOMETRIC_MONOCHROME2 : DCM_PHOTOMETRIC_RGB,
                flags);
}

uint16_t ImageTest::insert(BitmapDesc& bitmap, uint32_t kind, uint32_t photometric, uint32_t flags) {
  return dataSet.InsertFrame(nullptr, &bitmap, DCM_APPEND, kind, photometric, 0, 0, flags, nullptr, 0);
}

OwnedBitmap ImageTest::decoded(uint32_t frame, uint32_t flags) {
  OwnedBitmap bitmap;
  require(dataSet.GetFrame(nullptr, bitmap.get(), sizeof *bitmap, frame, flags, nullptr, 0));
  return bitmap;
}

void ImageTest::save(const char* name) { require(dataSet.SaveDS(dir.path(name).c_str(), 0)); }

void ImageTest::load(const char* name) { require(dataSet.LoadDS(dir.path(name).c_str(), DCM_LOAD_INTO_MEMORY)); }

std::vector<Picture> ImageTest::decodedBy(const std::string& command, const Picture& shape, size_t frames) {
  save("in");
  dir.run(command + " in out");
  const Bytes file = dir.read("out");
  const size_t frameBytes = toSampleBytes(shape).size(), length = frameBytes * frames;
  // The header's length is not known here, but the samples end the file, padded to an even length:
  // one frame of 15 bytes is cut from the last 16, and the pad stays behind it.
  const auto all = std::span(file).last(length + length % 2);
  std::vector<Picture> pictures;
  pictures.reserve(frames);
  for (size_t frame = 0; frame < frames; ++frame) {
    pictures.push_back(fromSampleBytes(all.subspan(frame * frameBytes), shape));
  }
  return pictures;
}

}  // namespace vexo::test
