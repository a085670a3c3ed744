// The graph's questions on small hand-made graphs. Objects are written "Type Name" in list order, all
// in the database Db, so the key of "Table Orders" is Db~Table~Orders; results are compared as names.
#include "deps/graph/graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace deps {
namespace {

// Turns short text descriptions into graphs and the answers back into text, so a test row shows
// its input and expected result side by side. graphOf resolves references by object name alone, so
// names must be unique within a graph even across types; a reference without a context counts as
// code. The tests pass the built graph to one question and render the result with joined, edgeText
// or entryTexts, which makes a single comparison cover both content and order. The constant graphs
// are shared by several tests, so changing one alters the expected values of each.
struct Ref {
  std::string from;
  std::string to;
  Context context = Context::code;
};

// The position in nodes becomes the node index and so the list order. The order of refs has no
// effect on the result, since buildGraph sorts the edges.
struct Objects {
  std::vector<std::string> nodes;  // "Type Name"
  std::vector<Ref> refs;
};

Graph graphOf(const Objects& objects) {
  std::vector<GraphNode> nodes;
  for (const std::string& spec : objects.nodes) {
    // Only the first blank separates type from name. Without a blank, find gives npos and npos + 1
    // wraps to 0, so the whole text becomes both type and name.
    const std::size_t blank = spec.find(' ');
    const std::string type = spec.substr(0, blank);
    const std::string name = spec.substr(blank + 1);
    nodes.push_back({"Db~" + type + "~" + name, "Db", type, name});
  }
  // Reads nodes by reference, so every lookup has to happen before nodes is moved into buildGraph.
  const auto indexOf = [&](const std::string& name) {
    const auto found =
        std::find_if(nodes.begin(), nodes.end(), [&](const GraphNode& n) { return n.objectName == name; });
    // Does not stop the lookup: an unknown name yields nodes.size(), one past the last index,
    // which buildGraph then rejects with std::logic_error.
    EXPECT_NE(found, nodes.end()) << name;
    return NodeIndex(found - nodes.begin());
  };
  std::vector<GraphEdge> edges;
  for (const Ref& ref : objects.refs) {
    GraphEdge edge{indexOf(ref.from), indexOf(ref.to), {}};
    // Each Ref is one reference; writing the same Ref twice gives a count of 2 once buildGraph has
    // merged the pair.
    edge.counts[ref.context] = 1;
    edges.push_back(edge);
  }
  return buildGraph(std::move(nodes), std::move(edges));
}

// An unknown name marks the test as failed but still returns node 0, so what follows runs on the
// wrong object; read this failure first.
NodeIndex nodeNamed(const Graph& graph, const std::string& name) {
  for (NodeIndex node = 0; node < graph.nodes.size(); ++node) {
    if (graph.nodes[node].objectName == name) return node;
  }
  ADD_FAILURE() << "no node " << name;
  return 0;
}

std::string joined(const Graph& graph, const std::vector<NodeIndex>& nodes, const char* separator = " ") {
  std::string text;
  for (NodeIndex node : nodes) text += (text.empty() ? "" : separator) + graph.nodes[node].objectName;
  return text;
}

// The referring object stands before the '>', its target after it. Edges keep the order given, so
// the text also checks how the result was sorted.
std::string edgeText(const Graph& graph, const std::vector<EdgeIndex>& edges) {
  std::string text;
  for (EdgeIndex e : edges) {
    text += (text.empty() ? "" : " ") + graph.nodes[graph.edges[e].from].objectName + ">" +
            graph.nodes[graph.edges[e].to].objectName;
  }
  return text;
}

// Each entry as "name/distance/path", the path joined by '<'.
std::vector<std::string> entryTexts(const Graph& graph, const ImpactResult& result) {
  std::vector<std::string> texts;
  for (const ImpactEntry& entry : result.entries) {
    texts.push_back(graph.nodes[entry.node].objectName + "/" + std::to_string(entry.distance) + "/" +
                    joined(graph, pathOf(result, entry), "<"));
  }
  return texts;
}

// A uses B, B uses C and C uses D, while Y and X form a separate pair that no search from the
// chain may reach.
const Objects kChain = {{"Table D", "View C", "View B", "StoredProcedure A", "Table X", "View Y"},
                        {{"A", "B"}, {"B", "C"}, {"C", "D"}, {"Y", "X"}}};
// List order and key order disagree, so that the first node to reach A is not the one its path takes.
const Objects kDiamond = {{"Table D", "View C", "View B", "StoredProcedure A"},
                          {{"A", "C"}, {"A", "B"}, {"B", "D"}, {"C", "D"}}};
// Three views refer to T, each in another context, so the mask alone decides which are found. U is
// listed last but has the smallest key of the three.
const Objects kContexts = {{"Table T", "View V", "View W", "View U"},
                           {{"V", "T"}, {"W", "T", Context::comment}, {"U", "T", Context::dynamic}}};
// C refers to A and B refers to C, so the impact of A is C at distance 1, then B at 2. The search
// comes back to A there but must not list it.
const Objects kRing = {{"View A", "View B", "View C"}, {{"A", "B"}, {"B", "C"}, {"C", "A"}}};

struct ReachCase {
  const char* label;
  // Refers to one of the constant graphs above, which outlive the rows; CycleCase and OrderCase
  // hold theirs by value because their rows also write graphs in place.
  const Objects& objects;
  // True asks impact, false asks needs.
  bool impact;
  std::vector<std::string> starts;
  ContextMask contexts;
  std::uint32_t depth;
  std::vector<std::string> expected;
};

TEST(GraphReach, FollowsEdgesWithDistanceAndOneShortestPath) {
  // Entries at one distance are expected in key order, not list order. In the diamond, C is listed
  // before B, yet B comes first from D, and A, which refers to both, takes its path through B:
  // A/2/A<B<D.
  const ReachCase cases[] = {
      {"chain impact",
       kChain,
       true,
       {"D"},
       kDefaultContexts,
       kNoDepthLimit,
       {"C/1/C<D", "B/2/B<C<D", "A/3/A<B<C<D"}},
      {"chain impact, depth 2", kChain, true, {"D"}, kDefaultContexts, 2, {"C/1/C<D", "B/2/B<C<D"}},
      {"chain impact, depth 0", kChain, true, {"D"}, kDefaultContexts, 0, {}},
      {"chain needs",
       kChain,
       false,
       {"A"},
       kDefaultContexts,
       kNoDepthLimit,
       {"B/1/B<A", "C/2/C<B<A", "D/3/D<C<B<A"}},
      {"chain needs, depth 1", kChain, false, {"A"}, kDefaultContexts, 1, {"B/1/B<A"}},
      {"two starts: the nearer counts, starts are not listed",
       kChain,
       true,
       {"D", "C"},
       kDefaultContexts,
       kNoDepthLimit,
       {"B/1/B<C", "A/2/A<B<C"}},
      {"unreachable part left out", kChain, false, {"Y"}, kDefaultContexts, kNoDepthLimit, {"X/1/X<Y"}},
      {"nothing depends on the top", kChain, true, {"A"}, kDefaultContexts, kNoDepthLimit, {}},
      {"diamond: ties by key, path by smallest key",
       kDiamond,
       true,
       {"D"},
       kDefaultContexts,
       kNoDepthLimit,
       {"B/1/B<D", "C/1/C<D", "A/2/A<B<D"}},
      {"diamond needs",
       kDiamond,
       false,
       {"A"},
       kDefaultContexts,
       kNoDepthLimit,
       {"B/1/B<A", "C/1/C<A", "D/2/D<B<A"}},
      {"default contexts skip comments",
       kContexts,
       true,
       {"T"},
       kDefaultContexts,
       kNoDepthLimit,
       {"U/1/U<T", "V/1/V<T"}},
      {"code only", kContexts, true, {"T"}, contextBit(Context::code), kNoDepthLimit, {"V/1/V<T"}},
      {"all contexts",
       kContexts,
       true,
       {"T"},
       kAllContexts,
       kNoDepthLimit,
       {"U/1/U<T", "V/1/V<T", "W/1/W<T"}},
      {"a ring does not list its start",
       kRing,
       true,
       {"A"},
       kDefaultContexts,
       kNoDepthLimit,
       {"C/1/C<A", "B/2/B<C<A"}},
  };
  for (const ReachCase& c : cases) {
    const Graph graph = graphOf(c.objects);
    std::vector<NodeIndex> starts;
    for (const std::string& start : c.starts) starts.push_back(nodeNamed(graph, start));
    const ImpactResult result =
        c.impact ? impact(graph, starts, c.contexts, c.depth) : needs(graph, starts, c.contexts, c.depth);
    // Not fatal, so the remaining rows still run; the label tells which one failed.
    EXPECT_EQ(entryTexts(graph, result), c.expected) << c.label;
  }
}

TEST(GraphBuild, MergesPairsDropsSelfEdgesAndRejectsForeignIndexes) {
  std::vector<GraphNode> nodes = {{"Db~Table~A", "Db", "Table", "A"}, {"Db~View~B", "Db", "View", "B"}};
  GraphEdge code{1, 0, {}}, comment{1, 0, {}}, self{1, 1, {}};
  code.counts[Context::code] = 2;
  comment.counts[Context::comment] = 3;
  self.counts[Context::code] = 1;
  // The self-edge stands between the two edges from B to A, so the pair to be merged is not
  // adjacent in the input. nodes is passed by copy because the last check uses it again.
  const Graph graph = buildGraph(nodes, {code, self, comment});
  ASSERT_EQ(graph.edges.size(), 1u);
  EXPECT_EQ(graph.edges[0].counts.byContext,
            (std::array<std::uint32_t, 4>{2, 3, 0, 0}));  // code, comment, string, dynamic
  // One offset per node plus an end: A has edges [0, 0) going out, B has [0, 1). A self-edge left
  // in would make the last offset 2.
  EXPECT_EQ(graph.outStart, (std::vector<EdgeIndex>{0, 0, 1}));
  // The same edge seen from its target: A has [0, 1) coming in, B has [1, 1).
  EXPECT_EQ(graph.inStart, (std::vector<EdgeIndex>{0, 1, 1}));
  // With two nodes the valid indexes are 0 and 1, so 2 is the first that must be refused.
  EXPECT_THROW(buildGraph(nodes, {GraphEdge{0, 2, {}}}), std::logic_error);
}

struct CycleCase {
  const char* label;
  Objects objects;
  std::vector<std::string> expected;  // "nodes: edges" per cycle
};

TEST(GraphCycles, StronglyConnectedGroupsWithTheirEdges) {
  // In the third row A-B and B-C share B, so all three reach each other and form one group. C>T is
  // missing from its edges because T refers to nothing and stays outside. In the last row only A>B
  // counts by default, which closes no ring.
  const CycleCase cases[] = {
      {"a chain has none", kChain, {}},
      {"a self edge is no cycle", {{"View A"}, {{"A", "A"}}}, {}},
      {"two cycles sharing a node are one group; largest first",
       {{"View Y", "View X", "View A", "View B", "View C", "Table T"},
        {{"X", "Y"}, {"Y", "X"}, {"A", "B"}, {"B", "A"}, {"B", "C"}, {"C", "B"}, {"C", "T"}}},
       {"A B C: A>B B>A B>C C>B", "X Y: X>Y Y>X"}},
      {"groups of one size by smallest key",
       {{"View Q", "View P", "View N", "View M"}, {{"P", "Q"}, {"Q", "P"}, {"M", "N"}, {"N", "M"}}},
       {"M N: M>N N>M", "P Q: P>Q Q>P"}},
      {"comments close no cycle by default",
       {{"View A", "View B"}, {{"A", "B"}, {"B", "A", Context::comment}}},
       {}},
  };
  for (const CycleCase& c : cases) {
    const Graph graph = graphOf(c.objects);
    std::vector<std::string> found;
    for (const Cycle& cycle : cycles(graph, kDefaultContexts)) {
      found.push_back(joined(graph, cycle.nodes) + ": " + edgeText(graph, cycle.edges));
    }
    EXPECT_EQ(found, c.expected) << c.label;
  }
}

struct OrderCase {
  const char* label;
  Objects objects;
  std::string order;
  // Edges in the form of edgeText; empty when every procedure edge was honoured.
  std::string gaveWay;
  std::vector<std::string> remaining;  // "nodes: dishonoured edges"
};

TEST(GraphOrder, DeploysEachAfterWhatItUses) {
  // In the chain row D and X go first as tables; C then precedes Y by key, B becomes ready and
  // also precedes Y, and procedure A comes last by rank. In the ring of V, F and P only P>V may
  // give way, which frees P, then F, then V. The two views of the last row have no such edge, so
  // the smaller key First goes first and First>Second is reported, while Second>First is honoured.
  const OrderCase cases[] = {
      {"ties by type rank, unknown types after by type name, then key",
       {{"Trigger Tr", "storedprocedure P", "UserDefinedFunction F", "View V", "Table T", "Synonym Sy",
         "UserDefinedDataType Ty", "Sequence Se", "Schema Sc", "Table A"},
        {}},
       "Sc Ty A T V F P Tr Se Sy",
       "",
       {}},
      {"a reference outranks the type", {{"Table T", "UserDefinedFunction F"}, {{"T", "F"}}}, "F T", "", {}},
      {"chain", kChain, "D X C B Y A", "", {}},
      {"procedures calling each other give way",
       {{"StoredProcedure GetOrders", "StoredProcedure AddOrderLine", "Table Orders"},
        {{"GetOrders", "AddOrderLine"}, {"AddOrderLine", "GetOrders"}, {"AddOrderLine", "Orders"}}},
       "Orders AddOrderLine GetOrders",
       "AddOrderLine>GetOrders",
       {}},
      {"a procedure is created before the view that uses it and that it uses",
       {{"View V", "UserDefinedFunction F", "StoredProcedure P"}, {{"V", "F"}, {"F", "P"}, {"P", "V"}}},
       "P F V",
       "P>V",
       {}},
      {"a view cycle does not give way",
       {{"View Second", "View First", "Table T"},
        {{"First", "Second"}, {"Second", "First"}, {"Second", "T"}}},
       "T First Second",
       "",
       {"First Second: First>Second"}},
  };
  for (const OrderCase& c : cases) {
    const Graph graph = graphOf(c.objects);
    const OrderResult result = deploymentOrder(graph, kDefaultContexts);
    EXPECT_EQ(joined(graph, result.order), c.order) << c.label;
    EXPECT_EQ(edgeText(graph, result.gaveWay), c.gaveWay) << c.label;
    std::vector<std::string> remaining;
    for (const Cycle& cycle : result.remainingCycles) {
      // Unlike the cycles test, the edges here are only those the order broke, not all edges
      // inside the group.
      remaining.push_back(joined(graph, cycle.nodes) + ": " + edgeText(graph, cycle.edges));
    }
    EXPECT_EQ(remaining, c.remaining) << c.label;
  }
}

TEST(GraphOrder, TypeRanksTakeTheCatalogueSpellingsInAnyCase) {
  // TYPE and view check that letter case is ignored; an empty type word falls to 7 like any
  // unknown one.
  const std::pair<const char*, int> cases[] = {{"Schema", 0},
                                               {"UserDefinedDataType", 1},
                                               {"UserDefinedTableType", 1},
                                               {"TYPE", 1},
                                               {"Table", 2},
                                               {"view", 3},
                                               {"UserDefinedFunction", 4},
                                               {"Function", 4},
                                               {"StoredProcedure", 5},
                                               {"Procedure", 5},
                                               {"Trigger", 6},
                                               {"DatabaseTrigger", 6},
                                               {"Synonym", 7},
                                               {"Sequence", 7},
                                               {"", 7}};
  for (const auto& [type, rank] : cases) EXPECT_EQ(typeRank(type), rank) << type;
}

TEST(GraphCheckOrder, FindsCodeEdgesToLaterScripts) {
  const Graph graph =
      graphOf({{"View A", "View B", "Table C", "Table D"},
               {{"A", "C"}, {"C", "A"}, {"B", "C", Context::comment}, {"B", "D"}, {"D", "B"}}});
  std::vector<std::string> found;
  // The positions are A 0, B 1, C 2 and D 3. C>A and D>B point backwards and are in order; B>C
  // points forwards but is only a comment, so the code mask drops it.
  for (const OrderFinding& finding : checkOrder(graph, contextBit(Context::code))) {
    found.push_back(edgeText(graph, {finding.edge}) + " " + std::to_string(finding.fromPosition) + "<" +
                    std::to_string(finding.toPosition));
  }
  EXPECT_EQ(found, (std::vector<std::string>{"A>C 0<2", "B>D 1<3"}));
}

TEST(GraphUnused, TiersByStrongestOtherContextRootsLeftOut) {
  const Graph graph = graphOf({{"Table Used", "Table Dyn", "Table Str", "Table Com", "Table None",
                                "Table Root", "Table Mixed", "StoredProcedure P"},
                               {}});
  // The graph has no edges, so the tiers can come only from these counts. The indexes follow the
  // list above: 0 is Used, 4 None, 5 Root, 6 Mixed and 7 P.
  std::vector<ContextCounts> mentions(graph.nodes.size());
  // One code mention is enough to keep Used out of the result, whatever its comments.
  mentions[0][Context::code] = 1;
  mentions[0][Context::comment] = 4;
  mentions[1][Context::dynamic] = 1;
  mentions[2][Context::string] = 2;
  mentions[3][Context::comment] = 1;
  // Mixed has a comment and a dynamic mention; the stronger one, dynamic, must decide its tier.
  mentions[6][Context::comment] = 1;
  mentions[6][Context::dynamic] = 1;
  // Neither has a mention, so without being roots both would be listed as unreferenced.
  const std::vector<NodeIndex> roots = {nodeNamed(graph, "Root"), nodeNamed(graph, "P")};
  std::vector<std::string> found;
  for (const UnusedEntry& entry : unused(graph, mentions, roots)) {
    found.push_back(graph.nodes[entry.node].objectName + " " + std::string(tierName(entry.tier)));
  }
  // Tiers run from no mention at all up to dynamic, and within dynamic-only the key puts Dyn
  // before Mixed.
  EXPECT_EQ(found, (std::vector<std::string>{"None unreferenced", "Com comment-only", "Str string-only",
                                             "Dyn dynamic-only", "Mixed dynamic-only"}));
  // One count for eight nodes: mentions must have exactly one element per node.
  EXPECT_THROW(unused(graph, std::vector<ContextCounts>(1), {}), std::logic_error);
}

TEST(GraphUnused, MentionsFromEdgesSumWhatOthersRefer) {
  const Graph graph = graphOf({{"Table T", "View V", "View W"},
                               {{"V", "T"}, {"W", "T", Context::comment}, {"W", "T", Context::comment}}});
  const std::vector<ContextCounts> mentions = mentionsFromEdges(graph);
  // V adds one code reference, and W's two comments, merged into one edge, add 2.
  EXPECT_EQ(mentions[0].byContext, (std::array<std::uint32_t, 4>{1, 2, 0, 0}));
  // A node that nothing refers to still has its own element, all zeros, so the result can be
  // indexed by node.
  EXPECT_EQ(mentions[1].byContext, (std::array<std::uint32_t, 4>{}));
}

}  // namespace
}  // namespace deps
