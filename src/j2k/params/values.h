// What a cluster's attributes come to, as plain records for the code that writes, compares and obeys them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "j2k/filter_bank.h"
#include "j2k/markers.h"
#include "j2k/params/database.h"

namespace vexo::j2k {

enum BlockStyle : uint8_t {
  kBypass = 1,
  kResetContexts = 2,
  kTerminateEveryPass = 4,
  kVerticallyCausal = 8,
  kPredictableTermination = 16,
  kSegmentationSymbols = 32,
  kAllBlockStyles = 63,
};

enum TilePartBreak : uint8_t { kBreakAtResolution = 1, kBreakAtLayer = 2, kBreakAtComponent = 4 };

// "Rsiz". Tiles that break the limits of their profile are tracked as kProfileBroken, which is never written.
enum Profile : uint8_t { kProfile0, kProfile1, kUnrestricted, kProfileBroken };

struct ComponentFormat {
  int precision = 0;
  bool isSigned = false;
  Pair factors;
};

// "SIZ"
struct ImageFormat {
  Profile profile = kUnrestricted;
  Rect image;
  Partition tiles;
  std::vector<ComponentFormat> components;
};

// The share of "COD" that all components of a tile have in common.
struct TileStyle {
  bool colourTransform = false;
  bool sopMarkers = false;
  bool ephMarkers = false;
  int layers = 1;
  Progression order = kLRCP;
  Pair anchor;

  bool operator==(const TileStyle&) const = default;
};

// The rest of "COD".
struct ComponentStyle {
  int levels = 0;
  bool reversible = false;
  WaveletKernel kernel = kKernel97;
  Pair blockSize;
  uint8_t blockStyle = 0;
  std::vector<Pair> precinctSizes;  // from the lowest resolution up; none for precincts of the largest size

  Pair precinctSize(int resolution) const {
    return precinctSizes.empty() ? Pair{kMaxPrecinctSide, kMaxPrecinctSide} : precinctSizes[resolution];
  }

  bool operator==(const ComponentStyle&) const = default;
};

// A step size as a codestream holds it: (1 + mantissa / 2048) / 2^exponent.
struct QuantisationStep {
  static constexpr int kMantissaBits = 11;

  int exponent = 0;
  int mantissa = 0;

  static QuantisationStep nearest(float size);
  float size() const;

  bool operator==(const QuantisationStep&) const = default;
};

enum QuantisationStyle : uint8_t { kNoQuantisation, kDerivedSteps, kExpoundedSteps };

// "QCD"
struct Quantisation {
  QuantisationStyle style = kNoQuantisation;
  int guardBits = 0;
  std::vector<QuantisationStep> steps;  // for every band, also when only the first is written

  int magnitudeBits(const QuantisationStep& step) const { return guardBits + step.exponent - 1; }
  bool operator==(const Quantisation&) const = default;
};

// One record of "POC".
struct ProgressionChange {
  int firstResolution = 0;
  int firstComponent = 0;
  int layerEnd = 0;
  int resolutionEnd = 0;
  int componentEnd = 0;
  int order = kLRCP;

  bool operator==(const ProgressionChange&) const = default;
};

// In the order of the attribute's fields.
inline constexpr std::array kProgressionFields{&ProgressionChange::firstResolution, &ProgressionChange::firstComponent,
                                               &ProgressionChange::layerEnd,        &ProgressionChange::resolutionEnd,
                                               &ProgressionChange::componentEnd,    &ProgressionChange::order};

// These give nothing when a value is missing or outside the range that T.800 Annex A gives it.
std::optional<ImageFormat> imageFormatOf(const J2kParamCluster& siz);
std::optional<TileStyle> tileStyleOf(const J2kParamCluster& cod);
std::optional<ComponentStyle> componentStyleOf(const J2kParamCluster& cod);
std::optional<Quantisation> quantisationOf(const J2kParamCluster& qcd);
std::optional<ProgressionChange> progressionChangeOf(const J2kParamCluster& poc, int record, Lookup lookup = {});

void setProgressionChange(J2kParamCluster& poc, int record, const ProgressionChange& change);

// The cluster of another kind for the same tile and component.
J2kParamCluster& siblingOf(const J2kParamCluster& cluster, std::string_view kind);

constexpr int bandCount(int levels) { return 3 * levels + 1; }

// The bytes of a component index in a marker segment.
int componentIndexBytes(const J2kParamTree& tree);

}  // namespace vexo::j2k
