// Building the graph's arrays, and the questions that are single passes over the edges: list order
// findings, unused objects and the type ranks of deployment.
#include "deps/graph/graph.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <tuple>

namespace deps {

bool ContextCounts::any(ContextMask mask) const {
  for (unsigned context = 0; context < byContext.size(); ++context) {
    if ((mask & (1u << context)) != 0 && byContext[context] != 0) return true;
  }
  return false;
}

namespace {

// Counting offsets: start[n] is the first position of key n when positions are grouped by key.
template <typename KeyOf>
std::vector<EdgeIndex> offsets(std::size_t nodeCount, std::size_t itemCount, KeyOf keyOf) {
  std::vector<EdgeIndex> start(nodeCount + 1, 0);
  for (std::size_t item = 0; item < itemCount; ++item) ++start[keyOf(item) + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());
  return start;
}

// Two stable counting passes, by target and then by source, sort the edges by (from, to) in linear time.
std::vector<GraphEdge> sortedEdges(std::size_t nodeCount, const std::vector<GraphEdge>& edges) {
  std::vector<GraphEdge> byTarget(edges.size()), sorted(edges.size());
  std::vector<EdgeIndex> next = offsets(nodeCount, edges.size(), [&](std::size_t e) { return edges[e].to; });
  for (const GraphEdge& edge : edges) byTarget[next[edge.to]++] = edge;
  next = offsets(nodeCount, edges.size(), [&](std::size_t e) { return byTarget[e].from; });
  for (const GraphEdge& edge : byTarget) sorted[next[edge.from]++] = edge;
  return sorted;
}

// Sorts the edges by (from, to). An analysis hands them over by source already, a script's edges after
// the one before's: sorting each source's short run then does it in place and in cache, where the
// counting passes scatter every edge twice over the whole array.
void sortEdges(std::size_t nodeCount, std::vector<GraphEdge>& edges) {
  const auto bySource = [](const GraphEdge& a, const GraphEdge& b) { return a.from < b.from; };
  if (!std::is_sorted(edges.begin(), edges.end(), bySource)) {
    edges = sortedEdges(nodeCount, edges);
    return;
  }
  for (auto run = edges.begin(); run != edges.end();) {
    const NodeIndex from = run->from;
    const auto end = std::find_if(run, edges.end(), [&](const GraphEdge& edge) { return edge.from != from; });
    const auto byTarget = [](const GraphEdge& a, const GraphEdge& b) { return a.to < b.to; };
    if (!std::is_sorted(run, end, byTarget)) std::sort(run, end, byTarget);
    run = end;
  }
}

std::vector<GraphEdge> mergedEdges(std::size_t nodeCount, std::vector<GraphEdge> edges) {
  for (const GraphEdge& edge : edges) {
    if (edge.from >= nodeCount || edge.to >= nodeCount) throw std::logic_error("edge names no node");
  }
  std::erase_if(edges, [](const GraphEdge& edge) { return edge.from == edge.to; });
  sortEdges(nodeCount, edges);
  // Merged in place: a second array of every edge would cost as much in fresh pages as the merge itself.
  std::size_t kept = 0;
  for (const GraphEdge& edge : edges) {
    if (kept > 0 && edges[kept - 1].from == edge.from && edges[kept - 1].to == edge.to) {
      for (std::size_t c = 0; c < edge.counts.byContext.size(); ++c) {
        edges[kept - 1].counts.byContext[c] += edge.counts.byContext[c];
      }
    } else {
      edges[kept++] = edge;
    }
  }
  edges.resize(kept);
  return edges;
}

std::string asciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

Graph buildGraph(std::vector<GraphNode> nodes, std::vector<GraphEdge> edges) {
  if (nodes.size() >= UINT32_MAX || edges.size() >= UINT32_MAX) throw std::logic_error("graph too large");
  Graph graph;
  graph.nodes = std::move(nodes);
  const std::size_t n = graph.nodes.size();
  graph.edges = mergedEdges(n, std::move(edges));
  const std::size_t m = graph.edges.size();
  graph.outStart = offsets(n, m, [&](std::size_t e) { return graph.edges[e].from; });
  graph.inStart = offsets(n, m, [&](std::size_t e) { return graph.edges[e].to; });
  // Edges are sorted by source, so placing them by target in that order leaves each target's run sorted.
  graph.inEdges.resize(m);
  std::vector<EdgeIndex> next(graph.inStart.begin(), graph.inStart.end() - 1);
  for (EdgeIndex e = 0; e < m; ++e) graph.inEdges[next[graph.edges[e].to]++] = e;

  graph.byKey.resize(n);
  std::iota(graph.byKey.begin(), graph.byKey.end(), NodeIndex{0});
  std::sort(graph.byKey.begin(), graph.byKey.end(), [&](NodeIndex a, NodeIndex b) {
    return std::tie(graph.nodes[a].key, a) < std::tie(graph.nodes[b].key, b);
  });
  graph.keyRank.resize(n);
  for (NodeIndex rank = 0; rank < n; ++rank) graph.keyRank[graph.byKey[rank]] = rank;
  return graph;
}

int typeRank(std::string_view objectType) {
  // The type words of script file names, as catalogues of this kind spell them.
  static const std::pair<std::string_view, int> kRanks[] = {
      {"schema", 0},
      {"userdefineddatatype", 1},
      {"userdefinedtabletype", 1},
      {"userdefinedtype", 1},
      {"type", 1},
      {"table", 2},
      {"view", 3},
      {"userdefinedfunction", 4},
      {"function", 4},
      {"storedprocedure", 5},
      {"procedure", 5},
      {"trigger", 6},
      {"databasetrigger", 6},
  };
  const std::string lower = asciiLower(objectType);
  for (const auto& [type, rank] : kRanks) {
    if (lower == type) return rank;
  }
  return 7;
}

std::vector<OrderFinding> checkOrder(const Graph& graph, ContextMask contexts) {
  std::vector<OrderFinding> findings;
  for (EdgeIndex e = 0; e < graph.edges.size(); ++e) {
    const GraphEdge& edge = graph.edges[e];
    if (edge.to > edge.from && edge.counts.any(contexts)) findings.push_back({e, edge.from, edge.to});
  }
  return findings;
}

std::string_view tierName(UnusedTier tier) {
  switch (tier) {
    case UnusedTier::unreferenced:
      return "unreferenced";
    case UnusedTier::commentOnly:
      return "comment-only";
    case UnusedTier::stringOnly:
      return "string-only";
    case UnusedTier::dynamicOnly:
      return "dynamic-only";
  }
  return "unreferenced";
}

std::vector<ContextCounts> mentionsFromEdges(const Graph& graph) {
  std::vector<ContextCounts> mentions(graph.nodes.size());
  for (const GraphEdge& edge : graph.edges) {
    for (std::size_t c = 0; c < edge.counts.byContext.size(); ++c) {
      mentions[edge.to].byContext[c] += edge.counts.byContext[c];
    }
  }
  return mentions;
}

std::vector<UnusedEntry> unused(const Graph& graph, std::span<const ContextCounts> mentions,
                                std::span<const NodeIndex> roots) {
  const std::size_t n = graph.nodes.size();
  if (mentions.size() != n) throw std::logic_error("one mention count per node");
  std::vector<char> isRoot(n, 0);
  for (NodeIndex root : roots) {
    if (root >= n) throw std::logic_error("root names no node");
    isRoot[root] = 1;
  }
  // Walking the nodes in key order and dealing them into their tier sorts them by tier, then key.
  std::array<std::vector<UnusedEntry>, 4> tiers;
  for (NodeIndex node : graph.byKey) {
    const ContextCounts& seen = mentions[node];
    if (isRoot[node] || seen[Context::code] != 0) continue;
    const UnusedTier tier = seen[Context::dynamic] != 0   ? UnusedTier::dynamicOnly
                            : seen[Context::string] != 0  ? UnusedTier::stringOnly
                            : seen[Context::comment] != 0 ? UnusedTier::commentOnly
                                                          : UnusedTier::unreferenced;
    tiers[std::size_t(tier)].push_back({node, tier});
  }
  std::vector<UnusedEntry> entries;
  for (const auto& tier : tiers) entries.insert(entries.end(), tier.begin(), tier.end());
  return entries;
}

}  // namespace deps
