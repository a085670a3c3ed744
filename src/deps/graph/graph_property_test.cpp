// Properties of the graph's questions on random graphs (seeded, so every run sees the same graphs),
// checked against plain versions written here: breadth-first search over adjacency lists, and
// reachability by repeated closure for the strongly connected groups. The raw edges include self-edges
// and repeated pairs with different contexts, which the graph must merge and drop.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "deps/graph/graph.h"

namespace deps {
namespace {

// Compares the graph code with slow, direct answers worked out from an adjacency matrix. Each
// round draws a graph whose matrix is filled from the same raw edges that buildGraph receives,
// filtered by a context mask that the questions must then be given too. Distances, groups and
// positions are checked against the matrix, with key ranks standing in for keys where order
// matters. Each test seeds one generator and draws everything from it in turn, so an added or
// removed draw changes the graphs of later rounds.
constexpr ContextMask kMasks[] = {kDefaultContexts, contextBit(Context::code), kAllContexts};

struct RandomGraph {
  Graph graph;
  std::vector<std::vector<char>> linked;  // linked[a][b]: a refers to b in the chosen contexts, a != b
  // The mask that linked was filtered with; asking the graph with another would compare different
  // sets of references.
  ContextMask contexts = kDefaultContexts;
};

RandomGraph randomGraph(std::mt19937& random) {
  // Edges out of a StoredProcedure may give way and Synonym takes the catch-all rank, so the order
  // test meets both cases.
  static const char* const kTypes[] = {"Table", "View", "StoredProcedure", "UserDefinedFunction", "Synonym"};
  const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 22)(random);
  std::vector<std::size_t> names(n);
  for (std::size_t i = 0; i < n; ++i) names[i] = i;
  std::shuffle(names.begin(), names.end(), random);  // key order differs from list order
  std::vector<GraphNode> nodes;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string type = kTypes[random() % 5];
    // With at most 22 objects the names run from 100 to 121, distinct and equally long, so byte
    // order agrees with number order.
    const std::string name = std::to_string(100 + names[i]);
    nodes.push_back({std::string("Db~").append(type).append("~").append(name), "Db", type, name});
  }
  RandomGraph result;
  result.contexts = kMasks[random() % 3];
  result.linked.assign(n, std::vector<char>(n, 0));
  const std::size_t edgeCount = std::uniform_int_distribution<std::size_t>(0, 3 * n)(random);
  std::vector<GraphEdge> edges;
  for (std::size_t i = 0; i < edgeCount; ++i) {
    GraphEdge edge{NodeIndex(random() % n), NodeIndex(random() % n), {}};
    const Context context = Context(random() % 4);
    edge.counts[context] = 1 + random() % 3;
    // A pair drawn once as comment and once as code is linked under the code mask in either order.
    // A pair drawn only outside the mask still becomes a graph edge, so the questions have to
    // filter it out themselves.
    if (edge.from != edge.to && (result.contexts & contextBit(context)) != 0)
      result.linked[edge.from][edge.to] = 1;
    edges.push_back(edge);
  }
  result.graph = buildGraph(std::move(nodes), std::move(edges));
  return result;
}

// Distances from the starts over linked, along the references (needs) or against them (impact).
std::vector<std::uint32_t> plainDistances(const RandomGraph& g, const std::vector<NodeIndex>& starts,
                                          bool along) {
  const std::size_t n = g.linked.size();
  std::vector<std::uint32_t> distance(n, kNotReached);
  std::deque<NodeIndex> queue;
  // All starts enter the queue at distance 0 before the search, so each distance counts from the
  // nearest start.
  for (NodeIndex start : starts) {
    distance[start] = 0;
    queue.push_back(start);
  }
  while (!queue.empty()) {
    const NodeIndex node = queue.front();
    queue.pop_front();
    for (NodeIndex other = 0; other < n; ++other) {
      const bool step = along ? g.linked[node][other] : g.linked[other][node];
      // kNotReached also marks a node as unvisited. The queue runs in order of distance, so the
      // first value set is the shortest.
      if (step && distance[other] == kNotReached) {
        distance[other] = distance[node] + 1;
        queue.push_back(other);
      }
    }
  }
  return distance;
}

