// cycles and the deployment order, both built on strongly connected components.
//
// Components come from Tarjan's algorithm, run with an explicit stack of (node, next edge) frames so
// that a chain of 200,000 objects needs no deep recursion: each node is pushed once, each edge looked at
// once, O(nodes + edges).
//
// The order is Kahn's algorithm with a priority queue (type rank, then key) over a graph without cycles,
// obtained in two cuts:
//   1. Edges out of stored procedures inside a component give way: the server resolves a procedure's
//      names when it runs, so a procedure may be created before what it calls.
//   2. The components that remain without those edges are real cycles; the edges inside them are left
//      out of the constraints, and the ones the order cannot honour are reported with the cycle.
// What is left is acyclic (a cycle would lie inside one of the remaining components), so every node is
// placed once. Of the edges that were cut, only those whose target ends up later than their source are
// reported: the others are honoured all the same.
#include <algorithm>
#include <functional>
#include <queue>
#include <tuple>

#include "deps/graph/graph.h"

namespace deps {
namespace {

constexpr std::uint32_t kUnvisited = UINT32_MAX;

struct Components {
  std::vector<std::uint32_t> of;  // component of each node
  std::vector<std::uint32_t> size;
};

Components strongComponents(const Graph& graph, const std::vector<char>& live) {
  const std::size_t n = graph.nodes.size();
  struct Frame {
    NodeIndex node;
    EdgeIndex next;
  };
  std::vector<std::uint32_t> index(n, kUnvisited), low(n, 0);
  std::vector<char> onStack(n, 0);
  std::vector<NodeIndex> stack;
  std::vector<Frame> frames;
  Components components{std::vector<std::uint32_t>(n, 0), {}};
  std::uint32_t counter = 0;
  const auto enter = [&](NodeIndex node) {
    index[node] = low[node] = counter++;
    stack.push_back(node);
    onStack[node] = 1;
    frames.push_back({node, graph.outStart[node]});
  };
  for (NodeIndex root = 0; root < n; ++root) {
    if (index[root] != kUnvisited) continue;
    enter(root);
    while (!frames.empty()) {
      const NodeIndex node = frames.back().node;
      if (frames.back().next < graph.outStart[node + 1]) {
        const EdgeIndex e = frames.back().next++;
        if (!live[e]) continue;
        const NodeIndex target = graph.edges[e].to;
        if (index[target] == kUnvisited) {
          enter(target);
        } else if (onStack[target]) {
          low[node] = std::min(low[node], index[target]);
        }
        continue;
      }
      frames.pop_back();
      if (!frames.empty()) low[frames.back().node] = std::min(low[frames.back().node], low[node]);
      if (low[node] != index[node]) continue;
      const auto id = std::uint32_t(components.size.size());
      components.size.push_back(0);
      NodeIndex member;
      do {
        member = stack.back();
        stack.pop_back();
        onStack[member] = 0;
        components.of[member] = id;
        ++components.size[id];
      } while (member != node);
    }
  }
  return components;
}

std::vector<char> liveEdges(const Graph& graph, ContextMask contexts) {
  std::vector<char> live(graph.edges.size());
  for (EdgeIndex e = 0; e < graph.edges.size(); ++e) live[e] = graph.edges[e].counts.any(contexts);
  return live;
}

bool insideGroup(const Graph& graph, const Components& components, EdgeIndex e) {
  const GraphEdge& edge = graph.edges[e];
  return components.of[edge.from] == components.of[edge.to] && components.size[components.of[edge.from]] > 1;
}

// By (from key, to key): each edge's two key ranks in one number beside it, so that the sort compares
// numbers in place instead of looking up four ranks for every comparison (a large tangle's cycle holds
// tens of thousands of edges). No two edges share a pair, so the order is the same either way.
void sortEdgesByKeys(const Graph& graph, std::vector<EdgeIndex>& edges) {
  std::vector<std::pair<std::uint64_t, EdgeIndex>> keyed;
  keyed.reserve(edges.size());
  for (const EdgeIndex e : edges) {
    const GraphEdge& edge = graph.edges[e];
    keyed.emplace_back(std::uint64_t{graph.keyRank[edge.from]} << 32 | graph.keyRank[edge.to], e);
  }
  std::sort(keyed.begin(), keyed.end());
  for (std::size_t i = 0; i < keyed.size(); ++i) edges[i] = keyed[i].second;
}

// The groups of two or more nodes, with the live edges inside them that keep says to report.
std::vector<Cycle> groups(const Graph& graph, const Components& components, const std::vector<char>& live,
                          const std::function<bool(EdgeIndex)>& keep) {
  std::vector<std::uint32_t> cycleOf(components.size.size(), kUnvisited);
  std::vector<Cycle> found;
  for (NodeIndex node = 0; node < graph.nodes.size(); ++node) {
    const std::uint32_t id = components.of[node];
    if (components.size[id] < 2) continue;
    if (cycleOf[id] == kUnvisited) {
      cycleOf[id] = std::uint32_t(found.size());
      found.emplace_back();
    }
    found[cycleOf[id]].nodes.push_back(node);
  }
  // Each cycle's edges by (from key, to key): its nodes by key, and the edges out of each by target key,
  // a few at a time instead of one sort over the tens of thousands of a large tangle.
  const auto byKey = [&](NodeIndex a, NodeIndex b) { return graph.keyRank[a] < graph.keyRank[b]; };
  for (Cycle& cycle : found) {
    std::sort(cycle.nodes.begin(), cycle.nodes.end(), byKey);
    for (const NodeIndex node : cycle.nodes) {
      const std::size_t first = cycle.edges.size();
      for (EdgeIndex e = graph.outStart[node]; e < graph.outStart[node + 1]; ++e) {
        if (live[e] && insideGroup(graph, components, e) && keep(e)) cycle.edges.push_back(e);
      }
      std::sort(cycle.edges.begin() + std::ptrdiff_t(first), cycle.edges.end(),
                [&](EdgeIndex a, EdgeIndex b) { return byKey(graph.edges[a].to, graph.edges[b].to); });
    }
  }
  std::sort(found.begin(), found.end(), [&](const Cycle& a, const Cycle& b) {
    return std::tuple(b.nodes.size(), graph.keyRank[a.nodes[0]]) <
           std::tuple(a.nodes.size(), graph.keyRank[b.nodes[0]]);
  });
  return found;
}

// Each node's place in the tie order: type rank, then (for types outside the known ranks) the type name
// without regard to ASCII case, then key.
std::vector<std::uint32_t> tieRanks(const Graph& graph) {
  const std::size_t n = graph.nodes.size();
  std::vector<int> rank(n);
  std::vector<std::string> otherType(n);
  for (NodeIndex node = 0; node < n; ++node) {
    rank[node] = typeRank(graph.nodes[node].objectType);
    if (rank[node] == 7) {
      otherType[node] = graph.nodes[node].objectType;
      for (char& c : otherType[node]) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
      }
    }
  }
  std::vector<NodeIndex> sorted(n);
  for (NodeIndex node = 0; node < n; ++node) sorted[node] = node;
  std::sort(sorted.begin(), sorted.end(), [&](NodeIndex a, NodeIndex b) {
    return std::tie(rank[a], otherType[a], graph.keyRank[a]) <
           std::tie(rank[b], otherType[b], graph.keyRank[b]);
  });
  std::vector<std::uint32_t> tie(n);
  for (std::uint32_t place = 0; place < n; ++place) tie[sorted[place]] = place;
  return tie;
}

// Kahn's algorithm: a node is ready once every constraint edge out of it leads to a placed node.
std::vector<NodeIndex> placeInOrder(const Graph& graph, const std::vector<char>& constraint) {
  const std::size_t n = graph.nodes.size();
  const std::vector<std::uint32_t> tie = tieRanks(graph);
  std::vector<NodeIndex> nodeAtTie(n);
  for (NodeIndex node = 0; node < n; ++node) nodeAtTie[tie[node]] = node;
  std::vector<std::uint32_t> pending(n, 0);
  for (EdgeIndex e = 0; e < graph.edges.size(); ++e) pending[graph.edges[e].from] += constraint[e];
  std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> ready;
  for (NodeIndex node = 0; node < n; ++node) {
    if (pending[node] == 0) ready.push(tie[node]);
  }
  std::vector<NodeIndex> order;
  order.reserve(n);
  while (!ready.empty()) {
    const NodeIndex node = nodeAtTie[ready.top()];
    ready.pop();
    order.push_back(node);
    for (EdgeIndex i = graph.inStart[node]; i < graph.inStart[node + 1]; ++i) {
      const EdgeIndex e = graph.inEdges[i];
      if (constraint[e] && --pending[graph.edges[e].from] == 0) ready.push(tie[graph.edges[e].from]);
    }
  }
  return order;
}

bool isProcedure(const GraphNode& node) {
  return typeRank(node.objectType) == 5;
}

}  // namespace

