/*
 * Exercises the tree of coding parameters from which JPEG 2000 headers are written. Settings go
 * into clusters addressed by kind, tile and component; finalising completes and checks them, and
 * lookups fall back from a tile's component towards the main header. The tests write segments from
 * a tree and read segments into one, and also cover comparing, resetting, marking and copying.
 * Two-field values such as sizes and precincts put the vertical number first, whereas the
 * codestream puts the horizontal one first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "j2k/fixtures.h"
#include "j2k/params/copy.h"
#include "j2k/params/finalize.h"
#include "j2k/params/segments.h"
#include "j2k/recipes.h"

namespace vexo::test {
namespace {

using namespace j2k;

// A finalised tree of 8-bit components of 480 x 640.
struct Tree : J2kParamTree {
  // The caller's settings go in after the component count and the link of the main header, and
  // before finalising, which fills in what they leave open.
  explicit Tree(int components, const std::vector<Setting>& settings = {}) {
    applySettings(*this,
                  {{"Csiz", {components * 1.0}}, {"Canvas", {480, 640}}, {"Ssiz_value", {8}}, {"Ssiz_signe", {0}}});
    j2kParamLinkHeader(*this, kMainHeader);
    applySettings(*this, settings);
    EXPECT_EQ(j2kParamFinalize(*this), SUCCESS);
  }
};

// Without SIZ.
Bytes headerOf(J2kParamTree& tree, int tile, int tilePart = 0) {
  Bytes bytes(2000);
  J2kOutput output(bytes);
  bytes.resize(j2kParamWriteSegments(tree, output, tile, tilePart));
  EXPECT_EQ(output.status(), SUCCESS);
  // SIZ is the first segment of the main header. Its length field at offset 2 leaves out the
  // marker, hence the extra 2; a tile's header has no SIZ to skip.
  return {bytes.begin() + (tile == kMainHeader ? 2 + loadBig<uint16_t>(&bytes[2]) : 0), bytes.end()};
}

TEST(J2kParams, ValuesAreInheritedFromTheTileThenTheComponentThenTheMainHeader) {
  Tree tree(2);
  const J2kParamCluster& cluster = j2kParamClusterOf(tree, "COD", 3, 1);
  // Ordered from the weakest source to the strongest, so each store must override the one before
  // it: the component in the main header, then the tile, then the component in the tile.
  const Setting steps[] = {{"SPcod_DecompLevels", {4}, 0, kMainHeader, 1},
                           {"SPcod_DecompLevels", {3}, 0, 3},
                           {"SPcod_DecompLevels", {2}, 0, 3, 1}};
  EXPECT_EQ(j2kParamGetInt(cluster, "SPcod_DecompLevels"), 5);
  EXPECT_EQ(j2kParamGetInt(cluster, "SPcod_DecompLevels", 0, 0, kOwnValue), std::nullopt);
  for (const Setting& setting : steps) {
    applySettings(tree, {setting});
    EXPECT_EQ(j2kParamGetInt(cluster, "SPcod_DecompLevels"), setting.fields[0]);
  }
  // Resetting the tile's cluster also clears its components' clusters: both 3 and 2 are gone, and
  // the lookup falls back to the 4 of the main header's component.
  j2kParamReset(j2kParamClusterOf(tree, "COD", 3), "SPcod_DecompLevels");
  EXPECT_EQ(j2kParamGetInt(cluster, "SPcod_DecompLevels"), 4);

  applySettings(tree, {{"SPcod_Precincts", {8, 16}}, {"LPOC_O", {1}}, {"LPOC_O", {2}, 1}, {"LPOC_O", {3}, 0, 1}});
  // One precinct record stands for all later ones unless extrapolation is turned off; the LPOC_O
  // records below do not extend that way.
  EXPECT_EQ(j2kParamGetPair(cluster, "SPcod_Precincts", 7), (Pair{8, 16}));
  EXPECT_EQ(j2kParamGetPair(cluster, "SPcod_Precincts", 7, {.extrapolate = false}), std::nullopt);
  EXPECT_EQ(j2kParamGetInt(j2kParamClusterOf(tree, "POC", 3), "LPOC_O", 1), 2);
  EXPECT_EQ(j2kParamGetInt(j2kParamClusterOf(tree, "POC", 3), "LPOC_O", 2), std::nullopt);
  // Tile 1 has a record 0 of its own, and that hides the main header's whole list, so record 1 is
  // not borrowed from there.
  EXPECT_EQ(j2kParamGetInt(j2kParamClusterOf(tree, "POC", 1), "LPOC_O", 1), std::nullopt);
  EXPECT_EQ(j2kParamGetInt(*j2kParamNewPocInstance(j2kParamClusterOf(tree, "POC", 3)), "LPOC_O"), std::nullopt);
  EXPECT_EQ(j2kParamClusterAt(tree, 2), j2kParamFindCluster(tree, "QCD"));
}

TEST(J2kParams, ComparisonsGoByTheValueThatALookupFinds) {
  Tree tree(2, {{"SPcod_DecompLevels", {3}, 0, kMainHeader, 1}, {"Sqcd_S", {0.25}}});
  const J2kParamCluster& cod = j2kParamClusterOf(tree, "COD", 4, 1);
  EXPECT_TRUE(j2kParamEqualsInt(cod, "SPcod_DecompLevels", 0, 0, 3));
  // Component 0 finds the main header's default of 5, not the 3 stored for component 1.
  EXPECT_FALSE(j2kParamEqualsInt(j2kParamClusterOf(tree, "COD", 4, 0), "SPcod_DecompLevels", 0, 0, 3));
  EXPECT_TRUE(j2kParamEqualsFlag(cod, "Srev", 0, 0, false));
  EXPECT_FALSE(j2kParamEqualsFlag(cod, "Scod_SOP", 0, 0, true));
  EXPECT_TRUE(j2kParamEqualsFloat(siblingOf(cod, "QCD"), "Sqcd_S", 0, 0, 0.25f));
  // Nothing is found beyond the records of an attribute whose last record does not stand for the rest.
  EXPECT_FALSE(j2kParamEqualsInt(cod, "SPcod_DecompLevels", 1, 0, 3));
}

TEST(J2kParams, AKeptAttributeOutlivesAReset) {
  Tree tree(1, {{"SPcod_DecompLevels", {2}, 0, 3}, {"SGcod_Layers", {4}, 0, 3}});
  J2kParamCluster& tile = j2kParamClusterOf(tree, "COD", 3);
  j2kParamMarkKeep(tile, "SPcod_DecompLevels");
  j2kParamMarkKeep(tile, "Scod_SOP");  // holds nothing, so there is nothing to keep
  for (const char* name : {"SPcod_DecompLevels", "SGcod_Layers", "Scod_SOP"}) {
    // A reset of the main header's cluster reaches the tiles as well. The kept value in tile 3
    // survives it, while the unmarked layer count is lost in both places.
    j2kParamReset(j2kParamClusterOf(tree, "COD"), name);
  }
  EXPECT_EQ(j2kParamGetInt(tile, "SPcod_DecompLevels"), 2);
  EXPECT_EQ(j2kParamGetInt(tile, "SGcod_Layers"), std::nullopt);
  EXPECT_EQ(j2kParamGetInt(j2kParamClusterOf(tree, "COD"), "SPcod_DecompLevels"), std::nullopt);
}

TEST(J2kParams, OnlyATilesPocTakesFurtherInstances) {
  Tree tree(1);
  J2kParamCluster* second = j2kParamNextPocInstance(j2kParamClusterOf(tree, "POC", 2));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->instance, 1);
  EXPECT_EQ(j2kParamNextPocInstance(*second)->instance, 2);
  EXPECT_EQ(j2kParamNextPocInstance(j2kParamClusterOf(tree, "COD", 2)), nullptr);
  EXPECT_EQ(j2kParamNextPocInstance(j2kParamClusterOf(tree, "POC")), nullptr);
}

TEST(J2kParams, OnlyAStoreThatChangesSomethingMarksTheTree) {
  Tree tree(1);
  j2kParamClearMarks(tree);
  // The default is one layer already, so this store changes nothing and must leave the tree
  // unmarked.
  applySettings(tree, {{"SGcod_Layers", {1}}});
  EXPECT_FALSE(j2kParamTreeModified(tree));
  // Stored for component 0 of tile 2, yet the mark is looked for in the tile's own cluster, so it
  // has to travel upwards.
  applySettings(tree, {{"Srev", {0}, 0, 2, 0}});
  EXPECT_TRUE(j2kParamTreeModified(tree) && j2kParamClusterOf(tree, "COD", 2).modified);
  EXPECT_FALSE(j2kParamClusterOf(tree, "QCD").modified);
}

TEST(J2kParams, TheImageGeometryIsCompletedFromWhatIsGiven) {
  struct Case {
    std::vector<Setting> given, completed;
  };
  // The image size is the smallest that yields the given components: for heights 30 and 20 it is
  // 59, since 59 / 2 rounds up to 30 and 59 / 3 to 20. A tile size with one field missing is
  // replaced by the image's extent, here 11 - 1 = 10 and 16 - 1 = 15. Cases with nothing completed
  // must be refused, such as a canvas of 7 for an image of 10, which no whole step gives.
  const std::vector<Case> cases{
      {{{"Canvas", {480, 640}}},
       {{"XYsiz", {480, 640}}, {"XYRsiz", {1, 1}}, {"XYTsiz", {480, 640}}, {"XYTOsiz", {0, 0}}}},
      {{{"XYRsiz", {1, 2}}, {"XYsiz", {9, 641}}}, {{"Canvas", {9, 321}}}},
      {{{"Canvas", {2, 2}}, {"Canvas", {1, 1}, 1}}, {{"XYsiz", {2, 2}}, {"XYRsiz", {2, 2}, 1}}},
      {{{"Canvas", {30, 30}}, {"Canvas", {20, 30}, 1}},
       {{"XYsiz", {59, 30}}, {"XYRsiz", {2, 1}}, {"XYRsiz", {3, 1}, 1}}},
      {{{"Canvas", {5, 5}}, {"XYRsiz", {2, 3}}, {"XYOsiz", {1, 1}}, {"XYTsiz", {4}}},
       {{"XYsiz", {11, 16}}, {"XYTsiz", {10, 15}}}},
      {{}},
      {{{"Canvas", {0, 4}}}},
      {{{"XYRsiz", {1, 1}}}},
      {{{"XYRsiz", {1, 0}}, {"XYsiz", {4, 4}}}},
      {{{"XYRsiz", {1, 1}}, {"XYsiz", {4, 4}}, {"XYOsiz", {4, 0}}}},
      {{{"Canvas", {7, 4}}, {"XYsiz", {10, 4}}}},
      {{{"Canvas", {4, 4}}, {"XYOsiz", {3, 3}}, {"XYTOsiz", {5, 0}}}},
      {{{"Canvas", {4, 4}}, {"Rsiz", {3}}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    J2kParamTree tree;
    applySettings(tree, cases[i].given);
    EXPECT_EQ(j2kParamFinalize(tree), cases[i].completed.empty() ? ERR_J2K_OPTIONS : SUCCESS) << i;
    for (const Setting& value : cases[i].completed) {
      const Pair expected{static_cast<Coord>(value.fields[0]), static_cast<Coord>(value.fields[1])};
      EXPECT_EQ(j2kParamGetPair(tree.root(), value.name, value.record), expected) << i << " " << value.name;
    }
  }
}

TEST(J2kParams, DefaultsAndOverridesGiveTheirSegments) {
  struct Case {
    int components;
    std::vector<Setting> settings;
    const char *main, *firstTile;
  };
  const char* reversible = "FF52 000C 00 00 0001 00 01 04 04 00 01 FF5C 0007 40 40 484850";
  // A tile's string is empty when its settings equal the main header's. The colour transform asked
  // for with two components is written as 00. Step 0.75 becomes 0C00, exponent 1 and mantissa
  // 1024: 1/2 * (1 + 1024/2048). With 300 components an index takes two bytes, so 299 is 012B. An
  // end component of 256 is written as 00, and a registration offset of 1 is cut to FFFF.
  const std::vector<Case> cases{
      {1, {}, reversible, ""},
      {2, {{"SGcod_ColorTrans", {1}}, {"SGcod_Layers", {1}, 0, 0}}, reversible, ""},
      {1, {{"SGcod_Layers", {2}, 0, 0}}, reversible, "FF52 000C 00 00 0002 00 01 04 04 00 01"},
      {1,
       {{"Ssiz_value", {1}}, {"Scod_ALB", {1, 0}}},
       "FF52 000C 10 00 0001 00 01 04 04 00 01 FF5C 0007 40 10 181820",
       ""},
      {3, {{"Srev", {0}}}, "FF52 000C 00 00 0001 01 01 04 04 00 00 FF5C 000B 42 4824 57D2 57D2 5761", ""},
      {1,
       {{"Srev", {0}}, {"SPcod_Wavelet", {1}}, {"Sqcd_S", {0.75}}},
       "FF52 000C 00 00 0001 00 01 04 04 00 02 FF5C 0005 41 0C00",
       ""},
      {2,
       {{"SPcod_Precincts", {4, 8}, 0, 0, 1}, {"Sqcd_G", {3}, 0, 0, 1}},
       reversible,
       "FF53 000B 01 01 01 04 04 00 01 2323 FF5D 0008 01 60 38 404048"},
      {300,
       {{"SPcod_ACModes", {9}, 0, 0, 256}, {"Srgn_Shift", {20}, 0, 0, 299}},
       "FF52 000C 00 00 0001 00 01 04 04 00 01 FF5C 0007 40 48 505058",
       "FF53 000A 0100 00 01 04 04 09 01 FF5E 0006 012B 00 14"},
      {1,
       {{"LPOC_O", {0, 0, 1, 2, 256, 1}}, {"LPOC_O", {0, 0, 1, 2, 256, 1}, 0, 0}, {"SRG_O", {1, 0.25}}},
       "FF52 000C 00 00 0001 00 01 04 04 00 01 FF5C 0007 40 40 484850 FF5F 0009 00 00 0001 02 00 01 FF63 0006 4000 "
       "FFFF",
       ""},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // One level keeps the strings short, at four subbands. The case's settings are appended, so
    // they can override these two.
    std::vector<Setting> settings{{"SPcod_DecompLevels", {1}}, {"Srev", {1}}};
    settings.insert(settings.end(), cases[i].settings.begin(), cases[i].settings.end());
    Tree tree(cases[i].components, settings);
    EXPECT_EQ(headerOf(tree, kMainHeader), fromHex(cases[i].main)) << i;
    EXPECT_EQ(headerOf(tree, 0), fromHex(cases[i].firstTile)) << i;
  }
}

TEST(J2kParams, ASegmentGoesToTheOneClusterThatTakesIt) {
  J2kParamTree tree;
  applySettings(tree, {{"Csiz", {3}}});
  // The strings hold a segment's content without marker and length.
  const auto read = [&](Marker marker, const char* fields, int tile = kMainHeader, int tilePart = 0) {
    return j2kParamReadSegment(tree, marker, fromHex(fields), tile, tilePart);
  };
  EXPECT_TRUE(read(kCoc, "02 00 03 04 04 00 01"));
  EXPECT_EQ(j2kParamGetInt(j2kParamClusterOf(tree, "COD", 5, 2), "SPcod_DecompLevels"), 3);
  EXPECT_EQ(j2kParamGetInt(j2kParamClusterOf(tree, "COD", 5, 1), "SPcod_DecompLevels"), std::nullopt);
  // Refused in turn: a second COC for the same component, an index of 3 where the components are 0
  // to 2, and a content cut short. Every call returns false, so the || chain runs them all.
  EXPECT_FALSE(read(kCoc, "02 00 03 04 04 00 01") || read(kCoc, "03 00 03 04 04 00 01") ||
               read(kCoc, "01 00 03 04 04 00"));

  // The first has half a step size too many, the second has no exponents, and the third stands in
  // a tile's second tile-part. The read that follows shows that a refused segment does not use up
  // the cluster.
  EXPECT_FALSE(read(kQcd, "42 0C00 01") || read(kQcd, "40") || read(kQcd, "41 0C00", 0, 1));
  EXPECT_TRUE(read(kQcd, "41 0C00"));
  EXPECT_EQ(j2kParamGetFloat(j2kParamClusterOf(tree, "QCD"), "Sqcd_S"), 0.75);

  const char* change = "00 00 0001 02 00 01";
  EXPECT_FALSE(read(kPoc, "00 00 0001 02 00 01 00") || read(kCrg, "000000000000000000000000", 0));
  // The main header takes one POC, but the one in the tile's second tile-part becomes a further
  // instance, number 1.
  EXPECT_TRUE(read(kPoc, change) && read(kPoc, change, 0) && read(kPoc, change, 0, 1));
  EXPECT_FALSE(read(kPoc, change));
  // The end component was read as 00, which stands for 256.
  EXPECT_EQ(j2kParamGetInt(*j2kParamFindInstance(tree, "POC", 0, kAllComponents, 1), "LPOC_O", 0, 4), 256);
}

TEST(J2kParams, ACopyDescribesTheView) {
  const Tree source(3, {{"SPcod_DecompLevels", {3}},
                        {"SPcod_XYBlock", {32, 64}},
                        {"SPcod_Precincts", {64, 64}},
                        {"SPcod_Precincts", {16, 32}, 1},
                        {"SPcod_DecompLevels", {2}, 0, 4, 2},
                        {"Sqcd_R", {1}},
                        {"Sqcd_R", {2}, 1},
                        {"Sqcd_R", {3}, 2},
                        {"Sqcd_R", {4}, 3},
                        {"SRG_O", {0.5, 0.25}},
                        {"LPOC_O", {0, 0, 1, 9, 3, 0}},
                        {"LPOC_O", {0, 0, 1, 9, 1, 0}, 1}});
  J2kParamTree copy;
  // The view leaves out the first component and two resolution levels, swaps the axes and mirrors
  // horizontally.
  j2kParamCopyAll(copy, source, {1, 2, {true, false, true}});
  // Mirroring sends columns 0 to 479 to 0 to -479, so the image runs from -479 up to, but not
  // including, 1. Two levels fewer give a subsampling of 4. Swapping the axes exchanges the two
  // mixed subbands, so record 1 of Sqcd_R is the former record 2. The second progression covered
  // just the dropped component; its layer end becomes 0, which leaves it empty but in place.
  const std::vector<std::pair<std::string_view, Setting>> expected{
      {"SIZ", {"XYsiz", {640, 1}}},
      {"SIZ", {"XYOsiz", {0, -479}}},
      {"SIZ", {"XYTsiz", {640, 512}}},
      {"SIZ", {"XYTOsiz", {0, -511}}},
      {"SIZ", {"Csiz", {2}}},
      {"SIZ", {"XYRsiz", {4, 4}, 1}},
      {"COD", {"SGcod_ColorTrans", {0}}},
      {"COD", {"Scod_ALB", {0, 1}}},
      {"COD", {"SPcod_DecompLevels", {1}}},
      {"COD", {"SPcod_DecompLevels", {0}, 0, 4, 1}},
      {"COD", {"SPcod_XYBlock", {64, 32}}},
      {"COD", {"SPcod_Precincts", {32, 16}}},
      {"QCD", {"Sqcd_R", {3}, 1}},
      {"QCD", {"Sqcd_R", {4}, 3}},
      {"POC", {"LPOC_O", {0, 0, 1, 9, 2}}},
      {"POC", {"LPOC_O", {0, 0, 0, 9, 1}, 1}},
  };
  for (const auto& [kind, value] : expected) {
    for (int field = 0; field < std::ssize(value.fields); ++field) {
      const J2kParamCluster& cluster = j2kParamClusterOf(copy, kind, value.tile, value.component);
      EXPECT_EQ(j2kParamGetInt(cluster, value.name, value.record, field), value.fields[field]) << value.name;
    }
  }
  EXPECT_EQ(j2kParamGetFloat(j2kParamClusterOf(copy, "CRG"), "SRG_O"), 0.25);

  // SIZ moves the mirrored image right by the least common multiple of the tile and the precincts, 512. Its fields from
  // Xsiz to YTOsiz:
  Bytes bytes(2000);
  J2kOutput output(bytes);
  ASSERT_EQ(j2kParamFinalize(copy), SUCCESS);
  j2kParamWriteSegments(copy, output, kMainHeader, 0);
  // Marker, length and capabilities take 6 bytes, and eight 4-byte fields follow. After the shift
  // by 512, the right edge is 1 + 512 = 0x201 and the left one -479 + 512 = 0x21.
  EXPECT_EQ(Bytes(&bytes[6], &bytes[38]),
            fromHex("00000201 00000280 00000021 00000000 00000200 00000280 00000001 00000000"));

  Tree other(3);
  applySettings(other, {{"Sqcd_G", {5}, 0, 7, 2}});
  // Copies tile 4 of the source to tile 7.
  j2kParamCopyTree(other, source, 4, 7);
  EXPECT_EQ(j2kParamGetInt(j2kParamClusterOf(other, "COD", 7, 2), "SPcod_DecompLevels"), 2);
  // Tests whether a value is present, not what it is. Component 1 gets a step of its own from the
  // copy, while component 2, whose QCD already held a setting, gets none.
  EXPECT_TRUE(j2kParamGetFloat(j2kParamClusterOf(other, "QCD", 7, 1), "Sqcd_S", 0, 0, kOwnValue));
  EXPECT_FALSE(j2kParamGetFloat(j2kParamClusterOf(other, "QCD", 7, 2), "Sqcd_S", 0, 0, kOwnValue));
}

}  // namespace
}  // namespace vexo::test
