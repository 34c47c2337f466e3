// The make_ family: the node table, the timestamp-driven build and the tree listing. Build
// commands run through run_command (command_runner.h); files are examined through platform().
#include "builtins/make.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "builtins/command_runner.h"
#include "builtins/cpp_deps.h"
#include "builtins/families.h"
#include "core/diag.h"
#include "core/name_index.h"
#include "core/parallel.h"
#include "engine/builtin.h"
#include "platform/platform.h"

namespace zelkc {

namespace {

// The node table. Nothing observes its order, so an index keyed by each record's own name
// (stable: a record never moves and its name never changes) gives constant-time lookup and
// insertion however many nodes a generated script defines.
struct node_table_t {
  std::vector<std::unique_ptr<make_node_t>> nodes;
  name_index_t<make_node_t> index;
};

node_table_t& table() {
  static node_table_t t;
  return t;
}

// One node on the current dependence path of a build.
struct build_frame_t {
  make_node_t* node;
  uint32_t next_dep = 0;
  bool exists = false;
  bool needs_build = false;
  file_time_t time;
};

// What one build has learnt about the nodes' files. A graph reaches a shared header once per
// object that includes it, so a no-op build of n objects would stat the same few files n
// times; between two commands nothing the engine does can change a file, so the first answer
// stands until the next command runs (any command may touch any file). The answers live in
// the nodes, tagged with a number that every build and every command renews, so forgetting
// them all costs nothing.
class file_cache_t {
 public:
  file_cache_t() { forget_all(); }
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
    unsigned helpers = sharing_helper_count(processor_count());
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
    parallel_for(found.size(), helpers, [&found](size_t i) { learn(*found[i]); });
  }
  void forget_all() {
    current_ = ++last_number;
    if (current_ == 0) {
      // After 2^32 renewals a stale tag could match again: clear every tag once.
      for (auto& node : table().nodes) node->examined_in = 0;
      current_ = ++last_number;
    }
  }

 private:
  // Below this many files the walk's own examinations cost less than starting threads.
  static constexpr size_t examine_ahead_minimum = 512;

  // What the node's file is like now. Touches only the node, so threads may learn about
  // different nodes at once.
  static void learn(make_node_t& node) {
    // The include analyser has opened most sources and headers of a build moments ago;
    // its answer stands while the file-system generation it was taken in lasts.
    file_time_t opened;
    if (cpp_opened_file_time(node.name.view(), opened)) {
      node.file_exists = true;
      node.file_time = opened;
    } else {
      file_info_t info;
      node.file_exists = platform().stat(node.name.c_str(), info) == 0;
      node.file_time = info.mtime;
    }
  }

