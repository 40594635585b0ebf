#include "j2k/params/finalize.h"

#include <algorithm>
#include <cmath>

#include "j2k/params/values.h"

namespace vexo::j2k {
namespace {

constexpr int kDefaultLevels = 5;
constexpr Pair kDefaultBlockSize{64, 64};
constexpr int kDefaultGuardBits = 2;
constexpr float kDefaultBaseStep = 1.0f / 256;
constexpr int kDefaultMaskedLevels = 4;

int intOrDefault(J2kParamCluster& cluster, std::string_view name, int fallback) {
  const std::optional<int32_t> value = j2kParamGetInt(cluster, name);
  if (!value) j2kParamSetInt(cluster, name, 0, 0, fallback);
  return value.value_or(fallback);
}

bool suitsColourTransform(const J2kParamCluster& cod) {
  if (j2kParamComponentCount(cod) != 3) return false;
  const auto traits = [&](int c) {
    const J2kParamCluster& siz = cod.tree->root();
    return std::tuple(j2kParamGetFlag(j2kParamClusterOf(*cod.tree, "COD", cod.tile, c), "Srev"),
                      j2kParamGetInt(siz, "Ssiz_value", c), j2kParamGetPair(siz, "XYRsiz", c));
  };
  return traits(0) == traits(1) && traits(0) == traits(2);
}

void j2kParamFinalizeCod(J2kParamCluster& cod) {
  intOrDefault(cod, "SGcod_Layers", 1);
  intOrDefault(cod, "Scod_SOP", 0);
  intOrDefault(cod, "Scod_EPH", 0);
  intOrDefault(cod, "SGcod_Porder", kLRCP);
  if (!j2kParamGetInt(cod, "Scod_ALB")) j2kParamSetPair(cod, "Scod_ALB", 0, {0, 0});
  intOrDefault(cod, "SPcod_DecompLevels", kDefaultLevels);

  const bool ownKernelDue =
      j2kParamGetFlag(cod, "Srev", 0, 0, kOwnValue) && !j2kParamGetInt(cod, "SPcod_Wavelet", 0, 0, kOwnValue);
  const WaveletKernel kernel = intOrDefault(cod, "Srev", 0) != 0 ? kKernel53 : kKernel97;
  if (ownKernelDue || !j2kParamGetInt(cod, "SPcod_Wavelet")) j2kParamSetInt(cod, "SPcod_Wavelet", 0, 0, kernel);

  if (!j2kParamGetInt(cod, "SPcod_XYBlock")) j2kParamSetPair(cod, "SPcod_XYBlock", 0, kDefaultBlockSize);
  intOrDefault(cod, "SPcod_ACModes", 0);

  const std::optional<bool> transform = j2kParamGetFlag(cod, "SGcod_ColorTrans");
  if (!transform || (*transform && j2kParamComponentCount(cod) < 3)) {
    j2kParamSetFlag(cod, "SGcod_ColorTrans", 0, 0, suitsColourTransform(cod));
  }

  if (j2kParamGetInt(cod, "SPcod_Precincts", 0, 0, kOwnRecord)) j2kParamSetFlag(cod, "Scod_Precincts", 0, 0, true);
  intOrDefault(cod, "Scod_Precincts", 0);
}

void deriveExponents(J2kParamCluster& qcd, int levels, int guardBits) {
  int bits = j2kParamGetInt(qcd.tree->root(), "Ssiz_value", std::max(qcd.component, 0)).value_or(0);
  // A colour difference needs one more bit, and in very shallow samples the lifting's rounding needs another.
  constexpr int kShallowBits = 5;
  if (j2kParamComponentCount(qcd) >= 3) ++bits;
  if (bits < kShallowBits) ++bits;
  for (int band = 0; band < bandCount(levels); ++band) {
    const int highPasses = band == 0 ? 0 : band % 3 == 0 ? 2 : 1;
    j2kParamSetInt(qcd, "Sqcd_R", band, 0, bits + kDefaultGuardBits - guardBits + highPasses);
  }
  j2kParamMarkDerived(qcd, "Sqcd_R");
}

void completeSteps(J2kParamCluster& qcd, const ComponentStyle& coding) {
  const int bands = bandCount(coding.levels);
  const int given = j2kParamCountRecords(qcd, "Sqcd_S", kGivenValue);
  std::optional<float> baseStep = j2kParamGetFloat(qcd, "Sqcd_SS");
  const bool firstOnly = intOrDefault(qcd, "Sqcd_D", !baseStep && given == 1 && bands > 1 ? 1 : 0) != 0;
  if (!baseStep && given < bands && !(given == 1 && firstOnly)) {
    baseStep = kDefaultBaseStep;
    j2kParamSetFloat(qcd, "Sqcd_SS", 0, 0, *baseStep);
  }
  if (baseStep) j2kParamDeriveSteps(qcd, coding.levels, coding.kernel, *baseStep, firstOnly);

  // The first store would hide the inherited steps that follow it, so all are read beforehand.
  const bool inherited = !j2kParamGetFloat(qcd, "Sqcd_S", 0, 0, kOwnRecord);
  std::vector<float> steps(firstOnly ? 1 : bands);
  for (int band = 0; band < std::ssize(steps); ++band) {
    steps[band] = j2kParamGetFloat(qcd, "Sqcd_S", band, 0, inherited ? kGivenValue : Lookup{}).value_or(0);
  }
  for (int band = 0; band < std::ssize(steps); ++band) {
    j2kParamSetFloat(qcd, "Sqcd_S", band, 0, QuantisationStep::nearest(std::abs(steps[band])).size());
  }
  if (baseStep || inherited) j2kParamMarkDerived(qcd, "Sqcd_S");
}

void j2kParamFinalizeQcd(J2kParamCluster& qcd) {
  const int guardBits = intOrDefault(qcd, "Sqcd_G", kDefaultGuardBits);
  const std::optional<ComponentStyle> coding = componentStyleOf(siblingOf(qcd, "COD"));
  if (!coding) return;  // no tile can be built from it
  if (!coding->reversible) return completeSteps(qcd, *coding);
  intOrDefault(qcd, "Sqcd_D", 0);
  if (j2kParamCountRecords(qcd, "Sqcd_R", kGivenValue) < bandCount(coding->levels)) {
    deriveExponents(qcd, coding->levels, guardBits);
  }
}

// A decoder tells the region from the background by magnitude alone, so a shift must clear every band's bit-planes.
void j2kParamFinalizeRgn(J2kParamCluster& rgn) {
  intOrDefault(rgn, "Srgn_V", kDefaultMaskedLevels);
  const int shift = j2kParamGetInt(rgn, "Srgn_Shift").value_or(0);
  if (shift <= 0 || rgn.component == kAllComponents) return;
  const std::optional<Quantisation> quantisation = quantisationOf(siblingOf(rgn, "QCD"));
  if (!quantisation) return;
  int planes = 0;
  for (const QuantisationStep& step : quantisation->steps) planes = std::max(planes, quantisation->magnitudeBits(step));
  if (shift < planes) j2kParamSetInt(rgn, "Srgn_Shift", 0, 0, planes + 1);
}

}  // namespace

void j2kParamDeriveSteps(J2kParamCluster& qcd, int levels, WaveletKernel kernel, float baseStep, bool firstOnly) {
  const J2kFilterBank bank = j2kCreateFilterBank(kernel, false);
  const auto energy = [&](FilterKind kind, int depth) -> double {
    return static_cast<float>(j2kBasisEnergy(bank, kind, depth));
  };
  int band = 0;
  const auto append = [&](double norm) {
    j2kParamSetFloat(qcd, "Sqcd_S", band++, 0, static_cast<float>(baseStep / norm));
  };
  append(energy(kSynthesisLow, levels));
  for (int depth = firstOnly ? 0 : levels; depth > 0; --depth) {
    const double low = energy(kSynthesisLow, depth), high = energy(kSynthesisHigh, depth);
    append(std::sqrt(high * low));
    append(std::sqrt(high * low));
    append(high);
  }
}

int32_t j2kParamFinalizeCluster(J2kParamCluster& cluster) {
  const std::string_view kind = cluster.kind->name;
  if (kind == "SIZ") return j2kParamFinalizeSiz(cluster);
  if (kind == "COD") j2kParamFinalizeCod(cluster);
  if (kind == "QCD") j2kParamFinalizeQcd(cluster);
  if (kind == "RGN") j2kParamFinalizeRgn(cluster);
  return SUCCESS;
}

int32_t j2kParamFinalize(J2kParamTree& tree) {
  for (auto& [key, cluster] : tree.clusters) {
    if (const int32_t code = j2kParamFinalizeCluster(cluster); code != SUCCESS) return code;
  }
  return SUCCESS;
}

}  // namespace vexo::j2k
