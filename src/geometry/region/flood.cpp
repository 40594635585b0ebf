/*
 * Grows a region from a seed pixel over the neighbours that match it, then gives it to the bitmap.
 * The public calls meet in rgnFloodFill, which checks the seed, builds the rule and runs a Flood
 * inside `guarded`. Flood keeps a stack of fronts, which are spans of columns in a row. A matching
 * run that a front touches is marked and pushes its own full span to the rows above and below.
 * When the stack is empty, the marked runs become a BitmapRegion that goes to rgnSetRegion
 * together with `mode`.
 */
#include "geometry/region/flood.h"

#include <optional>
#include <vector>

#include "color/rows/source_view.h"
#include "geometry/region/bitmap_region.h"
#include "geometry/region/builder.h"
#include "kernel/descriptor/bit_range.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/direct_color.h"
#include "kernel/pixels/rows.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

// The bits that tell the form of a colour are cleared first, which leaves the channel bytes.
RGBQUAD bytesOf(uint32_t color) { return quadOf(color & ~COLOR_FORM_MASK); }

// The colours of a row as imgGetPixelColor gives them. So the "red" and "green" of a deep gray level are its two bytes.
class ColorRows {
 public:
  // `grayBits_` is empty for a bitmap that is not deep gray, but also when significantBits gives
  // no range. read() reports the second case as an error.
  explicit ColorRows(const BitmapDesc& bitmap)
      : view_(bitmap),
        reader_(bitmap),
        grayBits_(isDeepGray(bitmap) ? significantBits(bitmap, bitmap.bitsPerPixel) : std::nullopt),
        colors_(bitmap.width) {}

  // There is one row buffer, so operator[] answers for the row that was read last.
  int32_t read(int32_t y) {
    const uint8_t* row = reader_.read(y);
    if (!row) return reader_.error();
    const BitmapDesc& bitmap = view_.bitmap();
    const int32_t bits = bitmap.bitsPerPixel;
    if (isPaletted(bitmap)) {
      for (size_t x = 0; x < colors_.size(); ++x) colors_[x] = bitmap.palette[getSample(row, x, bits)];
    } else if (!isDeepGray(bitmap)) {
      readDirectColors(row, bits, bitmap.colorOrder, colors_);
    } else if (grayBits_) {
      for (size_t x = 0; x < colors_.size(); ++x) {
        const uint32_t value = grayBits_->valueOf(getSample(row, x, bits));
        // Without a table the value is stretched to the full gray scale: 0 stays 0 and a value
        // equal to the mask becomes kMaxGrayLevel. bytesOf then splits that level into channels.
        colors_[x] = hasLut(bitmap) ? bitmap.lut[value] : bytesOf(value * kMaxGrayLevel / grayBits_->mask);
      }
    } else {
      return ERR_INVALID_PARAMETER;
    }
    return SUCCESS;
  }

  RGBQUAD operator[](int32_t x) const { return colors_[x]; }

 private:
  color::SourceView view_;
  RowReader reader_;
  std::optional<BitRange> grayBits_;
  std::vector<RGBQUAD> colors_;
};

// `below` and `above` are distances from the seed in each channel, not colours. `seed` stays blank
// until Flood has read the starting pixel.
struct FloodRule {
  RGBQUAD seed;
  RGBQUAD below;
  RGBQUAD above;
  std::optional<RGBQUAD> border;
};

// A gray bitmap gets one tolerance for its three channels, the smallest of those given: 10, 4 and
// 7 count as 4.
RGBQUAD toleranceOf(COLORREF tolerance, const BitmapDesc& bitmap) {
  const RGBQUAD given = bytesOf(tolerance);
  return bitmap.colorOrder == PIXORDER_GRAY ? grayQuad(std::min({given.rgbRed, given.rgbGreen, given.rgbBlue})) : given;
}

// With a seed channel of 100, `below` 10 and `above` 5, values from 90 to 105 pass. All three
// channels must pass, and a pixel of the border colour fails even when it is within the
// tolerances.
bool rgnFloodMatch(RGBQUAD color, const FloodRule& rule) {
  const auto isNear = [&](BYTE RGBQUAD::*channel) {
    // Bytes widen to int before the subtraction, so a darker pixel gives a negative difference
    // instead of wrapping.
    const int difference = color.*channel - rule.seed.*channel;
    return difference >= -(rule.below.*channel) && difference <= rule.above.*channel;
  };
  return isNear(&RGBQUAD::rgbRed) && isNear(&RGBQUAD::rgbGreen) && isNear(&RGBQUAD::rgbBlue) &&
         !(rule.border && sameColor(color, *rule.border));
}

// Spreads from run to run. A row is read, and cut into runs of matching pixels, once: when the flood first gets there.
class Flood {
 public:
  Flood(const BitmapDesc& bitmap, const FloodRule& rule)
      : colors_(bitmap), width_(bitmap.width), rule_(rule), rows_(bitmap.height) {}

  int32_t spreadFrom(int32_t x, int32_t y) {
    // Scanning compares with the seed's colour, so that is fetched before any front is handled.
    // The first scan then reads this row again.
    if (const int32_t code = colors_.read(y); code != SUCCESS) return code;
    rule_.seed = colors_[x];
    // If the seed itself has the border's colour, no run of its row covers x. Nothing is filled
    // then and the region comes out empty.
    pending_.push_back({y, {x, x + 1}});
    while (!pending_.empty()) {
      // Copied out of the stack, because handling it pushes onto the same vector.
      const Front front = pending_.back();
      pending_.pop_back();
      if (const int32_t code = rgnFillScanline(front); code != SUCCESS) return code;
    }
    return SUCCESS;
  }

