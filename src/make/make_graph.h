// The make engine: a graph of named nodes with their dependences and build commands, the
// timestamp-driven build of a node and the makefile-form listing. The make_ built-ins adapt
// script values to this interface; one graph serves one run.
//
// Threads: every member is called from one thread. build() examines files on helper threads
// of its own, which are idle whenever a command runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/growable_array.h"
#include "core/name_index.h"
#include "core/string.h"
#include "core/string_list.h"
#include "make/build_settings.h"
#include "platform/file_times.h"
#include "platform/platform.h"
#include "platform/process_runner.h"

namespace zelkc {

struct make_node_t {
  make_node_t() = default;
  explicit make_node_t(const string_t& node_name) : name(node_name) {}

  string_t name;                           // compared byte for byte
  ptr_vec_t<make_node_t> dependences{16};  // records of the same graph; not owned
  string_list_t build_cmds{1};             // owned copies; most nodes have one command
  uint8_t in_progress = 0;                 // set only on the path being built or printed
  // What the build numbered examined_in learnt about the node's file.
  bool file_exists = false;
  uint32_t examined_in = 0;
  file_time_t file_time;
  // The node's place in the plan of the scheduled build numbered planned_in.
  uint32_t planned_in = 0;
  uint32_t plan_slot = 0;
};

// Build outcomes, as make_build_node sees them.
enum class make_outcome_t : int32_t { up_to_date = 0, rebuilt = 1, failed = 2 };

// How the engine runs its build commands; the run supplies it.
class make_commands_t {
 public:
  virtual ~make_commands_t() = default;
  // The runner that runs the commands of this build and watches for stop signals.
  virtual process_runner_t& runner() = 0;
  // Ends the run after the stop signal zelkc received has stopped the build (every file whose
  // command did not finish has been removed). Never returns.
  [[noreturn]] virtual void end_interrupted(int signal) = 0;
};

class make_graph_t {
 public:
  // times outlives the graph: answers other engines learnt about files this very moment.
  explicit make_graph_t(const file_times_t& times) : times_(times) {}
  make_graph_t(const make_graph_t&) = delete;
  make_graph_t& operator=(const make_graph_t&) = delete;

  // Finds or creates the node (a new one has no dependences and no commands). The record
  // stays at the same address until clear.
  make_node_t& find_or_insert(const string_t& name);
  // Null when no node has that name.
  make_node_t* find(std::string_view name) const { return index_.find(name); }
  uint32_t node_count() const { return static_cast<uint32_t>(nodes_.size()); }

  // Gives the node these dependences (found or created, in order, repeats kept) and a copy of
  // these commands, replacing what it had.
  void define(const string_t& name, const string_list_t& dependences,
              const string_list_t& build_cmds);

  // Brings the node up to date (dependences first, in order) and runs its commands when it is
  // out of date. Walks the graph with an explicit stack, so dependence chains of any depth
  // build without exhausting the C stack. A file reached again is examined again only after a
  // command has run. Prints the messages of a failed branch.
  // With settings.jobs set, the graph is planned first and its commands run side by side
  // (make_schedule.cpp); -k, -n and -explain hold in both ways.
  make_outcome_t build(make_node_t& node, make_commands_t& commands,
                       const build_settings_t& settings = {});

  // Prints the node's rules in makefile form to out; false after meeting a cycle (already
  // reported on stderr). Explicit stack, as build.
  bool print_tree(make_node_t& node, FILE* out);

  // Deletes every node.
  void clear();

 private:
  class file_cache_t;
  make_node_t& find_or_insert(const string_t& name, uint64_t hash);
  // The new node of a name the index has not got: out of the way of the lookups that find.
  [[gnu::noinline]] make_node_t& insert(const string_t& name, uint64_t hash);
  make_outcome_t build_sequential(make_node_t& node, make_commands_t& commands,
                                  const build_settings_t& settings);
  make_outcome_t build_scheduled(make_node_t& node, make_commands_t& commands,
                                 const build_settings_t& settings);

  const file_times_t& times_;
  std::vector<std::unique_ptr<make_node_t>> nodes_;
  // Nothing observes the table's order, so an index keyed by each record's own name gives
  // constant-time lookup and insertion however many nodes a generated script defines.
  name_index_t<make_node_t> index_;
  uint32_t last_examination_ = 0;  // numbers the examinations of file_cache_t
  uint32_t last_plan_ = 0;         // numbers the plans of build_scheduled
};

}  // namespace zelkc
