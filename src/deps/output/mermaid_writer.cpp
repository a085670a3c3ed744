// A Mermaid flowchart. Mermaid reads "#name;" and "#NN;" inside a quoted label as entities, so quotes,
// the characters HTML would read (< > &), the backtick that starts a Markdown label and # itself are
// written as entities; line ends become blanks, since a label must stay on its line.
#include <map>
#include <string>

#include "deps/output/graph_shapes.h"
#include "deps/output/graph_writers.h"
#include "deps/output/utf8_repair.h"

namespace deps {
namespace {

void appendLabel(std::string& out, std::string_view text) {
  out.push_back('"');
  forEachCharacter(text, [&](std::string_view bytes, char32_t codePoint) {
    switch (codePoint) {
      case '"':
        out.append("#quot;");
        return;
      case '#':
        out.append("#35;");
        return;
      case '&':
        out.append("#amp;");
        return;
      case '<':
        out.append("#lt;");
        return;
      case '>':
        out.append("#gt;");
        return;
      case '`':
        out.append("#96;");
        return;
      case '\n':
      case '\r':
        out.push_back(' ');
        return;
      default:
        // A tab has no case of its own, so it becomes the replacement character here, not a blank
        // as line ends do.
        out.append(codePoint < 0x20 || codePoint == 0x7F ? replacementCharacter : bytes);
    }
  });
  out.push_back('"');
}

struct Brackets {
  const char* open;
  const char* close;
};

// The pair goes around the quoted label, so a procedure reads n0[["name"]]. Tables and other
// objects leave the switch for the plain box.
Brackets bracketsOf(ObjectShape shape) {
  switch (shape) {
    case ObjectShape::view:
      return {"(", ")"};
    case ObjectShape::procedure:
      return {"[[", "]]"};
    case ObjectShape::function:
      return {"{{", "}}"};
    case ObjectShape::trigger:
      return {">", "]"};
    case ObjectShape::schema:
      return {"([", "])"};
    case ObjectShape::type:
      return {"[(", ")]"};
    case ObjectShape::principal:
      return {"((", "))"};
    case ObjectShape::table:
    case ObjectShape::other:
      break;
  }
  return {"[", "]"};
}

// Each arrow carries its own blanks, so an edge is just id, arrow, id. Code gives a solid line,
// the other kinds a dotted one, with string and comment named between bars.
const char* arrowOf(EdgeLine line) {
  switch (line) {
    case EdgeLine::code:
      break;
    case EdgeLine::dynamic:
      return " -.-> ";
    case EdgeLine::string:
      return " -.->|string| ";
    case EdgeLine::comment:
      return " -.->|comment| ";
  }
  return " --> ";
}

// Gathers the chart text and maps each key to a short id. A node must be added before any edge
// that names its key.
class MermaidText {
 public:
  void node(std::string_view indent, const std::string& key, std::string_view label, ObjectShape shape) {
    std::string id(1, 'n');
    // Ids count up with the map: n0, n1 and so on. Keys never reach the chart as ids, so they may
    // hold any character. Each key is to be added once, since a repeated one would not grow the
    // map and the next key would get the same number.
    id.append(std::to_string(ids_.size()));
    ids_.emplace(key, id);
    const Brackets brackets = bracketsOf(shape);
    out.append(indent).append(id).append(brackets.open);
    appendLabel(out, label);
    out.append(brackets.close).push_back('\n');
  }

  void edge(const DrawnEdge& edge) {
    // at throws std::out_of_range for a key that no node call has registered.
    out.append("  ").append(ids_.at(edge.from)).append(arrowOf(edgeLine(edge.context)));
    out.append(ids_.at(edge.to)).push_back('\n');
  }

  std::string out = "graph LR\n";

 private:
  std::map<std::string, std::string, std::less<>> ids_;
};

}  // namespace

void writeMermaid(const DrawnGraph& graph, Sink& sink) {
  MermaidText text;
  std::size_t cluster = 0;
  for (const NodeGroup& group : groupByDatabase(graph)) {
    const bool clustered = !group.database.empty();
    if (clustered) {
      // Subgraph ids start with d and node ids with n, so the two cannot collide.
      text.out.append("  subgraph d").append(std::to_string(cluster++));
      // append returns the chart text itself, so the label lands right after the bracket, as in
      // d0["Sales"].
      appendLabel(text.out.append("["), group.database);
      text.out.append("]\n");
    }
    for (const std::size_t index : group.nodes) {
      const DrawnNode& node = graph.nodes[index];
      text.node(clustered ? "    " : "  ", node.key, node.label, objectShape(node.type));
    }
    if (clustered) text.out.append("  end\n");
  }
  // These nodes stand outside any subgraph, with the key as label. They come before the edges
  // because an edge looks up both of its ends.
  for (const std::string& key : undeclaredKeys(graph)) text.node("  ", key, key, ObjectShape::other);
  for (const DrawnEdge& edge : graph.edges) text.edge(edge);
  sink.write(text.out);
}

}  // namespace deps
