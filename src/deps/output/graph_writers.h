// The dependency graph as a drawing: Graphviz DOT and a Mermaid flowchart.
#pragma once

#include <string>
#include <vector>

#include "deps/output/record_writer.h"

namespace deps {

struct DrawnNode {
  std::string key;       // database~type~name, the node's identity
  std::string database;  // its cluster; empty for none
  std::string type;      // picks the shape: table, view, procedure, function, trigger, schema, ...
  std::string label;     // what the drawing shows
};

struct DrawnEdge {
  std::string from;     // a node's key
  std::string to;       // a node's key
  std::string context;  // the strongest: code, dynamic, string or comment; picks the line style
};

// Nodes are drawn in the order given, grouped by database in order of first appearance; edges in the
// order given. An edge may name a key that no node has: it is drawn with the key as its label.
struct DrawnGraph {
  std::vector<DrawnNode> nodes;
  std::vector<DrawnEdge> edges;
};

// Writes graph as a DOT digraph that `dot -Tsvg` renders: a cluster per database, a shape per object
// type (table box, view note, procedure component, function hexagon, trigger cds, schema folder, type
// tab, role or user house, any other ellipse), a line style per context (code solid, dynamic dashed,
// string dotted, comment dotted gray). Every ID and label is quoted and escaped.
void writeDot(const DrawnGraph& graph, Sink& sink);

// Writes graph as a Mermaid `graph LR` block: a subgraph per database, nodes n0, n1, ... in order, the
// shape per type as for DOT where Mermaid has one, code edges `-->`, dynamic `-.->`, string and comment
// `-.->` labelled with their context. Labels are quoted with Mermaid's entity escapes.
void writeMermaid(const DrawnGraph& graph, Sink& sink);

}  // namespace deps
