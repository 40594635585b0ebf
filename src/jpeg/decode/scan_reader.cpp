/*
 * Builds the Huffman lookup tables and feeds a scan's bytes to the bit reader, with stuffing
 * removed, until a marker stops it. The marker is kept until the buffer is filled anew, and bits
 * past the end read as zeros.
 */
#include "jpeg/decode/scan_reader.h"

#include <algorithm>

#include "jpeg/decode/marker_reader.h"

namespace vexo::jpeg {

DecoderTable::DecoderTable(const HuffmanTable& table, Symbols kind) {
  const auto codes = jpgBuildHuffmanCodes(table);
  for (uint32_t i = 0, count = jpgCountHuffmanSymbols(table); i < count; ++i) {
    const auto [code, length] = codes[i];
    const uint8_t symbol = table.symbols[i];
    const auto size = static_cast<uint8_t>(kind == Symbols::sizes ? symbol : categoryOf(symbol));
    const DecodedSymbol decoded{length, size, static_cast<uint8_t>(length + size), static_cast<uint8_t>(runOf(symbol))};
    if (length <= kLookahead) {
      // A code fills all entries that begin with it. Long codes are appended, so they must come in
      // ascending order; one of 14 bits takes 4 entries of the 16-bit range.
      std::fill_n(&short_[code << (kLookahead - length)], 1 << (kLookahead - length), decoded);
    } else {
      if (long_.empty()) firstLong_ = code << (kMaxCodeLength - length);
      long_.insert(long_.end(), size_t{1} << (kMaxCodeLength - length), decoded);
    }
  }
}

const uint8_t* ScanReader::replenish(const uint8_t* next) {
  if (marker_ != kNoMarker) return limit_;
  // Unread bytes move to the front to make room.
  end_ = std::copy(next, const_cast<const uint8_t*>(end_), data_);
  for (const uint8_t* full = data_ + kCapacity; end_ < full && marker_ == kNoMarker;) {
    const std::span<const uint8_t> window = jpgInputWindow(in_);
    const size_t count = std::min<size_t>(window.size(), full - end_);
    const size_t copied = copyUpToPrefix(window.data(), count, end_);
    end_ += copied;
    in_.winPos += static_cast<uint32_t>(copied);
    if (copied == count && count > 0) continue;
    marker_ = readMarkerCode(in_);
    // A stuffed pair stands for the data byte FF.
    if (marker_ == kNoMarker) *end_++ = kMarkerPrefix;
  }
  if (marker_ == kNoMarker) {
    // Stops short of the end, so that reading ahead stays within the bytes present.
    limit_ = end_ - kReach;
  } else {
    limit_ = end_ + kOverrun;
    std::fill_n(end_, kOverrun + kReach, 0);
  }
  return data_;
}

void ScanReader::jpgFillBitBuffer() {
  // Must come first, as replenish does nothing while a marker is set.
  marker_ = kNoMarker;
  bits_ = {.next = replenish(end_)};
  bits_.refill();
}

void ScanReader::skipToMarker() {
  while (marker_ == kNoMarker) replenish(end_);
  bits_ = {.next = limit_};
}

void ScanReader::stopAt(int32_t marker) {
  marker_ = marker;
  end_ = data_;
  limit_ = end_ + kOverrun;
  std::fill_n(end_, kOverrun + kReach, 0);
  bits_ = {.next = limit_};
}

}  // namespace vexo::jpeg