// The ASSERTs need a function returning void, and a failing one leaves only this helper; the
// calling test goes on.
void expectPlainSearch(const RandomGraph& g, const std::vector<NodeIndex>& starts, std::uint32_t depth,
                       bool along) {
  const Graph& graph = g.graph;
  const ImpactResult result =
      along ? needs(graph, starts, g.contexts, depth) : impact(graph, starts, g.contexts, depth);
  const std::vector<std::uint32_t> distance = plainDistances(g, starts, along);
  std::vector<std::pair<std::uint32_t, NodeIndex>> expected;  // (distance, key rank)
  for (NodeIndex node = 0; node < graph.nodes.size(); ++node) {
    // The test for kNotReached is needed besides the depth test: kNoDepthLimit is the same value,
    // so an unreached node would pass distance <= depth.
    if (distance[node] != 0 && distance[node] != kNotReached && distance[node] <= depth) {
      expected.emplace_back(distance[node], graph.keyRank[node]);
    }
  }
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(result.entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ImpactEntry& entry = result.entries[i];
    EXPECT_EQ(std::pair(entry.distance, graph.keyRank[entry.node]), expected[i]);
    // The path steps one closer each time, and always to the smallest key that does.
    const std::vector<NodeIndex> path = pathOf(result, entry);
    ASSERT_EQ(path.size(), entry.distance + 1);
    for (std::size_t k = 0; k + 1 < path.size(); ++k) {
      const NodeIndex from = path[k], to = path[k + 1];
      // A path runs from the object found back to a start, so for needs the reference goes from
      // path[k + 1] to path[k], and for impact the other way.
      EXPECT_TRUE(along ? g.linked[to][from] : g.linked[from][to]);
      EXPECT_EQ(distance[to] + 1, distance[from]);
      for (NodeIndex other = 0; other < graph.nodes.size(); ++other) {
        const bool step = along ? g.linked[other][from] : g.linked[from][other];
        // For an unreached other the sum wraps to 0, which no node before the path's end has as
        // its distance, so it is never a candidate.
        if (step && distance[other] + 1 == distance[from]) {
          EXPECT_LE(graph.keyRank[to], graph.keyRank[other]);
        }
      }
    }
  }
}

TEST(GraphProperties, ImpactAndNeedsEqualAPlainSearchAndAreInverse) {
  std::mt19937 random(20261224);
  for (int round = 0; round < 300; ++round) {
    const RandomGraph g = randomGraph(random);
    const std::size_t n = g.graph.nodes.size();
    std::vector<NodeIndex> starts;
    for (std::size_t k = 1 + random() % 3; k > 0; --k) starts.push_back(NodeIndex(random() % n));
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    // About half the rounds are unlimited; the others use 0 to 3, where 0 must give no entries.
    const std::uint32_t depth = random() % 2 ? kNoDepthLimit : std::uint32_t(random() % 4);
    expectPlainSearch(g, starts, depth, true);
    expectPlainSearch(g, starts, depth, false);
    for (NodeIndex b = 0; b < n; ++b) {
      const std::vector<NodeIndex> one{b};
      const ImpactResult dependants = impact(g.graph, one, g.contexts);
      for (NodeIndex a = 0; a < n; ++a) {
        const ImpactResult used = needs(g.graph, std::vector<NodeIndex>{a}, g.contexts);
        const std::uint32_t aInImpact = dependants.entryOf[a], bInNeeds = used.entryOf[b];
        // Must be fatal: if only one side were kNotReached, the lines below would index entries
        // with it.
        ASSERT_EQ(aInImpact == kNotReached, bInNeeds == kNotReached) << round;
        if (aInImpact != kNotReached) {
          EXPECT_EQ(dependants.entries[aInImpact].distance, used.entries[bInNeeds].distance);
        }
      }
    }
  }
}

