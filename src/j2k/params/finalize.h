// Finalisation: fills in defaults, derives the values that were not given, and refuses an impossible image geometry.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "j2k/filter_bank.h"
#include "j2k/params/database.h"

namespace vexo::j2k {

// The far edge at which each size results from some sub-sampling factor, the largest size from the smallest factor.
std::optional<Coord> j2kParamFitExtent(std::span<const Coord> sizes, Coord offset);

// Completes the extent, the components' sizes and their factors from whichever were given. ERR_J2K_OPTIONS when they
// do not suffice or do not agree.
int32_t j2kParamFinalizeSiz(J2kParamCluster& siz);

// Stores the steps with which an error in any band costs the picture as much as one of `baseStep` in a sample.
void j2kParamDeriveSteps(J2kParamCluster& qcd, int levels, WaveletKernel kernel, float baseStep, bool firstOnly);

// A cluster gets a default only when it cannot inherit one, so the whole tree's defaults land in the main header.
int32_t j2kParamFinalizeCluster(J2kParamCluster& cluster);
int32_t j2kParamFinalize(J2kParamTree& tree);

}  // namespace vexo::j2k
