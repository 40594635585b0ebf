/*
 * Turns the loosely typed attributes of a cluster into checked records, and writes progression
 * changes back. The functions that read whole segments collect their values through CheckedValues,
 * which carries on after a bad value and withholds the record at the end. Quantisation also
 * depends on the sibling "COD" cluster, since reversibility and the number of levels decide which
 * steps are read and how many. Nothing is kept between calls.
 */
#include "j2k/params/values.h"

#include <bit>
#include <cmath>

namespace vexo::j2k {
namespace {

// Reads values that must be there and in range, and remembers when one was not.
class CheckedValues {
 public:
  explicit CheckedValues(const J2kParamCluster& cluster) : cluster_(cluster) {}

  void require(bool condition) { valid_ = valid_ && condition; }

  // After the first failure, here or in an earlier call, this returns `lowest`, so that loop
  // counts, casts and products built from it stay in range until give() refuses the record.
  int number(std::string_view name, int lowest, int highest, int record = 0, int field = 0) {
    const std::optional<int32_t> value = j2kParamGetInt(cluster_, name, record, field);
    require(value && *value >= lowest && *value <= highest);
    return valid_ ? *value : lowest;
  }

  bool flag(std::string_view name, int record = 0) { return number(name, 0, 1, record) != 0; }

  Pair pair(std::string_view name, int lowest, int highest, int record = 0) {
    return {number(name, lowest, highest, record, 0), number(name, lowest, highest, record, 1)};
  }

  Pair powersOfTwo(std::string_view name, int lowest, int highest, int record = 0) {
    const Pair sides = pair(name, lowest, highest, record);
    require(std::has_single_bit(static_cast<uint32_t>(sides.v)) && std::has_single_bit(static_cast<uint32_t>(sides.h)));
    return sides;
  }

  template <class Record>
  std::optional<Record> give(Record record) const {
    return valid_ ? std::optional(std::move(record)) : std::nullopt;
  }

