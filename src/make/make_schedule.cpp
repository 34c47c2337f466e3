// The scheduled build (-j): the graph is planned first, without running anything, by the rules
// of the sequential build; then the planned commands run side by side on the run's process
// runner, at most settings.jobs at once.
//
// The plan walks the graph depth first in list order and examines each node once (the
// sequential build examines a node again on every path; here every node runs its commands
// at most once per build). A node needs building when its file is missing, when a dependence
// is strictly newer, or when a dependence will be rebuilt. Cycles and nodes that can never be
// made are reported while planning, with the sequential build's messages, before any command
// runs. The plan numbers the nodes in the order the sequential walk would finish them; among
// the nodes that are ready, the lowest number starts first, so -j 1 runs the sequential
// build's commands in its order, without its repeats.
#include <cstdio>
#include <queue>
#include <vector>

#include "core/diag.h"
#include "make/make_file_cache.h"
#include "make/make_graph.h"
#include "make/make_reason.h"
#include "platform/platform.h"

namespace zelkc {

namespace {

struct planned_t {
  make_node_t* node;
  bool exists = false;
  bool needs_build = false;
  bool failed = false;
  file_time_t time;
  make_reason_t reason;
  uint32_t order = 0;         // the sequential walk's finishing order
  uint32_t waiting = 0;       // distinct dependences still to be built
  uint32_t linked_from = 0;   // the last node (plan index + 1) this one was linked to
  uint32_t next_command = 0;  // while it is being built
  std::vector<uint32_t> dependents;
};

struct plan_frame_t {
  uint32_t index;
  uint32_t next_dep = 0;
};

// What a finished dependence means for the node that depends on it.
void take_dependence(std::vector<planned_t>& plan, uint32_t parent, uint32_t child) {
  planned_t& p = plan[parent];
  const planned_t& c = plan[child];
  if (c.failed) {
    p.failed = true;
  } else if (c.needs_build) {
    if (!p.needs_build) p.reason = make_reason_t::rebuilt(*c.node);
    p.needs_build = true;
  } else if (p.exists && c.time > p.time) {
    // Equal times leave the node alone: only a strictly newer dependence is news.
    if (!p.needs_build) p.reason = make_reason_t::older_than(*c.node);
    p.needs_build = true;
  }
  // Each distinct dependence to be built is waited for once.
  if (plan[child].linked_from != parent + 1) {
    plan[child].linked_from = parent + 1;
    if (c.needs_build && !c.failed) {
      plan[child].dependents.push_back(parent);
      ++p.waiting;
    }
  }
}

struct by_order_t {
  const std::vector<planned_t>* plan;
  bool operator()(uint32_t a, uint32_t b) const { return (*plan)[a].order > (*plan)[b].order; }
};

}  // namespace

make_outcome_t make_graph_t::build_scheduled(make_node_t& root, make_commands_t& commands,
                                             const build_settings_t& settings) {
  uint32_t plan_number = ++last_plan_;
  if (plan_number == 0) {
    for (auto& node : nodes_) node->planned_in = 0;
    plan_number = last_plan_ = 1;
  }
  file_cache_t files(*this);
  files.examine_ahead(root);
  std::vector<planned_t> plan;
  bool plan_failed = false;

  // Adds the node to the plan, examining its file; false when it can never be made.
  auto add = [&](make_node_t& node) {
    node.planned_in = plan_number;
    node.plan_slot = static_cast<uint32_t>(plan.size());
    planned_t& p = plan.emplace_back();
    p.node = &node;
    p.exists = files.examine(node, p.time);
    if (!p.exists) {
      if (node.dependences.count() == 0 && node.build_cmds.count() == 0) {
        report_unmakeable(node);
        p.failed = true;
        return false;
      }
      p.needs_build = true;
      p.reason = make_reason_t::missing(node);
    }
    return true;
  };
  std::vector<plan_frame_t> stack;
  auto unwind = [&stack, &plan] {
    for (const plan_frame_t& f : stack) plan[f.index].node->in_progress = 0;
    stack.clear();
  };
  uint32_t finished = 0;
  root.in_progress = 1;
  if (!add(root)) {
    root.in_progress = 0;
    return make_outcome_t::failed;
  }
  stack.push_back({0});
  while (!stack.empty()) {
    plan_frame_t& top = stack.back();
    make_node_t& node = *plan[top.index].node;
    if (top.next_dep < node.dependences.count()) {
      make_node_t& dep = *node.dependences[top.next_dep++];
      if (dep.in_progress != 0) {
        diag("%s: cyclic dependences\n", dep.name.c_str());
        plan_failed = true;
        plan[top.index].failed = true;
        if (!settings.keep_going) {
          unwind();
          return make_outcome_t::failed;
        }
        continue;
      }
      if (dep.planned_in == plan_number) {
        take_dependence(plan, top.index, dep.plan_slot);
        continue;
      }
      uint32_t parent = top.index;
      if (!add(dep)) {
        plan_failed = true;
        if (!settings.keep_going) {
          unwind();
          return make_outcome_t::failed;
        }
        take_dependence(plan, parent, dep.plan_slot);
        continue;
      }
      dep.in_progress = 1;
      stack.push_back({dep.plan_slot});
      continue;
    }
    uint32_t done = top.index;
    plan[done].order = finished++;
    node.in_progress = 0;
    stack.pop_back();
    if (!stack.empty()) take_dependence(plan, stack.back().index, done);
  }

  // The commands the plan will run, for the progress count.
  uint32_t total = 0;
  std::priority_queue<uint32_t, std::vector<uint32_t>, by_order_t> ready(by_order_t{&plan});
  for (uint32_t i = 0; i < plan.size(); ++i) {
    const planned_t& p = plan[i];
    if (!p.needs_build || p.failed) continue;
    total += p.node->build_cmds.count();
    if (p.waiting == 0) ready.push(i);
  }

  uint32_t started = 0;
  bool stopping = false;
  bool failed = plan_failed;
  // A node that cannot be built takes every node that depends on it along.
  auto fail_dependents = [&plan](uint32_t index) {
    std::vector<uint32_t> todo{index};
    while (!todo.empty()) {
      uint32_t i = todo.back();
      todo.pop_back();
      for (uint32_t d : plan[i].dependents) {
        if (!plan[d].failed) {
          plan[d].failed = true;
          todo.push_back(d);
        }
      }
    }
  };
  auto complete = [&plan, &ready](uint32_t index) {
    for (uint32_t d : plan[index].dependents) {
      if (--plan[d].waiting == 0 && !plan[d].failed) ready.push(d);
    }
  };
  auto print_command = [&started, total](const string_t& command) {
    std::printf("[%u/%u] %s\n", ++started, total, command.c_str());
    flush_stdout();
  };

  if (settings.dry_run) {
    // Nothing runs, so every command ends at once, in the order it would start.
    while (!ready.empty()) {
      uint32_t i = ready.top();
      ready.pop();
      if (settings.explain) plan[i].reason.explain(*plan[i].node);
      for (const string_t& command : plan[i].node->build_cmds) print_command(command);
      complete(i);
    }
    return failed                ? make_outcome_t::failed
           : plan[0].needs_build ? make_outcome_t::rebuilt
                                 : make_outcome_t::up_to_date;
  }

  process_runner_t& runner = commands.runner();
  std::vector<finished_command_t> done;
  // Every node whose command did not end successfully loses its file: a half-written target
  // must never pass for a built one.
  auto report = [&](const finished_command_t& f) {
    uint32_t index = static_cast<uint32_t>(f.tag);
    planned_t& p = plan[index];
    const string_t& command = p.node->build_cmds[p.next_command];
    if (!f.output.empty()) {
      std::fwrite(f.output.data(), 1, f.output.size(), stdout);
      flush_stdout();
    }
    files.forget_all();
    if (f.status != 0) {
      diag("WARNING: \"%s\": return code %d\n", command.c_str(), f.status);
      (void)platform().remove_file(p.node->name.c_str());
      p.failed = true;
      failed = true;
      fail_dependents(index);
      if (!settings.keep_going) stopping = true;
      return;
    }
    if (++p.next_command < p.node->build_cmds.count()) {
      ready.push(index);
    } else {
      complete(index);
    }
  };
  for (;;) {
    while (!stopping && !ready.empty() && runner.has_free_slot()) {
      uint32_t i = ready.top();
      ready.pop();
      planned_t& p = plan[i];
      if (p.next_command == 0 && settings.explain) p.reason.explain(*p.node);
      if (p.node->build_cmds.count() == 0) {
        complete(i);
        continue;
      }
      const string_t& command = p.node->build_cmds[p.next_command];
      print_command(command);
      runner.start(command.c_str(), i);
    }
    if (runner.running() == 0) break;
    done.clear();
    runner.wait(done);
    for (const finished_command_t& f : done) report(f);
    if (int signal = runner.interrupt_signal()) {
      done.clear();
      runner.stop_all(done);
      for (const finished_command_t& f : done) {
        if (f.status == 0) {
          report(f);
        } else {
          planned_t& p = plan[f.tag];
          if (!f.output.empty()) std::fwrite(f.output.data(), 1, f.output.size(), stdout);
          (void)platform().remove_file(p.node->name.c_str());
        }
      }
      flush_stdout();
      commands.end_interrupted(signal);
    }
  }
  if (failed) return make_outcome_t::failed;
  return plan[0].needs_build ? make_outcome_t::rebuilt : make_outcome_t::up_to_date;
}

}  // namespace zelkc
