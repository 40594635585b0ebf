/*
 * Keeps a bitmap's rows as separately compressed bands and serves reads and writes through a cache
 * of one decompressed band. The bitmap's data pointer leads to a BandTable with the streams, the
 * cache and its state. Accesses to rows go through bringIn, which flushes a changed band before it
 * loads another. A write therefore stays in the cache until another band is needed or a flush is
 * asked for. Even a read through a const descriptor can replace the cache and compress a band.
 */
#include "kernel/storage/bands.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "kernel/descriptor/dimensions.h"
#include "kernel/storage/buffer_codecs.h"
#include "kernel/storage/mapping.h"
#include "kernel/storage/storage.h"
#include "platform/guard.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

using storage::Mapping;

struct BandFormat {
  BufferCodecKind codec;
  int32_t format;
  int32_t quality;
};

constexpr BandFormat kCmpAtPresetQuality{BUFFER_CODEC_CMP, 20, -1};
constexpr BandFormat kFaxGroup4{BUFFER_CODEC_FAX, 68, 0};

// A compressed band may be twice its rows, and a narrow one needs room for the codec's headers besides.
constexpr uint32_t kGrowthAllowed = 2;
constexpr uint32_t kHeaderAllowance = 4096;

struct BandTable {
  BandFormat format;
  std::vector<Mapping> bands;  // each exactly as long as its stream; empty for a band of zeros
  std::vector<uint8_t> cache;
  std::vector<uint8_t> workBuffer;
  // Band 0 counts as cached from the start: a new table has only zero bands and a zeroed cache, so
  // the two already agree.
  std::optional<uint32_t> cachedBand = 0;
  // The cache holds changes that the band's stream lacks. It means something only while cachedBand
  // is set.
  bool dirty = false;
};

BandTable& bandsOf(const BitmapDesc& bitmap) { return storage::tableOf<BandTable>(bitmap); }

bool isBanded(const BitmapDesc* bitmap) {
  return checkAllocated(bitmap) == SUCCESS && (bitmap->flags & BMF_SUPER_COMPRESSED);
}

uint32_t bandsFor(int32_t height) { return ceilDivide<uint32_t>(height, kBandRows); }

// For 40 rows, band 2 has min(16, 40 - 32) = 8. The band must exist at that height, or the
// unsigned difference wraps and the result is 16.
uint32_t rowsOf(uint32_t band, int32_t height) { return std::min(kBandRows, height - band * kBandRows); }

bool load(const BitmapDesc& bitmap, uint32_t band) {
  BandTable& table = bandsOf(bitmap);
  // Forgotten before decoding, so that rows left by a failed decode are never taken for a valid
  // band.
  table.cachedBand.reset();
  table.dirty = false;
  // The codec need not write the bytes that pad a row.
  std::ranges::fill(table.cache, 0);
  const std::span<const uint8_t> stream = table.bands[band].view();
  if (!stream.empty()) {
    const auto decompress = boundBufferCodec(table.format.codec).load;
    if (decompress(stream.data(), stream.size(), table.cache.data(), table.format.format, bitmap.width,
                   rowsOf(band, bitmap.height), bitmap.bitsPerPixel, nullptr, 0) != SUCCESS) {
      return false;
    }
  }
  table.cachedBand = band;
  return true;
}

