// sqlxdeps' dependency graph and the questions asked of it. Nodes are the catalogued objects, in
// catalogue (list) order; an edge says that one object's script refers to another, with the number of
// references in each context. The graph is held as compressed sparse rows in both directions, so every
// question below is a loop over arrays. Nothing here reads files or raises a user-facing failure; an edge
// or mention list that does not fit the nodes is a caller's bug and raises std::logic_error.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "deps/references/reference.h"

namespace deps {

using NodeIndex = std::uint32_t;
using EdgeIndex = std::uint32_t;

// A set of contexts, one bit per Context.
using ContextMask = std::uint8_t;
constexpr ContextMask contextBit(Context context) {
  return ContextMask(1u << unsigned(context));
}
inline constexpr ContextMask kDefaultContexts = contextBit(Context::code) | contextBit(Context::dynamic);
inline constexpr ContextMask kAllContexts = 0xF;

// Numbers of references by context.
struct ContextCounts {
  std::array<std::uint32_t, 4> byContext{};
  std::uint32_t& operator[](Context context) { return byContext[unsigned(context)]; }
  std::uint32_t operator[](Context context) const { return byContext[unsigned(context)]; }
  // Whether any context of mask has a reference.
  bool any(ContextMask mask) const;
};

// One catalogued object; its index in Graph::nodes is its list position.
struct GraphNode {
  std::string key;  // database~type~name
  std::string database;
  std::string objectType;
  std::string objectName;
};

// The references from one object's script to another object.
struct GraphEdge {
  NodeIndex from = 0;
  NodeIndex to = 0;
  ContextCounts counts;
};

// The graph as sorted arrays with offsets.
struct Graph {
  std::vector<GraphNode> nodes;
  std::vector<GraphEdge> edges;     // sorted by (from, to), one per pair, no self-edges
  std::vector<EdgeIndex> outStart;  // node n's edges are edges[outStart[n] .. outStart[n + 1])
  std::vector<EdgeIndex> inEdges;   // edge indexes sorted by (to, from)
  std::vector<EdgeIndex> inStart;   // edges into node n are inEdges[inStart[n] .. inStart[n + 1])
  std::vector<NodeIndex> byKey;     // the nodes sorted by key, byte by byte (list order among equal keys)
  std::vector<NodeIndex> keyRank;   // each node's position in byKey
};

// Builds the graph: edges of one pair are merged (counts added), self-edges dropped.
Graph buildGraph(std::vector<GraphNode> nodes, std::vector<GraphEdge> edges);

inline constexpr std::uint32_t kNoDepthLimit = UINT32_MAX;
inline constexpr std::uint32_t kNotReached = UINT32_MAX;

// One object reached from the starts: distance 1 refers directly (impact) or is referred to directly
// (needs); via is the next object on one shortest path toward a start (a start itself at distance 1).
struct ImpactEntry {
  NodeIndex node = 0;
  std::uint32_t distance = 0;
  NodeIndex via = 0;
};

// The objects reached, ordered by distance then key; entryOf maps a node to its entry or kNotReached.
struct ImpactResult {
  std::vector<ImpactEntry> entries;
  std::vector<std::uint32_t> entryOf;
};

// Everything that depends on the starts, transitively, over edges in contexts, up to maxDepth.
ImpactResult impact(const Graph& graph, std::span<const NodeIndex> starts, ContextMask contexts,
                    std::uint32_t maxDepth = kNoDepthLimit);

// Everything the starts use, transitively, over edges in contexts, up to maxDepth.
ImpactResult needs(const Graph& graph, std::span<const NodeIndex> starts, ContextMask contexts,
                   std::uint32_t maxDepth = kNoDepthLimit);

// The path of an entry: its node first, then each via, ending at a start. Shortest; at each step the
// smallest key among the candidates one step closer.
std::vector<NodeIndex> pathOf(const ImpactResult& result, const ImpactEntry& entry);

// A group of objects that refer to each other in a ring, nodes by key, edges by (from key, to key).
struct Cycle {
  std::vector<NodeIndex> nodes;
  std::vector<EdgeIndex> edges;
};

// Every strongly connected group of two or more objects with all edges inside it; largest first, then by
// smallest key.
std::vector<Cycle> cycles(const Graph& graph, ContextMask contexts);

// A deployment order. Each remaining cycle's edges are those that the order could not honour.
struct OrderResult {
  std::vector<NodeIndex> order;        // every node once
  std::vector<Cycle> remainingCycles;  // as cycles() orders them
  std::vector<EdgeIndex> gaveWay;      // edges out of procedures whose target comes later
};

// Every node after everything it refers to in contexts; ties by type rank (other types by type name, in
// any case), then key. Edges out of stored procedures give way inside cycles; cycles that remain without
// them are reported, and the order goes on.
OrderResult deploymentOrder(const Graph& graph, ContextMask contexts);

// The rank of a script's type word in deployment ties, in any letter case: Schema 0; UserDefinedDataType,
// UserDefinedTableType, UserDefinedType, Type 1; Table 2; View 3; UserDefinedFunction, Function 4;
// StoredProcedure, Procedure 5 (the types whose edges give way); Trigger, DatabaseTrigger 6; any other 7.
int typeRank(std::string_view objectType);

// An edge whose target comes later in list order than its source.
struct OrderFinding {
  EdgeIndex edge = 0;
  NodeIndex fromPosition = 0;
  NodeIndex toPosition = 0;
};

// One finding per edge in contexts whose target is listed after its source, by source then target.
std::vector<OrderFinding> checkOrder(const Graph& graph, ContextMask contexts);

// How an object that no script refers to in code is still mentioned.
enum class UnusedTier : std::uint8_t { unreferenced, commentOnly, stringOnly, dynamicOnly };

// "unreferenced", "comment-only", "string-only" or "dynamic-only".
std::string_view tierName(UnusedTier tier);

struct UnusedEntry {
  NodeIndex node = 0;
  UnusedTier tier = UnusedTier::unreferenced;
};

// The mentions of each node by other objects' scripts, summed from the graph's edges.
std::vector<ContextCounts> mentionsFromEdges(const Graph& graph);

// The objects without a code mention by other scripts (mentions, one per node), roots left out; each in
// the tier of its strongest other context (dynamic, string, comment); by tier, then key.
std::vector<UnusedEntry> unused(const Graph& graph, std::span<const ContextCounts> mentions,
                                std::span<const NodeIndex> roots);

// What a name given on the command line names.
struct NameLookup {
  std::vector<NodeIndex> matches;  // by key
  std::vector<NodeIndex> closest;  // when there is no match: the nearest names, nearest first
};

// A key, a name (Orders, Sales.Orders, dbo.Orders) or database.name, compared under simple case
// folding; when nothing matches, up to closestCount objects whose names are nearest by edit distance.
NameLookup lookupName(const Graph& graph, std::string_view name, std::size_t closestCount = 3);

}  // namespace deps