  static inline uint32_t last_number = 0;
  uint32_t current_ = 0;
};

// Step 1 of a node's build: examine its file. False (after the message) when the node can
// never be made: no file, nothing to build it from, nothing to build it with.
bool start_frame(make_node_t& node, build_frame_t& frame, file_cache_t& files) {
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
make_outcome_t finish_frame(build_frame_t& frame, file_cache_t& files) {
  if (!frame.needs_build) return make_outcome_t::up_to_date;
  make_node_t& node = *frame.node;
  for (const string_t& command : node.build_cmds) {
    std::printf("%s\n", command.c_str());
    int32_t status = run_command(command.c_str());
    files.forget_all();
    if (status != 0) {
      diag("WARNING: \"%s\": return code %d\n", command.c_str(), status);
      (void)platform().remove_file(node.name.c_str());
      stop_if_interrupted(status);
      return make_outcome_t::failed;
    }
  }
  frame.time = platform().now();
  return make_outcome_t::rebuilt;
}

// Clears the marks of every node still on the path after a failure.
void unwind(std::vector<build_frame_t>& stack) {
  for (build_frame_t& f : stack) f.node->in_progress = 0;
  stack.clear();
}

void make_define_one(const string_t& name, const string_list_t& dependences,
                     const string_list_t& build_cmds) {
  make_node_t& node = make_find_or_insert(name);
  node.dependences.clear_slots();
  node.dependences.reserve_for(dependences.count());
  for (const string_t& dep : dependences) node.dependences.append(&make_find_or_insert(dep));
  // As assign, with the text form of append_copy, which makes one string per item.
  node.build_cmds.clear();
  for (const string_t& command : build_cmds) node.build_cmds.append_copy(command.c_str());
}

// The lists are read in place (arg_list_view_t): a generated script passes a long list of
// dependences for every node, and the node keeps its own records anyway.
void make_define_node(const builtin_args_t& args, builtin_result_t& result) {
  arg_list_view_t dependences(args, 1);
  arg_list_view_t build_cmds(args, 2);
  make_define_one(arg_string(args, 0), dependences.list(), build_cmds.list());
  result.text->clear();
}

void make_define_node_list(const builtin_args_t& args, builtin_result_t& result) {
  arg_list_view_t nodes(args, 0);
  arg_list_view_t dependences(args, 1);
  arg_list_view_t build_cmds(args, 2);
  for (const string_t& name : nodes.list()) {
    make_define_one(name, dependences.list(), build_cmds.list());
  }
  result.text->clear();
}

void make_build_node(const builtin_args_t& args, builtin_result_t& result) {
  string_t name = arg_string(args, 0);
  make_node_t* node = make_find(name);
  if (node == nullptr) {
    diag("make_build_node: %s: node not found\n", name.c_str());
    *result.text = "node not found";
    return;
  }
  if (make_build(*node) == make_outcome_t::failed) {
    diag("make_build_node: %s: build failed\n", name.c_str());
    *result.text = "build failed";
    return;
  }
  result.text->clear();
}

void make_is_node_exists(const builtin_args_t& args, builtin_result_t& result) {
  if (make_find(arg_string(args, 0)) != nullptr) {
    *result.text = "true";
  } else {
    result.text->clear();
  }
}

void make_query_node_dependences(const builtin_args_t& args, builtin_result_t& result) {
  string_t name = arg_string(args, 0);
  const make_node_t* node = make_find(name);
  if (node == nullptr) {
    diag("make_query_node_dependences: %s: node not found\n", name.c_str());
    return;
  }
  for (const make_node_t* dep : node->dependences) result.list->append_copy(dep->name);
}

void make_query_node_build_cmds(const builtin_args_t& args, builtin_result_t& result) {
  string_t name = arg_string(args, 0);
  const make_node_t* node = make_find(name);
  if (node == nullptr) {
    diag("make_query_node_build_cmds: %s: node not found\n", name.c_str());
    return;
  }
  result.list->append_all(node->build_cmds);
}

void make_print_tree_from(const builtin_args_t& args, builtin_result_t& result) {
  string_t name = arg_string(args, 0);
  make_node_t* node = make_find(name);
  if (node == nullptr) {
    diag("make_print_tree_from: %s: node not found\n", name.c_str());
    *result.text = "node not found";
    return;
  }
  if (make_print_tree(*node)) {
    result.text->clear();
  } else {
    *result.text = "cyclic dependences";
  }
}

}  // namespace

make_node_t& make_find_or_insert(const string_t& name) {
  node_table_t& t = table();
  uint64_t hash = name_hash(name.view());
  if (make_node_t* found = t.index.find(name.view(), hash)) return *found;
  auto node = std::make_unique<make_node_t>();
  node->name = name;
  make_node_t& record = *node;
  t.nodes.push_back(std::move(node));
  t.index.insert(&record, hash);
  return record;
}

make_node_t* make_find(const string_t& name) { return table().index.find(name.view()); }

uint32_t make_node_count() { return to_u32(table().nodes.size()); }

// The recursive build of the engine, unrolled: the stack holds the current dependence path,
// and every node on it carries its in-progress mark, so meeting a marked node is a cycle.
make_outcome_t make_build(make_node_t& root) {
  std::vector<build_frame_t> stack;
  file_cache_t files;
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
    make_outcome_t outcome = finish_frame(top, files);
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
bool make_print_tree(make_node_t& root) {
  struct print_frame_t {
    make_node_t* node;
    uint32_t next_dep;
  };
  std::vector<print_frame_t> stack;
  // Visits one node: false on a cycle, true otherwise; pushes it when its children follow.
  auto visit = [&stack](make_node_t& node) {
    if (node.in_progress != 0) {
      diag("%s: cyclic dependences\n", node.name.c_str());
      return false;
    }
    if (node.dependences.count() == 0 && node.build_cmds.count() == 0) return true;
    node.in_progress = 1;
    std::printf("%s:", node.name.c_str());
    for (const make_node_t* dep : node.dependences) std::printf("\\\n\t%s", dep->name.c_str());
    for (const string_t& command : node.build_cmds) std::printf("\n\t%s", command.c_str());
    std::printf("\n\n");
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

void make_reset() {
  node_table_t& t = table();
  t.index.clear();
  std::vector<std::unique_ptr<make_node_t>>().swap(t.nodes);
}

namespace {

constexpr builtin_param_t node_param[] = {{"node", type_string, nullptr}, {nullptr, 0, nullptr}};
constexpr builtin_param_t build_node_params[] = {
    {"node", type_string, "identifier of node to build"}, {nullptr, 0, nullptr}};
constexpr builtin_param_t find_node_params[] = {{"node", type_string, "identifier of node to find"},
                                                {nullptr, 0, nullptr}};
constexpr builtin_param_t define_node_params[] = {
    {"node", type_string, "node identifier"},
    {"dependences", type_string_list, "dependences list"},
    {"build_cmds", type_string_list, "list of command to build node"},
    {nullptr, 0, nullptr}};
constexpr builtin_param_t define_nodes_params[] = {
    {"nodes", type_string_list, "list of node identifiers"},
    {"dependences", type_string_list, "dependences list (same for each node)"},
    {"build_cmds", type_string_list, "list of command to build node each node"},
    {nullptr, 0, nullptr}};

// clang-format off
constexpr builtin_func_t make_function_table[] = {
  {"make_build_node", make_build_node, type_string, build_node_params,
   "starts build process for specified node. Returns 'empty' on success"},
  {"make_define_node", make_define_node, type_string, define_node_params,
   "defines specified node. Returns 'empty'"},
  {"make_define_node", make_define_node_list, type_string, define_nodes_params,
   "defines some nodes with identical dependences lists and build commands. Returns 'empty'"},
  {"make_is_node_exists", make_is_node_exists, type_string, find_node_params,
   "searches node by name. Returns \"true\" if node found or 'empty' otherwise"},
  {"make_print_tree_from", make_print_tree_from, type_string, node_param,
   "prints dependences tree and build commands for each dependent node from specified node"},
  {"make_query_node_build_cmds", make_query_node_build_cmds, type_string_list, node_param,
   "returns list of commands for node building"},
  {"make_query_node_dependences", make_query_node_dependences, type_string_list, node_param,
   "returns list of node dependences"},
};
// clang-format on
static_assert(std::size(make_function_table) == 7);

}  // namespace

std::span<const builtin_func_t> make_functions() { return make_function_table; }

}  // namespace zelkc
