// Copies of a parameter tree that describe a view of the same image: fewer components or levels, transposed, mirrored.
#pragma once

#include "j2k/geometry.h"
#include "j2k/params/database.h"

namespace vexo::j2k {

struct ParamView {
  int firstComponent = 0;
  int discardedLevels = 0;
  View view;
};

// Copies the source's own values. "TLM", "Sqcd_SS", "Srgn_V" and "Srgn_H" only steer an encoder and stay behind.
void j2kParamCopyCluster(J2kParamCluster& destination, const J2kParamCluster& source, const ParamView& how = {});

// These link the clusters that the destination lacks, and leave alone those that have been stored into.
void j2kParamCopyTree(J2kParamTree& destination, const J2kParamTree& source, int sourceTile, int destinationTile,
                      const ParamView& how = {});
void j2kParamCopyAll(J2kParamTree& destination, const J2kParamTree& source, const ParamView& how = {});

}  // namespace vexo::j2k
