// The make_ family: thin handlers over the run's make engine (make/make_graph.h).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>

#include "builtins/families.h"
#include "builtins/run_context.h"
#include "core/diag.h"
#include "engine/builtin.h"
#include "make/make_graph.h"

namespace zelkc {

namespace {

// Build commands go to the platform's process runner, made when the first command is about to
// run (it watches for stop signals while it lives); a stop signal zelkc receives ends the run
// once the engine has stopped the build and removed what it left half-made.
class script_commands_t final : public make_commands_t {
 public:
  // Keeps a reference, so the run must outlive this object. make_build_node creates one on its
  // stack for each build.
  explicit script_commands_t(run_context_t& run) : run_(run) {}

  // Makes the runner at the first call and hands out the same one afterwards. A build that never
  // asks for it leaves runner_ null, which end_if_interrupted relies on.
  process_runner_t& runner() override {
    if (runner_ == nullptr) {
      runner_options_t options;
      // Zero jobs means one slot and no jobserver; any other number is taken as the slot count
      // with the jobserver on. So 0 gives 1 slot without it, while 1 gives 1 slot with it and 4
      // gives 4.
      options.slots = run_.build.jobs == 0 ? 1 : run_.build.jobs;
      options.jobserver = run_.build.jobs != 0;
      // Points at the run's own field, so the runners of successive builds in a run refer to the
      // same choice.
      options.choice = &run_.runner_choice;
      runner_ = platform().make_process_runner(options);
    }
    return *runner_;
  }

  [[noreturn]] void end_interrupted(int signal) override {
    // std::exit does not unwind the stack, so the script's output files are closed here
    // explicitly. Closing comes first because it can still produce messages about lost text; the
    // standard streams are flushed after it. The answer of close_all is not needed, as the exit
    // status comes from the signal.
    run_.io_files.close_all();
    flush_stdout();
    std::fflush(stderr);
    std::exit(interrupt_exit_status(signal));
  }

  // A stop signal that came while no command ran still ends the run.
  void end_if_interrupted() {
    // Without a runner nothing has watched for signals, so there is nothing to ask.
    if (runner_ == nullptr) return;
    // Zero stands for no signal; any other value ends the process and does not return.
    if (int signal = runner_->interrupt_signal()) end_interrupted(signal);
  }

 private:
  run_context_t& run_;
  // Owned here and destroyed with this object, so the watching for signals ends with the build.
  std::unique_ptr<process_runner_t> runner_;
};

// The lists are read in place (arg_list_view_t): a generated script passes a long list of
// dependences for every node, and the node keeps its own records anyway.
builtin_done_t make_define_node(run_context_t& run, const builtin_args_t& args,
                                builtin_result_t& result) {
  // The views are named locals so that they stay alive until define has read through them.
  arg_string_view_t name(args, 0);
  arg_list_view_t dependences(args, 1);
  arg_list_view_t build_cmds(args, 2);
  run.make.define(name.text(), dependences.list(), build_cmds.list());
  return result.set_empty();
}

// Registered under the same name as make_define_node; the type of the first parameter, a list
// instead of a string, tells them apart.
builtin_done_t make_define_node_list(run_context_t& run, const builtin_args_t& args,
                                     builtin_result_t& result) {
  arg_list_view_t nodes(args, 0);
  arg_list_view_t dependences(args, 1);
  arg_list_view_t build_cmds(args, 2);
  // Every name is defined separately with the same two lists: "a" and "b" make two define calls.
  // An empty list defines nothing and still answers the empty text.
  for (const string_t& name : nodes.list()) {
    run.make.define(name, dependences.list(), build_cmds.list());
  }
  return result.set_empty();
}

builtin_done_t make_build_node(run_context_t& run, const builtin_args_t& args,
                               builtin_result_t& result) {
  string_t name = arg_string(args, 0);
  make_node_t* node = run.make.find(name.view());
  if (node == nullptr) {
    diag("make_build_node: %s: node not found\n", name.c_str());
    return result.set("node not found");
  }
  // Made after the lookup, so an unknown node returns before any of the build machinery exists.
  script_commands_t commands(run);
  make_outcome_t outcome = run.make.build(*node, commands, run.build);
  // Must come before the outcome is looked at: a build stopped by a signal ends the process with
  // the signal's exit status instead of being reported to the script as "build failed". It also
  // needs the runner, which lives as long as commands does.
  commands.end_if_interrupted();
  // Just this outcome counts as an error; the others give the empty text that means success.
  if (outcome == make_outcome_t::failed) {
    diag("make_build_node: %s: build failed\n", name.c_str());
    return result.set("build failed");
  }
  return result.set_empty();
}

builtin_done_t make_is_node_exists(run_context_t& run, const builtin_args_t& args,
                                   builtin_result_t& result) {
  // The temporary string lives until the end of the full expression, so the view is valid
  // throughout find. A missing node is an ordinary answer here and gives no message, unlike in the
  // other handlers that look a node up.
  return run.make.find(arg_string(args, 0).view()) != nullptr ? result.set("true")
                                                              : result.set_empty();
}

builtin_done_t make_query_node_dependences(run_context_t& run, const builtin_args_t& args,
                                           builtin_result_t& result) {
  string_t name = arg_string(args, 0);
  const make_node_t* node = run.make.find(name.view());
  if (node == nullptr) {
    diag("make_query_node_dependences: %s: node not found\n", name.c_str());
    // Nothing is appended for an unknown node; what sets it apart from a node without dependences
    // is the message.
    return result.done();
  }
  // Lists the direct dependences, in the node's order, without following them further. The names
  // are copied, so the script's list does not depend on the node.
  for (const make_node_t* dep : node->dependences) result.list().append_copy(dep->name);
  return result.done();
}

builtin_done_t make_query_node_build_cmds(run_context_t& run, const builtin_args_t& args,
                                          builtin_result_t& result) {
  string_t name = arg_string(args, 0);
  const make_node_t* node = run.make.find(name.view());
  if (node == nullptr) {
    diag("make_query_node_build_cmds: %s: node not found\n", name.c_str());
    return result.done();
  }
  // The node is const here: its commands are added to the result and its own list stays unchanged.
  result.list().append_all(node->build_cmds);
  return result.done();
}

builtin_done_t make_print_tree_from(run_context_t& run, const builtin_args_t& args,
                                    builtin_result_t& result) {
  string_t name = arg_string(args, 0);
  make_node_t* node = run.make.find(name.view());
  if (node == nullptr) {
    diag("make_print_tree_from: %s: node not found\n", name.c_str());
    return result.set("node not found");
  }
  // print_tree answers false for a cycle, which reaches the script as "cyclic dependences" without
  // a message from this handler. Together with the lookup above there are three answers: empty,
  // "node not found" and this one.
  return run.make.print_tree(*node, stdout) ? result.set_empty() : result.set("cyclic dependences");
}

// Each parameter list ends with an entry whose name is null, which marks the end since no length
// is stored with it.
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
// Differs from define_node_params in the type of its first entry, which is what separates the two
// make_define_node forms.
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

// The span refers to a constant table with static lifetime, so callers may keep it for the whole
// run of the program.
std::span<const builtin_func_t> make_functions() { return make_function_table; }

}  // namespace zelkc
