// The graph questions on generated dependency graphs of 10,000 and 200,000 objects, shaped like bench's
// corpus: tables with foreign keys, views and functions over what is listed before them, procedures
// that call tables, views, functions and each other (so that procedures form large cycles that give
// way), triggers on tables, a few views that close real cycles; about 3.5 edges per object, most in
// code, some dynamic, string or comment.
//
//   cmake --preset release && cmake --build --preset release --target graph_bench
//   build/release/graph_bench --benchmark_counters_tabular=true
//
// Growth shows as the per_node counter (time per object), compared between the two sizes within one
// run and against PlainSweep, a breadth-first pass over every edge that shows what merely touching the
// arrays costs at each size (200,000 objects no longer fit the caches).
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "deps/graph/graph.h"

// The benchmark targets link sqlxref_core alone, so the graph's sources are compiled in here.

namespace {

using namespace deps;

struct Shape {
  const char* type;
  double share;
  int references;
};

constexpr Shape kShapes[] = {{"Table", 0.30, 1},
                             {"View", 0.10, 3},
                             {"StoredProcedure", 0.42, 5},
                             {"UserDefinedFunction", 0.09, 2},
                             {"Trigger", 0.04, 2},
                             {"Synonym", 0.02, 1},
                             {"UserDefinedTableType", 0.03, 0}};

Context randomContext(std::mt19937& random) {
  const unsigned roll = random() % 20;
  return roll < 16   ? Context::code
         : roll < 18 ? Context::dynamic
         : roll < 19 ? Context::string
                     : Context::comment;
}

Graph generatedGraph(std::size_t n) {
  std::mt19937 random(20261224);
  std::vector<std::size_t> names(n);
  for (std::size_t i = 0; i < n; ++i) names[i] = i;
  std::shuffle(names.begin(), names.end(), random);
  std::vector<GraphNode> nodes;
  std::vector<int> shapeOf(n);
  std::vector<NodeIndex> tables, usable, procedures, views;  // usable: tables, views, functions
  std::discrete_distribution<int> pickShape({0.30, 0.10, 0.42, 0.09, 0.04, 0.02, 0.03});
  for (std::size_t i = 0; i < n; ++i) {
    shapeOf[i] = pickShape(random);
    const std::string type = kShapes[shapeOf[i]].type;
    const std::string name = "Object" + std::to_string(names[i]);
    nodes.push_back({"Db~" + type + "~" + name, "Db", type, name});
  }
  std::vector<GraphEdge> edges;
  const auto refer = [&](std::size_t from, NodeIndex to) {
    GraphEdge edge{NodeIndex(from), to, {}};
    edge.counts[randomContext(random)] = 1 + random() % 3;
    edges.push_back(edge);
  };
  // Earlier objects are referred to more, as widely used tables are.
  const auto anyOf = [&](const std::vector<NodeIndex>& pool) {
    const double u = std::uniform_real_distribution<double>(0, 1)(random);
    return pool[std::size_t(u * u * double(pool.size()))];
  };
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view type = kShapes[shapeOf[i]].type;
    for (int k = 0; k < kShapes[shapeOf[i]].references; ++k) {
      if (type == "Table" || type == "Trigger") {
        if (!tables.empty() && random() % 2) refer(i, anyOf(tables));
      } else if (type == "StoredProcedure" && !procedures.empty() && random() % 4 == 0) {
        refer(i, procedures[random() % procedures.size()]);
      } else if (!usable.empty()) {
        refer(i, anyOf(usable));
      }
    }
    if (type == "Table") tables.push_back(NodeIndex(i));
    if (type == "Table" || type == "View" || type == "UserDefinedFunction") usable.push_back(NodeIndex(i));
    if (type == "View") views.push_back(NodeIndex(i));
    if (type == "StoredProcedure") procedures.push_back(NodeIndex(i));
  }
  // Procedures calling procedures listed after them, and a few views over later views.
  for (NodeIndex procedure : procedures) {
    if (random() % 4 == 0) refer(procedure, procedures[random() % procedures.size()]);
  }
  for (std::size_t k = 0; k < views.size() / 200; ++k)
    refer(views[random() % views.size()], views[random() % views.size()]);
  return buildGraph(std::move(nodes), std::move(edges));
}

const Graph& graphOf(std::size_t n) {
  static std::map<std::size_t, Graph> graphs;
  auto found = graphs.find(n);
  if (found == graphs.end()) found = graphs.emplace(n, generatedGraph(n)).first;
  return found->second;
}