// After a failure the changes are still in the cache.
bool flush(const BitmapDesc& bitmap, uint32_t band) {
  // `band` must be the cached one, since the cache is what gets compressed. The negative height
  // below marks the rows as running from the top down.
  BandTable& table = bandsOf(bitmap);
  BITMAPINFOHEADER topDown{.biSize = sizeof topDown,
                           .biWidth = bitmap.width,
                           .biHeight = -static_cast<int32_t>(rowsOf(band, bitmap.height)),
                           .biPlanes = 1,
                           .biBitCount = static_cast<uint16_t>(bitmap.bitsPerPixel)};
  // Goes in as the room in the work buffer and comes back as the length of the stream.
  auto size = static_cast<uint32_t>(table.workBuffer.size());
  const auto compress = boundBufferCodec(table.format.codec).save;
  const int32_t code = compress(table.cache.data(), &topDown, table.workBuffer.data(), &size, table.format.quality, 0,
                                table.format.format, nullptr, 0);
  if (code != SUCCESS || size > table.workBuffer.size()) return false;
  // The new stream is complete before the old one is replaced, so a failed allocation leaves the
  // old stream and the dirty mark in place.
  Mapping stream(size);
  if (!stream) return false;
  std::copy_n(table.workBuffer.data(), size, stream.view().data());
  // Must come before the old stream is replaced, as its length is needed here. A shorter stream
  // makes the difference wrap, and the sum wraps back: 900 + (300 - 500) gives 700.
  bitmap.dataSize += size - table.bands[band].view().size();
  table.bands[band] = std::move(stream);
  table.dirty = false;
  return true;
}

// The band's rows in the cache, or null.
uint8_t* bringIn(const BitmapDesc& bitmap, uint32_t band) {
  BandTable& table = bandsOf(bitmap);
  if (table.cachedBand != band) {
    // Loading discards the cache, so changed rows are compressed first. If that fails, the old
    // band stays cached and dirty, and a later call can try again.
    if (table.cachedBand && table.dirty && !flush(bitmap, *table.cachedBand)) return nullptr;
    if (!load(bitmap, band)) return nullptr;
  }
  return table.cache.data();
}

// Gives the bytes that were copied before any failure.
template <class Byte, class Copy>
int32_t transferBands(const BitmapDesc& bitmap, uint32_t offset, std::span<Byte> bytes, Copy copy) {
  int32_t copied = 0;
  // With 100 bytes a line a band has 1600 bytes, so 300 bytes from offset 1500 are split into 100
  // at the end of band 0 and 200 at the start of band 1. The error code does not reach the caller,
  // who sees a failure as a short count.
  storage::forEachPiece(offset, bytes, kBandRows * bitmap.bytesPerLine,
                        [&](uint32_t band, uint32_t within, auto piece) {
                          uint8_t* rows = bringIn(bitmap, band);
                          if (!rows) return ERR_NO_MEMORY;
                          copy(rows + within, piece);
                          copied += static_cast<int32_t>(piece.size());
                          return SUCCESS;
                        });
  return copied;
}

int32_t readBands(const BitmapDesc& bitmap, uint32_t offset, std::span<uint8_t> bytes) {
  return transferBands(bitmap, offset, bytes, [](const uint8_t* cached, std::span<uint8_t> piece) {
    std::copy_n(cached, piece.size(), piece.data());
  });
}

int32_t writeBands(BitmapDesc& bitmap, uint32_t offset, std::span<const uint8_t> bytes) {
  return transferBands(bitmap, offset, bytes, [&](uint8_t* cached, std::span<const uint8_t> piece) {
    std::copy_n(piece.data(), piece.size(), cached);
    // Marked for each piece, because loading the next band clears the mark.
    bandsOf(bitmap).dirty = true;
  });
}

