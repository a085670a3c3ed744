// DOT and Mermaid byte for byte on a small graph, and a graph of hostile names that dot must render
// with every node and edge kept apart and nothing to complain about.
#include "deps/output/graph_writers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace deps {
namespace {

using namespace std::string_literals;

// Hr's node stands between two of Sales so that grouping has to reorder, r has no database, the
// last edge names a key no node has, and the four edges use the four contexts.
const DrawnGraph kSmall = {
    {{"Sales~Table~Orders", "Sales", "Table", "Orders"},
     {"Sales~View~V\"1", "Sales", "View", "V\"1"},
     {"Hr~StoredProcedure~P\\x", "Hr", "StoredProcedure", "P\\x"},
     {"Sales~UserDefinedFunction~F", "Sales", "UserDefinedFunction", "F&G"},
     {"x~Role~r", "", "Role", "r"}},
    {{"Sales~View~V\"1", "Sales~Table~Orders", "code"},
     {"Hr~StoredProcedure~P\\x", "Sales~Table~Orders", "dynamic"},
     {"Hr~StoredProcedure~P\\x", "Sales~View~V\"1", "string"},
     {"Sales~UserDefinedFunction~F", "Other~Table~T", "comment"}},
};

// F is fourth in kSmall but is expected inside the Sales cluster, ahead of Hr's node.
TEST(DotWriter, WritesClustersShapesAndLineStyles) {
  StringSink sink;
  writeDot(kSmall, sink);
  EXPECT_EQ(sink.text, R"(digraph sqlxdeps {
  rankdir=LR;
  node [fontname="Helvetica" fontsize=10];
  subgraph "cluster_Sales" {
    label="Sales";
    "Sales~Table~Orders" [label="Orders" shape=box];
    "Sales~View~V\"1" [label="V\"1" shape=note];
    "Sales~UserDefinedFunction~F" [label="F&amp;G" shape=hexagon];
  }
  subgraph "cluster_Hr" {
    label="Hr";
    "Hr~StoredProcedure~P\\x" [label="P\\x" shape=component];
  }
  "x~Role~r" [label="r" shape=house];
  "Other~Table~T" [label="Other~Table~T" shape=ellipse];
  "Sales~View~V\"1" -> "Sales~Table~Orders";
  "Hr~StoredProcedure~P\\x" -> "Sales~Table~Orders" [style=dashed];
  "Hr~StoredProcedure~P\\x" -> "Sales~View~V\"1" [style=dotted];
  "Sales~UserDefinedFunction~F" -> "Other~Table~T" [style=dotted color=gray];
}
)");
}

// Ids follow the drawing order, not the input: F is the fourth node given but becomes n2, as its
// group is written before Hr's. The undeclared key gets the next free number, n5.
TEST(MermaidWriter, WritesSubgraphsGeneratedIdsAndArrows) {
  StringSink sink;
  writeMermaid(kSmall, sink);
  EXPECT_EQ(sink.text, R"(graph LR
  subgraph d0["Sales"]
    n0["Orders"]
    n1("V#quot;1")
    n2{{"F#amp;G"}}
  end
  subgraph d1["Hr"]
    n3[["P\x"]]
  end
  n4(("r"))
  n5["Other~Table~T"]
  n1 --> n0
  n3 -.-> n0
  n3 -.->|string| n1
  n2 -.->|comment| n5
)");
}

