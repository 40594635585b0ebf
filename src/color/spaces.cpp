/*
 * Converts pixels between colour spaces by way of RGB. A table pairs each space's code with a
 * function that decodes pixels to Rgb and one that encodes them, both built from a single set of
 * formulas for 8-bit and 16-bit channels. clrConvertColorSpace looks up both spaces, decodes the
 * whole run and then encodes it. The single-colour functions call the 8-bit HSV formulas directly.
 */
#include "color/spaces.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <vector>

#include "platform/bytes.h"
#include "platform/guard.h"

namespace vexo {
namespace {

// Channels run from 0 to 255 or to 65535. Nothing here records which, so a colour must be decoded
// and encoded by the same group of formulas.
struct Rgb {
  int32_t red, green, blue;

  int32_t highest() const { return std::max({red, green, blue}); }
  int32_t lowest() const { return std::min({red, green, blue}); }
};

// A pixel's stored components, in their order.
using Components = std::array<int32_t, 4>;

// The formulas of one group. The two groups share them, but the 8-bit one truncates after every division and the 16-bit
// one only where it stores a result: `Number` makes that difference.
template <class Channel, class Number>
struct Formulas {
  static constexpr int32_t kFull = std::numeric_limits<Channel>::max();
  // 1 for 8-bit channels and 257 for 16-bit ones.
  static constexpr int32_t kDegree = kFull / 255;   // what a degree of hue counts in HSV
  static constexpr int32_t kThirdTurn = kFull / 3;  // of the hue in HSL
  // White on the signed scale. It leaves room for negative differences in an int16_t.
  static constexpr int32_t kSignedFull = 16384;

  static int32_t whole(Number value) { return static_cast<int32_t>(value); }
  static int32_t clamped(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, kFull)); }

  static Components toBgr(Rgb c) { return {c.blue, c.green, c.red}; }
  static Rgb fromBgr(Components p) { return {p[2], p[1], p[0]}; }

  static Components toCmy(Rgb c) { return {kFull - c.red, kFull - c.green, kFull - c.blue}; }
  static Rgb fromCmy(Components p) { return {kFull - p[0], kFull - p[1], kFull - p[2]}; }

  static Components toCmyk(Rgb c) {
    // The largest channel sets the black, so at least one of the other three is 0: red 200, green
    // 100, blue 50 give 0, 100, 150 and a black of 55.
    const int32_t highest = c.highest();
    return {highest - c.red, highest - c.green, highest - c.blue, kFull - highest};
  }

  static Rgb fromCmyk(Components p) {
    const int32_t highest = kFull - p[3];
    // Ink and black together may exceed the full scale: a cyan of 200 with a black of 100 would
    // give -45, and is clamped to 0.
    return {clamped(highest - p[0]), clamped(highest - p[1]), clamped(highest - p[2])};
  }

  static Rgb toSignedScale(Rgb c) {
    // The largest product, 65535 * 16384, still fits in 32 bits.
    return {c.red * kSignedFull / kFull, c.green * kSignedFull / kFull, c.blue * kSignedFull / kFull};
  }

  // The inverse matrices overshoot at the corners of the cube.
  static Rgb fromSignedScale(int64_t red, int64_t green, int64_t blue) {
    // Decoded values can reach twice the int16_t range, and times 65535 that overflows 32 bits,
    // hence the 64-bit parameters.
    return {clamped(red * kFull / kSignedFull), clamped(green * kFull / kSignedFull),
            clamped(blue * kFull / kSignedFull)};
  }

  static int32_t luminance(Rgb c) { return (299 * c.red + 587 * c.green + 114 * c.blue) / 1000; }

  static Components toYcd(Rgb color) {
    const Rgb c = toSignedScale(color);
    const int32_t y = luminance(c);
    // The differences are signed, and 0 for grays: white gives 16384, 0, 0.
    return {y, c.blue - y, c.red - y};
  }