 private:
  const J2kParamCluster& cluster_;
  bool valid_ = true;
};

}  // namespace

// Doubles the size until it reaches 1, counting the doublings as the exponent, then rounds the
// fraction to 11 bits. For 0.3 that is 1.2 after two doublings, so exponent 2 and mantissa 410.
// Zero, negative sizes and NaN get the smallest step.
QuantisationStep QuantisationStep::nearest(float size) {
  constexpr int kOne = 1 << kMantissaBits;
  if (!(size > 0)) return {kMaxStepExponent, 0};
  QuantisationStep step;
  double scaled = size;
  for (; scaled < 1; scaled *= 2) ++step.exponent;
  const double mantissa = std::floor((scaled - 1) * kOne + 0.5);
  // A fraction that rounds up to 2048 does not fit its field, so it carries into the next power of
  // two: 0.49999 becomes exponent 1 and mantissa 0, which is 0.5.
  step = mantissa >= kOne ? QuantisationStep{step.exponent - 1, 0}
                          : QuantisationStep{step.exponent, static_cast<int>(mantissa)};
  if (step.exponent > kMaxStepExponent) return {kMaxStepExponent, 0};
  // A size that rounds to 2 or more would need a negative exponent, so it is held at the largest
  // step, just under 2.
  return step.exponent < 0 ? QuantisationStep{0, kOne - 1} : step;
}

float QuantisationStep::size() const {
  return std::ldexp(static_cast<float>((1 << kMantissaBits) + mantissa), -kMantissaBits - exponent);
}

std::optional<ImageFormat> imageFormatOf(const J2kParamCluster& siz) {
  CheckedValues values(siz);
  const Pair end = values.pair("XYsiz", INT32_MIN, INT32_MAX), origin = values.pair("XYOsiz", INT32_MIN, INT32_MAX);
  ImageFormat format{static_cast<Profile>(values.number("Rsiz", kProfile0, kUnrestricted)),
                     {Range::between(origin.v, end.v), Range::between(origin.h, end.h)},
                     {values.pair("XYTOsiz", INT32_MIN, INT32_MAX), values.pair("XYTsiz", 1, INT32_MAX)}};
  values.require(!format.image.empty() && format.tiles.cell({0, 0}).holds(origin));
  // Both corners may lie anywhere in 32 bits, so their distance can reach 4294967295 and needs a
  // limit of its own.
  values.require(format.image.rows.count <= INT32_MAX && format.image.columns.count <= INT32_MAX);
  for (int c = 0, count = values.number("Csiz", 1, kMaxComponents); c < count; ++c) {
    format.components.push_back({values.number("Ssiz_value", 1, kMaxPrecision, c), values.flag("Ssiz_signe", c),
                                 values.pair("XYRsiz", 1, kMaxSubsampling, c)});
  }
  return values.give(std::move(format));
}

std::optional<TileStyle> tileStyleOf(const J2kParamCluster& cod) {
  CheckedValues values(cod);
  const TileStyle style{values.flag("SGcod_ColorTrans"),
                        values.flag("Scod_SOP"),
                        values.flag("Scod_EPH"),
                        values.number("SGcod_Layers", 1, kMaxLayers),
                        static_cast<Progression>(values.number("SGcod_Porder", kLRCP, kCPRL)),
                        values.pair("Scod_ALB", 0, 1)};
  return values.give(style);
}

std::optional<ComponentStyle> componentStyleOf(const J2kParamCluster& cod) {
  CheckedValues values(cod);
  ComponentStyle style{values.number("SPcod_DecompLevels", 0, kMaxLevels), values.flag("Srev"),
                       static_cast<WaveletKernel>(values.number("SPcod_Wavelet", kKernel97, kKernel53)),
                       values.powersOfTwo("SPcod_XYBlock", kMinBlockSide, kMaxBlockSamples),
                       static_cast<uint8_t>(values.number("SPcod_ACModes", 0, kAllBlockStyles))};
  // Each side alone may be as long as the whole area allows, so the product is checked separately.
  values.require(style.blockSize.v * style.blockSize.h <= kMaxBlockSamples);
  values.require(!style.reversible || style.kernel == kKernel53);
  if (values.flag("Scod_Precincts")) {
    for (int r = 0; r <= style.levels; ++r) {
      // The bands of a precinct are half its size, except at the lowest resolution.
      const int smallest = r == 0 ? 1 : 2;
      // Records run from the highest resolution down while the vector runs up: with 5 levels, r =
      // 0 reads record 5 and r = 5 reads record 0.
      style.precinctSizes.push_back(
          values.powersOfTwo("SPcod_Precincts", smallest, kMaxPrecinctSide, style.levels - r));
    }
  }
  return values.give(std::move(style));
}

std::optional<Quantisation> quantisationOf(const J2kParamCluster& qcd) {
  const std::optional<ComponentStyle> coding = componentStyleOf(siblingOf(qcd, "COD"));
  if (!coding) return std::nullopt;
  CheckedValues values(qcd);
  Quantisation quantisation{kNoQuantisation, values.number("Sqcd_G", 0, kMaxGuardBits)};
  if (!coding->reversible) quantisation.style = values.flag("Sqcd_D") ? kDerivedSteps : kExpoundedSteps;

  for (int band = 0; band < bandCount(coding->levels); ++band) {
    QuantisationStep step;
    if (quantisation.style == kNoQuantisation) {
      step.exponent = values.number("Sqcd_R", 0, kMaxStepExponent, band);
    } else if (quantisation.style == kDerivedSteps && band > 0) {
      step = quantisation.steps.front();
      // The three bands of a level share an exponent: if band 0 has 8, bands 1 to 3 keep 8 and
      // bands 4 to 6 get 7. A base exponent too small for the number of levels would drop below 0
      // and is refused.
      step.exponent -= (band - 1) / 3;
      values.require(step.exponent >= 0);
    } else {
      const std::optional<float> size = j2kParamGetFloat(qcd, "Sqcd_S", band);
      values.require(size.has_value());
      step = QuantisationStep::nearest(std::abs(size.value_or(1)));
    }
    quantisation.steps.push_back(step);
  }
  return values.give(std::move(quantisation));
}

std::optional<ProgressionChange> progressionChangeOf(const J2kParamCluster& poc, int record, Lookup lookup) {
  ProgressionChange change;
  for (int field = 0; field < std::ssize(kProgressionFields); ++field) {
    const std::optional<int32_t> value = j2kParamGetInt(poc, "LPOC_O", record, field, lookup);
    // Just presence and sign are checked, so a caller that needs upper limits must apply them.
    if (!value || *value < 0) return std::nullopt;
    change.*kProgressionFields[field] = *value;
  }
  return change;
}

void setProgressionChange(J2kParamCluster& poc, int record, const ProgressionChange& change) {
  for (int field = 0; field < std::ssize(kProgressionFields); ++field) {
    j2kParamSetInt(poc, "LPOC_O", record, field, change.*kProgressionFields[field]);
  }
}

J2kParamCluster& siblingOf(const J2kParamCluster& cluster, std::string_view kind) {
  return j2kParamClusterOf(*cluster.tree, kind, cluster.tile, cluster.component);
}

int componentIndexBytes(const J2kParamTree& tree) {
  // Indices start at 0, so 256 components still fit one byte and 257 need two. A missing count is
  // taken as 0 and gives one byte.
  return j2kParamGetInt(tree.root(), "Csiz").value_or(0) <= UINT8_MAX + 1 ? 1 : 2;
}

}  // namespace vexo::j2k
