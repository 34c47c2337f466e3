// The build plan: what make_build_node would do, recorded instead of done, so that -compdb
// and -graph can describe a build without running it. The make engine records into it; the
// writers (compdb_writer.h, graph_writer.h) and plan_files_t turn it into files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zelkc {

// One node as a planned build reached it. Plain data, so the writers can be fed by hand.
struct plan_node_t {
  std::string name;
  std::vector<std::string> deps;  // in the node's order, repeats kept
  std::vector<std::string> cmds;
  bool needs_rebuild = false;  // its commands would have run
  std::string directory;       // absolute folder its commands would have run in
};

class build_plan_t {
 public:
  // Records a node the walk reached. An empty directory means the current one, asked once
  // per file-system generation. A node reached again (through another path, or by another
  // make_build_node) keeps its place in the order and takes the newest lists and folder;
  // it needs rebuilding if any visit found it so.
  void record(plan_node_t node);
  // In the order first reached.
  const std::vector<plan_node_t>& nodes() const { return nodes_; }

 private:
  std::vector<plan_node_t> nodes_;
  std::unordered_map<std::string, size_t> index_;
  std::string cwd_;
  uint64_t cwd_generation_ = 0;
};

// The files -compdb and -graph name. They are opened before the script runs, so a path that
// cannot be written is reported before anything happens and a relative path is taken from
// the folder zelkc started in (after -C), whatever the script later changes.
class plan_files_t {
 public:
  plan_files_t() = default;
  ~plan_files_t();
  plan_files_t(const plan_files_t&) = delete;
  plan_files_t& operator=(const plan_files_t&) = delete;

  // Opens (creates or truncates) the files whose path is given; null skips one. False after
  // "-compdb: %s: %s\n" or "-graph: %s: %s\n" (path, error text); nothing is left open then.
  [[nodiscard]] bool open(const char* compdb_path, const char* graph_path);
  // Writes the plan into every open file and closes it. False after the same message when a
  // write or the close failed.
  [[nodiscard]] bool write(const build_plan_t& plan);

 private:
  struct file_t {
    const char* option;
    std::string path;
    FILE* stream = nullptr;
  };
  bool open_one(file_t& file, const char* path);
  bool finish(file_t& file, const std::string& text);

  file_t compdb_{"-compdb", {}, nullptr};
  file_t graph_{"-graph", {}, nullptr};
};

}  // namespace zelkc
