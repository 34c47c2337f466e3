// The build plan's record of reached nodes and the files -compdb and -graph write it into.
#include "make/build_plan.h"

#include <cerrno>
#include <cstring>

#include "core/diag.h"
#include "make/compdb_writer.h"
#include "make/graph_writer.h"
#include "platform/platform.h"

namespace zelkc {

void build_plan_t::record(plan_node_t node) {
  if (node.directory.empty()) {
    // Only a change of directory (or a command, which a planned build does not run) can
    // change the answer, and both start a new generation.
    if (cwd_generation_ != fs_generation()) {
      if (platform().get_cwd(cwd_) != 0) cwd_.clear();
      cwd_generation_ = fs_generation();
    }
    node.directory = cwd_;
  }
  auto [it, inserted] = index_.emplace(node.name, nodes_.size());
  if (inserted) {
    nodes_.push_back(std::move(node));
    return;
  }
  plan_node_t& known = nodes_[it->second];
  bool needs_rebuild = known.needs_rebuild || node.needs_rebuild;
  known = std::move(node);
  known.needs_rebuild = needs_rebuild;
}

plan_files_t::~plan_files_t() {
  for (file_t* f : {&compdb_, &graph_}) {
    if (f->stream != nullptr) std::fclose(f->stream);
  }
}

bool plan_files_t::open_one(file_t& file, const char* path) {
  if (path == nullptr) return true;
  file.path = path;
  file.stream = std::fopen(path, "wb");
  if (file.stream != nullptr) {
    fs_changed();
    return true;
  }
  // A directory is named as one on every platform.
  diag("%s: %s: %s\n", file.option, path, error_text(fopen_error(path, errno)));
  return false;
}

bool plan_files_t::open(const char* compdb_path, const char* graph_path) {
  if (open_one(compdb_, compdb_path) && open_one(graph_, graph_path)) return true;
  for (file_t* f : {&compdb_, &graph_}) {
    if (f->stream != nullptr) std::fclose(f->stream);
    f->stream = nullptr;
  }
  return false;
}

bool plan_files_t::finish(file_t& file, const std::string& text) {
  int error = 0;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file.stream) != text.size() ||
      std::fflush(file.stream) != 0) {
    error = errno != 0 ? errno : EIO;
  }
  errno = 0;
  if (std::fclose(file.stream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  file.stream = nullptr;
  fs_changed();
  if (error == 0) return true;
  diag("%s: %s: %s\n", file.option, file.path.c_str(), error_text(error));
  return false;
}

bool plan_files_t::write(const build_plan_t& plan) {
  bool compdb_ok = compdb_.stream == nullptr || finish(compdb_, compdb_text(plan.nodes()));
  bool graph_ok = graph_.stream == nullptr || finish(graph_, graph_text(plan.nodes()));
  return compdb_ok && graph_ok;
}

}  // namespace zelkc