std::vector<Cycle> cycles(const Graph& graph, ContextMask contexts) {
  const std::vector<char> live = liveEdges(graph, contexts);
  return groups(graph, strongComponents(graph, live), live, [](EdgeIndex) { return true; });
}

OrderResult deploymentOrder(const Graph& graph, ContextMask contexts) {
  const std::vector<char> live = liveEdges(graph, contexts);
  const Components all = strongComponents(graph, live);
  // A node's type is read once, not once for every edge out of it.
  std::vector<char> procedure(graph.nodes.size());
  for (NodeIndex node = 0; node < graph.nodes.size(); ++node)
    procedure[node] = isProcedure(graph.nodes[node]);
  std::vector<char> cut(graph.edges.size(), 0);
  std::vector<char> kept = live;
  for (EdgeIndex e = 0; e < graph.edges.size(); ++e) {
    if (live[e] && procedure[graph.edges[e].from] && insideGroup(graph, all, e)) {
      cut[e] = 1;
      kept[e] = 0;
    }
  }
  const Components remaining = strongComponents(graph, kept);
  std::vector<char> constraint = kept;
  for (EdgeIndex e = 0; e < graph.edges.size(); ++e) {
    if (kept[e] && insideGroup(graph, remaining, e)) constraint[e] = 0;
  }

  OrderResult result;
  result.order = placeInOrder(graph, constraint);
  std::vector<std::uint32_t> position(graph.nodes.size());
  for (std::uint32_t place = 0; place < result.order.size(); ++place) position[result.order[place]] = place;
  const auto dishonoured = [&](EdgeIndex e) {
    return position[graph.edges[e].to] > position[graph.edges[e].from];
  };
  result.remainingCycles = groups(graph, remaining, kept, dishonoured);
  for (EdgeIndex e = 0; e < graph.edges.size(); ++e) {
    if (cut[e] && dishonoured(e)) result.gaveWay.push_back(e);
  }
  sortEdgesByKeys(graph, result.gaveWay);
  return result;
}

}  // namespace deps