TEST(GraphProperties, CyclesAreTheGroupsOfMutualReachability) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    const RandomGraph g = randomGraph(random);
    const Graph& graph = g.graph;
    const std::size_t n = graph.nodes.size();
    std::vector<std::vector<char>> reaches = g.linked;
    // Transitive closure by allowing one more intermediate node per pass. via has to be the
    // outermost loop, since a pass relies on paths through the earlier nodes being complete.
    for (std::size_t via = 0; via < n; ++via) {
      for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = 0; b < n; ++b) reaches[a][b] |= reaches[a][via] && reaches[via][b];
      }
    }
    std::set<std::vector<NodeIndex>> expected;
    for (NodeIndex a = 0; a < n; ++a) {
      // Each member of a group builds the same group; sorting makes the copies equal, and the set
      // keeps one.
      std::vector<NodeIndex> group{a};
      for (NodeIndex b = 0; b < n; ++b) {
        if (b != a && reaches[a][b] && reaches[b][a]) group.push_back(b);
      }
      std::sort(group.begin(), group.end());
      if (group.size() > 1) expected.insert(group);
    }
    const std::vector<Cycle> found = cycles(graph, g.contexts);
    std::set<std::vector<NodeIndex>> groups;
    for (std::size_t i = 0; i < found.size(); ++i) {
      std::vector<NodeIndex> members = found[i].nodes;
      std::sort(members.begin(), members.end());
      std::size_t inside = 0;
      for (NodeIndex a : members) {
        for (NodeIndex b : members) inside += g.linked[a][b];
      }
      // The graph has one edge per ordered pair and linked has no diagonal, so linked pairs among
      // the members equal the edges expected inside.
      EXPECT_EQ(found[i].edges.size(), inside);
      for (EdgeIndex e : found[i].edges) {
        EXPECT_TRUE(std::binary_search(members.begin(), members.end(), graph.edges[e].from));
        EXPECT_TRUE(std::binary_search(members.begin(), members.end(), graph.edges[e].to));
      }
      if (i > 0) {
        const Cycle& before = found[i - 1];
        // The comparison is strict because keys are distinct. It also catches a group reported
        // twice, which the set below would hide.
        EXPECT_TRUE(before.nodes.size() > found[i].nodes.size() ||
                    (before.nodes.size() == found[i].nodes.size() &&
                     graph.keyRank[before.nodes[0]] < graph.keyRank[found[i].nodes[0]]));
      }
      groups.insert(members);
    }
    EXPECT_EQ(groups, expected) << round;
  }
}

TEST(GraphProperties, OrderPutsEveryEdgeThatDoesNotGiveWayTargetFirst) {
  std::mt19937 random(99);
  for (int round = 0; round < 300; ++round) {
    const RandomGraph g = randomGraph(random);
    const Graph& graph = g.graph;
    const OrderResult result = deploymentOrder(graph, g.contexts);
    std::vector<std::uint32_t> position(graph.nodes.size(), kNotReached);
    for (std::uint32_t place = 0; place < result.order.size(); ++place) {
      // Together with the size check after the loop, this proves that every node is placed exactly
      // once.
      ASSERT_EQ(position[result.order[place]], kNotReached) << "listed twice";
      position[result.order[place]] = place;
    }
    ASSERT_EQ(result.order.size(), graph.nodes.size());
    std::set<EdgeIndex> excused(result.gaveWay.begin(), result.gaveWay.end());
    for (EdgeIndex e : result.gaveWay) EXPECT_EQ(typeRank(graph.nodes[graph.edges[e].from].objectType), 5);
    for (const Cycle& cycle : result.remainingCycles) {
      // A procedure's edges give way inside cycles, so it has no way out into a ring and cannot
      // belong to one that remains.
      for (NodeIndex node : cycle.nodes) EXPECT_NE(typeRank(graph.nodes[node].objectType), 5);
      excused.insert(cycle.edges.begin(), cycle.edges.end());
    }
    for (EdgeIndex e = 0; e < graph.edges.size(); ++e) {
      const GraphEdge& edge = graph.edges[e];
      // Edges outside the chosen contexts put no demand on the order.
      if (!g.linked[edge.from][edge.to]) continue;
      if (excused.count(e)) {
        // An excuse must be real: an edge reported as given way or dishonoured fails here if its
        // target does come first.
        EXPECT_GT(position[edge.to], position[edge.from]);
      } else {
        EXPECT_LT(position[edge.to], position[edge.from]) << round;
      }
    }
  }
}

}  // namespace
}  // namespace deps