void perNode(benchmark::State& state, std::size_t n) {
  state.counters["per_node"] = benchmark::Counter(
      double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The table that comes nearest to half of all objects depending on it.
NodeIndex halfTheGraphDependsOn(const Graph& graph) {
  NodeIndex best = 0;
  std::size_t bestGap = SIZE_MAX;
  for (NodeIndex node = 0; node < graph.nodes.size() && node < 200; ++node) {
    const std::size_t reached = impact(graph, std::vector<NodeIndex>{node}, kDefaultContexts).entries.size();
    const std::size_t gap = reached > graph.nodes.size() / 2 ? reached - graph.nodes.size() / 2
                                                             : graph.nodes.size() / 2 - reached;
    if (gap < bestGap) best = node, bestGap = gap;
  }
  return best;
}

void BM_Build(benchmark::State& state) {
  const std::size_t n = std::size_t(state.range(0));
  const Graph& graph = graphOf(n);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<GraphNode> nodes = graph.nodes;
    std::vector<GraphEdge> edges = graph.edges;
    state.ResumeTiming();
    benchmark::DoNotOptimize(buildGraph(std::move(nodes), std::move(edges)));
  }
  perNode(state, n);
}

// The peer: a plain breadth-first sweep that visits every node and every edge once, with no contexts,
// paths or ordering, as the cost of touching the arrays at this size.
void BM_PlainSweep(benchmark::State& state) {
  const std::size_t n = std::size_t(state.range(0));
  const Graph& graph = graphOf(n);
  for (auto _ : state) {
    std::vector<char> seen(n, 0);
    std::vector<NodeIndex> queue;
    queue.reserve(n);
    for (NodeIndex root = 0; root < n; ++root) {
      if (seen[root]) continue;
      seen[root] = 1;
      queue.push_back(root);
      for (std::size_t head = queue.size() - 1; head < queue.size(); ++head) {
        const NodeIndex node = queue[head];
        for (EdgeIndex e = graph.outStart[node]; e < graph.outStart[node + 1]; ++e) {
          if (!seen[graph.edges[e].to]) seen[graph.edges[e].to] = 1, queue.push_back(graph.edges[e].to);
        }
      }
    }
    benchmark::DoNotOptimize(queue.data());
  }
  perNode(state, n);
}

void BM_ImpactOfHalf(benchmark::State& state) {
  const std::size_t n = std::size_t(state.range(0));
  const Graph& graph = graphOf(n);
  const std::vector<NodeIndex> start{halfTheGraphDependsOn(graph)};
  std::size_t reached = 0;
  for (auto _ : state) {
    const ImpactResult result = impact(graph, start, kDefaultContexts);
    reached = result.entries.size();
    benchmark::DoNotOptimize(result.entries.data());
  }
  state.counters["reached"] = double(reached);
  perNode(state, n);
}

void BM_NeedsOfProcedures(benchmark::State& state) {
  const std::size_t n = std::size_t(state.range(0));
  const Graph& graph = graphOf(n);
  std::vector<NodeIndex> starts;
  for (NodeIndex node = 0; node < n && starts.size() < 10; ++node) {
    if (typeRank(graph.nodes[node].objectType) == 5) starts.push_back(node);
  }
  std::size_t reached = 0;
  for (auto _ : state) {
    const ImpactResult result = needs(graph, starts, kDefaultContexts);
    reached = result.entries.size();
    benchmark::DoNotOptimize(result.entries.data());
  }
  state.counters["reached"] = double(reached);
  perNode(state, n);
}

void BM_Order(benchmark::State& state) {
  const std::size_t n = std::size_t(state.range(0));
  const Graph& graph = graphOf(n);
  std::size_t gaveWay = 0;
  for (auto _ : state) {
    const OrderResult result = deploymentOrder(graph, kDefaultContexts);
    gaveWay = result.gaveWay.size();
    benchmark::DoNotOptimize(result.order.data());
  }
  state.counters["gave_way"] = double(gaveWay);
  perNode(state, n);
}

void BM_Cycles(benchmark::State& state) {
  const std::size_t n = std::size_t(state.range(0));
  const Graph& graph = graphOf(n);
  std::size_t largest = 0;
  for (auto _ : state) {
    const std::vector<Cycle> found = cycles(graph, kDefaultContexts);
    largest = found.empty() ? 0 : found[0].nodes.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["largest"] = double(largest);
  perNode(state, n);
}

void BM_CheckOrder(benchmark::State& state) {
  const std::size_t n = std::size_t(state.range(0));
  const Graph& graph = graphOf(n);
  for (auto _ : state) benchmark::DoNotOptimize(checkOrder(graph, contextBit(Context::code)));
  perNode(state, n);
}

void BM_Unused(benchmark::State& state) {
  const std::size_t n = std::size_t(state.range(0));
  const Graph& graph = graphOf(n);
  for (auto _ : state) benchmark::DoNotOptimize(unused(graph, mentionsFromEdges(graph), {}));
  perNode(state, n);
}

void BM_LookupMiss(benchmark::State& state) {
  const std::size_t n = std::size_t(state.range(0));
  const Graph& graph = graphOf(n);
  for (auto _ : state) benchmark::DoNotOptimize(lookupName(graph, "Objekt12x"));
  perNode(state, n);
}

constexpr std::int64_t kSmall = 10'000, kLarge = 200'000;
BENCHMARK(BM_PlainSweep)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImpactOfHalf)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NeedsOfProcedures)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Order)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cycles)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckOrder)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unused)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupMiss)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