// A stream decodes only at the height that it was coded with. So a band whose row count changes is taken into the
// cache first, and left dirty to be coded anew.
int32_t setHeightOfBands(BitmapDesc& bitmap, int32_t height) {
  BandTable& table = bandsOf(bitmap);
  const uint32_t count = bandsFor(height);
  // Reserving first means that an allocation failure comes before anything has changed.
  table.bands.reserve(count);
  // The last band that exists at both heights, and the only kept one whose row count can change.
  // Going from 40 rows to 100, it is band 2, which grows from 8 rows to 16. The height must be at
  // least 1.
  const uint32_t edge = std::min<uint32_t>(count, table.bands.size()) - 1;
  const uint32_t oldRows = rowsOf(edge, bitmap.height);
  const uint32_t newRows = rowsOf(edge, height);
  // An empty band without pending changes is zero at any height, so it needs no new stream.
  if (oldRows != newRows && (table.bands[edge] || (table.cachedBand == edge && table.dirty))) {
    if (!bringIn(bitmap, edge)) return ERR_NO_MEMORY;
    // Clears what lies beyond the smaller row count, so that rows cut off now do not reappear when
    // the bitmap grows again.
    std::fill(table.cache.begin() + std::min(oldRows, newRows) * bitmap.bytesPerLine, table.cache.end(), 0);
    table.dirty = true;
  }
  // An empty optional compares below any number, so only a band past the new end is dropped, along
  // with its changes. The dirty mark may stay set, but bringIn heeds it only while a band is
  // cached.
  if (table.cachedBand >= count) table.cachedBand.reset();
  table.bands.resize(count);
  // The height may change only now: load and flush take the row count from it, and bringIn above
  // had to work with the old one.
  storage::adoptHeight(bitmap, height);
  bitmap.dataSize = storage::compressedBandBytes(bitmap);
  return SUCCESS;
}

void releaseBands(BitmapDesc& bitmap) {
  // Gives back the binding made at allocation. The codec is read from the table, so this comes
  // before the delete. Unflushed changes are lost.
  imgUnbindBufferCodec(bandsOf(bitmap).format.codec);
  delete &bandsOf(bitmap);
}

uint32_t offsetOf(const BitmapDesc& bitmap, int32_t row, uint32_t column) {
  return row * bitmap.bytesPerLine + imgBytesForPixels(bitmap.bitsPerPixel, column);
}

}  // namespace

const storage::Kind storage::kBands{readBands, writeBands, setHeightOfBands, releaseBands};

uint32_t storage::compressedBandBytes(const BitmapDesc& bitmap) {
  uint32_t bytes = 0;
  for (const Mapping& band : bandsOf(bitmap).bands) bytes += band.view().size();
  return bytes;
}

uint32_t bandCount(const BitmapDesc& bitmap) { return isBanded(&bitmap) ? bandsOf(bitmap).bands.size() : 0; }

int32_t WINAPI imgAllocSuperCompressed(BitmapDesc* bitmap) {
  if (const int32_t code = checkDescriptor(bitmap); code != SUCCESS) return code;
  if (bitmap->bitsPerPixel != 1 && bitmap->bitsPerPixel != 24) return ERR_INVALID_PARAMETER;
  const BandFormat format = bitmap->bitsPerPixel == 1 ? kFaxGroup4 : kCmpAtPresetQuality;
  if (const int32_t code = imgBindBufferCodec(format.codec); code != SUCCESS) return code;
  ScopeExit unbind([&] { imgUnbindBufferCodec(format.codec); });
  if (bitmap->height < 1 || bitmap->bytesPerLine == 0) return ERR_NOT_ALLOCATED;
  const uint64_t bandBytes = uint64_t{kBandRows} * bitmap->bytesPerLine;
  // A band of 64 bytes gets 2 * 64 + 4096 = 4224 bytes of work space. The 64-bit product keeps the
  // check below from being fooled by overflow.
  const uint64_t workBytes = kGrowthAllowed * bandBytes + kHeaderAllowance;
  if (workBytes > INT32_MAX) return ERR_NO_MEMORY;
  return guarded([&] {
    auto* table = new BandTable{format, std::vector<Mapping>(bandsFor(bitmap->height)), std::vector<uint8_t>(bandBytes),
                                std::vector<uint8_t>(workBytes)};
    // From here the table owns the codec binding, and releaseBands gives it back. Until then each
    // early return or exception unbinds it. The bitmap's old storage is let go only after the
    // allocations have succeeded.
    unbind.dismiss();
    storage::forget(*bitmap);
    bitmap->data = reinterpret_cast<uint8_t*>(table);
    bitmap->dataSize = 0;
    bitmap->flags |= BMF_ALLOCATED | BMF_MEMORY | BMF_SUPER_COMPRESSED;
    return SUCCESS;
  });
}

