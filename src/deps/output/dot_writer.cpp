// Graphviz DOT. In a quoted DOT string only \" is an escape for the parser, but a backslash pair is
// read as a pair, so doubling every backslash keeps IDs apart and lets none of them swallow the closing
// quote. Labels are escString texts besides, where \n breaks a line and a doubled backslash shows one.
// IDs must stay distinct, so control characters and malformed bytes in them are written as \xHH text;
// labels only need to read well, so their line ends break the line and other faults become U+FFFD. dot
// reads entities such as &amp; in labels, so a label's & is written as &amp;.
#include <string>

#include "deps/output/graph_shapes.h"
#include "deps/output/graph_writers.h"
#include "deps/output/utf8_repair.h"

namespace deps {
namespace {

void appendHexEscape(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.append("\\x");
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 0xF]);
}

void appendId(std::string& out, std::string_view key) {
  out.push_back('"');
  for (std::size_t at = 0; at < key.size();) {
    const auto byte = static_cast<unsigned char>(key[at]);
    if (byte >= 0x80) {
      const auto decoded = text::tryDecodeForward(key, at);
      if (decoded) {
        out.append(key.substr(at, decoded->length));
        at += decoded->length;
      } else {
        appendHexEscape(out, byte);
        ++at;
      }
      continue;
    }
    if (byte == '"' || byte == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(byte));
    } else if (byte < 0x20 || byte == 0x7F) {
      appendHexEscape(out, byte);
    } else {
      out.push_back(static_cast<char>(byte));
    }
    ++at;
  }
  out.push_back('"');
}

void appendLabel(std::string& out, std::string_view text) {
  out.push_back('"');
  bool afterCr = false;
  forEachCharacter(text, [&](std::string_view bytes, char32_t codePoint) {
    const bool crLf = afterCr && codePoint == '\n';
    afterCr = codePoint == '\r';
    if (crLf) return;
    if (codePoint == '"' || codePoint == '\\') {
      out.push_back('\\');
      out.append(bytes);
    } else if (codePoint == '&') {
      out.append("&amp;");
    } else if (codePoint == '\n' || codePoint == '\r') {
      out.append("\\n");
    } else if (codePoint < 0x20 || codePoint == 0x7F) {
      out.append(replacementCharacter);
    } else {
      out.append(bytes);
    }
  });
  out.push_back('"');
}

const char* shapeName(ObjectShape shape) {
  switch (shape) {
    case ObjectShape::table:
      return "box";
    case ObjectShape::view:
      return "note";
    case ObjectShape::procedure:
      return "component";
    case ObjectShape::function:
      return "hexagon";
    case ObjectShape::trigger:
      return "cds";
    case ObjectShape::schema:
      return "folder";
    case ObjectShape::type:
      return "tab";
    case ObjectShape::principal:
      return "house";
    case ObjectShape::other:
      break;
  }
  return "ellipse";
}

const char* edgeAttributes(EdgeLine line) {
  switch (line) {
    case EdgeLine::code:
      break;
    case EdgeLine::dynamic:
      return " [style=dashed]";
    case EdgeLine::string:
      return " [style=dotted]";
    case EdgeLine::comment:
      return " [style=dotted color=gray]";
  }
  return "";
}

void appendNode(std::string& out, std::string_view indent, std::string_view key, std::string_view label,
                ObjectShape shape) {
  out.append(indent);
  appendId(out, key);
  out.append(" [label=");
  appendLabel(out, label);
  out.append(" shape=");
  out.append(shapeName(shape));
  out.append("];\n");
}

}  // namespace

void writeDot(const DrawnGraph& graph, Sink& sink) {
  std::string out = "digraph sqlxdeps {\n  rankdir=LR;\n  node [fontname=\"Helvetica\" fontsize=10];\n";
  for (const NodeGroup& group : groupByDatabase(graph)) {
    const bool clustered = !group.database.empty();
    if (clustered) {
      out.append("  subgraph ");
      appendId(out, "cluster_" + group.database);
      out.append(" {\n    label=");
      appendLabel(out, group.database);
      out.append(";\n");
    }
    for (const std::size_t index : group.nodes) {
      const DrawnNode& node = graph.nodes[index];
      appendNode(out, clustered ? "    " : "  ", node.key, node.label, objectShape(node.type));
    }
    if (clustered) out.append("  }\n");
  }
  for (const std::string& key : undeclaredKeys(graph)) appendNode(out, "  ", key, key, ObjectShape::other);
  for (const DrawnEdge& edge : graph.edges) {
    out.append("  ");
    appendId(out, edge.from);
    out.append(" -> ");
    appendId(out, edge.to);
    out.append(edgeAttributes(edgeLine(edge.context)));
    out.append(";\n");
  }
  out.append("}\n");
  sink.write(out);
}

}  // namespace deps
