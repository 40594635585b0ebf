/*
 * Brings the rows of a bitmap or a callback into the form that a filter stores. fmtBeginSaveRows
 * completes the flags, describes the target, picks its palette and records in the flags how rows
 * will be treated. fmtGetSaveRows acts on those flags for one range of rows at a time, and
 * fmtEndSaveRows releases everything. The filter must therefore pass on the flags word as
 * fmtBeginSaveRows left it. Dithering runs on the source from the first call to the last.
 */
#include "fileformat/save/save_rows.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "color/bitmaps/sample_range.h"
#include "fileformat/row_recoder.h"
#include "kernel/base/memory.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/descriptor/bit_range.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/dither.h"
#include "kernel/pixels/rows.h"
#include "platform/guard.h"

namespace vexo {
namespace {

using fileformat::RowRecoder;

// fmtGetSaveRows passes this on as its own result, apart from the ERR_ codes.
constexpr int32_t kShortRow = 0;

// The optimized palette survives only when the source is no deeper than the target: 4 bits to 8
// keeps it, 24 to 8 adds the fixed one. Both flags may then be set, and the later tests let the
// fixed one win. Twelve bits means gray order even without SAVE_GRAY, while gray at 8 bits becomes
// palette bytes.
uint32_t completedFlags(uint32_t flags, int32_t sourceBits, int32_t targetBits) {
  // A palette cannot be optimised for rows that come one at a time.
  if (!(flags & SAVE_OPTIMIZED_PALETTE) || sourceBits > targetBits) flags |= SAVE_FIXED_PALETTE;
  const bool gray = flags & SAVE_GRAY;
  if (targetBits == 12 || (gray && targetBits == 16)) return (flags & ~SAVE_ROWS_BGR) | SAVE_ROWS_GRAY_ORDER;
  return gray && targetBits == 8 ? (flags & ~SAVE_ROWS_BGR) | SAVE_ROWS_GRAY_8 : flags;
}

// Wide RGB wins over BGR, and BGR over gray. completedFlags clears the BGR request for gray rows,
// so it cannot hide the gray order.
uint32_t orderFor(const BitmapDesc& source, uint32_t flags) {
  if (source.colorOrder == PIXORDER_WIDE_RGB && (flags & SAVE_ROWS_KEEP_WIDE_RGB)) return PIXORDER_WIDE_RGB;
  if (flags & SAVE_ROWS_BGR) return PIXORDER_BGR;
  return flags & SAVE_ROWS_GRAY_ORDER ? PIXORDER_GRAY : PIXORDER_RGB;
}

int32_t describeTarget(BitmapDesc& target, const BitmapDesc& source, int32_t bits, uint32_t flags) {
  const int32_t code = imgInitBitmapDesc(&target, sizeof target, source.width, source.height, bits);
  if (code != SUCCESS) return code;
  target.xResolution = source.xResolution;
  target.yResolution = source.yResolution;
  target.colorOrder = orderFor(source, flags);
  if (target.colorOrder != PIXORDER_GRAY) return SUCCESS;
  // The source's bit range fits only samples of the same depth. Gray going from 12 to 16 bits
  // starts with a reset range instead.
  if (source.colorOrder == PIXORDER_GRAY && source.bitsPerPixel == bits) return clrCopyBitRange(&target, &source);
  clrResetBitRange(&target);
  return SUCCESS;
}

int32_t choosePalette(BitmapDesc& target, const BitmapDesc& source, uint32_t flags, SaveRowsWork& work) {
  // The source palette is read even when the target has none, so `work` holds it in both cases.
  const uint32_t sourceColors = imgGetBitmapColors(&source, 0, kMaxPaletteColors, work.sourcePalette);
  if (!isPaletted(target)) return SUCCESS;
  if ((flags & (SAVE_ROWS_GRAY_8 | SAVE_FIXED_PALETTE)) || sourceColors == 0) {
    imgGetFixedPaletteColors(work.targetPalette, flags & SAVE_ROWS_GRAY_8 ? 0 : target.bitsPerPixel);
    work.targetColors = target.colors;
  } else {
    std::ranges::copy(work.sourcePalette, work.targetPalette);
    work.targetColors = sourceColors;
  }
  return imgReplaceBitmapPalette(&target, work.targetPalette, work.targetColors) ? SUCCESS : ERR_NO_MEMORY;
}

// For 12-bit samples this means low bit 0, high bit 11 or more, values from 0 to at least 4095,
// and no lookup table. The 64-bit shift keeps the limit right at 32 bits, where it is 4294967295.
bool usesWholeRange(const BitmapDesc& gray) {
  return gray.lowBit == 0 && gray.highBit >= gray.bitsPerPixel - 1 && gray.minValue == 0 &&
         gray.maxValue >= (int64_t{1} << std::min(gray.bitsPerPixel, 32)) - 1 && !hasLut(gray);
}

// A fixed palette means dithering even at equal depths, because the colours may differ. Otherwise
// rows are converted when depth or order differs, or when gray samples must be stretched to the
// full range.
uint32_t treatmentOf(const BitmapDesc& source, const BitmapDesc& target, uint32_t flags) {
  if (isPaletted(target) && (flags & SAVE_FIXED_PALETTE)) return SAVE_ROWS_DITHERED;
  const bool differs = source.bitsPerPixel != target.bitsPerPixel || source.colorOrder != target.colorOrder;
  const bool stretches = (flags & SAVE_ROWS_GRAY_ORDER) && !(flags & SAVE_ROWS_KEEP_RANGE) && !usesWholeRange(source);
  return differs || stretches ? SAVE_ROWS_CONVERTED : 0;
}

// Gray bytes come first, so they are recoded even when SAVE_ROWS_DITHERED is set too. No method
// means that rows are dithered or pass unchanged.
std::optional<RowRecoder::Method> methodFor(const BitmapDesc& source, const BitmapDesc& target, uint32_t flags) {
  if (flags & SAVE_ROWS_GRAY_8) return RowRecoder::Method::toGrayBytes;
  if (!(flags & SAVE_ROWS_CONVERTED)) return std::nullopt;
  return isPaletted(source) && isPaletted(target) ? RowRecoder::Method::widenIndices : RowRecoder::Method::convert;
}

int32_t readRow(BitmapDesc& source, uint8_t* row, int32_t y, SaveRowCallback callback, UserData userData) {
  if (callback) return callback(&source, row, y, 1, userData);
  return getWholeRow(source, row, y) == SUCCESS ? SUCCESS : kShortRow;
}

}  // namespace

int32_t WINAPI fmtBeginSaveRows(BitmapDesc* source, BitmapDesc** target, int32_t targetBits, uint32_t* flags,
                                uint8_t** rowBuffer, int32_t rows, uint32_t, uint32_t, SaveRowsWork** work) {
  // Without these three pointers nothing can be handed back. The work and the descriptor are
  // stored before the remaining checks, so that fmtEndSaveRows can release them after a later
  // failure.
  if (!target || !flags || !work) return ERR_INVALID_PARAMETER;
  if (rowBuffer) *rowBuffer = nullptr;
  *work = new (std::nothrow) SaveRowsWork{};
  *target = new (std::nothrow) BitmapDesc;
  if (!*work || !*target) return ERR_NO_MEMORY;
  if (!source || rows < 0) return ERR_INVALID_PARAMETER;

  *flags = completedFlags(*flags, source->bitsPerPixel, targetBits);
  int32_t code = describeTarget(**target, *source, targetBits, *flags);
  if (code == SUCCESS) code = choosePalette(**target, *source, *flags, **work);
  if (code != SUCCESS) return code;
  imgCopyColorFields(*target, source);
  if (rowBuffer) {
    // A row must fit in either form: 100 columns take at least 300 bytes at 24 bits but 13 at 1
    // bit.
    const uint32_t stride = std::max(source->bytesPerLine, (*target)->bytesPerLine);
    *rowBuffer = static_cast<uint8_t*>(imgAllocZeroed(std::max(rows, 1), stride));
    if (!*rowBuffer) return ERR_NO_MEMORY;
  }
  *flags |= treatmentOf(*source, **target, *flags);
  if (!(*flags & SAVE_ROWS_DITHERED)) return SUCCESS;
  // This comes last because it needs the palette that choosePalette has settled.
  return imgStartDithering(source, (*work)->targetPalette, (*work)->targetColors, targetBits, nullptr);
}

int32_t WINAPI fmtGetSaveRows(BitmapDesc* source, const BitmapDesc* target, uint8_t* buffer, int32_t firstRow,
                              int32_t rowCount, uint32_t flags, SaveRowCallback callback, UserData userData,
                              SaveRowsWork* work) {
  // The sum is taken in 64 bits because the loop below computes its end in 32. A count of 0
  // succeeds without touching the buffer.
  if (!source || !target || !buffer || !work || int64_t{firstRow} + rowCount > INT32_MAX) return ERR_INVALID_PARAMETER;
  return guarded([&] {
    std::optional<RowRecoder> recoder;
    if (const auto method = methodFor(*source, *target, flags)) recoder.emplace(*source, *target, *method);
    const bool dithers = !recoder && (flags & SAVE_ROWS_DITHERED);
    // The caller's buffer need not have room for a source row.
    std::vector<uint8_t> ownRow(recoder || dithers ? std::max(source->bytesPerLine, target->bytesPerLine) : 0);
    for (int32_t y = firstRow; y < firstRow + rowCount; ++y, buffer += target->bytesPerLine) {
      // Rows that need no treatment are read straight into the caller's buffer, and the copy below
      // is skipped.
      uint8_t* row = ownRow.empty() ? buffer : ownRow.data();
      int32_t code = readRow(*source, row, y, callback, userData);
      if (code == SUCCESS && recoder) code = recoder->recode(row);
      if (code == SUCCESS && dithers) code = imgDitherRow(source, row, row);
      if (code != SUCCESS) return code;
      if (row != buffer) {
        // Clearing first leaves zeros behind the last pixel: 10 columns at 1 bit fill 2 bytes but
        // leave 6 bits over.
        std::fill_n(buffer, target->bytesPerLine, 0);
        copyPixels(buffer, 0, row, 0, target->width, target->bitsPerPixel);
      }
    }
    return SUCCESS;
  });
}

uint32_t WINAPI fmtEndSaveRows(BitmapDesc* source, BitmapDesc** target, uint32_t* flags, uint8_t** rowBuffer,
                               SaveRowsWork** work) {
  if (target) {
    imgFreeBitmap(*target);
    clrFreeLut(*target);
    delete std::exchange(*target, nullptr);
  }
  if (work) delete std::exchange(*work, nullptr);
  if (rowBuffer) imgFreeMemory(std::exchange(*rowBuffer, nullptr));
  if (!flags) return 0;
  // The test must come before the mask, which removes this very flag: 0x201 becomes 0x01.
  if (*flags & SAVE_ROWS_DITHERED) imgStopDithering(source);
  return *flags &= SAVE_CALLER_MASK;
}

}  // namespace vexo
