// The make engine: the node table, the timestamp-driven build and the tree listing. Files are
// examined through platform() and the run's file_times_t; commands run through the run's
// make_commands_t.
#include "make/make_graph.h"

#include <cstdio>
#include <string>

#include "core/diag.h"
#include "core/parallel.h"
#include "make/build_plan.h"
#include "make/make_file_cache.h"
#include "make/make_reason.h"
#include "platform/platform.h"

namespace zelkc {

namespace {

// One node on the current dependence path of a build.
struct build_frame_t {
  make_node_t* node;
  uint32_t next_dep = 0;
  bool exists = false;
  bool needs_build = false;
  bool failed = false;  // -k: a dependence failed, so the node is not built
  file_time_t time;
  make_reason_t reason;
};

// Clears the marks of every node still on the path after a failure.
void unwind(std::vector<build_frame_t>& stack) {
  for (build_frame_t& f : stack) f.node->in_progress = 0;
  stack.clear();
}

}  // namespace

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
    frame.reason = make_reason_t::missing(node);
    return true;
  }
  report_unmakeable(node);
  return false;
}

// Steps 3 to 5, once every dependence is up to date.
template <typename Cache>
make_outcome_t finish_frame(build_frame_t& frame, Cache& files, make_commands_t& commands,
                            const build_settings_t& settings) {
  if (frame.failed) return make_outcome_t::failed;
  make_node_t& node = *frame.node;
  if (settings.plan != nullptr) {
    // Described instead of built: the node counts as rebuilt when it would be, so that the
    // nodes above it come out as they would.
    plan_node_t planned;
    planned.name = std::string(node.name.view());
    for (const make_node_t* dep : node.dependences) planned.deps.emplace_back(dep->name.view());
    for (const string_t& command : node.build_cmds) planned.cmds.emplace_back(command.view());
    planned.needs_rebuild = frame.needs_build;
    settings.plan->record(std::move(planned));
    if (!frame.needs_build) return make_outcome_t::up_to_date;
    frame.time = platform().now();
    return make_outcome_t::rebuilt;
  }
  if (!frame.needs_build) return make_outcome_t::up_to_date;
  if (settings.explain) frame.reason.explain(node);
  for (const string_t& command : node.build_cmds) {
    std::printf("%s\n", command.c_str());
    if (settings.dry_run) continue;
    process_runner_t& runner = commands.runner();
    int32_t status = runner.run_attached(command.c_str());
    files.forget_all();
    int signal = runner.interrupt_signal();
    if (status != 0 || signal != 0) {
      diag("WARNING: \"%s\": return code %d\n", command.c_str(), status);
      (void)platform().remove_file(node.name.c_str());
      if (signal != 0) commands.end_interrupted(signal);
      return make_outcome_t::failed;
    }
  }
  frame.time = platform().now();
  return make_outcome_t::rebuilt;
}

}  // namespace

make_node_t& make_graph_t::find_or_insert(const string_t& name) {
  return find_or_insert(name, name_hash(name.view()));
}

make_node_t& make_graph_t::find_or_insert(const string_t& name, uint64_t hash) {
  if (make_node_t* found = index_.find(name.view(), hash)) return *found;
  return insert(name, hash);
}

make_node_t& make_graph_t::insert(const string_t& name, uint64_t hash) {
  auto node = std::make_unique<make_node_t>(name);
  make_node_t& record = *node;
  nodes_.push_back(std::move(node));
  index_.insert(&record, hash);
  return record;
}

void make_graph_t::define(const string_t& name, const string_list_t& dependences,
                          const string_list_t& build_cmds) {
  make_node_t& node = find_or_insert(name);
  node.dependences.clear_slots();
  uint32_t count = dependences.count();
  // Exactly: a definition fills the whole list, and a large graph has tens of thousands.
  node.dependences.reserve_exact(count);
  // One lookup after another. (Asking the memory system ahead for the slots, records and names
  // of the lookups to come cost more instructions than the waits it saved.)
  for (uint32_t at = 0; at < count; ++at) {
    const string_t& dep_name = dependences[at];
    uint64_t hash = name_hash(dep_name.view());
    make_node_t* dep = index_.find(dep_name.view(), hash);
    node.dependences.append(dep != nullptr ? dep : &insert(dep_name, hash));
  }
  // As assign, with the text form of append_copy, which makes one string per item.
  node.build_cmds.clear();
  for (const string_t& command : build_cmds) node.build_cmds.append_copy(command.c_str());
}

make_outcome_t make_graph_t::build(make_node_t& root, make_commands_t& commands,
                                   const build_settings_t& settings) {
  // A plan describes what the sequential rules would do, whatever -j says.
  return settings.jobs != 0 && settings.plan == nullptr
             ? build_scheduled(root, commands, settings)
             : build_sequential(root, commands, settings);
}

// The recursive build of the engine, unrolled: the stack holds the current dependence path,
// and every node on it carries its in-progress mark, so meeting a marked node is a cycle.
// Without -k a failure ends the build at once; with it, the failure marks the node's
// dependents on the path as failed and the walk goes on with their other dependences.
make_outcome_t make_graph_t::build_sequential(make_node_t& root, make_commands_t& commands,
                                              const build_settings_t& settings) {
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
      make_node_t& dep = *top.node->dependences[top.next_dep];
      if (!files.known(dep)) files.examine_along(stack);
      ++top.next_dep;
      // Most dependences are existing files with no dependences of their own (headers): such
      // a node is up to date with its file's time whatever its commands, so it needs no frame
      // of its own. A plan describes every node, so it takes the full way.
      file_time_t leaf_time;
      if (dep.dependences.count() == 0 && settings.plan == nullptr && dep.in_progress == 0 &&
          files.examine(dep, leaf_time)) {
        if (top.exists && leaf_time > top.time) {
          if (!top.needs_build) top.reason = make_reason_t::older_than(dep);
          top.needs_build = true;
        }
        continue;
      }
      if (dep.in_progress != 0) {
        diag("%s: cyclic dependences\n", dep.name.c_str());
        if (settings.keep_going) {
          top.failed = true;
          continue;
        }
        unwind(stack);
        return make_outcome_t::failed;
      }
      build_frame_t child{};
      dep.in_progress = 1;
      if (!start_frame(dep, child, files)) {
        dep.in_progress = 0;
        if (settings.keep_going) {
          top.failed = true;
          continue;
        }
        unwind(stack);
        return make_outcome_t::failed;
      }
      stack.push_back(child);
      continue;
    }
    make_outcome_t outcome = finish_frame(top, files, commands, settings);
    build_frame_t done = top;
    done.node->in_progress = 0;
    stack.pop_back();
    if (outcome == make_outcome_t::failed) {
      if (!settings.keep_going || stack.empty()) {
        unwind(stack);
        return outcome;
      }
      stack.back().failed = true;
      continue;
    }
    if (stack.empty()) return outcome;
    build_frame_t& parent = stack.back();
    // Equal times leave the parent alone: only a strictly newer dependence is news.
    if (outcome == make_outcome_t::rebuilt) {
      if (!parent.needs_build) parent.reason = make_reason_t::rebuilt(*done.node);
      parent.needs_build = true;
    } else if (parent.exists && done.time > parent.time) {
      if (!parent.needs_build) parent.reason = make_reason_t::older_than(*done.node);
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
