// The make engine: the process-wide node table and the timestamp-driven build behind the
// make_ built-ins (make.cpp). Commands run through run_command (command_runner.h).
#pragma once

#include <cstdint>

#include "core/growable_array.h"
#include "core/string.h"
#include "core/string_list.h"
#include "platform/platform.h"

namespace zelkc {

struct make_node_t {
  string_t name;                           // compared byte for byte
  ptr_vec_t<make_node_t> dependences{16};  // records of the same table; not owned
  string_list_t build_cmds;                // owned copies
  uint8_t in_progress = 0;                 // set only on the path being built or printed
  // What the build numbered examined_in learnt about the node's file (see make_build).
  bool file_exists = false;
  uint32_t examined_in = 0;
  file_time_t file_time;
};

// Build outcomes, as make_build_node sees them.
enum class make_outcome_t : int32_t { up_to_date = 0, rebuilt = 1, failed = 2 };

// Finds or creates the node (a new one has no dependences and no commands). The record stays
// at the same address until make_reset.
make_node_t& make_find_or_insert(const string_t& name);
// Null when no node has that name.
make_node_t* make_find(const string_t& name);
// Number of nodes in the table.
uint32_t make_node_count();

// Brings the node up to date (dependences first, in order) and runs its commands when it is
// out of date. Walks the graph with an explicit stack, so dependence chains of any depth
// build without exhausting the C stack. A file reached again is examined again only after a
// command has run. Prints the messages of a failed branch.
make_outcome_t make_build(make_node_t& node);

// Prints the node's rules in makefile form to stdout; false after meeting a cycle (already
// reported on stderr). Explicit stack, as make_build.
bool make_print_tree(make_node_t& node);

}  // namespace zelkc
