// The Graphviz DOT picture of a build plan (-graph): a node per plan node and per dependence
// it names, an edge from each node to each of its dependences, the nodes that would be
// rebuilt filled.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "make/build_plan.h"

namespace zelkc {

// The text as a quoted DOT label: double quote escaped, backslash and ampersand as entities,
// a line feed as \n, other control bytes and bytes that are not UTF-8 as character entities,
// so any file name reaches the picture as written.
std::string dot_label(std::string_view text);

// The whole graph. Nodes are named n0, n1, ... in plan order, then dependences that were
// never reached themselves; a dependence named twice by one node gives one edge.
std::string graph_text(const std::vector<plan_node_t>& nodes);

}  // namespace zelkc
