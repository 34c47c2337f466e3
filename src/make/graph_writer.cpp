// The DOT picture of a build plan: label quoting and the graph's layout.
#include "make/graph_writer.h"

#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace zelkc {

namespace {

// The length of the UTF-8 sequence starting at text[i], or 0 when it is not one (overlong
// forms, surrogates and values above U+10FFFF included).
size_t utf8_length(std::string_view text, size_t i) {
  auto byte = [&text](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b = byte(i);
  size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
  if (n == 0 || b > 0xF4 || i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  unsigned char second = byte(i + 1);
  if (b == 0xE0 && second < 0xA0) return 0;  // overlong
  if (b == 0xED && second > 0x9F) return 0;  // surrogate
  if (b == 0xF0 && second < 0x90) return 0;  // overlong
  if (b == 0xF4 && second > 0x8F) return 0;  // above U+10FFFF
  return n;
}

void append_entity(std::string& out, unsigned char c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "&#%u;", static_cast<unsigned>(c));
  out += buf;
}

}  // namespace

std::string dot_label(std::string_view text) {
  std::string out = "\"";
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      // Graphviz reads a backslash three times: the lexer (before a quote), the node-name
      // substitution (\N, \G ...) and the line-break escapes. An entity passes the first
      // two, and the doubled backslash it becomes is one backslash to the third.
      out += "&#92;&#92;";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      append_entity(out, c);
    } else if (c >= 0x80) {
      size_t n = utf8_length(text, i);
      if (n == 0) {
        // A byte that is not UTF-8 is most likely Latin-1, and the entity shows it so.
        append_entity(out, c);
      } else {
        out.append(text.substr(i, n));
        i += n;
        continue;
      }
    } else {
      out.push_back(static_cast<char>(c));
    }
    ++i;
  }
  out.push_back('"');
  return out;
}

std::string graph_text(const std::vector<plan_node_t>& nodes) {
  std::unordered_map<std::string_view, size_t> ids;
  std::vector<std::string_view> leaves;  // dependences never reached themselves
  for (const plan_node_t& node : nodes) ids.emplace(node.name, ids.size());
  for (const plan_node_t& node : nodes) {
    for (const std::string& dep : node.deps) {
      if (ids.emplace(dep, ids.size()).second) leaves.push_back(dep);
    }
  }
  auto id = [&ids](std::string_view name) { return "n" + std::to_string(ids.at(name)); };

  std::string out =
      "// Build graph written by zelkc -graph; filled nodes would be rebuilt.\n"
      "// Render it with: dot -Tsvg FILE -o FILE.svg\n"
      "digraph build {\n"
      "  rankdir=LR;\n"
      "  node [shape=box, fontname=\"Helvetica\"];\n";
  for (const plan_node_t& node : nodes) {
    out += "  " + id(node.name) + " [label=" + dot_label(node.name);
    // A node without commands is a source, not something built.
    if (node.cmds.empty()) out += ", shape=ellipse";
    if (node.needs_rebuild) out += ", style=filled, fillcolor=\"#f4a582\"";
    out += "];\n";
  }
  for (std::string_view leaf : leaves) {
    out += "  " + id(leaf) + " [label=" + dot_label(leaf) + ", shape=ellipse];\n";
  }
  for (const plan_node_t& node : nodes) {
    std::unordered_set<std::string_view> drawn;
    for (const std::string& dep : node.deps) {
      if (drawn.insert(dep).second) out += "  " + id(node.name) + " -> " + id(dep) + ";\n";
    }
  }
  out += "}\n";
  return out;
}

}  // namespace zelkc
