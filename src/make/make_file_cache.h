// The make engine's record of what one build has learnt about its nodes' files; shared by the
// sequential and the scheduled build.
#pragma once

#include <vector>

#include "core/parallel.h"
#include "make/make_graph.h"
#include "platform/platform.h"

namespace zelkc {

// What one build has learnt about the nodes' files. A graph reaches a shared header once per
// object that includes it, so a no-op build of n objects would stat the same few files n
// times; between two commands nothing the engine does can change a file, so the first answer
// stands until the next command runs (any command may touch any file). The answers live in
// the nodes, tagged with a number that every build and every command renews, so forgetting
// them all costs nothing.
class make_graph_t::file_cache_t {
 public:
  explicit file_cache_t(make_graph_t& graph) : graph_(graph) { forget_all(); }

  // True with the modification time when the node's file exists.
  bool examine(make_node_t& node, file_time_t& time) {
    if (node.examined_in != current_) {
      learn(node);
      node.examined_in = current_;
    }
    time = node.file_time;
    return node.file_exists;
  }

  // A no-op build of a large graph is thousands of stats, one after another, each waiting on
  // the kernel. So before its walk the build examines every file the walk can reach, on
  // helper threads; the walk then finds the answers here. They are the answers the walk would
  // get: nothing changes a file before the first command, and that command makes the cache
  // forget them all, as it forgets its own. A file the walk never reaches (it stops at a
  // failure) has merely been examined for nothing.
  void examine_ahead(make_node_t& root) {
    unsigned helpers = sharing_helper_count(machine_share());
    if (helpers == 0) return;  // alone, the walk examines as it goes
    std::vector<make_node_t*> found;
    std::vector<make_node_t*> stack{&root};
    while (!stack.empty()) {
      make_node_t* node = stack.back();
      stack.pop_back();
      if (node->examined_in == current_) continue;
      node->examined_in = current_;  // also marks it as found
      found.push_back(node);
      for (make_node_t* dep : node->dependences) stack.push_back(dep);
    }
    if (found.size() < examine_ahead_minimum) {
      for (make_node_t* node : found) node->examined_in = 0;
      return;
    }
    parallel_for(found.size(), helpers, [this, &found](size_t i) { learn(*found[i]); });
  }

  void forget_all() {
    current_ = ++graph_.last_examination_;
    if (current_ == 0) {
      // After 2^32 renewals a stale tag could match again: clear every tag once.
      for (auto& node : graph_.nodes_) node->examined_in = 0;
      current_ = ++graph_.last_examination_;
    }
  }

 private:
  // Below this many files the walk's own examinations cost less than starting threads.
  static constexpr size_t examine_ahead_minimum = 512;

  // What the node's file is like now. Touches only the node, so threads may learn about
  // different nodes at once.
  void learn(make_node_t& node) const {
    file_time_t seen;
    if (graph_.times_.lookup(node.name.view(), seen)) {
      node.file_exists = true;
      node.file_time = seen;
    } else {
      file_info_t info;
      node.file_exists = platform().stat(node.name.c_str(), info) == 0;
      node.file_time = info.mtime;
    }
  }

  make_graph_t& graph_;
  uint32_t current_ = 0;
};

}  // namespace zelkc
