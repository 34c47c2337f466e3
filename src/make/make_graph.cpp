// The make engine: the node table, the timestamp-driven build and the tree listing. Files are
// examined through platform() and the run's file_times_t; commands run through the run's
// make_commands_t.
#include "make/make_graph.h"

#include <cstdio>
#include <string>

#include "core/diag.h"
#include "core/parallel.h"
#include "platform/platform.h"

namespace zelkc {

namespace {

// One node on the current dependence path of a build.
struct build_frame_t {
  make_node_t* node;
  uint32_t next_dep = 0;
  bool exists = false;
  bool needs_build = false;
  file_time_t time;
};

// Clears the marks of every node still on the path after a failure.
void unwind(std::vector<build_frame_t>& stack) {
  for (build_frame_t& f : stack) f.node->in_progress = 0;
  stack.clear();
}

}  // namespace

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

namespace {

// Step 1 of a node's build: examine its file. False (after the message) when the node can
// never be made: no file, nothing to build it from, nothing to build it with.
template <typename Cache>
bool start_frame(make_node_t& node, build_frame_t& frame, Cache& files) {
  frame.node = &node;
  if (files.examine(node, frame.time)) {
    frame.exists = true;
    return true;
  }
  if (node.dependences.count() != 0 || node.build_cmds.count() != 0) {
    frame.needs_build = true;
    return true;
  }
  diag("%s: not exits, has no dependents, has no build commands\n", node.name.c_str());
  return false;
}

// Steps 3 to 5, once every dependence is up to date.
template <typename Cache>
make_outcome_t finish_frame(build_frame_t& frame, Cache& files, make_commands_t& commands) {
  if (!frame.needs_build) return make_outcome_t::up_to_date;
  make_node_t& node = *frame.node;
  for (const string_t& command : node.build_cmds) {
    std::printf("%s\n", command.c_str());
    int32_t status = commands.run(command.c_str());
    files.forget_all();
    if (status != 0) {
      diag("WARNING: \"%s\": return code %d\n", command.c_str(), status);
      (void)platform().remove_file(node.name.c_str());
      commands.after_failure(status);
      return make_outcome_t::failed;
    }
  }
  frame.time = platform().now();
  return make_outcome_t::rebuilt;
}

}  // namespace

make_node_t& make_graph_t::find_or_insert(const string_t& name) {
  uint64_t hash = name_hash(name.view());
  if (make_node_t* found = index_.find(name.view(), hash)) return *found;
  auto node = std::make_unique<make_node_t>();
  node->name = name;
  make_node_t& record = *node;
  nodes_.push_back(std::move(node));
  index_.insert(&record, hash);
  return record;
}

void make_graph_t::define(const string_t& name, const string_list_t& dependences,
                          const string_list_t& build_cmds) {
  make_node_t& node = find_or_insert(name);
  node.dependences.clear_slots();
  node.dependences.reserve_for(dependences.count());
  for (const string_t& dep : dependences) node.dependences.append(&find_or_insert(dep));
  // As assign, with the text form of append_copy, which makes one string per item.
  node.build_cmds.clear();
  for (const string_t& command : build_cmds) node.build_cmds.append_copy(command.c_str());
}

// The recursive build of the engine, unrolled: the stack holds the current dependence path,
// and every node on it carries its in-progress mark, so meeting a marked node is a cycle.
make_outcome_t make_graph_t::build(make_node_t& root, make_commands_t& commands) {
  std::vector<build_frame_t> stack;
  file_cache_t files(*this);
  files.examine_ahead(root);
  build_frame_t first{};
  root.in_progress = 1;
  if (!start_frame(root, first, files)) {
    root.in_progress = 0;
    return make_outcome_t::failed;
  }
  stack.push_back(first);
  for (;;) {
    build_frame_t& top = stack.back();
    if (top.next_dep < top.node->dependences.count()) {
      make_node_t& dep = *top.node->dependences[top.next_dep++];
      if (dep.in_progress != 0) {
        diag("%s: cyclic dependences\n", dep.name.c_str());
        unwind(stack);
        return make_outcome_t::failed;
      }
      build_frame_t child{};
      dep.in_progress = 1;
      if (!start_frame(dep, child, files)) {
        dep.in_progress = 0;
        unwind(stack);
        return make_outcome_t::failed;
      }
      stack.push_back(child);
      continue;
    }
    make_outcome_t outcome = finish_frame(top, files, commands);
    build_frame_t done = top;
    done.node->in_progress = 0;
    stack.pop_back();
    if (outcome == make_outcome_t::failed) {
      unwind(stack);
      return outcome;
    }
    if (stack.empty()) return outcome;
    build_frame_t& parent = stack.back();
    // Equal times leave the parent alone: only a strictly newer dependence is news.
    if (outcome == make_outcome_t::rebuilt || (parent.exists && done.time > parent.time)) {
      parent.needs_build = true;
    }
  }
}

// The recursive listing, unrolled the same way.
bool make_graph_t::print_tree(make_node_t& root, FILE* out) {
  struct print_frame_t {
    make_node_t* node;
    uint32_t next_dep;
  };
  std::vector<print_frame_t> stack;
  // Visits one node: false on a cycle, true otherwise; pushes it when its children follow.
  auto visit = [&stack, out](make_node_t& node) {
    if (node.in_progress != 0) {
      diag("%s: cyclic dependences\n", node.name.c_str());
      return false;
    }
    if (node.dependences.count() == 0 && node.build_cmds.count() == 0) return true;
    node.in_progress = 1;
    std::fprintf(out, "%s:", node.name.c_str());
    for (const make_node_t* dep : node.dependences)
      std::fprintf(out, "\\\n\t%s", dep->name.c_str());
    for (const string_t& command : node.build_cmds) std::fprintf(out, "\n\t%s", command.c_str());
    std::fprintf(out, "\n\n");
    stack.push_back({&node, 0});
    return true;
  };
  bool ok = visit(root);
  while (ok && !stack.empty()) {
    print_frame_t& top = stack.back();
    if (top.next_dep < top.node->dependences.count()) {
      ok = visit(*top.node->dependences[top.next_dep++]);
    } else {
      top.node->in_progress = 0;
      stack.pop_back();
    }
  }
  for (print_frame_t& f : stack) f.node->in_progress = 0;
  return ok;
}

void make_graph_t::clear() {
  index_.clear();
  std::vector<std::unique_ptr<make_node_t>>().swap(nodes_);
}

}  // namespace zelkc
