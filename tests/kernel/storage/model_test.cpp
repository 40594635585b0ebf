// One random sequence of operations on every kind of storage, against a plain array of pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "kernel/bitmap/storage_kind.h"
#include "kernel/pixels/pixel.h"
#include "kernel/pixels/rows.h"
#include "kernel/storage_fixture.h"

namespace vexo::test {
namespace {

// The model is a byte array, changed one bit at a time.
class ModelledBitmap {
 public:
  // The seed depends on depth and width alone, so a failing sequence repeats exactly. The model
  // starts as eight rows of zeros, padding included.
  ModelledBitmap(int width, int bits, Store store)
      : bitmap_(blankBitmap(width, 8, bits, store)),
        random_(bits * 100 + width),
        stride_(bitmap_->bytesPerLine),
        model_(stride_ * 8) {}

  // Picks one of eight entries, with putBytes listed twice to double its share, then compares the
  // whole bitmap with the model.
  void step() {
    constexpr void (ModelledBitmap::*kSteps[])() = {
        &ModelledBitmap::putBytes,  &ModelledBitmap::putBytes,  &ModelledBitmap::getBytes,  &ModelledBitmap::putPixel,
        &ModelledBitmap::putColumn, &ModelledBitmap::putInRuns, &ModelledBitmap::setHeight, &ModelledBitmap::invert};
    (this->*kSteps[below(std::size(kSteps))])();
    verify();
  }

  // Moves the pixels to another kind of storage without touching the model, so verify shows
  // whether they survived. The two compressed kinds at the end of the list are drawn for 1-bit
  // bitmaps alone. Tiles are asked to be 2 to 5 rows big, but half the time the mask leaves the
  // tile size out.
  void changeKind() {
    const uint32_t kinds[] = {MEM_CONVENTIONAL, MEM_DISK, MEM_TILED, MEM_TILED, MEM_COMPRESSED, MEM_SUPER_COMPRESSED};
    const uint32_t kind = kinds[below(bits() == 1 ? 6 : 4)];
    const uint32_t mask = STORAGE_KIND | STORAGE_MEMORY_TILES | STORAGE_MAX_MAPPED | STORAGE_MAPPED_COUNT |
                          (below(2) ? STORAGE_TILE_BYTES : 0);
    ASSERT_EQ(
        imgChangeBitmapMemoryKind(bitmap_.get(), kind, stride_ * (2 + below(4)), 0, below(5), below(3), below(3), mask),
        SUCCESS);
    ASSERT_EQ(storageOf(*bitmap_).kind, kind);
    verify();
  }

  const BitmapDesc& bitmap() const { return *bitmap_; }

 private:
  uint32_t below(size_t limit) { return random_() % limit; }
  int bits() const { return bitmap_->bitsPerPixel; }
  uint32_t anyRow() { return below(bitmap_->height); }
  uint32_t anyColumn() { return below(bitmap_->width); }
  // Rounds down to the byte in which the pixel starts: column 3 at 12 bits is 36 / 8 = 4, which is
  // a mid-byte start.
  size_t offsetOf(uint32_t row, uint32_t column) const { return row * stride_ + column * bits() / 8; }
  // Up to 8 bits the leftmost pixel sits in the highest bits, while deeper pixels are
  // little-endian. Bit 9 is therefore 0x40 of its byte at 1 bit per pixel and 0x02 at 12.
  uint8_t maskOf(size_t bit) const { return bits() <= 8 ? 0x80 >> bit % 8 : 1 << bit % 8; }

  // A third of the bytes on average are solid 0x00 or 0xFF, which gives run-based storage
  // something to join. The spare byte keeps data() usable when the count is 0.
  Bytes noise(size_t count) {
    Bytes bytes(count + 1);
    for (uint8_t& byte : bytes) byte = below(3) ? random_() : 0xFF * below(2);
    return bytes;
  }

  // Takes pixel number index from a packed array and sets it in the model. Going bit by bit serves
  // all depths alike and leaves neighbours in the same byte alone.
  void copyToModel(uint32_t row, uint32_t column, const Bytes& pixels, uint32_t index) {
    for (int bit = 0; bit < bits(); ++bit) {
      const size_t from = index * bits() + bit;
      const size_t to = column * bits() + bit;
      uint8_t& byte = model_[row * stride_ + to / 8];
      byte = pixels[from / 8] & maskOf(from) ? byte | maskOf(to) : byte & ~maskOf(to);
    }
  }

