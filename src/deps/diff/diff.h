// What a change does to a tree's graph: two trees (BASE and HEAD) as plain data, compared by key. No
// files, threads or output here; the command gathers the trees and writes the answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "deps/references/references.h"

namespace deps {

// One catalogued object as the comparison sees it.
struct DiffObject {
  std::string key;
  std::string file;
  std::uint64_t textHash = 0;  // normalisedTextHash of the script's decoded text
};

// An edge in the selected contexts, by the indexes of its ends in the tree's objects.
struct DiffEdge {
  std::size_t from = 0;
  std::size_t to = 0;
};

struct DiffTree {
  std::vector<DiffObject> objects;               // in list order, one per key
  std::vector<DiffEdge> edges;                   // no self-edges, one per pair
  std::vector<std::vector<std::string>> cycles;  // each cycle's member keys, ascending
};

struct ObjectPair {
  std::size_t base = 0;
  std::size_t head = 0;
};

// Indexes into the two trees' vectors.
struct TreeChanges {
  std::vector<std::size_t> added;         // HEAD objects whose key BASE lacks, in HEAD's order
  std::vector<std::size_t> removed;       // BASE objects whose key HEAD lacks, in BASE's order
  std::vector<ObjectPair> changed;        // the same key with other text, in HEAD's order
  std::vector<std::size_t> edgesAdded;    // HEAD edges whose pair BASE lacks, in HEAD's order
  std::vector<std::size_t> edgesRemoved;  // BASE edges whose pair HEAD lacks, in BASE's order
  std::vector<std::size_t> newCycles;     // HEAD cycles whose members form no cycle of BASE
};

TreeChanges compareTrees(const DiffTree& base, const DiffTree& head);

// The BASE objects whose key HEAD lacks, in BASE's order (TreeChanges::removed, before any text is read).
std::vector<std::size_t> removedObjects(const std::vector<DiffObject>& base,
                                        const std::vector<DiffObject>& head);

// A hash of text with each CR LF and each lone CR read as LF, so that checkouts with either line end
// hash alike; the text is copied only when it holds a CR.
std::uint64_t normalisedTextHash(std::string_view text);

// What an index of removed objects is built from: the removed objects, then every HEAD object with its
// name left empty. A HEAD script searched as object removed.size() + i keeps its database for
// resolution, and its chains can name removed objects only.
std::vector<IndexedObject> danglingIndexObjects(std::span<const IndexedObject> removed,
                                                std::span<const IndexedObject> head);

// The references in contexts of one HEAD script (text, searched as object from of index) to removed
// objects, in text order; those at a place where HEAD's own search (headReferences) resolved the chain
// to a HEAD object are left out, since they name that object.
std::vector<Reference> danglingReferences(const ObjectIndex& index, std::size_t from, std::string_view text,
                                          std::span<const Reference> headReferences, ContextSet contexts);

}  // namespace deps