int32_t WINAPI imgFreeSuperCompressed(BitmapDesc* bitmap) {
  if (!isBanded(bitmap)) return ERR_INVALID_PARAMETER;
  storage::release(*bitmap);
  return SUCCESS;
}

int32_t WINAPI imgSetBandedHeight(BitmapDesc* bitmap, int32_t height) {
  return isBanded(bitmap) ? storage::setHeight(*bitmap, height) : ERR_INVALID_PARAMETER;
}

BOOL WINAPI imgLoadBand(const BitmapDesc* bitmap, int32_t firstRow) {
  // Any row of the band will do: row 37 loads band 2.
  return isBanded(bitmap) && firstRow >= 0 && firstRow < bitmap->height && load(*bitmap, firstRow / kBandRows);
}

BOOL WINAPI imgFlushBand(const BitmapDesc* bitmap) {
  if (!isBanded(bitmap)) return FALSE;
  const std::optional<uint32_t> band = bandsOf(*bitmap).cachedBand;
  // Compresses even an unchanged band, so a band of zeros gets a stream too. After a failed load
  // no band is cached and the result is FALSE.
  return band && flush(*bitmap, *band);
}

int32_t WINAPI imgReadBandedRow(const BitmapDesc* bitmap, uint8_t* buffer, int32_t row, uint32_t column,
                                uint32_t bytes) {
  if (!isBanded(bitmap) || !buffer || !storage::holdsBytes(*bitmap, row, column, bytes)) return ERR_INVALID_PARAMETER;
  return readBands(*bitmap, offsetOf(*bitmap, row, column), {buffer, bytes});
}

int32_t WINAPI imgWriteBandedRow(BitmapDesc* bitmap, const uint8_t* buffer, int32_t row, uint32_t column,
                                 uint32_t bytes) {
  if (!isBanded(bitmap) || !buffer || !storage::holdsBytes(*bitmap, row, column, bytes)) return ERR_INVALID_PARAMETER;
  return writeBands(*bitmap, offsetOf(*bitmap, row, column), {buffer, bytes});
}

int32_t WINAPI imgWriteBandedColumn(BitmapDesc* bitmap, const uint8_t* buffer, uint32_t column, uint32_t count,
                                    BOOL fromBottom) {
  if (!isBanded(bitmap) || !buffer || !storage::holdsBytes(*bitmap, 0, column, 0)) return ERR_INVALID_PARAMETER;
  if (int64_t{count} > bitmap->height) return ERR_NO_MEMORY;
  const uint32_t entryBytes = bytesHolding(bitmap->bitsPerPixel, column);
  for (uint32_t i = 0; i < count; ++i) {
    // Fetched anew for each row, since the pointer dies when the next band comes in. From the
    // bottom of 40 rows, entry 0 goes to row 39.
    uint8_t* pixel = imgGetBandedPixelPointer(bitmap, fromBottom ? bitmap->height - 1 - i : i, column, FALSE);
    if (!pixel) return ERR_NO_MEMORY;
    std::copy_n(buffer + i * entryBytes, entryBytes, pixel);
  }
  return SUCCESS;
}

uint8_t* WINAPI imgGetBandedPixelPointer(const BitmapDesc* bitmap, int32_t row, uint32_t column, BOOL readOnly) {
  if (!isBanded(bitmap) || !storage::holdsBytes(*bitmap, row, column, 0)) return nullptr;
  uint8_t* rows = bringIn(*bitmap, row / kBandRows);
  if (!rows) return nullptr;
  // Marked when the pointer is handed out, as the caller's writes are not seen here, and after
  // bringIn, since a load clears the mark. A flush clears it too, so ask for a new pointer before
  // writing again.
  if (!readOnly) bandsOf(*bitmap).dirty = true;
  return rows + offsetOf(*bitmap, row % kBandRows, column);
}

}  // namespace vexo
