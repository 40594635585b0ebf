// The COM segments of the main header.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "j2k/markers.h"

namespace vexo::j2k {

// Rcom
enum class CommentKind : uint16_t { bytes, text };

struct J2kComment {
  CommentKind kind = CommentKind::bytes;
  std::vector<uint8_t> data;
};

// A terminating zero is not part of the comment.
inline void j2kSetCommentData(J2kComment& comment, std::span<const uint8_t> data, CommentKind kind) {
  if (!data.empty() && data.back() == 0) data = data.first(data.size() - 1);
  comment = {kind, {data.begin(), data.end()}};
}

// With a requested size, the data are cut or padded with zeros to make the segment that large. Gives its size.
inline int64_t j2kWriteComment(const J2kComment& comment, J2kOutput& output, int requestedSize = 0) {
  constexpr int kKindBytes = 2, kOverhead = kMarkerBytes + kLengthBytes + kKindBytes;
  const int64_t wanted = requestedSize > 0 ? requestedSize - kOverhead : std::ssize(comment.data);
  const auto length =
      static_cast<size_t>(std::clamp<int64_t>(wanted, 0, kMaxSegmentLength - kLengthBytes - kKindBytes));
  output.putSegment(kCom, [&] {
    output.put(static_cast<int>(comment.kind), kKindBytes);
    for (size_t i = 0; i < length; ++i) output.put(i < comment.data.size() ? comment.data[i] : 0, 1);
  });
  return kOverhead + static_cast<int64_t>(length);
}

}  // namespace vexo::j2k