  int32_t toRegion(RegionPtr& out) const {
    return region::buildRegion(out, 0, height(), [&](region::RegionBuilder& builder, int32_t y) {
      // Rows that the flood did not reach have no stretches, and stretches that matched but were
      // not touched are left out.
      for (const Stretch& stretch : rows_[y].stretches) {
        if (stretch.filled) rgnBuilderAddRun(builder, stretch.run.start, stretch.run.end);
      }
      return SUCCESS;
    });
  }

 private:
  struct Stretch {
    RegionRun run;
    bool filled;
  };

  struct Row {
    std::vector<Stretch> stretches;
    bool scanned = false;
  };

  // Columns of a row that the flood touches.
  struct Front {
    int32_t y;
    RegionRun run;
  };

  int32_t height() const { return static_cast<int32_t>(rows_.size()); }

  int32_t scan(int32_t y) {
    // The row is marked before it is read. That does no harm on failure, as an error ends the
    // whole flood.
    if (std::exchange(rows_[y].scanned, true)) return SUCCESS;
    if (const int32_t code = colors_.read(y); code != SUCCESS) return code;
    region::forEachPassingRun(
        0, width_, [&](int32_t x) { return rgnFloodMatch(colors_[x], rule_); },
        [&](int32_t start, int32_t end) {
          // The runs arrive from left to right and do not overlap, which is the order that the
          // binary search in rgnFillScanline needs.
          rows_[y].stretches.push_back({{start, end}, false});
        });
    return SUCCESS;
  }

  // Ends are exclusive, so pixels that touch at a corner do not join. A front of 4 to 9 over the
  // runs 0 to 4, 6 to 7 and 8 to 12 skips the first and fills the other two, and the last goes on
  // with its full width, beyond the front.
  int32_t rgnFillScanline(Front front) {
    if (const int32_t code = scan(front.y); code != SUCCESS) return code;
    auto& stretches = rows_[front.y].stretches;
    auto stretch = std::partition_point(stretches.begin(), stretches.end(),
                                        [&](const Stretch& s) { return s.run.end <= front.run.start; });
    for (; stretch != stretches.end() && stretch->run.start < front.run.end; ++stretch) {
      // Without this check two neighbouring rows would push fronts to each other without end.
      if (std::exchange(stretch->filled, true)) continue;
      // The row that the front came from is pushed again too, since a wide run can touch other
      // runs there, as at the bottom of a U.
      if (front.y > 0) pending_.push_back({front.y - 1, stretch->run});
      if (front.y + 1 < height()) pending_.push_back({front.y + 1, stretch->run});
    }
    return SUCCESS;
  }

  ColorRows colors_;
  int32_t width_;
  FloodRule rule_;
  std::vector<Row> rows_;
  std::vector<Front> pending_;
};

}  // namespace

int32_t WINAPI rgnSetFloodRegion(BitmapDesc* bitmap, int32_t x, int32_t y, COLORREF lowTolerance,
                                 COLORREF highTolerance, uint32_t mode) {
  const int32_t code = checkDescriptor(bitmap, ERR_NULL_BITMAP);
  // The border colour of 0 has no effect here, as the last argument switches the border off.
  return code == SUCCESS ? rgnFloodFill(bitmap, x, y, 0, lowTolerance, highTolerance, mode, FALSE) : code;
}

int32_t WINAPI rgnSetFloodBorderRegion(BitmapDesc* bitmap, int32_t x, int32_t y, COLORREF border, COLORREF lowTolerance,
                                       COLORREF highTolerance, uint32_t mode) {
  const int32_t code = checkDescriptor(bitmap, ERR_NULL_BITMAP);
  return code == SUCCESS ? rgnFloodFill(bitmap, x, y, border, lowTolerance, highTolerance, mode, TRUE) : code;
}

int32_t WINAPI rgnFloodFill(BitmapDesc* bitmap, int32_t x, int32_t y, COLORREF border, COLORREF lowTolerance,
                            COLORREF highTolerance, uint32_t mode, BOOL borderMode) {
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  if (bitmap->flags & BMF_SIGNED) return ERR_SIGNED_DATA;
  // The seed indexes the stored rows and columns directly, without any transform, so it has to lie
  // inside the bitmap.
  if (x < 0 || x >= bitmap->width || y < 0 || y >= bitmap->height) return ERR_INVALID_PARAMETER;

  FloodRule rule{.below = toleranceOf(lowTolerance, *bitmap), .above = toleranceOf(highTolerance, *bitmap)};
  if (borderMode) rule.border = bytesOf(border);
  RegionPtr flooded;
  const int32_t code = guarded([&] {
    Flood flood(*bitmap, rule);
    const int32_t spread = flood.spreadFrom(x, y);
    return spread == SUCCESS ? flood.toRegion(flooded) : spread;
  });
  return code == SUCCESS ? rgnSetRegion(bitmap, nullptr, flooded.release(), mode) : code;
}

}  // namespace vexo
