// Why a node is rebuilt, as -explain tells it, and the message of a node that can never be
// made; shared by the sequential and the scheduled build.
#pragma once

#include "core/diag.h"
#include "make/make_graph.h"

namespace zelkc {

struct make_reason_t {
  enum class kind_t { none, missing, always, older, rebuilt };
  kind_t kind = kind_t::none;
  const make_node_t* dependence = nullptr;

  // The node's file is missing: made by its commands, or, without commands, never a file.
  static make_reason_t missing(const make_node_t& node) {
    return {node.build_cmds.count() != 0 ? kind_t::missing : kind_t::always, nullptr};
  }
  static make_reason_t older_than(const make_node_t& dep) { return {kind_t::older, &dep}; }
  static make_reason_t rebuilt(const make_node_t& dep) { return {kind_t::rebuilt, &dep}; }

  // The -explain line, on standard error.
  void explain(const make_node_t& node) const {
    const char* name = node.name.c_str();
    switch (kind) {
      case kind_t::missing:
        diag("zelkc: explain: %s: missing\n", name);
        break;
      case kind_t::always:
        diag("zelkc: explain: %s: no file, so always rebuilt\n", name);
        break;
      case kind_t::older:
        diag("zelkc: explain: %s: older than %s\n", name, dependence->name.c_str());
        break;
      case kind_t::rebuilt:
        diag("zelkc: explain: %s: dependence %s was rebuilt\n", name, dependence->name.c_str());
        break;
      case kind_t::none:
        break;
    }
  }
};

inline void report_unmakeable(const make_node_t& node) {
  diag("%s: not exits, has no dependents, has no build commands\n", node.name.c_str());
}

}  // namespace zelkc