  // Clears the bits past the last column, whose content the storage need not keep. The offset says
  // where in the bitmap the first byte lies. With 77 columns of 1 bit, byte 9 of a row starts at
  // bit 72 and loses bits 77 to 79.
  Bytes withoutPadding(Bytes bytes, size_t offset) const {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const size_t firstBit = (offset + i) % stride_ * 8;
      for (size_t bit = std::max<size_t>(firstBit, bitmap_->width * bits()); bit < firstBit + 8; ++bit) {
        bytes[i] &= ~maskOf(bit);
      }
    }
    return bytes;
  }

  // Ranges from 0 to one row, or to 20 rows half the time, but not past the end of the bitmap.
  // Long counts make a single call cross rows, tiles and bands.
  uint32_t anyCountFrom(size_t offset) {
    return below(std::min(model_.size() - offset, (below(2) ? 1 : 20) * stride_) + 1);
  }

  void putBytes() {
    const uint32_t row = anyRow();
    const uint32_t column = below(2) * anyColumn();
    const uint32_t count = anyCountFrom(offsetOf(row, column));
    const Bytes bytes = noise(count);
    // Released on return, before verify insists that no lock is left.
    const StorageLock lock(*bitmap_);
    ASSERT_EQ(imgPutBitmapRowPart(bitmap_.get(), bytes.data(), row, column, count), int32_t(count));
    // Whole bytes are replaced, so pixels that share the first or last byte, and padding in
    // between, change in the model as well.
    std::copy_n(bytes.data(), count, &model_[offsetOf(row, column)]);
  }

  void getBytes() {
    const uint32_t row = anyRow();
    const uint32_t column = anyColumn();
    const size_t offset = offsetOf(row, column);
    // At least one byte is read, which always fits since the offset lies inside the model. The
    // 0x55 filling exposes bytes that the call failed to write.
    Bytes bytes(std::max(anyCountFrom(offset), 1u), 0x55);
    const StorageLock lock(*bitmap_);
    ASSERT_EQ(imgGetBitmapRowPart(bitmap_.get(), bytes.data(), row, column, bytes.size()), std::ssize(bytes));
    const uint8_t* expected = &model_[offset];
    ASSERT_EQ(withoutPadding(bytes, offset), withoutPadding({expected, expected + bytes.size()}, offset));
  }

  void putPixel() {
    const uint32_t row = anyRow();
    const uint32_t column = anyColumn();
    // The number of bytes the pixel touches: column 1 at 12 bits gives (24 + 7) / 8 - 12 / 8 = 2.
    // One byte less must be refused and a larger buffer accepted.
    const uint32_t count = ((column + 1) * bits() + 7) / 8 - column * bits() / 8;
    const Bytes bytes = noise(8);
    ASSERT_EQ(imgSetPixelData(bitmap_.get(), bytes.data(), row, column, count - 1), ERR_INVALID_PARAMETER);
    ASSERT_EQ(imgSetPixelData(bitmap_.get(), bytes.data(), row, column, 8), SUCCESS);
    std::copy_n(bytes.data(), count, &model_[offsetOf(row, column)]);
    Bytes read(count);
    ASSERT_EQ(imgGetPixelData(bitmap_.get(), read.data(), row, column, count), SUCCESS);
    const size_t offset = offsetOf(row, column);
    ASSERT_EQ(withoutPadding(read, offset), withoutPadding({bytes.data(), bytes.data() + count}, offset));
  }

  void putColumn() {
    const uint32_t column = anyColumn();
    const uint32_t count = anyRow() + 1;
    const bool upward = below(2);
    const Bytes pixels = noise(count * 8);
    ASSERT_EQ(imgPutBitmapColumn(bitmap_.get(), pixels.data(), column, count, upward), SUCCESS);
    // Upward starts at row count - 1, not at the bottom of the bitmap: three pixels go to rows 2,
    // 1 and 0.
    for (uint32_t i = 0; i < count; ++i) copyToModel(upward ? count - 1 - i : i, column, pixels, i);
  }