  static Rgb fromYcd(Components p) {
    const int32_t blue = p[0] + p[1];
    const int32_t red = p[0] + p[2];
    // Green is not stored; it is solved from the luminance formula once red and blue are known.
    return fromSignedScale(red, (1000 * p[0] - 299 * red - 114 * blue) / 587, blue);
  }

  static Components toYiq(Rgb color) {
    const Rgb c = toSignedScale(color);
    // The weights of the second component add up to 0, but those of the third to -5, so white
    // gives 16384, 0, -81.
    return {luminance(c), (596 * c.red - 275 * c.green - 321 * c.blue) / 1000,
            (212 * c.red - 528 * c.green + 311 * c.blue) / 1000};
  }

  static Rgb fromYiq(Components p) {
    const auto [y, i, q, unused] = p;
    // The factors of y differ from 1000 to make up for the small third component that grays have.
    // For white, red comes to 16383.
    return fromSignedScale((1003 * y + 955 * i + 618 * q) / 1000, (997 * y - 271 * i - 645 * q) / 1000,
                           (1008 * y - 1110 * i + 1700 * q) / 1000);
  }

  // Between two primaries the hue is the second one's share of their sum. A full turn wraps to 0.
  static int32_t hueBetween(int32_t first, int32_t second, int32_t firstDegrees) {
    // The sum is not 0, because toHsv returns early for grays. Pure green in 8 bits has a share of
    // 30720, which ends as a hue of 85.
    const Number share = Number(second) * (120 * 256 * kDegree) / (first + second);
    // 180 is half the divisor 360, so the hue is rounded to nearest.
    const Number turn = share + (firstDegrees * 256 + 180) * kDegree;
    // In integers 1 / 360 would be 0, so the multiplication is left to the floating type. In 8
    // bits, red with a trace of blue reaches 256 and wraps to 0.
    return whole(std::is_integral_v<Number> ? turn / 360 : turn * (Number{1} / 360)) & kFull;
  }

  static Components toHsv(Rgb c) {
    const int32_t highest = c.highest();
    const int32_t lowest = c.lowest();
    if (highest == lowest) return {0, 0, highest};
    // Taking the lowest away leaves at least one channel at 0, and that channel tells which two
    // primaries the hue lies between.
    const Rgb above{c.red - lowest, c.green - lowest, c.blue - lowest};
    const int32_t hue = above.blue == 0  ? hueBetween(above.red, above.green, 0)
                        : above.red == 0 ? hueBetween(above.green, above.blue, 120)
                                         : hueBetween(above.blue, above.red, 240);
    // The highest is above the lowest and so not 0. For 200, 100, 50 the saturation is 150 * 255 /
    // 200 = 191.
    return {hue, whole(Number(highest - lowest) * kFull / highest), highest};
  }

  static Rgb fromHsv(Components p) {
    constexpr int32_t kSpan = 120 * kDegree;
    const int32_t highest = p[2];
    const int32_t lowest = whole(Number(kFull - p[1]) * highest / kFull);
    // The angle counts in units of 1 / kDegree degrees: an 8-bit hue of 43 gives 60.
    const int32_t angle = p[0] * 360 >> 8;
    // Taking 1 off keeps an angle of exactly 120 degrees in the first sector, with `past` at the
    // full span.
    const int32_t sector = std::max(angle - 1, 0) / kSpan;
    const int32_t past = angle - sector * kSpan;
    const auto level = [&](int64_t share, int32_t other) {
      // The division is reached when `share` is less than `other`, so `other` is above 0. At 60
      // degrees both shares are 60, and both channels take the highest level: yellow.
      return share >= other ? highest : lowest + static_cast<int32_t>((highest - lowest) * share / other);
    };
    const int32_t first = level(kSpan - past, past);
    const int32_t second = level(past, kSpan - past);
    // Within a sector the first primary fades as the second grows, and the third channel stays
    // lowest.
    if (sector == 0) return {first, second, lowest};
    return sector == 1 ? Rgb{lowest, first, second} : Rgb{second, lowest, first};
  }

