/*
 * Turns short lists of named settings into parameter trees, and from these builds encoders that
 * are ready to code a picture. A recipe's settings are matched by attribute name against the
 * parameter kinds, then written field by field. The encoder does this in two passes, image and
 * tile geometry first, because the codestream is created from the finished geometry and takes the
 * other settings afterwards. Setup failures throw; `code()` and `flush()` return their codes, and
 * `run()` turns those into exceptions too.
 */
#include "j2k/recipes.h"

#include <initializer_list>
#include <stdexcept>
#include <string>

#include "j2k/fixtures.h"
#include "j2k/params/finalize.h"

namespace vexo::test {
namespace {

using namespace j2k;

void require(int32_t code, std::string_view what) {
  if (code != SUCCESS) throw std::runtime_error(std::string(what) + " gave " + std::to_string(code));
}

void applyTo(J2kParamTree& tree, const ParamKind& kind, const Setting& setting, bool floats) {
  j2kParamClusterOf(tree, kind.name, setting.tile, setting.component);
  J2kParamCluster* cluster = j2kParamFindInstance(tree, kind.name, setting.tile, setting.component, setting.instance);
  // One cluster is linked however high the instance asked for, so a list must name instances in
  // rising order. "POC in tile-parts" gives tile 0 its instance 0, then instance 1.
  if (!cluster) cluster = &j2kParamLinkCluster(tree, kind.name, setting.tile, setting.component);
  for (int field = 0; field < std::ssize(setting.fields); ++field) {
    const double value = setting.fields[field];
    if (floats) {
      j2kParamSetFloat(*cluster, setting.name, setting.record, field, static_cast<float>(value));
    } else {
      j2kParamSetInt(*cluster, setting.name, setting.record, field, static_cast<int32_t>(value));
    }
  }
}

// A setting whose name is in none of `kinds` is passed over without an error. The constructor
// relies on this when it hands the same list to two different spans.
void applySettings(J2kParamTree& tree, const std::vector<Setting>& settings, std::span<const ParamKind> kinds) {
  for (const Setting& setting : settings) {
    for (const ParamKind& kind : kinds) {
      for (const AttributeDefinition& attribute : kind.attributes) {
        if (attribute.name == setting.name) applyTo(tree, kind, setting, attribute.pattern[0] == 'X');
      }
    }
  }
}

std::vector<Recipe> makeRecipes() {
  // Rows come first in each pair. The 61 rows from 7 end before 68 and meet tiles starting at 2,
  // 33 and 64; the 83 columns from 13 end before 96 and meet tiles at 5, 50 and 95. These 9 tiles,
  // broken at each of 3 layers, give the 27 tile-parts that the TLM recipe declares.
  const std::vector<Setting> tiled{{"XYOsiz", {7, 13}}, {"XYTOsiz", {2, 5}}, {"XYTsiz", {31, 45}}};
  const std::vector<Setting> cut{{"SPcod_DecompLevels", {3}},
                                 {"SPcod_XYBlock", {8, 16}},
                                 {"SPcod_Precincts", {32, 16}},
                                 {"SPcod_Precincts", {8, 16}, 1},
                                 {"SGcod_Layers", {3}}};
  // One entry for each of the three layers that `cut` declares.
  const std::vector<FlushLayer> three{{2500}, {5000}, {}};
  // The independent decoder transforms colours only between components of equally many levels.
  const Setting separate{"SGcod_ColorTrans", {0}};
  const Rect region{{20, 15}, {30, 21}};

  // After a setting's fields come its record, tile, component and instance, so `{4, 8}, 0, 3, 2`
  // is record 0 of tile 3, component 2. A lone `{{}}` after the settings is one default layer,
  // written out so that a region can follow.
  std::vector<Recipe> recipes{
      {"plain", {}},
      {"no levels", {{"SPcod_DecompLevels", {0}}}},
      {"many levels", {{"SPcod_DecompLevels", {12}}, {"XYOsiz", {1, 1}}}},
      {"no colour transform", {separate, {"Sqcd_G", {1}}}},
      {"wide blocks", {{"SPcod_XYBlock", {4, 1024}}, {"SPcod_DecompLevels", {0}}}},
      {"tiles", tiled},
      {"thin tiles", {{"XYOsiz", {1, 1}}, {"XYTOsiz", {0, 0}}, {"XYTsiz", {61, 83}}, {"SPcod_DecompLevels", {2}}}},
      {"a corner without blocks", {{"XYOsiz", {4, 14}}, {"SPcod_Precincts", {32, 32}}}},
      {"SOP and EPH", cut + std::vector<Setting>{{"Scod_SOP", {1}}, {"Scod_EPH", {1}}}, three},
      {"unfilled layers", cut + std::vector<Setting>{{"Scod_SOP", {1}}, {"Scod_EPH", {1}}}},
      {"PLT", cut + tiled + std::vector<Setting>{{"Lzwlt", {1}}}, three},
      {"tile-parts and TLM",
       cut + tiled +
           std::vector<Setting>{{"Ltwx", {kBreakAtLayer}},
                                {"TLM_Index", {0}},
                                {"TLM_NumOfTileParts", {27}},
                                {"TLM_ST_Size", {1}},
                                {"TLM_SP_Size", {0}}},
       three},
      {"tile-parts by resolution and component", {{"Ltwx", {kBreakAtResolution | kBreakAtComponent}}, {"Lzwlt", {1}}}},
      {"POC",
       cut + std::vector<Setting>{{"LPOC_O", {0, 0, 3, 2, 3, kRPCL}},
                                  {"LPOC_O", {2, 0, 3, 4, 1, kRLCP}, 1},
                                  {"LPOC_O", {2, 1, 3, 4, 3, kCPRL}, 2}},
       three},
      {"POC over layers",
       cut + std::vector<Setting>{{"LPOC_O", {0, 0, 1, 2, 3, kLRCP}}, {"LPOC_O", {0, 0, 3, 4, 3, kPCRL}, 1}}, three},
      {"POC in tile-parts",
       cut + std::vector<Setting>{{"LPOC_O", {0, 0, 3, 2, 3, kRLCP}, 0, 0},
                                  {"LPOC_O", {2, 0, 3, 4, 3, kPCRL}, 0, 0, -1, 1}},
       three},
      {"overrides", tiled + std::vector<Setting>{{"SPcod_DecompLevels", {2}, 0, kMainHeader, 1},
                                                 {"SGcod_Layers", {2}, 0, 1},
                                                 {"SPcod_XYBlock", {4, 8}, 0, 3, 2},
                                                 {"Sqcd_G", {3}, 0, 4},
                                                 {"SRG_O", {0.5, 0.25}},
                                                 separate}},
      {"region", {{"Srgn_Shift", {14}}}, {{}}, region},
      {"region with a small shift", tiled + std::vector<Setting>{{"Srgn_Shift", {3}, 0, kMainHeader, 0}}, {{}}, region},
      {"shift without a region", {{"Srgn_Shift", {13}}}},
      {"weighted region", cut + std::vector<Setting>{{"Srgn_H", {8}}}, three, region},
  };
  for (const double order : {kLRCP, kRLCP, kRPCL, kPCRL, kCPRL}) {
    // `cut` gives the other components three levels, so `separate` has to accompany this.
    const Setting shallower{"SPcod_DecompLevels", {2}, 0, kMainHeader, 2};
    recipes.push_back(
        {"order", cut + tiled + std::vector<Setting>{{"SGcod_Porder", {order}}, shallower, separate}, three});
  }
  for (const int style : std::initializer_list<int>{
           kBypass, kResetContexts, kTerminateEveryPass, kVerticallyCausal, kPredictableTermination,
           kSegmentationSymbols, kBypass | kTerminateEveryPass, kBypass | kPredictableTermination, kAllBlockStyles}) {
    // The product with 1.0 makes a double, since braces refuse to narrow an int variable.
    recipes.push_back(
        {"style", {{"SPcod_ACModes", {style * 1.0}}, {"SPcod_DecompLevels", {1}}, {"SGcod_Layers", {3}}}, three});
  }
  return recipes;
}

}  // namespace

// The left list is taken by value, so shared lists such as `cut` stay unchanged. The right one's
// settings are applied later.
std::vector<Setting> operator+(std::vector<Setting> settings, const std::vector<Setting>& more) {
  settings.insert(settings.end(), more.begin(), more.end());
  return settings;
}

void applySettings(J2kParamTree& tree, const std::vector<Setting>& settings) {
  applySettings(tree, settings, paramKinds());
}

const std::vector<Recipe>& losslessRecipes() {
  static const std::vector<Recipe> recipes = makeRecipes();
  return recipes;
}

// Tests call this anew and compare the coded blocks, so it must give the same samples every time.
// The grain is 7 bits deep and leaves the top bit of an 8-bit sample alone: 200 ^ 127 is 183.
Picture recipePicture() {
  Picture picture = photoPicture(83, 61, 3);
  const Picture grain = noisePicture(83, 61, 3, 7);
  for (size_t i = 0; i < picture.samples.size() / 3; ++i) picture.samples[i] ^= grain.samples[i];
  return picture;
}

// Members are initialised in the order of their declaration: `layers` must be copied before
// `recipe` is moved from, and `rows_` filled before its size sets that of `buffer_`.
Encoding::Encoding(const Picture& picture, Recipe recipe)
    : layers(recipe.layers),
      recipe_(std::move(recipe)),
      rows_(toDibRows(picture, RowOrder::bottomUp)),
      buffer_(16 * rows_.size() + 150000) {
  J2kParamTree tree;
  // A bare pointer into `rows_`, which must therefore not be resized while the reader is in use.
  reader.source = rows_.data();
  require(j2kCreateImageReader(reader, optionsFor(picture), tree.root()), "the reader");
  applySettings(tree, recipe_.settings, paramKinds().first(1));
  require(j2kParamFinalizeSiz(tree.root()), "SIZ");
  require(j2kCreateCodestreamOutput(codestream, tree, buffer_), "the codestream");
  // `Srev` goes first so that a recipe's own value, written later, replaces it. The first kind is
  // left out because its settings were applied before the codestream was made.
  applySettings(codestream->params, std::vector<Setting>{{"Srev", {1}}} + recipe_.settings, paramKinds().subspan(1));
  require(j2kParamFinalize(codestream->params), "finalising");
}

Bytes Encoding::run() {
  require(code(), recipe_.name);
  require(flush(), recipe_.name);
  return bytes();
}

}  // namespace vexo::test
