// The attributes of each kind of cluster. Those of two fields hold the vertical value first.
#include "j2k/params/database.h"

namespace vexo::j2k {
namespace {

constexpr int kRepeating = kManyRecords | kLastRecordRepeats;

// The records are components.
constexpr AttributeDefinition kSizAttributes[] = {
    {"Rsiz", "N"},      // profile 0, profile 1, or 2 for no restriction
    {"XYsiz", "NN"},    // the image's far edge on the reference grid
    {"XYOsiz", "NN"},   // its near edge
    {"XYTsiz", "NN"},   // the size of a tile
    {"XYTOsiz", "NN"},  // the first tile's near edge
    {"Csiz", "N"},      // the number of components
    {"Ssiz_signe", "Z", kRepeating},
    {"Ssiz_value", "N", kRepeating},  // bits a sample
    {"XYRsiz", "NN", kRepeating},     // sub-sampling factors
    {"Canvas", "NN", kRepeating},     // the component's size in samples
};

constexpr AttributeDefinition kCodAttributes[] = {
    {"SGcod_ColorTrans", "Z", kNotPerComponent},
    {"SGcod_Layers", "N", kNotPerComponent},
    {"Scod_SOP", "Z", kNotPerComponent},
    {"Scod_EPH", "Z", kNotPerComponent},
    {"SGcod_Porder", "N", kNotPerComponent},  // a Progression
    {"Scod_ALB", "ZZ", kNotPerComponent},     // where the precinct and code-block partitions are anchored
    {"SPcod_DecompLevels", "N"},
    {"Srev", "Z"},           // reversible coding
    {"SPcod_Wavelet", "N"},  // a WaveletKernel
    {"Scod_Precincts", "Z"},
    {"SPcod_Precincts", "NN", kRepeating},  // from the highest resolution down
    {"SPcod_XYBlock", "NN"},
    {"SPcod_ACModes", "ZZZZZ"},  // the first field holds all the BlockStyle bits, as an integer
};

// The records are bands: LL, then HL, LH and HH of each resolution from the lowest up.
constexpr AttributeDefinition kQcdAttributes[] = {
    {"Sqcd_G", "N"},                // guard bits
    {"Sqcd_D", "Z"},                // the decoder derives all steps from the first
    {"Sqcd_SS", "X"},               // a base step to compute the bands' steps from
    {"Sqcd_S", "X", kManyRecords},  // the step, as a fraction of the samples' range
    {"Sqcd_R", "N", kManyRecords},  // the exponent, for reversible coding
};

constexpr AttributeDefinition kRgnAttributes[] = {
    {"Srgn_Shift", "N"},  // the bit-planes by which the region of interest is raised
    {"Srgn_V", "N"},      // the levels that have a mask: deeper ones belong to the region whole
    {"Srgn_H", "X"},      // the region's weight in the rate control
};

// The first resolution and component, the ends of the layers, resolutions and components, and the Progression.
constexpr AttributeDefinition kPocAttributes[] = {{"LPOC_O", "NNNNNN", kManyRecords}};

constexpr AttributeDefinition kOrgAttributes[] = {
    {"Ltwx", "N", kNotPerComponent},   // TilePartBreak bits
    {"Lzwlt", "Z", kNotPerComponent},  // write PLT segments
};

// Each component's registration offset, in samples.
constexpr AttributeDefinition kCrgAttributes[] = {{"SRG_O", "XX", kRepeating}};

// The first four ask for a TLM segment. The writer fills in the others.
constexpr AttributeDefinition kTlmAttributes[] = {
    {"TLM_Index", "N"},
    {"TLM_NumOfTileParts", "N"},
    {"TLM_ST_Size", "N"},  // the bytes of a tile index
    {"TLM_SP_Size", "N"},  // 0 for lengths of 16 bits, 1 for 32
    {"TLM_TileIndex", "N", kManyRecords},
    {"TLM_TilePartSize", "N", kManyRecords},
    {"TLM_FilePosition", "N"},  // of the first entry
};

constexpr ParamKind kKinds[] = {
    {.name = "SIZ", .attributes = kSizAttributes},
    {.name = "COD", .perTile = true, .perComponent = true, .attributes = kCodAttributes},
    {.name = "QCD", .perTile = true, .perComponent = true, .attributes = kQcdAttributes},
    {.name = "RGN", .perTile = true, .perComponent = true, .attributes = kRgnAttributes},
    {.name = "POC", .perTile = true, .multiInstance = true, .attributes = kPocAttributes},
    {.name = "ORG", .perTile = true, .multiInstance = true, .attributes = kOrgAttributes},
    {.name = "CRG", .attributes = kCrgAttributes},
    {.name = "TLM", .attributes = kTlmAttributes},
};

}  // namespace

std::span<const ParamKind> paramKinds() { return kKinds; }

}  // namespace vexo::j2k