  static Components toHsl(Rgb c) {
    const int32_t highest = c.highest();
    const int32_t spread = highest - c.lowest();
    const int32_t sum = highest + c.lowest();
    // Grays return here, which keeps the spread from being 0 in the divisions below.
    if (spread == 0) return {0, highest, 0};
    const auto hueFrom = [&](int32_t difference, int32_t primary) {
      return whole(Number(difference) * kFull / (6 * spread) + primary);
    };
    const int32_t hue = c.red == highest     ? hueFrom(c.green - c.blue, 0)
                        : c.green == highest ? hueFrom(c.blue - c.red, kThirdTurn)
                                             : hueFrom(c.red - c.green, 2 * kThirdTurn);
    // The order is hue, lightness, saturation, unlike HSV. Magenta gets a hue of -42, which
    // becomes 213. With a spread above 0 the sum lies strictly between 0 and twice the full scale,
    // so the divisor is not 0.
    return {hue < 0 ? hue + kFull : hue, sum / 2, whole(Number(spread) * kFull / std::min(sum, 2 * kFull - sum))};
  }

  static Rgb fromHsl(Components p) {
    const int32_t lightness = p[1];
    // As a Number it makes the products below floating in the 16-bit group, where integers would
    // overflow.
    const Number saturation = p[2];
    const int32_t highest = whole(lightness <= kFull / 2 ? (saturation + kFull) * lightness / kFull
                                                         : saturation + lightness - saturation * lightness / kFull);
    const int32_t lowest = 2 * lightness - highest;
    const auto ramp = [&](int32_t distance) { return whole(lowest + Number(highest - lowest) * distance * 6 / kFull); };
    const auto channel = [&](int32_t hue) {
      // The offsets of a third of a turn can leave the range on either side, by less than one
      // turn.
      if (hue < 0) hue += kFull;
      if (hue > kFull) hue -= kFull;
      if (hue <= kFull / 6) return ramp(hue);
      if (hue <= kFull / 2) return highest;
      return hue <= 2 * kThirdTurn ? ramp(2 * kThirdTurn - hue) : lowest;
    };
    // In 8 bits, hue 14, lightness 125 and saturation 153 give a highest of 200 and a lowest of
    // 50. Red looks at hue 99 and gets 200, green at 14 gets 99, and blue at 184 gets 50.
    return {channel(p[0] + kThirdTurn), channel(p[0]), channel(p[0] - kThirdTurn)};
  }
};

using Narrow = Formulas<uint8_t, int32_t>;
using Wide = Formulas<uint16_t, double>;

struct Space {
  uint32_t code;
  void (*read)(const uint8_t* pixels, std::span<Rgb> colors);
  void (*write)(std::span<const Rgb> colors, uint8_t* pixels);

  // Relies on the codes of the 16-bit group being the ones from CSPACE_BGR48 up.
  bool isWide() const { return code >= CSPACE_BGR48; }
};

// A space whose pixels are `kCount` numbers of the type `Stored`.
template <class Stored, size_t kCount, Components (*encode)(Rgb), Rgb (*decode)(Components)>
constexpr Space space(uint32_t code) {
  const auto read = [](const uint8_t* pixels, std::span<Rgb> colors) {
    for (Rgb& color : colors) {
      // Zeroed, so that the fourth component has a value in spaces that store three.
      Components components{};
      for (size_t i = 0; i < kCount; ++i, pixels += sizeof(Stored)) components[i] = loadLittle<Stored>(pixels);
      color = decode(components);
    }
  };
  const auto write = [](std::span<const Rgb> colors, uint8_t* pixels) {
    for (const Rgb& color : colors) {
      const Components components = encode(color);
      for (size_t i = 0; i < kCount; ++i, pixels += sizeof(Stored)) {
        storeLittle<Stored>(pixels, static_cast<Stored>(components[i]));
      }
    }
  };
  return {code, read, write};
}