  void putInRuns() {
    int32_t runs[4];
    // Coordinates range from -3 to width + 2, so runs may begin or end outside the row and must be
    // clipped.
    for (int32_t& coordinate : runs) coordinate = int32_t(below(bitmap_->width + 6)) - 3;
    std::ranges::sort(runs);
    const uint32_t row = anyRow();
    const Bytes pixels = noise(stride_);
    ASSERT_EQ(imgPutRowInRuns(bitmap_.get(), pixels.data(), row, 1, runs, 4, nullptr), SUCCESS);
    for (int x = 0; x < bitmap_->width; ++x) {
      // A run leaves out its first coordinate and includes its last: 2 and 5 select columns 3, 4
      // and 5, and equal coordinates select none.
      if ((x > runs[0] && x <= runs[1]) || (x > runs[2] && x <= runs[3])) copyToModel(row, x, pixels, x);
    }
  }

  void setHeight() {
    const int32_t height = 1 + below(bits() == 1 ? 40 : 10);  // several bands, or a few files
    const bool callers = bitmap_->flags & BMF_USER_MEMORY;
    // Memory that belongs to the caller cannot be resized, so there the call must fail and the
    // model keeps its size.
    ASSERT_EQ(imgSetBitmapHeight(bitmap_.get(), height), callers ? ERR_INVALID_PARAMETER : SUCCESS);
    if (!callers) model_.resize(height * stride_);
  }

  void invert() {
    ASSERT_TRUE(imgInvertBitmap(bitmap_.get()));
    // Inverts the padding too, which does no harm because each comparison masks it.
    for (uint8_t& byte : model_) byte = ~byte;
  }

  void verify() {
    ASSERT_EQ(pixelsOf(*bitmap_), withoutPadding(model_, 0));
    const StorageInfo storage = storageOf(*bitmap_);
    // Views stay within their limit, and a tile is not both resident and mapped, so the two counts
    // together cannot exceed the number of tiles.
    ASSERT_LE(storage.mappedCount, storage.maxMapped);
    ASSERT_LE(storage.mappedCount + storage.memoryTiles, storage.tileCount);
    ASSERT_FALSE(bitmap_->flags & BMF_LOCKED);
  }

  // The constructor depends on this order: stride_ is read from bitmap_, and model_ is sized from
  // stride_.
  TestBitmap bitmap_;
  std::mt19937 random_;
  size_t stride_;
  Bytes model_;
};

class StorageModel : public StorageTest {
 protected:
  // The first loop stays on one kind, which the check after it confirms. The second changes kind
  // on steps 0, 4, 8 and so on. HasFailure is tested each time because an ASSERT inside a step
  // leaves just that function. The widths are odd, so rows at the shallow depths end in mid-byte.
  static void run(int bits, Store store, uint32_t kind, int steps) {
    SCOPED_TRACE(testing::Message() << bits << " bits in store " << int(store));
    ModelledBitmap modelled(bits == 1 ? 77 : 21 + 2 * int(store), bits, store);
    for (int step = 0; step < steps && !HasFailure(); ++step) modelled.step();
    ASSERT_EQ(storageOf(modelled.bitmap()).kind, kind);
    for (int step = 0; step < steps / 2 && !HasFailure(); ++step) step % 4 ? modelled.step() : modelled.changeKind();
  }
};

TEST_F(StorageModel, EveryKindHoldsWhatAnArrayHolds) {
  threadSettings().tileSize = 1;  // or bitmaps this small would never be tiled
  for (const int bits : kAllDepths) {
    for (const Store store : {Store::mapped, Store::global, Store::user}) run(bits, store, MEM_CONVENTIONAL, 24);
    run(bits, Store::disk, MEM_DISK, 24);
    for (const Store store : {Store::residentTiles, Store::fileTiles}) run(bits, store, MEM_TILED, 24);
  }
  run(1, Store::runs, MEM_COMPRESSED, 300);
  run(1, Store::bands, MEM_SUPER_COMPRESSED, 200);
}

}  // namespace
}  // namespace vexo::test
