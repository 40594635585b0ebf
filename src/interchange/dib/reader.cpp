/*
 * Makes bitmaps from DIBs, either by adopting the given memory block as the pixel storage or by
 * decoding into new memory. convertBlock locks and parses a packed block and lets isAdopted
 * choose; imgDecodeDIB and dspDecodeDibHandle go straight to decode. Both ways turn the
 * compression into a Coding and have describe fill the descriptor, then supply pixels and palette.
 * The work is done in an OwnedBitmap, released to the output only after the last step that can
 * fail, so a failure sets no more there than the size field.
 */
#include "interchange/dib/reader.h"

#include <algorithm>

#include "interchange/dib/bit_fields.h"
#include "interchange/dib/layout.h"
#include "interchange/dib/run_length.h"
#include "interchange/dib/yuv.h"
#include "interchange/locked_block.h"
#include "jpeg/buffer_codec.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/bitmap/clone.h"
#include "kernel/pixels/rows.h"
#include "kernel/storage/buffer_codecs.h"
#include "platform/gdi.h"
#include "platform/guard.h"

namespace vexo {
namespace {

using namespace interchange;

enum class Coding { plain, bitFields, runLength, yuv, jpeg, unknown };
// Who holds the memory block once a bitmap has adopted it.
enum class BlockOwner { bitmap, caller };

// For a bare pointer, whose length is not stated: the largest size_t stands in for it in decode's
// comparison.
constexpr size_t kTrustedLength = SIZE_MAX;

Coding codingOf(const Dib& dib) {
  switch (dib.compression) {
    case BI_RGB: return Coding::plain;
    case BI_BITFIELDS: return BitFields::accepts(dib) ? Coding::bitFields : Coding::unknown;
    case BI_RLE4: return dib.bitCount == 4 ? Coding::runLength : Coding::unknown;
    case BI_RLE8: return dib.bitCount == 8 ? Coding::runLength : Coding::unknown;
    case fourCC("dmb1"):
    case fourCC("MJPG"):
    case fourCC("JPEG"): return Coding::jpeg;
    default: {
      const YuvFormat* format = findYuvFormat(dib.compression);
      return format && format->accepts(dib) ? Coding::yuv : Coding::unknown;
    }
  }
}

// decodeJpeg asks its codec for bottom-up rows, whatever the header says.
bool isStoredTopDown(const Dib& dib, Coding coding) {
  if (coding == Coding::jpeg) return false;
  return dib.topDown && (coding != Coding::yuv || findYuvFormat(dib.compression)->mayBeTopDown);
}

// Everything but the pixels and the palette.
int32_t describe(BitmapDesc& bitmap, const Dib& dib, Coding coding) {
  // Stopping here lets the later steps use findYuvFormat's result without a null check.
  if (coding == Coding::unknown) return ERR_UNSUPPORTED_FORMAT;
  const int32_t bits = coding == Coding::yuv ? 24 : dib.bitCount;
  if (const int32_t code = imgInitBitmapDesc(&bitmap, sizeof bitmap, dib.width, dib.height, bits); code != SUCCESS) {
    return code;
  }
  bitmap.viewPerspective = isStoredTopDown(dib, coding) ? PERSP_TOP_LEFT : PERSP_BOTTOM_LEFT;
  if (coding == Coding::bitFields) bitmap.colorOrder = BitFields(dib).colorOrder();

  const POINT stated = dib.pixelsPerMeter;
  // The screen is asked only if an axis has no resolution, and fills in just that axis.
  const POINT screen = stated.x == 0 || stated.y == 0 ? platform::screenPixelsPerMeter() : POINT{};
  bitmap.xResolution = toDotsPerInch(stated.x != 0 ? stated.x : screen.x);
  bitmap.yResolution = toDotsPerInch(stated.y != 0 ? stated.y : screen.y);
  return SUCCESS;
}

// How many bytes the pixels take in the DIB.
uint64_t codedBytes(const BitmapDesc& described, const Dib& dib, Coding coding) {
  if (coding == Coding::yuv) return findYuvFormat(dib.compression)->frameBytes(dib);
  // Plain and masked pixels have the bitmap's own row length, so its dataSize is also theirs.
  return coding == Coding::runLength || coding == Coding::jpeg ? dib.imageSize : described.dataSize;
}

// Calls `make(row, pixels)` for each row in turn.
template <class Make>
int32_t makeRows(BitmapDesc& bitmap, Make make) {
  RowWriter writer(bitmap);
  int32_t code = SUCCESS;
  for (int32_t row = 0; row < bitmap.height && code == SUCCESS; ++row) {
    make(row, writer.start(row));
    code = writer.commit();
  }
  return code;
}

int32_t decodeRows(BitmapDesc& bitmap, const Dib& dib, Coding coding, const uint8_t* bits) {
  if (const int32_t code = imgAllocateBitmap(&bitmap, threadSettings().defaultMemoryKind); code != SUCCESS) return code;
  const size_t stride = bitmap.bytesPerLine;
  if (coding == Coding::runLength) {
    // The decoder is not told the row, so one decoder must serve all rows in order, which makeRows
    // does from row 0 upward.
    RunLengthDecoder decoder({bits, dib.imageSize}, dib.bitCount);
    return makeRows(bitmap, [&](uint32_t, uint8_t* out) { decoder.decodeRow({out, stride}); });
  }
  if (coding == Coding::yuv) {
    const YuvFormat& format = *findYuvFormat(dib.compression);
    return makeRows(bitmap, [&](uint32_t row, uint8_t* out) { format.decodeRow(dib, bits, row, out); });
  }
  const auto copyRow = [&](uint32_t row, uint8_t* out) { std::copy_n(bits + stride * row, stride, out); };
  if (coding == Coding::plain) return makeRows(bitmap, copyRow);
  const BitFields fields(dib);
  return makeRows(bitmap, [&](uint32_t row, uint8_t* out) {
    // Only the copy is converted, so the DIB itself is not changed.
    copyRow(row, out);
    fields.convert(out, dib.width);
  });
}

int32_t decodeJpeg(BitmapDesc& bitmap, const Dib& dib, const uint8_t* bits) {
  if (const int32_t code = imgBindBufferCodec(BUFFER_CODEC_CMP); code != SUCCESS) return code;
  const ScopeExit unbind([] { imgUnbindBufferCodec(BUFFER_CODEC_CMP); });
  // The codec writes all rows through one pointer, so the pixels have to lie in one flat piece of
  // memory.
  if (const int32_t code = imgAllocateBitmap(&bitmap, MEM_CONVENTIONAL | MEM_NO_TILED | MEM_NO_DISK); code != SUCCESS) {
    return code;
  }
  uint8_t* rows = flatPixels(bitmap);
  if (!rows) return ERR_NOT_CONVENTIONAL;
  // To this codec a negative height means bottom-up.
  return boundBufferCodec(BUFFER_CODEC_CMP)
      .load(bits, dib.imageSize, rows, FMT_JPEG_444, dib.width, -dib.height, dib.bitCount, nullptr, 0);
}

int32_t decode(BitmapDesc& out, const Dib& dib, const uint8_t* bits, size_t length) {
  const Coding coding = codingOf(dib);
  OwnedBitmap bitmap;
  int32_t code = describe(*bitmap, dib, coding);
  // Without bits the caller gets the description alone: no pixels are allocated and no palette is
  // attached.
  if (code == SUCCESS && bits) {
    if (codedBytes(*bitmap, dib, coding) > length) return ERR_INVALID_PARAMETER;
    code = coding == Coding::jpeg ? decodeJpeg(*bitmap, dib, bits)
                                  : guarded([&] { return decodeRows(*bitmap, dib, coding, bits); });
    if (code == SUCCESS) code = attachColorTable(*bitmap, dib);
  }
  if (code == SUCCESS) out = bitmap.release();
  return code;
}

// Bit fields are rewritten where they are, which only the block's owner may do.
bool isAdopted(const Dib& dib, BlockOwner owner) {
  return dib.compression == BI_RGB || (dib.compression == BI_BITFIELDS && owner == BlockOwner::bitmap);
}

int32_t adopt(BitmapDesc& out, const PackedDib& dib, HGLOBAL handle, uint8_t* block, BlockOwner owner) {
  if (dib.planes != 1 || !isPlainDibDepth(dib.bitCount)) return ERR_UNSUPPORTED_FORMAT;
  const Coding coding = codingOf(dib);
  OwnedBitmap bitmap;
  int32_t code = describe(*bitmap, dib, coding);
  // The block becomes the storage, so the whole picture has to be there.
  if (code == SUCCESS && bitmap->dataSize > dib.pixels.size()) code = ERR_INVALID_PARAMETER;
  if (code == SUCCESS) code = imgAllocateBitmap(bitmap.get(), MEM_USER);
  if (code == SUCCESS) code = attachColorTable(*bitmap, dib);
  if (code != SUCCESS) return code;

  out = bitmap.release();
  out.storageHandle = handle;
  // An offset stays true when the movable block gets another address after unlocking. Behind a
  // 40-byte header and 1024 bytes of colours it is 1064.
  out.alignOffset = static_cast<uint32_t>(dib.pixels.data() - block);
  out.flags |= BMF_GLOBAL;
  if (owner == BlockOwner::bitmap) out.flags &= ~BMF_USER_MEMORY;
  // This comes after the last possible failure, so a refused block keeps its pixels as they were.
  if (coding == Coding::bitFields) {
    const BitFields fields(dib);
    for (size_t row = 0; row < out.dataSize; row += out.bytesPerLine) {
      fields.convert(block + out.alignOffset + row, out.width);
    }
  }
  return SUCCESS;
}

int32_t checkOutput(BitmapDesc* out, uint32_t structSize) {
  if (!out) return ERR_INVALID_PARAMETER;
  if (structSize != sizeof(BitmapDesc)) return ERR_STRUCT_SIZE;
  out->size = structSize;
  return SUCCESS;
}

int32_t convertBlock(BitmapDesc* out, uint32_t structSize, HGLOBAL handle, BlockOwner owner) {
  if (const int32_t code = checkOutput(out, structSize); code != SUCCESS) return code;
  // Locked until the function returns, as dib's spans and the pointers given to adopt point into
  // it.
  const LockedBlock block(handle);
  const auto dib = readPackedDib(block.bytes());
  if (!dib) return ERR_INVALID_PARAMETER;
  return isAdopted(*dib, owner) ? adopt(*out, *dib, handle, block.data(), owner)
                                : decode(*out, *dib, dib->pixels.data(), dib->pixels.size());
}

}  // namespace

int32_t WINAPI imgConvertFromDIB(BitmapDesc* out, uint32_t structSize, HGLOBAL packedDib) {
  const int32_t code = convertBlock(out, structSize, packedDib, BlockOwner::bitmap);
  // Without BMF_GLOBAL the pixels were decoded into memory of their own, and the block is no
  // longer needed. With it the block is the bitmap's storage and must live on. After a failure the
  // caller still has it.
  if (code == SUCCESS && !(out->flags & BMF_GLOBAL)) platform::freeMovable(packedDib);
  return code;
}

// Leaves the handle to the caller, who must keep an adopted block as long as the bitmap uses it. A
// DIB with bit fields is decoded to a copy instead.
int32_t WINAPI imgConvertFromDIBPointer(BitmapDesc* out, uint32_t structSize, HGLOBAL packedDib) {
  return convertBlock(out, structSize, packedDib, BlockOwner::caller);
}

// Header and pixels come apart here and without lengths, so the caller vouches for both.
int32_t WINAPI imgDecodeDIB(BitmapDesc* out, uint32_t structSize, const BITMAPINFOHEADER* header, const void* bits) {
  if (!header) return ERR_INVALID_PARAMETER;
  if (const int32_t code = checkOutput(out, structSize); code != SUCCESS) return code;
  const auto dib = readDibHeader(header);
  return dib ? decode(*out, *dib, static_cast<const uint8_t*>(bits), kTrustedLength) : ERR_INVALID_PARAMETER;
}

// Even a plain DIB is decoded into new memory, so the bitmap does not depend on the handle
// afterwards.
int32_t WINAPI dspDecodeDibHandle(BitmapDesc* out, uint32_t structSize, HGLOBAL packedDib) {
  if (!packedDib) return ERR_NOT_ALLOCATED;
  if (const int32_t code = checkOutput(out, structSize); code != SUCCESS) return code;
  const LockedBlock block(packedDib);
  const auto dib = readPackedDib(block.bytes());
  return dib ? decode(*out, *dib, dib->pixels.data(), dib->pixels.size()) : ERR_INVALID_PARAMETER;
}

}  // namespace vexo