// The YCD and YIQ spaces store signed 16-bit numbers even in the 8-bit group, so their pixels take
// 6 bytes where BGR takes 3.
constexpr std::array kSpaces{
    space<uint8_t, 3, Narrow::toBgr, Narrow::fromBgr>(CSPACE_BGR),
    space<int16_t, 3, Narrow::toYcd, Narrow::fromYcd>(CSPACE_YCD),
    space<uint8_t, 4, Narrow::toCmyk, Narrow::fromCmyk>(CSPACE_CMYK),
    space<uint8_t, 3, Narrow::toHsv, Narrow::fromHsv>(CSPACE_HSV),
    space<uint8_t, 3, Narrow::toHsl, Narrow::fromHsl>(CSPACE_HSL),
    space<int16_t, 3, Narrow::toYiq, Narrow::fromYiq>(CSPACE_YIQ),
    space<uint8_t, 3, Narrow::toCmy, Narrow::fromCmy>(CSPACE_CMY),
    space<uint16_t, 3, Wide::toBgr, Wide::fromBgr>(CSPACE_BGR48),
    space<int16_t, 3, Wide::toYcd, Wide::fromYcd>(CSPACE_YCD48),
    space<int16_t, 3, Wide::toYiq, Wide::fromYiq>(CSPACE_YIQ48),
    space<uint16_t, 3, Wide::toHsv, Wide::fromHsv>(CSPACE_HSV48),
    space<uint16_t, 3, Wide::toHsl, Wide::fromHsl>(CSPACE_HSL48),
    space<uint16_t, 3, Wide::toCmy, Wide::fromCmy>(CSPACE_CMY48),
    space<uint16_t, 4, Wide::toCmyk, Wide::fromCmyk>(CSPACE_CMYK64),
};

const Space* findSpace(uint32_t code) {
  const auto found = std::ranges::find(kSpaces, code, &Space::code);
  return found != kSpaces.end() ? &*found : nullptr;
}

// Drops the higher bits, which lets callers pass a shifted word without masking it.
int32_t lowByte(uint32_t value) { return static_cast<uint8_t>(value); }

uint32_t packBytes(int32_t low, int32_t middle, int32_t high) { return low | middle << 8 | high << 16; }

}  // namespace

uint32_t WINAPI clrRgbToHsv(int32_t red, int32_t green, int32_t blue) {
  const Components hsv = Narrow::toHsv({lowByte(red), lowByte(green), lowByte(blue)});
  return packBytes(hsv[0], hsv[1], hsv[2]);
}

COLORREF WINAPI clrHsvToRgb(uint32_t hue, uint32_t saturation, uint32_t value) {
  const Rgb color = Narrow::fromHsv({lowByte(hue), lowByte(saturation), lowByte(value)});
  return packBytes(color.red, color.green, color.blue);
}

uint32_t WINAPI clrColorRefToHsv(COLORREF color) {
  // The top byte of the colour is carried over unchanged; the packed HSV has 0 there.
  constexpr uint32_t kTopByte = 0xFF000000;
  return clrRgbToHsv(lowByte(color), lowByte(color >> 8), lowByte(color >> 16)) | (color & kTopByte);
}

COLORREF WINAPI clrHsvToColorRef(uint32_t hsv) { return clrHsvToRgb(hsv, hsv >> 8, hsv >> 16); }

int32_t WINAPI clrConvertColorSpace(const void* source, void* destination, int32_t count, uint32_t sourceSpace,
                                    uint32_t destinationSpace) {
  const Space* from = findSpace(sourceSpace);
  const Space* to = findSpace(destinationSpace);
  // The two spaces must be of one group, since the Rgb between them is not rescaled.
  if (!source || !destination || !from || !to || from->isWide() != to->isWide()) return ERR_INVALID_PARAMETER;
  // Comes after the checks, so bad arguments are refused even for an empty run.
  if (count <= 0) return SUCCESS;
  return guarded([&] {
    // Every pixel is read before the first is written, so source and destination may overlap even
    // where their pixel sizes differ.
    std::vector<Rgb> colors(count);
    from->read(static_cast<const uint8_t*>(source), colors);
    to->write(colors, static_cast<uint8_t*>(destination));
    return SUCCESS;
  });
}

}  // namespace vexo