// Keys that differ only in what escaping must keep apart, labels that would end a string, a line or an
// element, control characters and malformed bytes.
DrawnGraph hostileGraph() {
  // The literal \x01 is split from ctl because the hex escape would take the c as a further digit.
  const std::string keys[] = {"a\"b",
                              "a\\",
                              "a\\\\",
                              "a\\\"",
                              "x\ny",
                              "cr\r\nlf",
                              "\x01"
                              "ctl",
                              "bad\xFF\xC3",
                              "bad\xFE",
                              "</script><b>&amp;",
                              "{}[];->--",
                              "cluster_x",
                              "\xC3\x9Cn\xC3\xAF \xF0\x9F\x98\x80",
                              "",
                              "#quot;`x`",
                              "\\N\\G"};
  // The empty name puts every fourth node outside any cluster, so three clusters are left to
  // count.
  const std::string databases[] = {"Db\"1", "Db\\", "", "\n"};
  // The last type and the last context match no known name and so take the default shape and line.
  const std::string types[] = {"Table", "View", "StoredProcedure", "UserDefinedFunction", "Trigger", "x\"y"};
  const std::string contexts[] = {"code", "dynamic", "string", "comment", "\"?"};
  DrawnGraph graph;
  std::size_t i = 0;
  for (const std::string& key : keys) {
    // Each label ends in a backslash, which would swallow the closing quote if written as it is.
    graph.nodes.push_back({key, databases[i % 4], types[i % 6], key + "\\"});
    ++i;
  }
  for (std::size_t from = 0; from < graph.nodes.size(); ++from) {
    // 7 shares no factor with the 16 nodes, so each node is the target of one edge from this loop:
    // 0 goes to 3, 1 to 10, 2 to 1. No node points to itself.
    const std::size_t to = (from * 7 + 3) % graph.nodes.size();
    graph.edges.push_back({graph.nodes[from].key, graph.nodes[to].key, contexts[from % 5]});
  }
  graph.edges.push_back({"a\"b", "undeclared \"\\\n", "code"});
  return graph;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::string readFile(const std::filesystem::path& path) {
  // A file that can't be opened reads as an empty string, so a missing svg shows up as wrong
  // counts.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DotWriter, HostileNamesRenderWithDotAsDistinctNodes) {
  if (std::system("dot -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "dot is not on PATH";
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("sqlxdeps-dot-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(directory);
  const DrawnGraph graph = hostileGraph();
  StringSink sink;
  writeDot(graph, sink);
  // The temporary stream closes at the end of this statement, so the file is complete before dot
  // reads it.
  std::ofstream(directory / "graph.dot", std::ios::binary) << sink.text;

  const std::string command = "dot -Tsvg '" + (directory / "graph.dot").string() + "' -o '" +
                              (directory / "graph.svg").string() + "' 2> '" +
                              (directory / "errors").string() + "'";
  const int status = std::system(command.c_str());
  const std::string svg = readFile(directory / "graph.svg");
  const std::string errors = readFile(directory / "errors");
  std::filesystem::remove_all(directory);

  EXPECT_EQ(status, 0);
  // dot can warn and still exit with 0, so its error output must be empty as well.
  EXPECT_EQ(errors, "");
  // Two keys escaped to the same ID would merge into one node and lower the count from 17.
  EXPECT_EQ(occurrences(svg, "class=\"node\""), graph.nodes.size() + 1);  // and the undeclared key
  EXPECT_EQ(occurrences(svg, "class=\"edge\""), graph.edges.size());
  EXPECT_EQ(occurrences(svg, "class=\"cluster\""), 3u);
}

// The line without Mermaid's entities (#quot;, #35;, ...).
std::string withoutEntities(const std::string& line) {
  std::string bare;
  for (std::size_t at = 0; at < line.size(); ++at) {
    std::size_t end = at + 1;
    while (end < line.size() &&
           ((line[end] >= 'a' && line[end] <= 'z') || (line[end] >= '0' && line[end] <= '9'))) {
      ++end;
    }
    // An entity is #, at least one lowercase letter or digit, and a semicolon: V#quot;1 becomes
    // V1, while #; stays. at is left on the semicolon and the loop steps past it.
    if (line[at] == '#' && end > at + 1 && end < line.size() && line[end] == ';') {
      at = end;
    } else {
      bare.push_back(line[at]);
    }
  }
  return bare;
}

TEST(MermaidWriter, HostileLabelsStayInsideTheirQuotesAndLines) {
  const DrawnGraph graph = hostileGraph();
  StringSink sink;
  // A raw line end in a label would add to the lines counted next: 1 + 6 + 17 + 17 = 41.
  writeMermaid(graph, sink);
  // The header, 3 subgraphs of two lines, a line per node (and the undeclared one) and per edge.
  EXPECT_EQ(occurrences(sink.text, "\n"), 1 + 3 * 2 + graph.nodes.size() + 1 + graph.edges.size());
  std::istringstream lines(sink.text);
  for (std::string line; std::getline(lines, line);) {
    const std::string bare = withoutEntities(line);
    // With the entities gone, one of these characters can only have been written raw; > isn't
    // looked for, as the arrows hold it.
    EXPECT_EQ(bare.find_first_of("<&`#"), std::string::npos) << line;
    // A line holds at most one quoted label, so a third quote would come from inside it.
    EXPECT_LE(occurrences(bare, "\""), 2u) << line;
    EXPECT_EQ(bare.find('\xFF'), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace deps
