/*
 * Keeps every parameter as raw 32-bit values in clusters held by one ordered map, and answers
 * reads by searching a cluster and then those it inherits from. Setters all pass through store,
 * which grows the record table and reports real changes through markModified, so the root's mark
 * speaks for the whole tree. Key order does much of the work: header ranges, the last instance and
 * the component count are all found by bounds in the map. Csiz should be stored before headers are
 * linked, because it decides how many component clusters they get.
 */
#include "j2k/params/database.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <utility>

namespace vexo::j2k {
namespace {

using Key = J2kParamTree::Key;

// The result points into the container itself. For attributes, which live in a vector, it lasts
// only until one is added to or erased from that cluster.
template <class Items, class Matches>
auto* findIn(Items& items, Matches matches) {
  const auto found = std::find_if(items.begin(), items.end(), matches);
  return found == items.end() ? nullptr : &*found;
}

const ParamKind* kindNamed(std::string_view name) {
  const auto kinds = paramKinds();
  return findIn(kinds, [&](const ParamKind& kind) { return kind.name == name; });
}

template <class Cluster>
auto* attributeOf(Cluster& cluster, std::string_view name) {
  return findIn(cluster.attributes, [&](const J2kParamAttribute& held) { return held.definition->name == name; });
}

J2kParamCluster* clusterAt(J2kParamTree& tree, const Key& key) {
  const auto found = tree.clusters.find(key);
  return found == tree.clusters.end() ? nullptr : &found->second;
}

// An existing cluster is returned with its values intact, so linking the same key twice does no
// harm. Map nodes do not move, which lets callers hold the reference while others are added.
J2kParamCluster& link(J2kParamTree& tree, const ParamKind& kind, int tile, int component, int instance = 0) {
  const J2kParamCluster empty{&tree, &kind, tile, component, instance};
  return tree.clusters.try_emplace({&kind, tile, component, instance}, empty).first->second;
}

// Since kAllComponents is -1, the range begins with the header's default cluster and goes on
// through its components, each with its instances in order.
auto headerRange(J2kParamTree& tree, const ParamKind& kind, int tile) {
  return std::pair(tree.clusters.lower_bound({&kind, tile, kAllComponents, 0}),
                   tree.clusters.upper_bound({&kind, tile, INT_MAX, INT_MAX}));
}

// Marks the cluster, the root and the clusters that head it. For tile 2, component 1, instance 3
// these are (2, 1, 0), (2, -1, 0) and (-1, -1, 0); a head that is not linked is passed over. The
// main header's cluster for component 1 is not among them, just as j2kParamReset does not reach
// from there into tiles.
void markModified(J2kParamCluster& cluster) {
  cluster.modified = cluster.tree->root().modified = true;
  for (const Key& key :
       {Key{cluster.kind, cluster.tile, cluster.component, 0}, Key{cluster.kind, cluster.tile, kAllComponents, 0},
        Key{cluster.kind, kMainHeader, kAllComponents, 0}}) {
    if (J2kParamCluster* head = clusterAt(*cluster.tree, key)) head->modified = true;
  }
}

// Nothing when the cluster leaves the attribute to those that it inherits from.
const J2kParamAttribute* visibleAttribute(const J2kParamCluster* cluster, std::string_view name, Lookup lookup) {
  const J2kParamAttribute* attribute = cluster ? attributeOf(*cluster, name) : nullptr;
  // A derived attribute that the lookup excludes counts as absent, so the search goes on to the
  // inherited ones.
  return attribute && (lookup.includeDerived || !attribute->derived) ? attribute : nullptr;
}

// Values lie record by record: with two fields, field 1 of record 3 is values[7]. A slot that was
// skipped when the table grew is empty and gives nothing.
J2kParamValue valueOf(const J2kParamAttribute* attribute, int record, int field, Lookup lookup) {
  if (!attribute) return std::nullopt;
  const auto fields = static_cast<int>(attribute->definition->pattern.size());
  const auto records = static_cast<int>(attribute->values.size()) / fields;
  // With 2 records a request for record 5 reads record 1. With none, record becomes -1 and the
  // range check below rejects it.
  if (lookup.extrapolate && (attribute->definition->flags & kLastRecordRepeats)) record = std::min(record, records - 1);
  if (record < 0 || record >= records || field < 0 || field >= fields) return std::nullopt;
  return attribute->values[record * fields + field];
}

template <class Value>
std::optional<Value> lookUp(const J2kParamCluster& cluster, std::string_view name, int record, int field,
                            Lookup lookup) {
  const auto inHeader = [&](int tile, int component) {
    return visibleAttribute(clusterAt(*cluster.tree, {cluster.kind, tile, component, 0}), name, lookup);
  };
  const J2kParamAttribute* attribute = visibleAttribute(&cluster, name, lookup);
  // Later instances never inherit. Their records continue the first instance's, and falling back
  // to a header would make the list appear to go on.
  if (!attribute && lookup.inherit && cluster.instance == 0) {
    attribute = inHeader(cluster.tile, kAllComponents);
    if (!valueOf(attribute, record, field, lookup)) attribute = inHeader(kMainHeader, cluster.component);
    if (!attribute) attribute = inHeader(kMainHeader, kAllComponents);
  }
  const J2kParamValue bits = valueOf(attribute, record, field, lookup);
  // Only the bits are reinterpreted, with no conversion, so the caller must ask for the type that
  // the attribute's pattern gives.
  return bits ? std::optional(std::bit_cast<Value>(*bits)) : std::nullopt;
}

void store(J2kParamCluster& cluster, std::string_view name, int record, int field, uint32_t bits) {
  const AttributeDefinition* definition =
      findIn(cluster.kind->attributes, [&](const AttributeDefinition& known) { return known.name == name; });
  // A negative record is dropped silently too, before any attribute is created.
  if (!definition || record < 0 || field < 0 || field >= std::ssize(definition->pattern)) return;
  J2kParamAttribute* attribute = attributeOf(cluster, name);
  if (!attribute) attribute = &cluster.attributes.emplace_back(J2kParamAttribute{definition});

  const size_t fields = definition->pattern.size();
  // Growth leaves the new slots empty: storing field 0 of record 2 in a new attribute with two
  // fields makes 6 slots, of which only the fifth is set. The table never shrinks here.
  attribute->values.resize(std::max(attribute->values.size(), (record + 1) * fields));
  // An empty slot differs from any bits, so a first store counts as a change even when it stores
  // 0. Storing an equal value marks nothing as modified, yet still ends the untouched state below.
  if (std::exchange(attribute->values[record * fields + field], bits) != bits) markModified(cluster);
  cluster.untouched = false;
}

}  // namespace

// The first kind with the lowest tile and component gives the lowest key in use, which is why
// root() can take the map's first element.
J2kParamTree::J2kParamTree() { link(*this, paramKinds().front(), kMainHeader, kAllComponents); }

J2kParamCluster& j2kParamLinkCluster(J2kParamTree& tree, std::string_view kind, int tile, int component) {
  const ParamKind& known = *kindNamed(kind);
  // The bound lies just past the last possible instance, so the cluster before it is the latest
  // instance if there is one, and otherwise belongs to another key. The root precedes every other
  // key, so there is always a cluster to step back to. With instances 0 and 1 present, the new one
  // is 2.
  const J2kParamCluster& before = std::prev(tree.clusters.upper_bound({&known, tile, component, INT_MAX}))->second;
  const bool hasInstance = before.kind == &known && before.tile == tile && before.component == component;
  return link(tree, known, tile, component, hasInstance ? before.instance + 1 : 0);
}

void j2kParamLinkHeader(J2kParamTree& tree, int tile) {
  // Without a Csiz, the component records stored so far decide. A count of 3 links four clusters
  // for a kind that is per component: the default at -1, then 0, 1 and 2.
  const int components =
      j2kParamGetInt(tree.root(), "Csiz").value_or(j2kParamCountRecords(tree.root(), "XYRsiz", kOwnRecord));
  for (const ParamKind& kind : paramKinds()) {
    if (tile != kMainHeader && !kind.perTile) continue;
    for (int c = kAllComponents; c < (kind.perComponent ? components : 0); ++c) link(tree, kind, tile, c);
  }
}

J2kParamCluster& j2kParamClusterOf(J2kParamTree& tree, std::string_view kind, int tile, int component) {
  if (!j2kParamFindInstance(tree, kind, tile, component)) j2kParamLinkHeader(tree, tile);
  // Fetches what the header has just gained, and adds the cluster itself when the header left it
  // out, as for a component beyond the count.
  return link(tree, *kindNamed(kind), tile, component);
}

// Each call adds an instance, even if the last one is still empty. The kind of the given cluster
// plays no part; only its tile and component do.
J2kParamCluster* j2kParamNewPocInstance(const J2kParamCluster& cluster) {
  if (cluster.tile == kMainHeader) return nullptr;
  return &j2kParamLinkCluster(*cluster.tree, "POC", cluster.tile, cluster.component);
}

// Does not step to an instance that already exists: it links a new one after the last.
J2kParamCluster* j2kParamNextPocInstance(const J2kParamCluster& cluster) {
  return cluster.kind->name == "POC" ? j2kParamNewPocInstance(cluster) : nullptr;
}

void j2kParamDestroy(J2kParamTree& tree, int tile) {
  // The first kind is left out so that root() stays valid, even when the main header is destroyed.
  // Pointers to the removed clusters dangle afterwards.
  for (const ParamKind& kind : paramKinds().subspan(1)) {
    const auto [first, last] = headerRange(tree, kind, tile);
    tree.clusters.erase(first, last);
  }
}

J2kParamCluster* j2kParamFindInstance(J2kParamTree& tree, std::string_view kind, int tile, int component,
                                      int instance) {
  const ParamKind* known = kindNamed(kind);
  return known ? clusterAt(tree, {known, tile, component, instance}) : nullptr;
}

J2kParamCluster* j2kParamFindCluster(J2kParamTree& tree, std::string_view kind) {
  return j2kParamFindInstance(tree, kind, kMainHeader, kAllComponents);
}

J2kParamCluster* j2kParamClusterAt(J2kParamTree& tree, int nthKind) {
  for (const ParamKind& kind : paramKinds()) {
    J2kParamCluster* cluster = j2kParamFindCluster(tree, kind.name);
    // Only linked kinds use up the count: if the second kind is not linked but the third is, an
    // nthKind of 1 gives the third.
    if (cluster && nthKind-- == 0) return cluster;
  }
  return nullptr;
}

std::vector<J2kParamCluster*> j2kParamHeaderClusters(J2kParamTree& tree, const ParamKind& kind, int tile) {
  std::vector<J2kParamCluster*> clusters;
  for (auto [at, last] = headerRange(tree, kind, tile); at != last; ++at) clusters.push_back(&at->second);
  return clusters;
}

int j2kParamComponentCount(const J2kParamCluster& cluster) {
  // The last cluster of the range has the highest component, so components 0 to 2 give 3, and a
  // lone default cluster gives -1 + 1 = 0. The given cluster must still be in the tree, or the
  // range could be empty.
  return std::prev(headerRange(*cluster.tree, *cluster.kind, cluster.tile).second)->second.component + 1;
}

bool j2kParamTreeModified(const J2kParamTree& tree) { return tree.root().modified; }

void j2kParamClearMarks(J2kParamTree& tree) {
  // The untouched state survives, so a later copy still leaves clusters with stored values alone.
  for (auto& [key, cluster] : tree.clusters) cluster.modified = cluster.emitted = false;
}

std::optional<int32_t> j2kParamGetInt(const J2kParamCluster& cluster, std::string_view name, int record, int field,
                                      Lookup lookup) {
  return lookUp<int32_t>(cluster, name, record, field, lookup);
}

std::optional<bool> j2kParamGetFlag(const J2kParamCluster& cluster, std::string_view name, int record, int field,
                                    Lookup lookup) {
  const auto value = j2kParamGetInt(cluster, name, record, field, lookup);
  return value ? std::optional(*value != 0) : std::nullopt;
}

std::optional<float> j2kParamGetFloat(const J2kParamCluster& cluster, std::string_view name, int record, int field,
                                      Lookup lookup) {
  return lookUp<float>(cluster, name, record, field, lookup);
}

std::optional<Pair> j2kParamGetPair(const J2kParamCluster& cluster, std::string_view name, int record, Lookup lookup) {
  // Field 0 is vertical and field 1 horizontal, and a pair with one half missing counts as
  // missing.
  const auto vertical = j2kParamGetInt(cluster, name, record, 0, lookup);
  const auto horizontal = j2kParamGetInt(cluster, name, record, 1, lookup);
  return vertical && horizontal ? std::optional(Pair{*vertical, *horizontal}) : std::nullopt;
}

void j2kParamSetInt(J2kParamCluster& cluster, std::string_view name, int record, int field, int32_t value) {
  store(cluster, name, record, field, static_cast<uint32_t>(value));
}

void j2kParamSetFlag(J2kParamCluster& cluster, std::string_view name, int record, int field, bool value) {
  store(cluster, name, record, field, value ? 1 : 0);
}

void j2kParamSetFloat(J2kParamCluster& cluster, std::string_view name, int record, int field, float value) {
  store(cluster, name, record, field, std::bit_cast<uint32_t>(value));
}

void j2kParamSetPair(J2kParamCluster& cluster, std::string_view name, int record, Pair value) {
  j2kParamSetInt(cluster, name, record, 0, static_cast<int32_t>(value.v));
  j2kParamSetInt(cluster, name, record, 1, static_cast<int32_t>(value.h));
}

int j2kParamCountRecords(const J2kParamCluster& cluster, std::string_view name, Lookup lookup) {
  // Were the last record to repeat, the loop below would never end. It stops at the first gap, so
  // records 0, 1 and 3 count as 2.
  lookup.extrapolate = false;
  int records = 0;
  while (j2kParamGetInt(cluster, name, records, 0, lookup)) ++records;
  return records;
}

bool j2kParamEqualsInt(const J2kParamCluster& cluster, std::string_view name, int record, int field, int32_t value) {
  // A missing value equals nothing, not even 0 or false, and the same holds for the two
  // comparisons below.
  return j2kParamGetInt(cluster, name, record, field) == value;
}

bool j2kParamEqualsFlag(const J2kParamCluster& cluster, std::string_view name, int record, int field, bool value) {
  return j2kParamGetFlag(cluster, name, record, field) == value;
}

bool j2kParamEqualsFloat(const J2kParamCluster& cluster, std::string_view name, int record, int field, float value) {
  return j2kParamGetFloat(cluster, name, record, field) == value;
}

void j2kParamMarkDerived(J2kParamCluster& cluster, std::string_view name) {
  // Must follow the store that creates the attribute. Later stores do not lift the mark; it goes
  // when a reset erases the attribute.
  if (J2kParamAttribute* attribute = attributeOf(cluster, name)) attribute->derived = true;
}

void j2kParamMarkKeep(J2kParamCluster& cluster, std::string_view name) {
  if (J2kParamAttribute* attribute = attributeOf(cluster, name)) attribute->keep = true;
}

// The reach depends on the cluster's place. The main header's default clears the whole tree, a
// tile's default clears that tile, a component's first instance clears its own instances in the
// same header, and a later instance clears only itself.
void j2kParamReset(J2kParamCluster& cluster, std::string_view name) {
  const bool headsInstances = cluster.instance == 0;
  const bool headsComponents = headsInstances && cluster.component == kAllComponents;
  const bool headsTiles = headsComponents && cluster.tile == kMainHeader;
  for (auto& [key, other] : cluster.tree->clusters) {
    const bool headed = other.kind == cluster.kind && (headsTiles || other.tile == cluster.tile) &&
                        (headsComponents || other.component == cluster.component) &&
                        (headsInstances || other.instance == cluster.instance);
    const J2kParamAttribute* attribute = headed ? attributeOf(other, name) : nullptr;
    // The keep mark is looked up in each cluster by itself, so a kept attribute in the head does
    // not protect those below it.
    if (attribute && !attribute->keep) {
      // Erasing removes the whole attribute rather than its values, because an attribute that
      // remained would go on hiding the inherited ones.
      other.attributes.erase(other.attributes.begin() + (attribute - other.attributes.data()));
      markModified(other);
    }
  }
}

}  // namespace vexo::j2k
