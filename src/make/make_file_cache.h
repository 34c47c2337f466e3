// The make engine's record of what one build has learnt about its nodes' files; shared by the
// sequential and the scheduled build.
#pragma once

#include <algorithm>
#include <memory>
#include <utility>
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
  explicit file_cache_t(make_graph_t& graph) : graph_(graph) { renew(); }

  // True with the modification time when the node's file exists.
  bool examine(make_node_t& node, file_time_t& time) {
    if (!known(node)) {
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
    if (helpers() == 0) return;  // alone, the walk examines as it goes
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
    parallel_for(found.size(), helpers(), [this, &found](size_t i) { learn(*found[i]); });
  }

  // After a command every answer is stale, and in a rebuild of a few objects among many the
  // walk would spend most of its own time examining again, one stat after another, the files
  // it reaches before its next command. So when the walk, after a command, comes to a file it
  // has not examined since, the next batch of files it will reach from its path (the frame's
  // dependence it stands at and those after it, depth first as the walk goes, then the frames
  // below) is examined on helper threads. Files past the next command have been examined for
  // nothing; the batch's size bounds that waste.
  bool known(const make_node_t& node) const { return node.examined_in == current_; }

  template <typename Frame>
  void examine_along(const std::vector<Frame>& path) {
    if (!after_command_) return;  // until the first, examine_ahead's answers stand
    if (helpers() == 0) return;
    std::vector<make_node_t*> found;
    std::vector<std::pair<const make_node_t*, uint32_t>> pending;
    for (auto frame = path.rbegin(); frame != path.rend() && found.size() < along_batch; ++frame) {
      pending.emplace_back(frame->node, frame->next_dep);
      while (!pending.empty() && found.size() < along_batch) {
        auto [node, next] = pending.back();
        if (next == node->dependences.count()) {
          pending.pop_back();
          continue;
        }
        ++pending.back().second;
        make_node_t* dep = node->dependences[next];
        if (known(*dep)) continue;
        dep->examined_in = current_;
        found.push_back(dep);
        if (dep->dependences.count() != 0) pending.emplace_back(dep, 0);
      }
      pending.clear();
    }
    if (found.size() < along_minimum) {
      for (make_node_t* node : found) learn(*node);
      return;
    }
    // Made after a command, so that its threads inherit the mask with which the command
    // runner keeps the stop signals for its own wait.
    if (pool_ == nullptr) pool_ = std::make_unique<helper_pool_t>(helpers());
    pool_->run(found.size(), [this, &found](size_t i) { learn(*found[i]); });
  }

  // After a command: any file may have changed.
  void forget_all() {
    after_command_ = true;
    renew();
  }

 private:
  void renew() {
    current_ = ++graph_.last_examination_;
    if (current_ == 0) {
      // After 2^32 renewals a stale tag could match again: clear every tag once.
      for (auto& node : graph_.nodes_) node->examined_in = 0;
      current_ = ++graph_.last_examination_;
    }
  }

  // Below this many files the walk's own examinations cost less than starting threads.
  static constexpr size_t examine_ahead_minimum = 512;
  // Files examined at once after a command: a few rounds of helper wake-ups per object in a
  // large rebuild, and a bounded loss when the next command comes soon.
  static constexpr size_t along_batch = 128;
  // Fewer than this, near the end of a walk or in a small graph, are not worth a wake-up.
  static constexpr size_t along_minimum = 32;

  unsigned helpers() {
    if (helpers_ < 0) helpers_ = static_cast<int>(sharing_helper_count(machine_share()));
    return static_cast<unsigned>(helpers_);
  }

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
  bool after_command_ = false;
  int helpers_ = -1;                     // learnt when first asked
  std::unique_ptr<helper_pool_t> pool_;  // sleeps while the commands run
};

}  // namespace zelkc
