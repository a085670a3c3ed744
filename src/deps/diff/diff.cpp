/*
 * Compares two trees by object key and finds references that a removal leaves dangling. Keys are
 * first hashed to indexes; those maps translate one tree's edge ends into the other's numbering,
 * so edges compare as pairs of integers. The dangling search works in two steps:
 * danglingIndexObjects lays out the objects for an index, and danglingReferences then searches a
 * HEAD script against that index and drops what HEAD resolves itself.
 */
#include "deps/diff/diff.h"

#include <algorithm>
#include <functional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace deps {
namespace {

// The map's keys are views into objects, so the vector must outlive the map and stay unmodified.
// On a duplicate key emplace keeps the first index.
std::unordered_map<std::string_view, std::size_t> byKey(const std::vector<DiffObject>& objects) {
  std::unordered_map<std::string_view, std::size_t> found;
  found.reserve(objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i) found.emplace(objects[i].key, i);
  return found;
}

constexpr std::size_t kAbsent = SIZE_MAX;

// Each object of from's index in to, by key, or kAbsent.
std::vector<std::size_t> indexesIn(const std::vector<DiffObject>& from,
                                   const std::unordered_map<std::string_view, std::size_t>& to) {
  std::vector<std::size_t> indexes;
  indexes.reserve(from.size());
  for (const DiffObject& object : from) {
    const auto found = to.find(object.key);
    indexes.push_back(found == to.end() ? kAbsent : found->second);
  }
  return indexes;
}

// The edges whose pair other lacks; otherIndex maps edges' object indexes to other's.
std::vector<std::size_t> edgesMissingFrom(const std::vector<DiffEdge>& edges,
                                          const std::vector<std::size_t>& otherIndex,
                                          const std::vector<DiffEdge>& other) {
  // Packs two indexes into one number, from in the high half: (1, 2) becomes 4294967298. This is
  // unique only while indexes stay below 2^32.
  const auto pair = [](std::size_t from, std::size_t to) { return (std::uint64_t(from) << 32) | to; };
  std::unordered_set<std::uint64_t> pairs;
  pairs.reserve(other.size());
  for (const DiffEdge& edge : other) pairs.insert(pair(edge.from, edge.to));
  std::vector<std::size_t> missing;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const std::size_t from = otherIndex[edges[i].from];
    const std::size_t to = otherIndex[edges[i].to];
    // The kAbsent tests must come before pair, since SIZE_MAX does not fit in half of the packed
    // number. An edge with an end that other lacks is missing without a lookup.
    if (from == kAbsent || to == kAbsent || !pairs.contains(pair(from, to))) missing.push_back(i);
  }
  return missing;
}

}  // namespace

TreeChanges compareTrees(const DiffTree& base, const DiffTree& head) {
  TreeChanges changes;
  const auto baseKeys = byKey(base.objects);
  for (std::size_t i = 0; i < head.objects.size(); ++i) {
    const auto found = baseKeys.find(head.objects[i].key);
    if (found == baseKeys.end()) {
      changes.added.push_back(i);
    } else if (base.objects[found->second].textHash != head.objects[i].textHash) {
      changes.changed.push_back({found->second, i});
    }
  }
  changes.removed = removedObjects(base.objects, head.objects);
  changes.edgesAdded = edgesMissingFrom(head.edges, indexesIn(head.objects, baseKeys), base.edges);
  changes.edgesRemoved =
      edgesMissingFrom(base.edges, indexesIn(base.objects, byKey(head.objects)), head.edges);
  // Cycles compare as whole key lists, which works because each list is ascending. A cycle that
  // gains or loses a member therefore counts as new.
  const std::set<std::vector<std::string>> baseCycles(base.cycles.begin(), base.cycles.end());
  for (std::size_t i = 0; i < head.cycles.size(); ++i) {
    if (!baseCycles.contains(head.cycles[i])) changes.newCycles.push_back(i);
  }
  return changes;
}

std::vector<std::size_t> removedObjects(const std::vector<DiffObject>& base,
                                        const std::vector<DiffObject>& head) {
  const auto headKeys = byKey(head);
  std::vector<std::size_t> removed;
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (!headKeys.contains(base[i].key)) removed.push_back(i);
  }
  return removed;
}

// std::hash promises equal results only within one run of the program, so these values must not be
// stored and compared later.
std::uint64_t normalisedTextHash(std::string_view text) {
  const auto hash = [](std::string_view bytes) {
    return static_cast<std::uint64_t>(std::hash<std::string_view>{}(bytes)) ^
           (bytes.size() * 0x9E3779B97F4A7C15ULL);
  };
  if (text.find('\r') == std::string_view::npos) return hash(text);
  std::string normalised;
  normalised.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\r') {
      normalised.push_back(text[at]);
      continue;
    }
    normalised.push_back('\n');
    // Skips the LF of a CR LF pair, which has already been written as one LF. In "a\r\r\nb" the
    // first CR stands alone and the second takes the LF with it, giving "a\n\nb".
    if (at + 1 < text.size() && text[at + 1] == '\n') ++at;
  }
  return hash(normalised);
}

// With 2 removed objects, HEAD's object 0 becomes object 2, and a resolved index below 2 means a
// removed object.
std::vector<IndexedObject> danglingIndexObjects(std::span<const IndexedObject> removed,
                                                std::span<const IndexedObject> head) {
  std::vector<IndexedObject> objects(removed.begin(), removed.end());
  objects.reserve(removed.size() + head.size());
  for (const IndexedObject& object : head)
    objects.push_back({object.key, object.database, object.objectType, {}});
  return objects;
}

std::vector<Reference> danglingReferences(const ObjectIndex& index, std::size_t from, std::string_view text,
                                          std::span<const Reference> headReferences, ContextSet contexts) {
  std::vector<Reference> dangling;
  for (Reference& reference : findReferences(index, from, text).references) {
    if (!reference.to.empty() && contexts.contains(reference.context))
      dangling.push_back(std::move(reference));
  }
  if (dangling.empty()) return dangling;
  // Places are matched by line and column alone, so both searches must have run over the same text
  // for the positions to agree.
  std::set<std::pair<std::uint32_t, std::uint32_t>> resolved;
  for (const Reference& reference : headReferences) {
    if (!reference.to.empty()) resolved.emplace(reference.line, reference.column);
  }
  std::erase_if(dangling, [&](const Reference& reference) {
    return resolved.contains({reference.line, reference.column});
  });
  return dangling;
}

}  // namespace deps
