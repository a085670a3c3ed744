// impact and needs: one breadth-first search from all starts at once, over the edges in the selected
// contexts, against the edges (impact: who refers to me) or along them (needs: whom do I refer to).
//
// A node's distance is fixed when it is first reached. Its via, the next node toward a start, is the
// node of smallest key among those one step closer that reach it: every neighbour at the previous
// distance is looked at while that level is expanded, so the choice does not depend on queue order.
// Paths are kept as via links, not copied per entry, so the result stays linear in the graph's size
// even for long chains. Time and memory: O(nodes + edges).
#include <stdexcept>

#include "deps/graph/graph.h"

namespace deps {
namespace {

constexpr NodeIndex kNoNode = UINT32_MAX;

enum class Direction { againstEdges, alongEdges };

ImpactResult reach(const Graph& graph, std::span<const NodeIndex> starts, ContextMask contexts,
                   std::uint32_t maxDepth, Direction direction) {
  const std::size_t n = graph.nodes.size();
  std::vector<std::uint32_t> distance(n, kNotReached);
  std::vector<NodeIndex> via(n, kNoNode);
  std::vector<NodeIndex> queue;
  for (NodeIndex start : starts) {
    if (start >= n) throw std::logic_error("start names no node");
    if (distance[start] == kNotReached) {
      distance[start] = 0;
      queue.push_back(start);
    }
  }
  const std::size_t startCount = queue.size();
  const auto visit = [&](NodeIndex from, NodeIndex next) {
    if (distance[next] == kNotReached) {
      distance[next] = distance[from] + 1;
      via[next] = from;
      queue.push_back(next);
    } else if (distance[next] == distance[from] + 1 && graph.keyRank[from] < graph.keyRank[via[next]]) {
      via[next] = from;
    }
  };
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const NodeIndex node = queue[head];
    if (distance[node] >= maxDepth) continue;
    if (direction == Direction::alongEdges) {
      for (EdgeIndex e = graph.outStart[node]; e < graph.outStart[node + 1]; ++e) {
        if (graph.edges[e].counts.any(contexts)) visit(node, graph.edges[e].to);
      }
    } else {
      for (EdgeIndex i = graph.inStart[node]; i < graph.inStart[node + 1]; ++i) {
        const GraphEdge& edge = graph.edges[graph.inEdges[i]];
        if (edge.counts.any(contexts)) visit(node, edge.from);
      }
    }
  }

  // Ordered by distance, then key, by counting: the nodes are walked in key order and dealt into their
  // distance's run, which keeps the whole query linear.
  ImpactResult result;
  const std::uint32_t farthest = queue.size() > startCount ? distance[queue.back()] : 0;
  std::vector<std::uint32_t> runStart(std::size_t(farthest) + 2, 0);
  for (std::size_t i = startCount; i < queue.size(); ++i) ++runStart[distance[queue[i]] + 1];
  for (std::size_t d = 1; d < runStart.size(); ++d) runStart[d] += runStart[d - 1];
  result.entries.resize(queue.size() - startCount);
  result.entryOf.assign(n, kNotReached);
  for (NodeIndex node : graph.byKey) {
    const std::uint32_t d = distance[node];
    if (d == 0 || d == kNotReached) continue;
    const std::uint32_t at = runStart[d]++;
    result.entries[at] = {node, d, via[node]};
    result.entryOf[node] = at;
  }
  return result;
}

}  // namespace

ImpactResult impact(const Graph& graph, std::span<const NodeIndex> starts, ContextMask contexts,
                    std::uint32_t maxDepth) {
  return reach(graph, starts, contexts, maxDepth, Direction::againstEdges);
}

ImpactResult needs(const Graph& graph, std::span<const NodeIndex> starts, ContextMask contexts,
                   std::uint32_t maxDepth) {
  return reach(graph, starts, contexts, maxDepth, Direction::alongEdges);
}

std::vector<NodeIndex> pathOf(const ImpactResult& result, const ImpactEntry& entry) {
  std::vector<NodeIndex> path{entry.node};
  const ImpactEntry* step = &entry;
  while (step->distance > 1) {
    path.push_back(step->via);
    step = &result.entries[result.entryOf[step->via]];
  }
  path.push_back(step->via);
  return path;
}

}  // namespace deps
